#pragma once
// The picture loop of a well-formed reply, in far fewer steps than the general loop.

#include <cstddef>
#include <string_view>

#include "MarkerSearch.h"
#include "StringList.h"

namespace zorvane::scan {

// Takes values out of text from `front` on, as the general loop (PictureLoop.h) would, for as
// long as the reply is well-formed: each key followed by its start marker, each value by its end
// marker. Views of the values go to into (which holds the reply) and front moves past them.
// Returns true when the loop is over (the key is absent or at the very first byte); false when
// the general loop must go on from front. Markers of four to eight bytes only; with any other,
// returns false at once.
bool TakeWellFormed(std::string_view text, const Marker& key, const Marker& start,
                    const Marker& end, std::size_t& front, StringList& into);

}  // namespace zorvane::scan

#pragma once
// The picture loop: every value between two markers, taken in one pass over the reply.

#include <cstddef>
#include <string_view>

#include "StringList.h"

namespace zorvane::scan {

// while (the key occurs in text after `front`, not at it) take the value between start and end
// marker, as ExtractValue does, into `into` as a view into text (into must hold the reply);
// start begins with key and end is not empty. Returns the front after the last value: the
// unread rest that ExtractValue would leave.
std::size_t TakeEveryValue(std::string_view text, std::size_t front, std::string_view key,
                           std::string_view start, std::string_view end, StringList& into);

}  // namespace zorvane::scan

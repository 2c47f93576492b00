#pragma once
// The response scanner: the reply text and the picture list a run fills, ExtractValue and the
// presence test by which a run reads values out of the reply, and the markers it reads.

#include <memory>
#include <string>
#include <string_view>

#include "ReplyText.h"
#include "StringList.h"
#include "TextPrimitives.h"

namespace zorvane {

extern ReplyText ResponseText;                   // one per process
extern std::unique_ptr<StringList> PictureList;  // lives from FormCreate to FormClose

// The markers of the play-data reply.
struct Markers {
  std::string_view presenceKey;
  std::string_view start;
  std::string_view end;
};
inline constexpr Markers kSongMarkers{"song=", "song=\"", "\" >"};
inline constexpr Markers kPictureMarkers{"path=", "path=\"", "\" />"};

// True when key occurs in ResponseText at a position greater than 1.
bool Present(std::string_view key);

// Takes the next value between start and end marker out of ResponseText.
std::string ExtractValue(std::string_view start, std::string_view end);

// while (Present(markers.presenceKey)) into.push_back(ExtractValue(markers.start, markers.end)),
// in one pass, with views into the reply instead of copies.
void ExtractEveryValue(const Markers& markers, StringList& into);

}  // namespace zorvane

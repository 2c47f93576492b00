#pragma once
// The response scanner: the reply's state that a run fills, ResponseText and PictureList, with
// ExtractValue and the presence test by which a run reads values out of the reply, and the
// markers it reads. The program makes one scanner (the application object holds it for the whole
// process) and hands it to the window, which hands it to each run.

#include <memory>
#include <string>
#include <string_view>

#include "StringList.h"
#include "TextPrimitives.h"
#include "UnreadReply.h"

namespace zorvane {

// The markers of the play-data reply.
struct Markers {
  std::string_view presenceKey;
  std::string_view start;
  std::string_view end;
};
inline constexpr Markers kSongMarkers{"song=", "song=\"", "\" >"};
inline constexpr Markers kPictureMarkers{"path=", "path=\"", "\" />"};

class ResponseScanner {
 public:
  // The unread rest of the current reply: empty at first, the whole reply once a run has it,
  // shrinking with every value taken; emptied at the start of every run and at the program's end.
  UnreadReply ResponseText;
  // Made when the window is created (FormCreate), destroyed when it closes (FormClose), emptied
  // at the start of every run; a run appends every picture it takes.
  std::unique_ptr<StringList> PictureList;

  // True when key occurs in ResponseText at a position greater than 1.
  bool Present(std::string_view key);

  // Takes the next value between start and end marker out of ResponseText.
  std::string ExtractValue(std::string_view start, std::string_view end);

  // while (Present(markers.presenceKey)) into.push_back(ExtractValue(markers.start, markers.end)),
  // in one pass, with views into the reply instead of copies (into holds the reply). The markers
  // are a presence key, a start marker that begins with it, and an end marker that is not empty,
  // as both of the reply's are.
  void ExtractEveryValue(const Markers& markers, StringList& into);
};

}  // namespace zorvane

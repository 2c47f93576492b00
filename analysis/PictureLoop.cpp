#include "PictureLoop.h"

#include <algorithm>

#include "MarkerSearch.h"
#include "TextPrimitives.h"
#include "WellFormedLoop.h"

namespace zorvane::scan {
namespace {

// The loop on any reply: each marker is searched for from the front, and its place is kept for
// as long as it is not behind the front.
void TakeAny(std::string_view text, const Marker& keyKey, const Marker& startKey,
             const Marker& endKey, std::size_t& frontInOut, StringList& into) {
  const std::size_t size = text.size();
  const char* const base = text.data();
  std::string_view start = startKey.key;
  std::string_view end = endKey.key;
  TwoByteCursor cursor(text, keyKey.key[keyKey.anchor], end[endKey.anchor]);
  // Each marker's leftmost occurrence at or after an earlier front, kNone when there was none to
  // the end: still the answer while it is not behind the front (the same rule as UnreadReply's).
  constexpr std::size_t kUnknown = kNone - 1;  // not searched yet; no position is this large
  std::size_t keyAt = kUnknown;
  std::size_t startAt = kUnknown;
  std::size_t endAt = kUnknown;
  std::size_t front = frontInOut;
  for (;;) {
    if (keyAt < front || keyAt == kUnknown) keyAt = cursor.Search(0, keyKey, front);
    if (keyAt == kNone || keyAt == front) break;  // absent, or at the very first byte

    // start begins with key, so it cannot occur before key does; mostly it is right there.
    if (startAt < front || startAt == kUnknown) {
      startAt = startKey.fits && keyAt <= startKey.last && startKey.At(base + keyAt)
                    ? keyAt
                    : SearchFrom(text, start, startKey.anchor, keyAt);
    }
    front = startAt == kNone ? std::min(size, front + start.size() - 1) : startAt + start.size();

    if (endAt < front || endAt == kUnknown) endAt = cursor.Search(1, endKey, front);
    if (endAt == kNone) {
      into.push_back(std::string_view());
      front = std::min(size, front + end.size());
    } else {
      into.KeepView(Trim(std::string_view(base + front, endAt - front)));
      front = std::min(size, endAt + end.size() + 1);
    }
  }
  frontInOut = front;
}

}  // namespace

std::size_t TakeEveryValue(std::string_view text, std::size_t front, std::string_view key,
                           std::string_view start, std::string_view end, StringList& into) {
  const Marker keyMarker(text, key);
  const Marker startMarker(text, start);
  const Marker endMarker(text, end);
  if (!TakeWellFormed(text, keyMarker, startMarker, endMarker, front, into)) {
    TakeAny(text, keyMarker, startMarker, endMarker, front, into);
  }
  return front;
}

}  // namespace zorvane::scan

#include "WellFormedLoop.h"

#include <algorithm>
#include <cstdint>

#include "CandidateListing.h"
#include "TextPrimitives.h"

namespace zorvane::scan {

// A window of the text at a time, the places where the key or the end marker may start are
// listed (branch-free), then walked in order: the key is taken at the first listed place, at or
// after the front, where the whole key stands, which is its leftmost occurrence; the same for
// the end marker. In a well-formed reply the places mostly come in pairs, a start marker and its
// end marker, and such a pair is taken in one step. At the first thing a well-formed reply does
// not hold (a start marker that does not begin at its key, an end marker that never comes) it
// stops and leaves the rest to the general loop.
// Long on purpose: it is the scanner's hot loop. Its state (the front, the window's places)
// lives in locals so that the list's stores cannot alias it; cut into functions, the pieces
// would share that state through references again. Each value goes to the list as it is taken:
// the stores into a table that is out of the caches then overlap the scan (copied over in
// batches of 256, the scan took 10-20 % longer).
bool TakeWellFormed(std::string_view text, const Marker& keyMarker, const Marker& startMarker,
                    const Marker& endMarker, std::size_t& frontInOut, StringList& into) {
  if (!keyMarker.fits || !startMarker.fits || !endMarker.fits || !keyMarker.words ||
      !startMarker.words || !endMarker.words) {
    return false;
  }
  // Everything the loop reads, in locals: the list's stores could otherwise alias them.
  const std::size_t size = text.size();
  const char* const base = text.data();
  const Marker key = keyMarker;
  const Marker start = startMarker;
  const Marker end = endMarker;
  const MarkerEnds keyEnds{key.key.front(), key.key.back(), key.key.size() - 1};
  const MarkerEnds endEnds{end.key.front(), end.key.back(), end.key.size() - 1};
  const std::size_t startSize = start.key.size();
  const std::size_t endSize = end.key.size();
  const CandidateListing listCandidates = ChosenCandidateListing();

  constexpr std::size_t kWindow = 4096;  // a multiple of 64
  std::uint32_t places[kWindow + 4];

  std::size_t front = frontInOut;
  bool wantEnd = false;  // the key and start marker are taken; the end marker is next
  bool over = false;     // the key is absent, or at the very first byte
  for (std::size_t window = front & ~std::size_t{63}; window < size; window += kWindow) {
    const std::size_t count = listCandidates(base, size, window, std::min(kWindow, size - window),
                                             keyEnds, endEnds, places);
    // Eight bytes can be read at every place of the window, and the front stays inside the text.
    const bool roomy = size - window >= kWindow + 8;
    std::size_t i = 0;
    while (i < count) {
      // The usual picture: its start marker at one place, after the front; its end marker at the
      // next, after the start marker; nothing to trim. The same steps as below, in one.
      for (; roomy && !wantEnd && i + 1 < count; i += 2) {
        const std::size_t at = window + places[i];
        const std::size_t endAt = window + places[i + 1];
        const std::size_t valueAt = at + startSize;
        if (at <= front || !start.Within(base + at) || endAt < valueAt ||
            !end.Within(base + endAt) || IsBlank(base[valueAt]) || IsBlank(base[endAt - 1])) {
          break;
        }
        into.KeepView(std::string_view(base + valueAt, endAt - valueAt));
        front = endAt + endSize + 1;
      }
      if (i == count) break;
      const std::size_t candidate = window + places[i++];
      if (candidate < front) continue;
      if (!wantEnd) {
        // The start marker begins with the key: where it stands, so does the key.
        if (candidate <= start.last && start.Words(base + candidate)) {
          if (candidate == front) {
            over = true;
            break;
          }
          front = candidate + startSize;
          wantEnd = true;
          continue;
        }
        if (candidate > key.last || !key.Words(base + candidate)) continue;
        // The key without the start marker: the general loop takes it from here.
        frontInOut = front;
        return false;
      }
      if (candidate > end.last || !end.Words(base + candidate)) continue;
      std::string_view value(base + front, candidate - front);
      // Mostly nothing to trim: two bytes tell.
      if (candidate == front || IsBlank(base[front]) || IsBlank(base[candidate - 1])) {
        value = Trim(value);
      }
      into.KeepView(value);
      front = std::min(size, candidate + endSize + 1);
      wantEnd = false;
    }
    if (over) break;
  }
  if (!wantEnd) {  // the key is absent from here on, or at the front
    frontInOut = front;
    return true;
  }
  // No end marker: as the general loop does it; from here on it takes over.
  into.push_back(std::string_view());
  frontInOut = std::min(size, front + endSize);
  return false;
}

}  // namespace zorvane::scan

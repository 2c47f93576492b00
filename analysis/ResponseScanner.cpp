#include "ResponseScanner.h"

#include <algorithm>

#include "PictureLoop.h"

namespace zorvane {

bool ResponseScanner::Present(std::string_view key) { return ResponseText.Find(key) > 1; }

std::string ResponseScanner::ExtractValue(std::string_view start, std::string_view end) {
  const auto startLength = static_cast<std::ptrdiff_t>(start.size());
  const auto endLength = static_cast<std::ptrdiff_t>(end.size());

  const auto p = static_cast<std::ptrdiff_t>(ResponseText.Find(start));
  // Not found (p = 0) still drops length(S) - 1 bytes, as the original Windows program does.
  ResponseText.Drop(p + startLength - 1);
  const auto q = static_cast<std::ptrdiff_t>(ResponseText.Find(end));
  std::string value(Trim(Prefix(ResponseText.View(), q - 1)));
  // One byte past the end marker goes with it (q + length(E), not q + length(E) - 1).
  ResponseText.Drop(q + endLength);
  return value;
}

void ResponseScanner::ExtractEveryValue(const Markers& markers, StringList& into) {
  const auto& reply = ResponseText.Share();
  into.KeepReply(reply);
  const std::string_view whole = reply ? std::string_view(*reply) : std::string_view();
  const std::size_t front = whole.size() - ResponseText.Length();
  // Every value takes at least this many bytes with it: room for the most there can be (up to
  // 4 M values; past that the list grows as it goes), so that a large album's list is written
  // once instead of moved as it grows.
  const std::size_t taken = std::max<std::size_t>(1, markers.start.size() - 1 + markers.end.size());
  constexpr std::size_t kMostAtOnce = std::size_t{4} << 20;
  into.Reserve(std::min(ResponseText.Length() / taken + 1, kMostAtOnce));
  const std::size_t after =
      scan::TakeEveryValue(whole, front, markers.presenceKey, markers.start, markers.end, into);
  ResponseText.Drop(static_cast<std::ptrdiff_t>(after - front));
}

}  // namespace zorvane

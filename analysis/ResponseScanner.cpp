#include "ResponseScanner.h"

#include "PictureLoop.h"

namespace zorvane {

ReplyText ResponseText;
std::unique_ptr<StringList> PictureList;

namespace {

// ExtractValue, as a view into the current reply (valid while ResponseText.Share() is held).
std::string_view ExtractValueView(std::string_view start, std::string_view end) {
  const auto startLength = static_cast<std::ptrdiff_t>(start.size());
  const auto endLength = static_cast<std::ptrdiff_t>(end.size());

  const auto p = static_cast<std::ptrdiff_t>(ResponseText.Find(start));
  // Not found (p = 0) still drops length(S) - 1 bytes, as the original Windows program does.
  ResponseText.Drop(p + startLength - 1);
  const auto q = static_cast<std::ptrdiff_t>(ResponseText.Find(end));
  const std::string_view value = Trim(Prefix(ResponseText.View(), q - 1));
  // One byte past the end marker goes with it (q + length(E), not q + length(E) - 1).
  ResponseText.Drop(q + endLength);
  return value;
}

}  // namespace

bool Present(std::string_view key) { return ResponseText.Find(key) > 1; }

std::string ExtractValue(std::string_view start, std::string_view end) {
  return std::string(ExtractValueView(start, end));
}

void ExtractEveryValue(const Markers& markers, StringList& into) {
  const auto& reply = ResponseText.Share();
  if (!markers.presenceKey.empty() && !markers.end.empty() &&
      markers.start.starts_with(markers.presenceKey)) {
    into.KeepReply(reply);
    const std::string_view whole = reply ? std::string_view(*reply) : std::string_view();
    const std::size_t front = whole.size() - ResponseText.Length();
    const std::size_t after =
        scan::TakeEveryValue(whole, front, markers.presenceKey, markers.start, markers.end, into);
    ResponseText.Drop(static_cast<std::ptrdiff_t>(after - front));
    return;
  }
  while (Present(markers.presenceKey)) {
    into.push_back(reply, ExtractValueView(markers.start, markers.end));
  }
}

}  // namespace zorvane

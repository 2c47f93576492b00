/*
 * Cuts marked values out of the front of a text that shrinks with each extraction, so values must
 * be asked for in the order they stand.
 */
#include "LiteralScanner.h"

#include <algorithm>

namespace zorvane::bench {
namespace {

std::string_view TrimControls(std::string_view text) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::size_t LiteralScanner::Find(std::string_view key) const {
  if (key.empty()) return 0;
  const std::size_t at = text_.find(key);
  return at == std::string::npos ? 0 : at + 1;
}

void LiteralScanner::Drop(std::ptrdiff_t n) {
  if (n <= 0) return;
  text_.erase(0, std::min(static_cast<std::size_t>(n), text_.size()));
}

// With start path=" and end ", the text path="a.jpg" x loses 6 characters, q is 6, the value is
// a.jpg, and Drop(7) also takes the character after the end mark, leaving x.
std::string LiteralScanner::ExtractValue(std::string_view start, std::string_view end) {
  const auto p = static_cast<std::ptrdiff_t>(Find(start));
  Drop(p + static_cast<std::ptrdiff_t>(start.size()) - 1);
  const auto q = static_cast<std::ptrdiff_t>(Find(end));
  std::string value(TrimControls(std::string_view(text_).substr(0, q > 1 ? q - 1 : 0)));
  Drop(q + static_cast<std::ptrdiff_t>(end.size()));
  return value;
}

}  // namespace zorvane::bench

#pragma once
// The text primitives the scanner is built on: 8-bit text, positions counted in bytes.

#include <cstddef>
#include <string_view>

namespace zorvane {

// The first n bytes; empty when n is 0 or less, the whole text when n exceeds its length.
inline std::string_view Prefix(std::string_view text, std::ptrdiff_t n) {
  if (n <= 0) return {};
  return text.substr(0, static_cast<std::size_t>(n));
}

// What Trim removes: space, tab, CR, LF, NUL and the other control bytes; not 0x80 and above.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Without the blank bytes at both ends.
inline std::string_view Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

}  // namespace zorvane

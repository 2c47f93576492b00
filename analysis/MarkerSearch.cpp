#include "MarkerSearch.h"

#include <array>

namespace zorvane::scan {
namespace {

// How often a byte turns up in a play-data reply, roughly.
constexpr std::array<unsigned char, 256> MakeCommonness() {
  std::array<unsigned char, 256> table{};
  for (auto& c : table) c = 10;  // control bytes and bytes of 0x80 and above
  for (int c = '!'; c <= '~'; ++c) table[c] = 30;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = 45;
  for (int c = '0'; c <= '9'; ++c) table[c] = 70;
  // Lower-case letters by their frequency in English words and host names.
  const char* byFrequency = "etaoinsrhldcumfpgwybvkxjqz";
  for (int i = 0; byFrequency[i] != '\0'; ++i) {
    table[static_cast<unsigned char>(byFrequency[i])] = static_cast<unsigned char>(80 - i);
  }
  table['='] = 40;
  table['<'] = 40;
  table['>'] = 40;
  table['"'] = 85;
  table['.'] = 90;
  table['/'] = 90;
  table[' '] = 100;
  return table;
}
constexpr auto kCommonness = MakeCommonness();

}  // namespace

std::size_t AnchorOf(std::string_view key) {
  std::size_t anchor = 0;
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (kCommonness[static_cast<unsigned char>(key[i])] <
        kCommonness[static_cast<unsigned char>(key[anchor])]) {
      anchor = i;
    }
  }
  return anchor;
}

std::size_t SearchFrom(std::string_view text, std::string_view key, std::size_t anchor,
                       std::size_t from) {
  const std::size_t size = text.size();
  if (from > size || size - from < key.size()) return kNone;
  const char* const base = text.data();
  // The usual case: the presence key was just found where the marker starts.
  if (SameBytes(base + from, key.data(), key.size())) return from;

  const char anchorByte = key[anchor];
  // The anchor byte of a match lies in [from + anchor, size - key.size() + anchor].
  const char* cursor = base + from + anchor + 1;
  const char* const limit = base + (size - key.size() + anchor + 1);
  while (cursor < limit) {
    const void* hit = std::memchr(cursor, anchorByte, static_cast<std::size_t>(limit - cursor));
    if (hit == nullptr) return kNone;
    const char* candidate = static_cast<const char*>(hit) - anchor;
    if (SameBytes(candidate, key.data(), key.size())) {
      return static_cast<std::size_t>(candidate - base);
    }
    cursor = static_cast<const char*>(hit) + 1;
  }
  return kNone;
}

Marker::Marker(std::string_view text, std::string_view bytes)
    : key(bytes),
      anchor(AnchorOf(bytes)),
      fits(bytes.size() <= text.size()),
      last(fits ? text.size() - bytes.size() : 0),
      words(bytes.size() >= 4 && bytes.size() <= 8),
      head(words ? Load32(bytes.data()) : 0),
      tail(words ? Load32(bytes.data() + bytes.size() - 4) : 0),
      word(0),
      mask(0) {
  if (bytes.size() > sizeof word) return;
  // Laid out byte by byte, as the word is loaded from memory: right for either byte order.
  unsigned char ones[sizeof mask] = {};
  std::memset(ones, 0xff, bytes.size());
  std::memcpy(&mask, ones, sizeof mask);
  std::memcpy(&word, bytes.data(), bytes.size());
}

}  // namespace zorvane::scan

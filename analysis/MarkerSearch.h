#pragma once
// Searching a reply for the scanner's markers: the leftmost occurrence of a few bytes, found
// through memchr on their rarest byte, or through a cursor over 64-byte blocks.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvane::scan {

inline constexpr std::size_t kNone = std::string::npos;

// The byte of key that memchr looks for: the one that turns up least often in a play-data reply
// (markup full of addresses), so that few candidates need a full compare.
std::size_t AnchorOf(std::string_view key);

inline std::uint32_t Load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Keys are a few bytes long: two overlapping word loads beat a call to memcmp.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 4 && n <= 8) {
    return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
  }
  return std::memcmp(a, b, n) == 0;
}

// Length, first and last byte in one word: tells most different keys apart in one compare.
inline std::uint32_t TagOf(std::string_view key) {
  return static_cast<std::uint32_t>(key.size() & 0xffff) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(key.front())) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(key.back())) << 24;
}

// The leftmost occurrence of key in text at or after `from`, through memchr on its anchor byte
// (AnchorOf(key)); kNone when there is none.
std::size_t SearchFrom(std::string_view text, std::string_view key, std::size_t anchor,
                       std::size_t from);

// A marker prepared for many searches in one text: its anchor byte, the last place where it
// can start, for four to eight bytes the two overlapping words that SameBytes compares, and for
// up to eight bytes the one word and mask that Within compares.
struct Marker {
  Marker(std::string_view text, std::string_view bytes);
  [[gnu::always_inline]] bool At(const char* p) const {
    if (words) return Words(p);
    return std::memcmp(p, key.data(), key.size()) == 0;
  }
  // At, for a marker of four to eight bytes.
  [[gnu::always_inline]] bool Words(const char* p) const {
    return ((Load32(p) ^ head) | (Load32(p + key.size() - 4) ^ tail)) == 0;
  }
  // At in one compare, for a marker of up to eight bytes where eight bytes from p can be read.
  [[gnu::always_inline]] bool Within(const char* p) const {
    std::uint64_t here;
    std::memcpy(&here, p, sizeof here);
    return ((here ^ word) & mask) == 0;
  }
  std::string_view key;
  std::size_t anchor;
  bool fits;
  std::size_t last;
  bool words;
  std::uint32_t head;
  std::uint32_t tail;
  std::uint64_t word;  // the marker's bytes as the first bytes of a word, the rest zero
  std::uint64_t mask;  // ones over those bytes
};

// Finds two bytes from a position on, 64 bytes at a time: the places of each byte in the current
// block are kept as bits, so that the many short searches of a scan cost a shift each, not a
// call to memchr, and one pass of loads serves both bytes. A scan asks for positions that only
// move forward; a position behind the block is answered too, by loading its block again.
class TwoByteCursor {
 public:
  TwoByteCursor(std::string_view text, char first, char second)
      : text_(text), bytes_{first, second} {}

  // The first position at or after `from` that holds byte `which` (0 or 1), or kNone.
  [[gnu::always_inline]] std::size_t Next(int which, std::size_t from) {
    while (from < text_.size()) {
      const std::size_t block = from & ~std::size_t{63};
      if (block != block_) Load(block);
      const std::uint64_t bits = bits_[which] & (~std::uint64_t{0} << (from & 63));
      if (bits != 0) return block + static_cast<std::size_t>(std::countr_zero(bits));
      from = block + 64;
    }
    return kNone;
  }

  // The leftmost occurrence of key at or after `from`, found through byte `which`, its anchor.
  [[gnu::always_inline]] std::size_t Search(int which, const Marker& key, std::size_t from) {
    if (!key.fits || from > key.last) return kNone;
    std::size_t at = from + key.anchor;
    for (;;) {
      const std::size_t hit = Next(which, at);
      if (hit == kNone || hit - key.anchor > key.last) return kNone;
      if (key.At(text_.data() + hit - key.anchor)) return hit - key.anchor;
      at = hit + 1;
    }
  }

 private:
  void Load(std::size_t block) {
    block_ = block;
    const char* p = text_.data() + block;
    const std::size_t n = std::min<std::size_t>(64, text_.size() - block);
#if defined(__SSE2__)
    if (n == 64) {
      const __m128i first = _mm_set1_epi8(bytes_[0]);
      const __m128i second = _mm_set1_epi8(bytes_[1]);
      std::uint64_t bits0 = 0;
      std::uint64_t bits1 = 0;
      for (int i = 0; i < 4; ++i) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        bits0 |= static_cast<std::uint64_t>(
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, first))))
                 << (16 * i);
        bits1 |= static_cast<std::uint64_t>(
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, second))))
                 << (16 * i);
      }
      bits_[0] = bits0;
      bits_[1] = bits1;
      return;
    }
#endif
    bits_[0] = bits_[1] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == bytes_[0]) bits_[0] |= std::uint64_t{1} << i;
      if (p[i] == bytes_[1]) bits_[1] |= std::uint64_t{1} << i;
    }
  }

  std::string_view text_;
  char bytes_[2];
  std::size_t block_ = kNone;
  std::uint64_t bits_[2] = {0, 0};
};

}  // namespace zorvane::scan

#pragma once
// The window loop shared by the candidate listings: included only by CandidateListingSse2.cpp
// and CandidateListingAvx2.cpp, each with its own Blocks type in an unnamed namespace, so that
// every instantiation stays inside the file that was compiled for its instruction set.
//
// Blocks::Candidates(p, a, b) gives the places in p[0, 64) where a or b may start, as bits; it
// reads p[0, 64 + the larger lastAt). Blocks::Count, Lowest and WithoutLowest are the bit counts
// of that instruction set: the number of set bits, the place of the lowest, the bits without it.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CandidateListing.h"

namespace zorvane::scan {

// Appends block + the place of each set bit to out; returns how many. Writes four entries
// whatever the count (out has room for them), so that most blocks take no branch on it.
template <typename Blocks>
[[gnu::always_inline]] inline std::size_t ListBits(std::uint32_t block, std::uint64_t bits,
                                                   std::uint32_t* out) {
  const std::size_t n = Blocks::Count(bits);
  for (int k = 0; k < 4; ++k) {
    out[k] = block + Blocks::Lowest(bits);
    bits = Blocks::WithoutLowest(bits);
  }
  for (std::size_t k = 4; k < n; ++k) {
    out[k] = block + Blocks::Lowest(bits);
    bits = Blocks::WithoutLowest(bits);
  }
  return n;
}

template <typename Blocks>
std::size_t ListCandidatesWith(const char* text, std::size_t size, std::size_t window,
                               std::size_t windowSize, const MarkerEnds& a, const MarkerEnds& b,
                               std::uint32_t* places) {
  // A block is read up to this far past its end.
  const std::size_t overhang = a.lastAt > b.lastAt ? a.lastAt : b.lastAt;
  // The hardware's prefetchers stop at every 4 KiB page, and the walk of a window's places leaves
  // the memory idle: a page ahead is asked for while this one is listed.
  constexpr std::size_t kAhead = 4096;
  std::size_t count = 0;
  for (std::size_t block = 0; block < windowSize; block += 64) {
    const char* const p = text + window + block;
    const std::size_t left = size - window - block;
    if (left > kAhead) __builtin_prefetch(p + kAhead);
    std::uint64_t bits;
    if (left >= 64 + overhang) {
      bits = Blocks::Candidates(p, a, b);
    } else {  // the end of the text: read from a copy padded with zeros
      char padded[128] = {};
      std::memcpy(padded, p, left);
      bits = Blocks::Candidates(padded, a, b);
    }
    count += ListBits<Blocks>(static_cast<std::uint32_t>(block), bits, places + count);
  }
  return count;
}

}  // namespace zorvane::scan

// The candidate listing with the instructions every x86-64 has: compiled with the build's
// default flags.
#include <bit>

#include "CandidateListing.h"
#include "CandidateListingKernel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvane::scan {
namespace {

struct Sse2Blocks {
  // Bit i of the result stands for p[i]: it is set when p[i] is a marker's first byte and p[i +
  // lastAt] its last. With lastAt 5, a match at p[35] needs p[40] to be the last byte and sets bit
  // 35. The bytes between are not compared, so a set bit is only a candidate.
  [[gnu::always_inline]] static std::uint64_t Candidates(const char* p, const MarkerEnds& a,
                                                         const MarkerEnds& b) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i aFirst = _mm_set1_epi8(a.first);
    const __m128i aLast = _mm_set1_epi8(a.last);
    const __m128i bFirst = _mm_set1_epi8(b.first);
    const __m128i bLast = _mm_set1_epi8(b.last);
    // Four steps of 16 bytes cover the block; byte 3 of step 2 lands in bit 35. The loads must be
    // the unaligned kind, because q + lastAt can fall on any address.
    for (int i = 0; i < 4; ++i) {
      const char* q = p + 16 * i;
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i aEnd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + a.lastAt));
      const __m128i bEnd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + b.lastAt));
      const __m128i either =
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(here, aFirst), _mm_cmpeq_epi8(aEnd, aLast)),
                       _mm_and_si128(_mm_cmpeq_epi8(here, bFirst), _mm_cmpeq_epi8(bEnd, bLast)));
      bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(either)))
              << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
      if ((p[i] == a.first && p[i + a.lastAt] == a.last) ||
          (p[i] == b.first && p[i + b.lastAt] == b.last)) {
        bits |= std::uint64_t{1} << i;
      }
    }
#endif
    return bits;
  }

  // The compiler may still branch out of ListBits's four writes once the bits run out (the AVX2
  // listing names its instructions to prevent that).
  [[gnu::always_inline]] static std::size_t Count(std::uint64_t bits) {
    return static_cast<std::size_t>(std::popcount(bits));
  }
  // For zero bits this gives 64, where a bare count-trailing-zeros builtin would be undefined.
  // ListBits relies on that: it writes four entries even for an empty block, and the surplus lies
  // past the returned count.
  [[gnu::always_inline]] static std::uint32_t Lowest(std::uint64_t bits) {
    return static_cast<std::uint32_t>(std::countr_zero(bits));
  }
  [[gnu::always_inline]] static std::uint64_t WithoutLowest(std::uint64_t bits) {
    // Zero stays zero, so ListBits may keep calling this after the bits run out; binary 10100
    // becomes 10000.
    return bits & (bits - 1);
  }
};

}  // namespace

std::size_t ListCandidatesSse2(const char* text, std::size_t size, std::size_t window,
                               std::size_t windowSize, MarkerEnds a, MarkerEnds b,
                               std::uint32_t* places) {
  return ListCandidatesWith<Sse2Blocks>(text, size, window, windowSize, a, b, places);
}

}  // namespace zorvane::scan

// The candidate listing with AVX2, BMI and POPCNT: compiled with -mavx2 -mbmi -mpopcnt and
// called only where the processor has them. Intrinsics only, and nothing with external linkage
// but the one entry point: any inline function compiled here could be the copy the linker keeps
// for the whole program.
#include <immintrin.h>

#include "CandidateListing.h"
#include "CandidateListingKernel.h"

namespace zorvane::scan {
namespace {

struct Avx2Blocks {
  [[gnu::always_inline]] static std::uint64_t Candidates(const char* p, const MarkerEnds& a,
                                                         const MarkerEnds& b) {
    const __m256i aFirst = _mm256_set1_epi8(a.first);
    const __m256i aLast = _mm256_set1_epi8(a.last);
    const __m256i bFirst = _mm256_set1_epi8(b.first);
    const __m256i bLast = _mm256_set1_epi8(b.last);
    std::uint64_t bits = 0;
    for (int i = 0; i < 2; ++i) {
      const char* q = p + 32 * i;
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i aEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + a.lastAt));
      const __m256i bEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + b.lastAt));
      const __m256i either = _mm256_or_si256(
          _mm256_and_si256(_mm256_cmpeq_epi8(here, aFirst), _mm256_cmpeq_epi8(aEnd, aLast)),
          _mm256_and_si256(_mm256_cmpeq_epi8(here, bFirst), _mm256_cmpeq_epi8(bEnd, bLast)));
      bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(either)))
              << (32 * i);
    }
    return bits;
  }

  // Named instructions, not left to the compiler, which would otherwise branch out of ListBits's
  // four writes as soon as the bits run out.
  [[gnu::always_inline]] static std::size_t Count(std::uint64_t bits) {
    return static_cast<std::size_t>(_mm_popcnt_u64(bits));
  }
  [[gnu::always_inline]] static std::uint32_t Lowest(std::uint64_t bits) {
    return static_cast<std::uint32_t>(_tzcnt_u64(bits));
  }
  [[gnu::always_inline]] static std::uint64_t WithoutLowest(std::uint64_t bits) {
    return _blsr_u64(bits);
  }
};

}  // namespace

std::size_t ListCandidatesAvx2(const char* text, std::size_t size, std::size_t window,
                               std::size_t windowSize, MarkerEnds a, MarkerEnds b,
                               std::uint32_t* places) {
  return ListCandidatesWith<Avx2Blocks>(text, size, window, windowSize, a, b, places);
}

}  // namespace zorvane::scan

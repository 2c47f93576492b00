#pragma once
// The places in a window of a reply where one of two markers may start, listed with the widest
// vector instructions this processor has. One listing per instruction set, each in its own file
// compiled for that set (CandidateListingSse2.cpp, CandidateListingAvx2.cpp); the widest this
// processor runs is picked on first use. Nothing here may be an inline function: the AVX2 file
// includes this header, and an inline function compiled there could be the copy that the linker
// keeps.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvane::scan {

// Where a marker may start: its first byte there and its last byte where it would end. Few
// places in a reply pass this test without holding the marker.
struct MarkerEnds {
  char first;
  char last;
  std::size_t lastAt;  // the marker's length - 1, at most 7
};

// Lists the places in text[window, window + windowSize) where a or b may start, in order, as
// offsets from window, into places; returns how many. window is a multiple of 64, windowSize a
// multiple of 64 unless the window ends the text; places has room for windowSize + 4 entries.
using CandidateListing = std::size_t (*)(const char* text, std::size_t size, std::size_t window,
                                         std::size_t windowSize, MarkerEnds a, MarkerEnds b,
                                         std::uint32_t* places);

// With the instructions every x86-64 has (or plain C++ elsewhere).
std::size_t ListCandidatesSse2(const char* text, std::size_t size, std::size_t window,
                               std::size_t windowSize, MarkerEnds a, MarkerEnds b,
                               std::uint32_t* places);
#if defined(ZORVANE_SCAN_AVX2)
// With AVX2, BMI and POPCNT: only where the processor has them.
std::size_t ListCandidatesAvx2(const char* text, std::size_t size, std::size_t window,
                               std::size_t windowSize, MarkerEnds a, MarkerEnds b,
                               std::uint32_t* places);
#endif

// The listing the scan runs with: the widest this processor runs, picked on the first call,
// unless UseCandidateListing has named another since.
CandidateListing ChosenCandidateListing();

// The names of the listings of this build that this processor runs, widest first ("avx2",
// "sse2"): for the tests and the fuzzer, which run the scan with each in turn.
std::vector<std::string_view> CandidateListings();
// The scan runs with the named listing (one of CandidateListings()) from now on; returns the name
// of the one it ran with before. Throws std::invalid_argument for a name not among them.
std::string_view UseCandidateListing(std::string_view name);

}  // namespace zorvane::scan

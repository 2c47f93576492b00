#include "CandidateListing.h"

#include <stdexcept>
#include <string>

namespace zorvane::scan {
namespace {

struct Named {
  std::string_view name;
  CandidateListing listing;
};

// Widest first.
std::vector<Named> Runnable() {
  std::vector<Named> listings;
#if defined(ZORVANE_SCAN_AVX2)
  __builtin_cpu_init();  // this may run before the constructors that would otherwise do it
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("popcnt")) {
    listings.push_back({"avx2", ListCandidatesAvx2});
  }
#endif
  listings.push_back({"sse2", ListCandidatesSse2});
  return listings;
}

// The one in use: the widest, picked on first use.
Named& Chosen() {
  static Named chosen = Runnable().front();
  return chosen;
}

}  // namespace

CandidateListing ChosenCandidateListing() { return Chosen().listing; }

std::vector<std::string_view> CandidateListings() {
  std::vector<std::string_view> names;
  for (const auto& listing : Runnable()) names.push_back(listing.name);
  return names;
}

std::string_view UseCandidateListing(std::string_view name) {
  const std::string_view before = Chosen().name;
  for (const auto& listing : Runnable()) {
    if (listing.name == name) {
      Chosen() = listing;
      return before;
    }
  }
  throw std::invalid_argument("no candidate listing " + std::string(name) + " here");
}

}  // namespace zorvane::scan

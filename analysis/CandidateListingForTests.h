#pragma once
// For tests only: runs the well-formed picture loop with each candidate listing in turn. The
// product never calls these; the choice it runs with is made once, at start.

#include <string_view>
#include <vector>

namespace zorvane::testing {

// The candidate listings of this build that this processor can run, by name ("avx2", "sse2").
std::vector<std::string_view> CandidateListings();

// The well-formed picture loop uses the named listing from now on (one of CandidateListings());
// returns the name of the one it used before.
std::string_view UseCandidateListing(std::string_view name);

}  // namespace zorvane::testing

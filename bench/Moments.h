// The moments that the benchmarks' processes note and compare (the launcher, the preloaded
// probes, the playbin reference): CLOCK_MONOTONIC in nanoseconds, which every process on the
// machine reads alike, and how long a started window is left to settle before its press.
#pragma once

#include <ctime>

namespace zorvane::bench {

inline constexpr int kSettleMs = 300;

inline long long MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

}  // namespace zorvane::bench

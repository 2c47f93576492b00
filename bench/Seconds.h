#pragma once

#include <chrono>

namespace zorvane::bench {

// The clock of every manually timed benchmark here.
using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

}  // namespace zorvane::bench

#pragma once
// Starting a program for the start-up and playback benchmarks: fork and exec with the start-up
// probe preloaded, its report read from a pipe, its peak RSS from the kernel when it ends.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvane::bench {

struct LaunchReport {
  long long startNs = 0;      // CLOCK_MONOTONIC just before the fork
  long long endNs = 0;        // CLOCK_MONOTONIC once it had ended
  long long exposeNs = -1;    // exec to the first expose of a window
  long long pressNs = -1;     // CLOCK_MONOTONIC when the probe pressed the run button
  long long positionMs = -1;  // the media player's position when the probe closed the window
  long peakRssKiB = 0;        // over the whole life of the process
};

struct LaunchOptions {
  std::vector<std::string> command;
  std::string probe;  // empty: no probe (the program must end by itself)
  // Variables set for the program (on top of this process's own, less LD_PRELOAD).
  std::map<std::string, std::string> environment;
  int timeoutMs = 30'000;
};

// Runs the program to its end. Without a report when the probe gave none or the program did not
// end in time (then it is killed); error says why.
std::optional<LaunchReport> Launch(const LaunchOptions& options, std::string& error);

long long MonotonicNs();

// A fresh empty folder under TMPDIR (removed by RemoveTree).
std::string MakeTempDir(const std::string& name);
void RemoveTree(const std::string& path);

}  // namespace zorvane::bench

#pragma once
// Starting a program for the benchmarks that launch one: fork and exec with a probe preloaded,
// its report read from a pipe line by line, its peak RSS from the kernel when it ends.

#include <sys/types.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Moments.h"

namespace zorvane::bench {

struct LaunchReport {
  long long startNs = 0;      // CLOCK_MONOTONIC just before the fork
  long long endNs = 0;        // CLOCK_MONOTONIC once it had ended
  long long exposeNs = -1;    // exec to the first expose of a window
  long long pressNs = -1;     // CLOCK_MONOTONIC when the probe pressed the run button
  long long positionMs = -1;  // the media player's position when the probe closed the window
  long peakRssKiB = 0;        // over the whole life of the process (wait4's, or /proc's at the
                              // probe's report where higher)
};

struct LaunchOptions {
  std::vector<std::string> command;
  std::string probe;  // empty: no probe (the program must end by itself)
  // Variables set for the program (on top of this process's own, less LD_PRELOAD).
  std::map<std::string, std::string> environment;
  int timeoutMs = 30'000;
};

// A started program and the reading end of its probe's pipe. Killed and reaped when destroyed
// while it still runs.
class Launched {
 public:
  // Nothing (error says why) when the pipe or the fork failed.
  static std::unique_ptr<Launched> Start(const LaunchOptions& options, std::string& error);
  ~Launched();
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  pid_t pid() const { return pid_; }
  long long startNs() const { return startNs_; }
  // The probe's next line without its line break; nothing when none came within timeoutMs or
  // the pipe was closed first.
  std::optional<std::string> ReadLine(int timeoutMs);
  // Waits up to timeoutMs for the end (then kills it): false when it had to be killed.
  bool Finish(int timeoutMs);
  int status() const { return status_; }           // wait status, once finished
  long peakRssKiB() const { return peakRssKiB_; }  // over its whole life, once finished

 private:
  Launched(pid_t pid, int fd, long long startNs) : pid_(pid), fd_(fd), startNs_(startNs) {}

  pid_t pid_;
  int fd_;
  long long startNs_;
  std::string buffered_;
  bool finished_ = false;
  int status_ = 0;
  long peakRssKiB_ = 0;
};

// Runs the program to its end. Without a report when the probe gave none or the program did not
// end in time (then it is killed); error says why.
std::optional<LaunchReport> Launch(const LaunchOptions& options, std::string& error);

// A fresh empty folder under TMPDIR (removed by RemoveTree).
std::string MakeTempDir(const std::string& name);
void RemoveTree(const std::string& path);

}  // namespace zorvane::bench

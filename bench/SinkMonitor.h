#pragma once
// What reaches the headless desktop's null sink: parec records test_sink.monitor (s16le, 44.1 kHz,
// stereo, 10 ms latency) in a thread of its own, which notes when each block arrives, so that the
// first non-silent sample after a moment can be told in the monotonic clock.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zorvane::bench {

class SinkMonitor {
 public:
  SinkMonitor() = default;
  ~SinkMonitor();
  SinkMonitor(const SinkMonitor&) = delete;
  SinkMonitor& operator=(const SinkMonitor&) = delete;

  // Starts recording and waits for the first bytes; false, with error, when it cannot.
  bool Start(std::string& error);
  // The moment (CLOCK_MONOTONIC ns) of the first sample louder than silence that was played at
  // or after afterNs; -1 when none came within timeoutMs.
  long long FirstSound(long long afterNs, int timeoutMs);
  // Waits until the sink has been silent for quietMs on end; false after timeoutMs.
  bool WaitForSilence(int quietMs, int timeoutMs);

 private:
  struct Block {
    long long startNs;  // when its first sample was played: arrival less its length
    int loudAt;         // the first loud frame in it, or -1
  };
  void Record();

  int pid_ = -1;
  int fd_ = -1;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Block> blocks_;
};

}  // namespace zorvane::bench

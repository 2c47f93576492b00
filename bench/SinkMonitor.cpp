/*
 * Runs parec as a child process and reads its raw samples through a pipe. A recording thread cuts
 * the stream into 10 ms blocks, notes each one's start time and first loud frame, and appends it
 * to blocks_ under mutex_. The two waiting methods sleep on changed_ and search those blocks, so
 * Start must have succeeded first.
 */
#include "SinkMonitor.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "Launch.h"

namespace zorvane::bench {
namespace {

constexpr int kRate = 44100;
constexpr int kBlockFrames = kRate / 100;  // 10 ms
// A sample this far from zero is sound (the tests' silence is an RMS of 0.005 over 10 ms).
constexpr int kLoud = 328;  // 0.01 of full scale

}  // namespace

SinkMonitor::~SinkMonitor() {
  stop_ = true;
  // The thread may be blocked in read, where it cannot see stop_; once parec ends, read returns 0
  // and the join can finish.
  if (pid_ > 0) kill(pid_, SIGTERM);
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool SinkMonitor::Start(std::string& error) {
  int fds[2];
  if (pipe(fds) != 0) {
    error = "pipe failed";
    return false;
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    execlp("parec", "parec", "--latency-msec=10", "-d", "test_sink.monitor", "--format=s16le",
           "--rate=44100", "--channels=2", "--raw", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With a write end still open here, read would never report end of file after parec exits.
  close(fds[1]);
  fd_ = fds[0];
  if (pid_ < 0) {
    error = "fork failed";
    return false;
  }
  thread_ = std::thread([this] { Record(); });
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !blocks_.empty(); })) {
    error = "parec recorded nothing from test_sink.monitor (no headless desktop?)";
    return false;
  }
  return true;
}

void SinkMonitor::Record() {
  std::vector<std::int16_t> samples(kBlockFrames * 2);
  const std::size_t bytes = samples.size() * sizeof samples[0];
  while (!stop_) {
    std::size_t got = 0;
    // A pipe read may return less than asked, so reads add up to one full block of 1764 bytes.
    while (got < bytes) {
      const ssize_t n = read(fd_, reinterpret_cast<char*>(samples.data()) + got, bytes - got);
      if (n <= 0) return;
      got += static_cast<std::size_t>(n);
    }
    const long long arrived = MonotonicNs();
    int loudAt = -1;
    for (int i = 0; i < kBlockFrames * 2; ++i) {
      if (std::abs(samples[static_cast<std::size_t>(i)]) >= kLoud) {
        // The two channels are interleaved: sample index 7 belongs to frame 3.
        loudAt = i / 2;
        break;
      }
    }
    const long long start = arrived - 1'000'000'000LL * kBlockFrames / kRate;
    std::lock_guard lock(mutex_);
    blocks_.push_back({start, loudAt});
    changed_.notify_all();
  }
}

long long SinkMonitor::FirstSound(long long afterNs, int timeoutMs) {
  std::unique_lock lock(mutex_);
  // Lives outside the predicate, so each wake-up goes on from the blocks not yet looked at.
  std::size_t next = 0;
  long long found = -1;
  changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (; next < blocks_.size(); ++next) {
      const Block& block = blocks_[next];
      if (block.loudAt < 0) continue;
      const long long at = block.startNs + 1'000'000'000LL * block.loudAt / kRate;
      if (at < afterNs) continue;
      found = at;
      return true;
    }
    return false;
  });
  return found;
}

bool SinkMonitor::WaitForSilence(int quietMs, int timeoutMs) {
  const std::size_t quietBlocks = static_cast<std::size_t>(quietMs / 10);
  std::unique_lock lock(mutex_);
  // Blocks from before the call do not count: a quietMs of 200 needs 20 new ones, and a loud one
  // among the latest 20 prolongs the wait.
  const std::size_t from = blocks_.size();
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    if (blocks_.size() < from + quietBlocks) return false;
    for (std::size_t i = blocks_.size() - quietBlocks; i < blocks_.size(); ++i) {
      if (blocks_[i].loudAt >= 0) return false;
    }
    return true;
  });
}

}  // namespace zorvane::bench

/*
 * Runs a program as a child process and measures its start, end and peak memory. Start forks with
 * a pipe whose write end the child learns of through its environment, ReadLine takes lines from
 * that pipe against a deadline, and Finish reaps the child and keeps its status and usage. Launch
 * strings these together for one complete run: the probe's line is read first, then the peak from
 * /proc, and only then is the child reaped, because its /proc entry goes with it.
 */
#include "Launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace zorvane::bench {

std::string MakeTempDir(const std::string& name) {
  const char* base = std::getenv("TMPDIR");
  std::string path = std::string(base != nullptr ? base : "/tmp") + "/zorvane-" + name + ".XXXXXX";
  // mkdtemp replaces the six X characters in place, so path then holds the real name. The empty
  // string returned on failure is one that RemoveTree ignores.
  if (mkdtemp(path.data()) == nullptr) return {};
  return path;
}

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

namespace {

// Waits up to timeoutMs for the child to end; kills it when it does not.
bool Reap(pid_t pid, int timeoutMs, int& status, rusage& usage) {
  // Polls every 5 ms and checks before the limit, so a timeout of 0 still notices a child that has
  // already ended. A timeout of 20 gives five checks, at 0, 5, 10, 15 and 20 ms of sleep.
  for (int waited = 0;; waited += 5) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) return true;
    if (done < 0 || waited >= timeoutMs) break;
    usleep(5'000);
  }
  kill(pid, SIGKILL);
  // Blocks until the killed child is collected, so that no zombie stays behind and status and
  // usage are filled.
  wait4(pid, &status, 0, &usage);
  return false;
}

// The process's resident peak as /proc gives it now, 0 when it cannot (the process gone). It
// comes from the kernel's exact counters; wait4's ru_maxrss (kernels from 6.2 on) from the
// approximate ones kept per processor, which lag by up to 32 pages a processor: here 0.9-1.2 MiB
// under a playing run's plateau, jittering by 0.4 MiB.
long ProcPeakRssKiB(pid_t pid) {
  std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib;
}

}  // namespace

std::unique_ptr<Launched> Launched::Start(const LaunchOptions& options, std::string& error) {
  int fds[2];
  // Close-on-exec keeps both ends out of other programs started meanwhile; the child clears the
  // flag on its write end alone.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return nullptr;
  }
  // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string name(entry.substr(0, entry.find('=')));
    // Inherited values of these names are dropped, as are those the options replace, so that no
    // name appears twice in the child's environment.
    if (name == "LD_PRELOAD" || name == "ZORVANE_BENCH_FD" || name == "ZORVANE_BENCH_EXEC_NS")
      continue;
    if (options.environment.contains(name)) continue;
    env.emplace_back(entry);
  }
  for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
  if (!options.probe.empty()) env.push_back("LD_PRELOAD=" + options.probe);
  env.push_back("ZORVANE_BENCH_FD=" + std::to_string(fds[1]));
  // Twenty digits hold any 64-bit value. The child overwrites them in place after fork, where
  // allocating memory is not allowed. The entry must stay last, because env.back() finds it below.
  env.push_back("ZORVANE_BENCH_EXEC_NS=00000000000000000000");
  std::vector<char*> envp;
  // The pointers are taken once env is complete; another push_back could move the strings and
  // leave them dangling.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* clock = env.back().data() + std::strlen("ZORVANE_BENCH_EXEC_NS=");
  std::vector<char*> argv;
  // For profiling a launched program: ZORVANE_BENCH_WRAP's words (a full path first) go before
  // the command, e.g. "/usr/bin/valgrind --tool=callgrind". Its figures are then not the program's.
  std::vector<std::string> wrap;
  if (const char* words = std::getenv("ZORVANE_BENCH_WRAP")) {
    for (std::string_view rest = words; !rest.empty();) {
      const std::size_t end = std::min(rest.find(' '), rest.size());
      // Consecutive spaces give an empty word, which is skipped.
      if (end > 0) wrap.emplace_back(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  }
  for (auto& word : wrap) argv.push_back(word.data());
  for (const auto& word : options.command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  const long long forkNs = MonotonicNs();
  const pid_t pid = fork();
  if (pid == 0) {
    fcntl(fds[1], F_SETFD, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    timespec ts{};
    // Read in the child right before execve, so the stamp leaves out the cost of fork, which
    // startNs includes.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long long ns = static_cast<unsigned long long>(ts.tv_sec) * 1'000'000'000ULL +
                            static_cast<unsigned long long>(ts.tv_nsec);
    // Fills from the last digit backwards, leaving leading zeros: 123 becomes seventeen zeros and
    // then 123.
    for (int i = 19; i >= 0; --i, ns /= 10) clock[i] = static_cast<char>('0' + ns % 10);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied from
    // the parent.
    _exit(127);
  }
  // The parent must give up its write end, or read would never report the end of the pipe after
  // the child is gone.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    error = "fork failed";
    return nullptr;
  }
  return std::unique_ptr<Launched>(new Launched(pid, fds[0], forkNs));
}

Launched::~Launched() {
  // A child that nobody finished gets no grace time: it is killed if still running, and reaped
  // either way.
  if (fd_ >= 0) close(fd_);
  if (!finished_) Finish(0);
}

std::optional<std::string> Launched::ReadLine(int timeoutMs) {
  const long long until = MonotonicNs() + static_cast<long long>(timeoutMs) * 1'000'000;
  while (buffered_.find('\n') == std::string::npos && fd_ >= 0) {
    // Worked out afresh each round, so that a line arriving in pieces cannot extend the deadline.
    const long long left = (until - MonotonicNs()) / 1'000'000;
    pollfd pfd{fd_, POLLIN, 0};
    if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) return std::nullopt;
    char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    // At the end of the pipe or on an error the descriptor is retired, but complete lines already
    // buffered can still be returned by later calls; an unterminated rest is not.
    if (got <= 0) {
      close(fd_);
      fd_ = -1;
      break;
    }
    buffered_.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t end = buffered_.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = buffered_.substr(0, end);
  // One read may bring several lines; what follows the first stays for the next call.
  buffered_.erase(0, end + 1);
  return line;
}

bool Launched::Finish(int timeoutMs) {
  rusage usage{};
  const bool ended = Reap(pid_, timeoutMs, status_, usage);
  // Set after a timeout too, since Reap has collected the child by then and the destructor must
  // not wait for that pid again.
  finished_ = true;
  peakRssKiB_ = usage.ru_maxrss;
  return ended;
}

std::optional<LaunchReport> Launch(const LaunchOptions& options, std::string& error) {
  const std::string& program = options.command.front();
  const auto launched = Launched::Start(options, error);
  if (!launched) return std::nullopt;
  LaunchReport report;
  report.startNs = launched->startNs();
  std::optional<std::string> line;
  if (!options.probe.empty()) line = launched->ReadLine(options.timeoutMs);
  // Read as the probe reports (a playing run's plateau), before the close tears the process down.
  const long reportedPeakKiB = line ? ProcPeakRssKiB(launched->pid()) : 0;
  // When an expected report did not come, the child gets no further time and is killed at once if
  // it still runs.
  const bool ended = launched->Finish(options.probe.empty() || line ? options.timeoutMs : 0);
  report.endNs = MonotonicNs();
  report.peakRssKiB = std::max(launched->peakRssKiB(), reportedPeakKiB);
  const int status = launched->status();
  if (!ended) {
    error = program + " did not end in time";
    return std::nullopt;
  }
  // All three numbers must parse. With a probe the report decides the outcome; the exit status is
  // judged only without one.
  if (!options.probe.empty() &&
      (!line || std::sscanf(line->c_str(), "%lld %lld %lld", &report.exposeNs, &report.pressNs,
                            &report.positionMs) != 3)) {
    error = program + " gave no report (wait status " + std::to_string(status) + ")";
    return std::nullopt;
  }
  if (options.probe.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
    error = program + " failed (wait status " + std::to_string(status) + ")";
    return std::nullopt;
  }
  return report;
}

}  // namespace zorvane::bench

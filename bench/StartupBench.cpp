// Start-up of the zorvane program against a bare Qt window with a media player: time from exec
// to the first expose of the window, and peak RSS a moment later, both taken inside the launched
// process by the preloaded start-up probe.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BenchMode.h"

extern char** environ;

namespace zorvane::bench {
namespace {

constexpr int kReportTimeoutMs = 30'000;

struct Launch {
  long long exposeNs = 0;
  long peakRssKiB = 0;
};

// Starts program with the probe preloaded and waits for its report; the probe ends the process.
std::optional<Launch> LaunchOnce(const std::vector<std::string>& command, const std::string& probe,
                                 std::string& error) {
  const std::string& program = command.front();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = "pipe failed";
    return std::nullopt;
  }
  // Everything the child needs is prepared before fork: after it, only async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0 && std::strncmp(*e, "ZORVANE_BENCH_", 14) != 0)
      env.emplace_back(*e);
  }
  env.push_back("LD_PRELOAD=" + probe);
  env.push_back("ZORVANE_BENCH_FD=" + std::to_string(fds[1]));
  env.push_back("ZORVANE_BENCH_EXEC_NS=00000000000000000000");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* clock = env.back().data() + std::strlen("ZORVANE_BENCH_EXEC_NS=");
  std::vector<char*> argv;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    fcntl(fds[1], F_SETFD, 0);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned long long ns = static_cast<unsigned long long>(ts.tv_sec) * 1'000'000'000ULL +
                            static_cast<unsigned long long>(ts.tv_nsec);
    for (int i = 19; i >= 0; --i, ns /= 10) clock[i] = static_cast<char>('0' + ns % 10);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    error = "fork failed";
    return std::nullopt;
  }
  std::string report;
  pollfd pfd{fds[0], POLLIN, 0};
  while (report.find('\n') == std::string::npos && poll(&pfd, 1, kReportTimeoutMs) > 0) {
    char buffer[128];
    const ssize_t got = read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    report.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  if (report.find('\n') == std::string::npos) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  Launch launch;
  if (std::sscanf(report.c_str(), "%lld %ld", &launch.exposeNs, &launch.peakRssKiB) != 2) {
    error = program + " gave no start-up report (wait status " + std::to_string(status) + ")";
    return std::nullopt;
  }
  return launch;
}

void Startup(benchmark::State& state, std::vector<std::string> command, std::string probe) {
  state.counters["peak_rss_MiB"] = 0;
  static std::map<std::string, bool> warmed;
  std::string error;
  const std::string& program = command.front();
  if (!warmed[program]) {
    warmed[program] = true;
    if (!LaunchOnce(command, probe, error)) {  // loads the files into the page cache
      state.SkipWithError(error.c_str());
      return;
    }
  }
  long peak = 0;
  for (auto _ : state) {
    const auto launch = LaunchOnce(command, probe, error);
    if (!launch) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(static_cast<double>(launch->exposeNs) * 1e-9);
    peak = launch->peakRssKiB;
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(peak) / 1024.0;
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  const int repetitions = mode == BenchMode::kFull ? 15 : mode == BenchMode::kQuick ? 7 : 1;
  const std::pair<const char*, std::vector<std::string>> programs[] = {
      {"startup/bare", {ZORVANE_BARE_WINDOW}},
      {"startup/bare_text", {ZORVANE_BARE_WINDOW, "--text"}},
      {"startup/zorvane", {ZORVANE_PROGRAM}},
  };
  for (const auto& [name, command] : programs) {
    auto* b =
        benchmark::RegisterBenchmark(name, Startup, command, std::string(ZORVANE_STARTUP_PROBE));
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
    if (repetitions > 1) b->ReportAggregatesOnly(true);
  }
  return RunRegisteredBenchmarks(argc, argv, true);
}

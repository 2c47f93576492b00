#include "BenchMode.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zorvane::bench {

BenchMode TakeBenchMode(int& argc, char** argv) {
  BenchMode mode = BenchMode::kFull;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--smoke") {
      mode = BenchMode::kSmoke;
    } else if (arg == "--quick") {
      mode = BenchMode::kQuick;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  argv[argc] = nullptr;
  return mode;
}

namespace {

// Google Benchmark 1.8 replaced a run's error_occurred and error_message (1.7, Debian 12) with
// skipped and skip_message (1.9, Debian 13); a run skipped with a message alone is no failure.
bool Failed(const auto& run) {
  if constexpr (requires { run.error_occurred; }) {
    return run.error_occurred;
  } else {
    using Skipped = std::remove_cvref_t<decltype(run.skipped)>;
    return run.skipped == Skipped::SkippedWithError;
  }
}
std::string FailureMessage(const auto& run) {
  if constexpr (requires { run.error_message; }) {
    return Failed(run) ? run.error_message : "";
  } else {
    return Failed(run) ? run.skip_message : "";
  }
}

// Passes everything on to the reporter of the chosen format and counts the runs that failed
// their own checks, so that a broken benchmark ends with a failing exit code.
class CountingReporter : public benchmark::BenchmarkReporter {
 public:
  explicit CountingReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner)
      : inner_(std::move(inner)) {}

  bool ReportContext(const Context& context) override { return inner_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (Failed(run)) ++failures_;
    }
    inner_->ReportRuns(runs);
  }
  void Finalize() override { inner_->Finalize(); }

  int failures() const { return failures_; }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  int failures_ = 0;
};

// One tab-separated line per case, for bench/run: name, real time in milliseconds (the median
// where there are repetitions), bytes per second (empty when none), counters as name=value
// separated by spaces, the error message of a case that failed its checks, and the fastest and
// the slowest repetition in milliseconds (the median again where there is one run).
class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  void ReportRuns(const std::vector<Run>& runs) override {
    const Run* shown = nullptr;
    double fastest = 0;
    double slowest = 0;
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate) {
        if (shown == nullptr || shown->run_type != Run::RT_Aggregate) shown = &run;
        fastest = slowest = Milliseconds(run);
      } else if (run.aggregate_name == "median") {
        shown = &run;
      } else if (run.aggregate_name == "min") {
        fastest = Milliseconds(run);
      } else if (run.aggregate_name == "max") {
        slowest = Milliseconds(run);
      }
    }
    if (shown == nullptr) return;
    const Run& run = *shown;
    std::ostream& out = GetOutputStream();
    out << run.run_name.function_name << '\t' << Milliseconds(run) << '\t';
    std::string counters;
    for (const auto& [name, counter] : run.counters) {
      if (name == "bytes_per_second") {
        out << counter.value;
      } else {
        counters += (counters.empty() ? "" : " ") + name + "=" + std::to_string(counter.value);
      }
    }
    out << '\t' << counters << '\t' << FailureMessage(run) << '\t' << fastest << '\t' << slowest
        << '\n';
  }

 private:
  static double Milliseconds(const Run& run) {
    return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
  }
};

std::unique_ptr<benchmark::BenchmarkReporter> ReporterFor(bool table) {
  if (table) return std::make_unique<TableReporter>();
  return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO)
                                                          ? benchmark::ConsoleReporter::OO_Defaults
                                                          : benchmark::ConsoleReporter::OO_Tabular);
}

}  // namespace

benchmark::internal::Benchmark* WithSpread(benchmark::internal::Benchmark* b) {
  const auto fastest = [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  };
  const auto slowest = [](const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
  };
  return b->ComputeStatistics("min", fastest)->ComputeStatistics("max", slowest);
}

int RunRegisteredBenchmarks(int argc, char** argv, bool interleave) {
  bool table = false;
  std::vector<char*> args{argv[0]};
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  if (interleave) args.push_back(interleaving);
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--table") {
      table = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    return 2;
  }
  CountingReporter reporter(ReporterFor(table));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.failures() == 0 ? 0 : 1;
}

}  // namespace zorvane::bench

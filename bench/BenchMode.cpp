#include "BenchMode.h"

#include <benchmark/benchmark.h>

#include <string_view>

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

int RunRegisteredBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 2;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace zorvane::bench

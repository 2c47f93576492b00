#pragma once

#include <benchmark/benchmark.h>

namespace zorvane::bench {

// How much a benchmark binary measures. Smoke runs one short iteration of the smallest case
// (CI uses it to show the binary works); quick does the smaller sizes; full does them all.
enum class BenchMode { kSmoke, kQuick, kFull };

// Takes --smoke or --quick out of argv (the default is full) and leaves the rest for Google
// Benchmark.
BenchMode TakeBenchMode(int& argc, char** argv);

// Adds the fastest and the slowest repetition to a case's statistics (the table's spread).
benchmark::internal::Benchmark* WithSpread(benchmark::internal::Benchmark* b);

// Hands the remaining arguments to Google Benchmark and runs what was registered. With
// interleave, the repetitions of all cases run in random order, so that a machine whose speed
// drifts (other work on it) weighs on every case alike.
int RunRegisteredBenchmarks(int argc, char** argv, bool interleave = false);

}  // namespace zorvane::bench

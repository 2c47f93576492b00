// The reply scan (song and every picture into scanner.PictureList) against the memory-bandwidth
// floor: one memchr pass, for a byte that does not occur, over a copy of the reply made just
// before, as the scan gets a reply the request has just written. The scan must stay within a few
// times the floor where the reply is out of every processor's caches (Size::guard, at 64 MiB only:
// where a large cache holds the reply, the floor is a cache's speed, not the memory's, and no
// fixed guard fits every processor): a regression there fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "LiteralScanner.h"
#include "ResponseScanner.h"
#include "Seconds.h"

namespace zorvane::bench {
namespace {

struct Size {
  const char* label;
  std::size_t bytes;
  std::size_t pictures;
  double guard;  // the most the scan of a well-formed reply may take, in floors; 0: none
};

// As many pictures as the run benchmarks' replies hold in as many bytes.
constexpr Size kSizes[] = {
    {"64KiB", 64u << 10, (64u << 10) / kPlainPictureEntry, 0},  // in the caches
    {"4MiB", 4u << 20, (4u << 20) / kPlainPictureEntry, 0},     // in a large last-level cache
    {"64MiB", 64u << 20, (64u << 20) / kPlainPictureEntry, 5},  // in none
};

constexpr char kAbsentByte = '\x01';

// The scanner of the runs measured here, as the program has one.
ResponseScanner scanner;

// What a run does with the reply once it has it.
std::size_t ScanWithProduct(std::string reply, std::string& song) {
  scanner.ResponseText.Assign(std::move(reply));
  song.clear();
  if (scanner.Present(kSongMarkers.presenceKey)) {
    song = scanner.ExtractValue(kSongMarkers.start, kSongMarkers.end);
  }
  scanner.ExtractEveryValue(kPictureMarkers, *scanner.PictureList);
  return scanner.PictureList->size();
}

std::vector<std::string> ScanLiterally(std::string reply, std::string& song) {
  LiteralScanner literal(std::move(reply));
  std::vector<std::string> pictures;
  song.clear();
  if (literal.Present(kSongMarkers.presenceKey)) {
    song = literal.ExtractValue(kSongMarkers.start, kSongMarkers.end);
  }
  while (literal.Present(kPictureMarkers.presenceKey)) {
    pictures.push_back(literal.ExtractValue(kPictureMarkers.start, kPictureMarkers.end));
  }
  return pictures;
}

void EnsurePictureList() {
  if (!scanner.PictureList) scanner.PictureList = std::make_unique<StringList>();
  scanner.PictureList->clear();
}

// One floor pass over a fresh copy of reply: its time in seconds.
double FloorOnce(const std::string& reply) {
  const std::string copy = reply;
  const auto started = Clock::now();
  const void* hit = std::memchr(copy.data(), kAbsentByte, copy.size());
  benchmark::DoNotOptimize(hit);
  return Seconds(started);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

void Floor(benchmark::State& state, std::string reply, std::size_t pictures) {
  // Every run of a binary carries the same counters (the CSV output needs that).
  state.counters["pictures"] = static_cast<double>(pictures);
  if (std::memchr(reply.data(), kAbsentByte, reply.size()) != nullptr) {
    state.SkipWithError("the reply holds the floor's search byte");
    return;
  }
  for (auto _ : state) state.SetIterationTime(FloorOnce(reply));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

// The product's scan must give what the literal algorithm gives (checked once, on the small
// sizes where the literal one is affordable) and, on a well-formed reply, every picture. With a
// guard, every iteration also takes a floor pass, and the median of the scan's time over the
// floor's, pair by pair, must stay within the guard.
void Scan(benchmark::State& state, std::string reply, std::size_t expectedPictures, double guard) {
  state.counters["pictures"] = 0;
  EnsurePictureList();
  std::string song;
  const std::size_t found = ScanWithProduct(reply, song);
  if (expectedPictures != 0 && (found != expectedPictures || song.empty())) {
    state.SkipWithError("the scan did not find the song and every picture");
    return;
  }
  if (reply.size() <= (1u << 20)) {
    std::string literalSong;
    const std::vector<std::string> literal = ScanLiterally(reply, literalSong);
    if (!std::equal(literal.begin(), literal.end(), scanner.PictureList->begin(),
                    scanner.PictureList->end()) ||
        literalSong != song) {
      state.SkipWithError("the scan differs from the literal algorithm");
      return;
    }
  }
  std::vector<double> floorsTaken;  // per iteration, the scan's time over its floor's
  for (auto _ : state) {
    // Release the previous reply and pictures outside the timed part: a run's ClearResults
    // does that before the request.
    scanner.ResponseText.Assign(std::string());
    scanner.PictureList->clear();
    const double floor = guard > 0 ? FloorOnce(reply) : 0;
    std::string copy = reply;
    const auto started = Clock::now();
    benchmark::DoNotOptimize(ScanWithProduct(std::move(copy), song));
    const double seconds = Seconds(started);
    state.SetIterationTime(seconds);
    if (guard > 0) floorsTaken.push_back(seconds / floor);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["pictures"] = static_cast<double>(scanner.PictureList->size());
  const double timesFloor = Median(floorsTaken);
  if (guard > 0 && timesFloor > guard) {
    char what[96];
    std::snprintf(what, sizeof what, "the scan takes %.2f floors, over its guard of %.0f",
                  timesFloor, guard);
    state.SkipWithError(what);
  }
}

// What copying the values would cost by itself: the song and every picture copied into one
// std::string each, from positions found beforehand. This is why scanner.PictureList keeps views
// into the reply instead of copies.
void KeepValues(benchmark::State& state, std::string reply) {
  state.counters["pictures"] = 0;
  EnsurePictureList();
  std::string song;
  ScanWithProduct(reply, song);
  std::vector<std::pair<std::size_t, std::size_t>> places;  // offset and length of each value
  for (const std::string_view picture : *scanner.PictureList) {
    const std::size_t at = reply.find(picture, places.empty() ? 0 : places.back().first);
    places.emplace_back(at, picture.size());
  }
  if (std::find(places.begin(), places.end(), std::pair{std::string::npos, std::size_t{0}}) !=
      places.end()) {
    state.SkipWithError("a picture is not in the reply as it stands");
    return;
  }
  const std::size_t songAt = reply.find(song);
  std::vector<std::string> copies;
  for (auto _ : state) {
    copies.clear();
    const auto started = Clock::now();
    song.assign(reply, songAt, song.size());
    for (const auto& [at, length] : places) copies.emplace_back(reply, at, length);
    state.SetIterationTime(Seconds(started));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["pictures"] = static_cast<double>(copies.size());
}

void Literal(benchmark::State& state, std::string reply) {
  state.counters["pictures"] = 0;
  std::string song;
  std::size_t pictures = 0;
  for (auto _ : state) {
    std::string copy = reply;
    const auto started = Clock::now();
    pictures = ScanLiterally(std::move(copy), song).size();
    state.SetIterationTime(Seconds(started));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["pictures"] = static_cast<double>(pictures);
}

template <typename Fn, typename... Args>
void Register(BenchMode mode, const std::string& name, Fn fn, Args... args) {
  auto* b = benchmark::RegisterBenchmark(name.c_str(), fn, args...);
  b->UseManualTime()->Unit(benchmark::kMicrosecond);
  if (mode == BenchMode::kSmoke) b->Iterations(1);
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  // The guarded size is in quick runs too.
  const std::size_t count = mode == BenchMode::kSmoke ? 1 : 3;
  for (std::size_t i = 0; i < count; ++i) {
    const Size& size = kSizes[i];
    const std::string label = size.label;
    const std::string reply = MakeAlbumReply(size.bytes, size.pictures);
    const std::string malformed = MakeMalformedAlbumReply(size.bytes, size.pictures);
    Register(mode, "floor/" + label, Floor, reply, size.pictures);
    Register(mode, "scan/" + label, Scan, reply, size.pictures, size.guard);
    Register(mode, "keep_values/" + label, KeepValues, reply);
    Register(mode, "floor_malformed/" + label, Floor, malformed, size.pictures);
    Register(mode, "scan_malformed/" + label, Scan, malformed, std::size_t{0}, 0.0);
    if (size.bytes <= (64u << 10)) {
      Register(mode, "literal/" + label, Literal, reply);
      Register(mode, "literal_malformed/" + label, Literal, malformed);
    }
  }
  return RunRegisteredBenchmarks(argc, argv);
}

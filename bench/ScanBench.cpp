// The reply scan (song and every picture into PictureList) against the memory-bandwidth floor:
// one memchr pass over the same bytes for a byte that does not occur, measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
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
};

constexpr Size kSizes[] = {
    {"64KiB", 64u << 10, 1'000},
    {"4MiB", 4u << 20, 100'000},
    {"64MiB", 64u << 20, 1'000'000},
};

// What a run does with the reply once it has it.
std::size_t ScanWithProduct(std::string reply, std::string& song) {
  ResponseText.Assign(std::move(reply));
  song.clear();
  if (Present(kSongMarkers.presenceKey)) {
    song = ExtractValue(kSongMarkers.start, kSongMarkers.end);
  }
  ExtractEveryValue(kPictureMarkers, *PictureList);
  return PictureList->size();
}

std::vector<std::string> ScanLiterally(std::string reply, std::string& song) {
  LiteralScanner scanner(std::move(reply));
  std::vector<std::string> pictures;
  song.clear();
  if (scanner.Present(kSongMarkers.presenceKey)) {
    song = scanner.ExtractValue(kSongMarkers.start, kSongMarkers.end);
  }
  while (scanner.Present(kPictureMarkers.presenceKey)) {
    pictures.push_back(scanner.ExtractValue(kPictureMarkers.start, kPictureMarkers.end));
  }
  return pictures;
}

void EnsurePictureList() {
  if (!PictureList) PictureList = std::make_unique<StringList>();
  PictureList->clear();
}

void Floor(benchmark::State& state, std::string reply, std::size_t pictures) {
  // Every run of a binary carries the same counters (the CSV output needs that).
  state.counters["pictures"] = static_cast<double>(pictures);
  if (std::memchr(reply.data(), '\x01', reply.size()) != nullptr) {
    state.SkipWithError("the reply holds the floor's search byte");
    return;
  }
  for (auto _ : state) {
    const auto started = Clock::now();
    const void* hit = std::memchr(reply.data(), '\x01', reply.size());
    benchmark::DoNotOptimize(hit);
    state.SetIterationTime(Seconds(started));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
}

// The product's scan must give what the literal algorithm gives (checked once, on the small
// sizes where the literal one is affordable) and, on a well-formed reply, every picture.
void Scan(benchmark::State& state, std::string reply, std::size_t expectedPictures) {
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
    if (!std::equal(literal.begin(), literal.end(), PictureList->begin(), PictureList->end()) ||
        literalSong != song) {
      state.SkipWithError("the scan differs from the literal algorithm");
      return;
    }
  }
  for (auto _ : state) {
    // Release the previous reply and pictures outside the timed part: a run's ClearResults
    // does that before the request.
    ResponseText.Assign(std::string());
    PictureList->clear();
    std::string copy = reply;
    const auto started = Clock::now();
    benchmark::DoNotOptimize(ScanWithProduct(std::move(copy), song));
    state.SetIterationTime(Seconds(started));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply.size()));
  state.counters["pictures"] = static_cast<double>(PictureList->size());
}

// What copying the values would cost by itself: the song and every picture copied into one
// std::string each, from positions found beforehand. This is why PictureList keeps views into
// the reply instead of copies.
void KeepValues(benchmark::State& state, std::string reply) {
  state.counters["pictures"] = 0;
  EnsurePictureList();
  std::string song;
  ScanWithProduct(reply, song);
  std::vector<std::pair<std::size_t, std::size_t>> places;  // offset and length of each value
  for (const std::string_view picture : *PictureList) {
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
  const std::size_t count = mode == BenchMode::kFull ? 3 : mode == BenchMode::kQuick ? 2 : 1;
  for (std::size_t i = 0; i < count; ++i) {
    const Size& size = kSizes[i];
    const std::string label = size.label;
    const std::string reply = MakeAlbumReply(size.bytes, size.pictures);
    const std::string malformed = MakeMalformedAlbumReply(size.bytes, size.pictures);
    Register(mode, "floor/" + label, Floor, reply, size.pictures);
    Register(mode, "scan/" + label, Scan, reply, size.pictures);
    Register(mode, "keep_values/" + label, KeepValues, reply);
    Register(mode, "floor_malformed/" + label, Floor, malformed, size.pictures);
    Register(mode, "scan_malformed/" + label, Scan, malformed, std::size_t{0});
    if (size.bytes <= (64u << 10)) {
      Register(mode, "literal/" + label, Literal, reply);
      Register(mode, "literal_malformed/" + label, Literal, malformed);
    }
  }
  return RunRegisteredBenchmarks(argc, argv);
}

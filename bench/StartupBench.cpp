// The zorvane program as a user meets it, against references, each launched as a process of its
// own with the start-up probe preloaded (repetitions of all cases interleaved):
//   startup/*   exec to the first expose: zorvane, warm and with empty HOME, XDG_CACHE_HOME and
//               XDG_CONFIG_HOME (cold), against the window of the same kinds of widgets
//               (bench/WidgetsWindow.cpp) and the bare window (bench/BareWindow.cpp; both make
//               their player after their first expose, as the program does);
//   play/*      peak RSS over start, a run that plays the song for 2 s, and close, against the same
//               two windows showing the same texts in the same font and playing the same song as
//               long (the time is the process's whole life);
//   audio/*     the press of the run button to the first sound on the null sink's monitor, against
//               a running process that, at its press, gives the same address to a playbin it
//               prepared at start-up as the program prepares its own (audio/prepared), or to one
//               it builds then (audio/playbin).
// A smoke run (CI's) fails when Zorvane's first sound takes over twice the reference's (the
// better of two launches each).
// The play-data endpoint is a scripted server on the port the program was built with (bench/run
// gives it a network namespace of its own); the song, an MP3 of a 440 Hz tone, comes from a
// loopback server that answers Range requests.
#include <benchmark/benchmark.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "Launch.h"
#include "ScriptedServer.h"
#include "SinkMonitor.h"
#include "ToneFiles.h"
#include "ToneServer.h"
#include "zorvane/BuildConfig.h"

namespace zorvane::bench {
namespace {

constexpr int kPlayMs = 2000;  // how long the playing runs play
int audioRunMs = 1500;         // how long a first-sound run lasts at most (longer in a smoke run)
constexpr const char* kAlbumAddress = "http://www.example.com/photo/p_bench.swf";

// What every launch shares: the servers, the song, the sink.
struct Stage {
  std::unique_ptr<test::ScriptedServer> playData;
  test::ToneServer songs;
  std::string songUrl;
  std::string albumReply;
  SinkMonitor sink;
  std::string error;  // why the stage could not be set up
};

Stage* stage = nullptr;
// The share of the playing time the song must have played: in a smoke run, on a machine busy
// with every other test, only that it played.
double playedShare = 0.75;
// In a smoke run, how many times the reference's first sound Zorvane's may take before the run
// fails (its goal is 1.0: this only catches what is far over it, on a busy machine); 0: no check.
double audioLimit = 0;

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool SetUpStage(Stage& s) {
  try {
    s.playData = std::make_unique<test::ScriptedServer>(
        std::vector<test::Exchange>{}, static_cast<unsigned short>(build::kPlayDataPort));
  } catch (const std::exception& failure) {
    s.error = std::string("no play-data server on the built-in port: ") + failure.what();
    return false;
  }
  QString why;
  const std::string mp3 = test::EncodeMp3(test::MakeWav({{440, 4.0}}), why);
  if (mp3.empty()) {
    s.error = "no MP3 for the song: " + why.toStdString();
    return false;
  }
  s.songs.Serve("/song.mp3", mp3, "audio/mpeg");
  s.songUrl = s.songs.Url("/song.mp3");
  s.albumReply = Ok(MakeAlbumReply(2048, 10, s.songUrl));
  return s.sink.Start(s.error);
}

// The warm HOME of every warm start: the desktop's own (bench/run's private one).
std::map<std::string, std::string> ColdHome(std::vector<std::string>& made) {
  std::map<std::string, std::string> env;
  for (const char* name : {"HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
    made.push_back(MakeTempDir("cold"));
    env[name] = made.back();
  }
  // The sound server's cookie stays where it is: a new user still reaches the running server.
  if (const char* home = std::getenv("HOME")) {
    env["PULSE_COOKIE"] = std::string(home) + "/.config/pulse/cookie";
  }
  return env;
}

// kPlaybin: the playbin reference made at its press; kPrepared: the same, prepared at start-up.
enum class Kind { kExpose, kPlay, kAudio, kPlaybin, kPrepared };

// The moment the playbin reference noted for its press, or -1.
long long ReadPress(const std::string& path) {
  long long ns = -1;
  if (FILE* file = std::fopen(path.c_str(), "r")) {
    if (std::fscanf(file, "%lld", &ns) != 1) ns = -1;
    std::fclose(file);
  }
  return ns;
}

struct Case {
  Kind kind;
  std::vector<std::string> command;
  bool cold = false;  // with empty HOME, XDG_CACHE_HOME and XDG_CONFIG_HOME
};

// One launch of the case; false (with the state's error set) when its result is wrong.
bool LaunchCase(benchmark::State& state, const Case& c, double& seconds, long& rssKiB) {
  LaunchOptions options;
  options.command = c.command;
  options.probe = ZORVANE_STARTUP_PROBE;
  std::vector<std::string> made;
  if (c.cold) options.environment = ColdHome(made);
  const bool zorvane = c.command.front() == ZORVANE_PROGRAM;
  if (c.kind == Kind::kPlay || c.kind == Kind::kAudio) {
    options.environment["ZORVANE_BENCH_RUN_MS"] =
        std::to_string(c.kind == Kind::kPlay ? kPlayMs : audioRunMs);
    options.environment["ZORVANE_BENCH_ADDRESS"] = kAlbumAddress;
    if (zorvane) stage->playData->Add(test::Reply(stage->albumReply));
  }
  std::string pressFile;
  const bool reference = c.kind == Kind::kPlaybin || c.kind == Kind::kPrepared;
  if (reference) {
    options.probe.clear();
    made.push_back(MakeTempDir("playbin"));
    pressFile = made.back() + "/press";
    options.command = {ZORVANE_PLAYBIN_REFERENCE};
    if (c.kind == Kind::kPrepared) options.command.push_back("--prepared");
    options.command.insert(options.command.end(),
                           {stage->songUrl, std::to_string(audioRunMs / 1000.0), pressFile});
  }
  if (c.kind == Kind::kAudio || reference) {
    if (!stage->sink.WaitForSilence(200, 10'000)) {
      state.SkipWithError("the sink did not fall silent before the launch");
      return false;
    }
  }
  std::string error;
  const auto report = Launch(options, error);
  const long long referencePressNs = reference ? ReadPress(pressFile) : -1;
  for (const auto& dir : made) RemoveTree(dir);
  if (!report) {
    state.SkipWithError(error.c_str());
    return false;
  }
  rssKiB = report->peakRssKiB;
  switch (c.kind) {
    case Kind::kExpose:
      seconds = static_cast<double>(report->exposeNs) * 1e-9;
      return true;
    case Kind::kPlay:
      seconds = static_cast<double>(report->endNs - report->startNs) * 1e-9;
      if (report->positionMs <= 0 || report->positionMs < kPlayMs * playedShare) {
        state.SkipWithError(
            ("the song did not play (position " + std::to_string(report->positionMs) + " ms)")
                .c_str());
        return false;
      }
      return true;
    case Kind::kAudio:
    case Kind::kPlaybin:
    case Kind::kPrepared: {
      const long long from = c.kind == Kind::kAudio ? report->pressNs : referencePressNs;
      const long long sound = stage->sink.FirstSound(from, audioRunMs + 500);
      if (from < 0 || sound < 0) {
        state.SkipWithError("no sound reached the sink");
        return false;
      }
      seconds = static_cast<double>(sound - from) * 1e-9;
      return true;
    }
  }
  return false;
}

// The playbin reference's first sound, the better of two launches of its own, in seconds; -1
// when it could not be measured.
double ReferenceFirstSound(benchmark::State& state) {
  static double reference = -2;
  if (reference == -2) {
    const Case c{Kind::kPlaybin, {ZORVANE_PLAYBIN_REFERENCE}};
    reference = -1;
    for (int launch = 0; launch < 2; ++launch) {
      double seconds = 0;
      long rss = 0;
      if (!LaunchCase(state, c, seconds, rss)) return -1;
      reference = reference < 0 ? seconds : std::min(reference, seconds);
    }
  }
  return reference;
}

bool WithinAudioLimit(benchmark::State& state, double seconds) {
  if (audioLimit <= 0) return true;
  const double reference = ReferenceFirstSound(state);
  if (reference <= 0 || seconds <= audioLimit * reference) return true;
  const std::string why = "first sound " + std::to_string(std::lround(seconds * 1000)) +
                          " ms after the press, over " + std::to_string(std::lround(audioLimit)) +
                          " times the playbin reference's " +
                          std::to_string(std::lround(reference * 1000)) + " ms";
  state.SkipWithError(why.c_str());
  return false;
}

void Measure(benchmark::State& state, const Case& c) {
  state.counters["peak_rss_MiB"] = 0;
  if (!stage->error.empty()) {
    state.SkipWithError(stage->error.c_str());
    return;
  }
  // Each case once before it is measured, so that its files are in the page cache and the warm
  // HOME holds what a first start leaves there (a cold start is warmed as a warm one).
  static std::map<const Case*, bool> warmed;
  double seconds = 0;
  long rss = 0;
  double best = -1;
  if (!warmed[&c]) {
    warmed[&c] = true;
    const Case warm{c.kind, c.command, false};
    if (!LaunchCase(state, warm, seconds, rss)) return;
    best = seconds;
  }
  for (auto _ : state) {
    if (!LaunchCase(state, c, seconds, rss)) return;
    state.SetIterationTime(seconds);
    best = best < 0 ? seconds : std::min(best, seconds);
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(rss) / 1024.0;
  // The smoke run's check, on the better of its two launches (one busy moment is no fault).
  if (c.kind == Kind::kAudio && !c.cold) WithinAudioLimit(state, best);
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  const int repetitions = mode == BenchMode::kFull ? 15 : mode == BenchMode::kQuick ? 7 : 1;
  if (mode == BenchMode::kSmoke) {
    playedShare = 0;
    audioLimit = 2.0;
    audioRunMs = 4000;  // a busy machine may take long; the first sound still has to come
  }
  Stage theStage;
  stage = &theStage;
  if (!SetUpStage(theStage) && theStage.error.empty()) theStage.error = "no stage";
  const std::string bare = ZORVANE_BARE_WINDOW;
  const std::string widgets = ZORVANE_WIDGETS_WINDOW;
  const std::string zorvane = ZORVANE_PROGRAM;
  // The bare window is given the song (not started: the probe starts it when it presses), and
  // shows the texts a run leaves in the program's window.
  const std::vector<std::string> bareWithSong{bare, "--text", "--source", theStage.songUrl};
  const std::pair<const char*, Case> cases[] = {
      // The bare window with the texts a run leaves in the program's (the program's own show at
      // its first expose only its labels, button and the player's texts).
      {"startup/bare", {Kind::kExpose, {bare, "--text"}}},
      // The same kinds of widgets with the same texts, linking only what they use.
      {"startup/widgets", {Kind::kExpose, {widgets}}},
      {"startup/zorvane", {Kind::kExpose, {zorvane}}},
      {"startup/zorvane_cold", {Kind::kExpose, {zorvane}, true}},
      {"play/bare", {Kind::kPlay, bareWithSong}},
      {"play/widgets", {Kind::kPlay, {widgets, "--source", theStage.songUrl}}},
      {"play/zorvane", {Kind::kPlay, {zorvane}}},
      {"audio/playbin", {Kind::kPlaybin, {ZORVANE_PLAYBIN_REFERENCE}}},
      {"audio/prepared", {Kind::kPrepared, {ZORVANE_PLAYBIN_REFERENCE}}},
      {"audio/zorvane", {Kind::kAudio, {zorvane}}},
      // Not a goal: what a cold start still costs the first press (made 300 ms after the expose).
      {"audio/zorvane_cold", {Kind::kAudio, {zorvane}, true}},
  };
  for (const auto& [name, c] : cases) {
    auto* b = benchmark::RegisterBenchmark(name, Measure, c);
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
    if (repetitions > 1) WithSpread(b)->ReportAggregatesOnly(true);
  }
  return RunRegisteredBenchmarks(argc, argv, true);
}

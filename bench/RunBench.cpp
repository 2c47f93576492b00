// The whole run as a user meets it: the first press of 确定 in a freshly started zorvane on the
// X display, the address typed and the button clicked from outside (xdotool), timed from the
// button's mouse release to the results pane painted with the album's last picture (the run
// probe, bench/RunProbe.cpp, preloaded into the program, notes both). Against what a user would
// type instead, started afresh each time on the same reply into a file:
//   run/curl_mawk/N   curl -s URL | LC_ALL=C mawk -F'"' '/<p path="/{print $2}'
//   run/curl_grep/N   curl -s URL | LC_ALL=C grep -o 'path="[^"]*"'
// The first run's memory above the window's own (its peak from the press to the paint, less its
// resident memory just before the press) comes with it, for the reply's bytes. And the second
// press in such a process (run/zorvane_again), right after a run whose song failed (its address
// refuses connections), against a first press. Repetitions of every case interleaved. The
// play-data endpoint is a scripted server on the port the program was built with (bench/run
// gives it a network namespace of its own).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "Launch.h"
#include "ScriptedServer.h"
#include "Seconds.h"
#include "zorvane/BuildConfig.h"

namespace zorvane::bench {
namespace {

constexpr const char* kAlbumAddress = "http://www.example.com/photo/p_bench.swf";
constexpr int kShownTimeoutMs = 60'000;

struct Album {
  std::size_t pictures;
  std::size_t bodyBytes;
  std::string response;
  std::string lastPicture;
};

// An album of unpadded entries (kPlainPictureEntry bytes a picture).
Album MakeAlbum(std::size_t pictures) {
  // The song address refuses connections: the player fails later, on its own, unseen by the run.
  const std::string body = MakeAlbumReply(0, pictures, "http://127.0.0.1:9/song.mp3");
  const std::size_t last = body.rfind("path=\"") + 6;
  return {pictures, body.size(),
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body,
          body.substr(last, body.find('"', last) - last)};
}

std::unique_ptr<test::ScriptedServer> playData;
std::string setupError;  // why the play-data server could not be set up

// One "shown" line of the probe.
struct Shown {
  long long pressNs = 0;
  long long shownNs = 0;
  long baseKiB = 0;
  long peakKiB = 0;
  long long lineBreaks = 0;
  int atEnd = 0;
  std::string lastLine;
};

bool ParseShown(const std::string& line, Shown& shown) {
  std::istringstream in(line);
  std::string word;
  in >> word >> shown.pressNs >> shown.shownNs >> shown.baseKiB >> shown.peakKiB >>
      shown.lineBreaks >> shown.atEnd >> shown.lastLine;
  return word == "shown" && !in.fail();
}

// Runs an xdotool command line against the program's window; false when it failed.
bool Xdotool(pid_t pid, const std::string& then) {
  const std::string command = "xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                              " --name . windowactivate --sync %1 " + then + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Starts zorvane, types the album's address, presses 确定 `presses` times (each once the
// previous run is shown) and gives what the probe saw of each run; error says what went wrong.
std::vector<Shown> PressInFreshProgram(const Album& album, int presses, std::string& error) {
  for (int i = 0; i < presses; ++i) playData->Add(test::Reply(album.response));
  LaunchOptions options;
  options.command = {ZORVANE_PROGRAM};
  options.probe = ZORVANE_RUN_PROBE;
  options.environment["ZORVANE_BENCH_PRESSES"] = std::to_string(presses);
  options.environment["QT_QPA_PLATFORM"] = "xcb";  // the real display, whatever the caller has
  auto program = Launched::Start(options, error);
  if (!program) return {};
  int x = 0;
  int y = 0;
  const auto ready = program->ReadLine(kShownTimeoutMs);
  if (!ready || std::sscanf(ready->c_str(), "ready %d %d", &x, &y) != 2) {
    error = "the program gave no ready line" + (ready ? ": " + *ready : std::string());
    return {};
  }
  const std::string click =
      "mousemove --window %1 " + std::to_string(x) + " " + std::to_string(y) + " click 1";
  // xdotool types every word after "type": the address and the click are two commands.
  if (!Xdotool(program->pid(), "type --delay 1 '" + std::string(kAlbumAddress) + "'")) {
    error = "xdotool could not type the address (is there an X display?)";
    return {};
  }
  std::vector<Shown> runs;
  for (int i = 0; i < presses; ++i) {
    if (!Xdotool(program->pid(), click)) {
      error = "xdotool could not click the run button";
      return {};
    }
    Shown shown;
    const auto line = program->ReadLine(kShownTimeoutMs);
    if (!line || !ParseShown(*line, shown)) {
      error = "the program reported no run" + (line ? ": " + *line : std::string());
      return {};
    }
    runs.push_back(shown);
  }
  if (!program->Finish(10'000)) {
    error = "the program did not end after its window was closed";
    return {};
  }
  return runs;
}

// The pane reads: the header (three lines and an empty one), the song's title and address, an
// empty line, the pictures' title, then every picture, each line ending in a line break.
bool ListsEveryPicture(const Shown& shown, const Album& album) {
  return shown.lineBreaks == static_cast<long long>(album.pictures) + 8 && shown.atEnd == 1 &&
         shown.lastLine == album.lastPicture;
}

void Zorvane(benchmark::State& state, const Album* album, bool again) {
  state.counters["pictures"] = static_cast<double>(album->pictures);
  state.counters["above_MiB"] = 0;
  state.counters["reply_MiB"] = static_cast<double>(album->bodyBytes) / (1 << 20);
  if (!setupError.empty()) return state.SkipWithError(setupError.c_str());
  double aboveKiB = 0;
  for (auto _ : state) {
    std::string error;
    const std::vector<Shown> runs = PressInFreshProgram(*album, again ? 2 : 1, error);
    if (runs.empty()) return state.SkipWithError(error.c_str());
    const Shown& run = runs.back();
    if (!ListsEveryPicture(run, *album)) {
      return state.SkipWithError(
          ("the results pane does not read as the album: " + std::to_string(run.lineBreaks) +
           " line breaks, last line " + run.lastLine)
              .c_str());
    }
    state.SetIterationTime(static_cast<double>(run.shownNs - run.pressNs) * 1e-9);
    aboveKiB = static_cast<double>(run.peakKiB - run.baseKiB);
  }
  state.counters["above_MiB"] = aboveKiB / 1024;
}

// A shell pipeline started afresh on each iteration, its output into a file; every picture must
// come out as one line that holds its address.
void Pipeline(benchmark::State& state, const Album* album, std::string filter) {
  state.counters["pictures"] = static_cast<double>(album->pictures);
  if (!setupError.empty()) return state.SkipWithError(setupError.c_str());
  char file[] = "/tmp/zorvane-pipeline.XXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) return state.SkipWithError("no file for the pipeline's output");
  const std::string address = std::string("http://") + build::kPlayDataHost + ":" +
                              std::to_string(build::kPlayDataPort) + "/bench";
  const std::string command = "curl -s '" + address + "' | LC_ALL=C " + filter + " > " + file;
  for (auto _ : state) {
    playData->Add(test::Reply(album->response));
    const auto started = Clock::now();
    const int status = std::system(command.c_str());
    state.SetIterationTime(Seconds(started));
    if (status != 0) {
      state.SkipWithError("the pipeline failed");
      break;
    }
  }
  std::ifstream output(file);
  std::size_t lines = 0;
  std::string last;
  for (std::string line; std::getline(output, line); last = line) {
    lines += line.find("http://img.example/") != line.npos;
  }
  const bool ends = last.find(album->lastPicture) != last.npos;
  std::remove(file);
  if (lines != album->pictures || !ends) state.SkipWithError("not every picture came out");
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  try {
    playData = std::make_unique<zorvane::test::ScriptedServer>(
        std::vector<zorvane::test::Exchange>{},
        static_cast<unsigned short>(zorvane::build::kPlayDataPort));
  } catch (const std::exception& failure) {
    setupError = std::string("no play-data server on the built-in port: ") + failure.what();
  }
  // From an album as real ones are (tens to hundreds of pictures) to 10^6 pictures (a smoke
  // run: 10^3).
  std::vector<Album> albums;
  if (mode == BenchMode::kSmoke) {
    albums.push_back(MakeAlbum(1'000));
  } else {
    for (const std::size_t pictures : {10, 1'000, 100'000, 1'000'000}) {
      albums.push_back(MakeAlbum(pictures));
    }
  }
  const int repetitions = mode == BenchMode::kFull ? 9 : mode == BenchMode::kQuick ? 5 : 1;
  const std::string mawk = "mawk -F'\"' '/<p path=\"/{print $2}'";
  const std::string grep = "grep -o 'path=\"[^\"]*\"'";
  std::vector<benchmark::internal::Benchmark*> cases;
  for (const Album& album : albums) {
    const std::string suffix = "/" + std::to_string(album.pictures);
    cases.push_back(
        benchmark::RegisterBenchmark(("run/curl_mawk" + suffix).c_str(), Pipeline, &album, mawk));
    cases.push_back(
        benchmark::RegisterBenchmark(("run/curl_grep" + suffix).c_str(), Pipeline, &album, grep));
    cases.push_back(
        benchmark::RegisterBenchmark(("run/zorvane" + suffix).c_str(), Zorvane, &album, false));
    cases.push_back(benchmark::RegisterBenchmark(("run/zorvane_again" + suffix).c_str(), Zorvane,
                                                 &album, true));
  }
  for (auto* b : cases) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
    if (repetitions > 1) WithSpread(b)->ReportAggregatesOnly(true);
  }
  const int status = RunRegisteredBenchmarks(argc, argv, true);
  playData.reset();
  return status;
}

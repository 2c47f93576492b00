// The whole run against a loopback server with a large album: wall time from the run button's
// handler to the last line in the results pane (queued events processed), next to what a user
// would type instead, `curl -s URL | grep -o 'path="[^"]*"'`, on the same reply.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <string>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "Failure.h"
#include "PlayDataRequest.h"
#include "ResponseScanner.h"
#include "ScriptedServer.h"
#include "Seconds.h"
#include "TMemo.h"
#include "Unit1.h"

namespace zorvane::bench {
namespace {

struct Album {
  std::size_t pictures;
  std::string response;
  std::string lastPicture;
};

Album MakeAlbum(std::size_t bytes, std::size_t pictures) {
  // The song address refuses connections: the player fails later, on its own, unseen by the run.
  const std::string body = MakeAlbumReply(bytes, pictures, "http://127.0.0.1:9/song.mp3");
  const std::size_t last = body.rfind("path=\"") + 6;
  return {pictures,
          "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body,
          body.substr(last, body.find('"', last) - last)};
}

void Zorvane(benchmark::State& state, TForm1* form, const Album* album) {
  state.counters["pictures"] = static_cast<double>(album->pictures);
  test::ScriptedServer server;
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server.port();
  form->SetRequestSettings(settings);
  form->Edit1->setText(QStringLiteral("http://www.example.com/photo/p_bench.swf"));
  for (auto _ : state) {
    server.Add(test::Reply(album->response));
    const auto started = Clock::now();
    try {
      form->Button1Click();
    } catch (const Failure& failure) {
      state.SkipWithError(failure.what());
      break;
    }
    QApplication::processEvents();
    state.SetIterationTime(Seconds(started));
  }
  const std::string lastLine = album->lastPicture + "\r\n";
  if (PictureList->size() != album->pictures || !form->Memo1->Text().ends_with(lastLine)) {
    state.SkipWithError("the results pane does not end with the album's last picture");
  }
}

void CurlGrep(benchmark::State& state, const Album* album) {
  state.counters["pictures"] = static_cast<double>(album->pictures);
  test::ScriptedServer server;
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server.port();
  const std::string command =
      "curl -s '" + PlayDataAddress(settings, "bench") + "' | grep -o 'path=\"[^\"]*\"'";
  std::size_t lines = 0;
  for (auto _ : state) {
    server.Add(test::Reply(album->response));
    const auto started = Clock::now();
    std::FILE* pipe = popen(command.c_str(), "r");
    lines = 0;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      for (std::size_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
    }
    const int status = pclose(pipe);
    state.SetIterationTime(Seconds(started));
    if (status != 0) {
      state.SkipWithError("curl | grep failed");
      break;
    }
  }
  if (lines != album->pictures) state.SkipWithError("grep did not list every picture");
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zorvane::TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;

  const Album album =
      mode == BenchMode::kSmoke ? MakeAlbum(64u << 10, 1'000) : MakeAlbum(4u << 20, 100'000);
  const int repetitions = mode == BenchMode::kFull ? 3 : 1;
  std::string suffix = "/";
  suffix += std::to_string(album.pictures);
  auto* curl = benchmark::RegisterBenchmark(("run/curl_grep" + suffix).c_str(), CurlGrep, &album);
  curl->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
  if (repetitions > 1) curl->ReportAggregatesOnly(true);
  // The first run in a fresh window, then a run after it: that one also replaces the player's
  // previous source, whose pipeline could not open the song (its address refuses connections).
  for (const char* name : {"run/zorvane", "run/zorvane_again"}) {
    benchmark::RegisterBenchmark((name + suffix).c_str(), Zorvane, &form, &album)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return RunRegisteredBenchmarks(argc, argv);
}

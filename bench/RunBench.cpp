// The whole run against a loopback server with a large album, in a freshly made main window: wall
// time from the press of the run button to the last line painted in the results pane (queued
// events processed), next to what a user would type instead,
// `curl -s URL | LC_ALL=C grep -o 'path="[^"]*"' > file`, on the same reply. And the same run
// made right after a run whose song failed (its address refuses connections), against a first
// run. Repetitions of the three run interleaved.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "MediaPlayerPane.h"
#include "PlayDataRequest.h"
#include "ResponseScanner.h"
#include "ScriptedServer.h"
#include "Seconds.h"
#include "TMemo.h"
#include "Unit1.h"
#include "Unit1ForTests.h"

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

// Counts the paints of the results pane's view.
class PaintCount : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A run in a fresh window; with again, right after a run of the same album (whose song fails).
void Zorvane(benchmark::State& state, const Album* album, bool again) {
  state.counters["pictures"] = static_cast<double>(album->pictures);
  test::ScriptedServer server;
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server.port();
  ResponseScanner scanner;
  auto form = std::make_unique<TForm1>(scanner);
  SetRequestSettings(*form, settings);
  form->show();
  if (!QTest::qWaitForWindowExposed(form.get())) {
    state.SkipWithError("the window was not shown");
    return;
  }
  form->wmp1->CreatePlayer();  // as the program does after the first expose
  form->Edit1->setText(QStringLiteral("http://www.example.com/photo/p_bench.swf"));
  if (again) {
    server.Add(test::Reply(album->response));
    form->Button1->click();
    QApplication::processEvents();
  }
  PaintCount painted;
  form->Memo1->viewport()->installEventFilter(&painted);
  for (auto _ : state) {
    server.Add(test::Reply(album->response));
    const auto started = Clock::now();
    form->Button1->click();
    QApplication::processEvents();
    state.SetIterationTime(Seconds(started));
  }
  const TMemo& memo = *form->Memo1;
  const std::string lastLine = album->lastPicture + "\r\n";
  if (scanner.PictureList->size() != album->pictures || !memo.Text().ends_with(lastLine) ||
      painted.paints == 0 ||
      memo.verticalScrollBar()->value() != memo.verticalScrollBar()->maximum()) {
    state.SkipWithError("the results pane does not show the album's last picture");
  }
}

void CurlGrep(benchmark::State& state, const Album* album) {
  state.counters["pictures"] = static_cast<double>(album->pictures);
  test::ScriptedServer server;
  RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server.port();
  char file[] = "/tmp/zorvane-grep.XXXXXX";
  const int fd = mkstemp(file);
  if (fd < 0) {
    state.SkipWithError("no file for grep's output");
    return;
  }
  const std::string command = "curl -s '" + PlayDataAddress(settings, "bench") +
                              "' | LC_ALL=C grep -o 'path=\"[^\"]*\"' > " + file;
  for (auto _ : state) {
    server.Add(test::Reply(album->response));
    const auto started = Clock::now();
    const int status = std::system(command.c_str());
    state.SetIterationTime(Seconds(started));
    if (status != 0) {
      state.SkipWithError("curl | grep failed");
      break;
    }
  }
  std::ifstream output(file);
  std::size_t lines = 0;
  for (std::string line; std::getline(output, line);) lines += line.starts_with("path=\"");
  std::remove(file);
  if (lines != album->pictures) state.SkipWithError("grep did not list every picture");
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  const Album album =
      mode == BenchMode::kSmoke ? MakeAlbum(64u << 10, 1'000) : MakeAlbum(4u << 20, 100'000);
  const int repetitions = mode == BenchMode::kFull ? 9 : mode == BenchMode::kQuick ? 5 : 1;
  const std::string suffix = "/" + std::to_string(album.pictures);
  auto* curl = benchmark::RegisterBenchmark(("run/curl_grep" + suffix).c_str(), CurlGrep, &album);
  auto* first =
      benchmark::RegisterBenchmark(("run/zorvane" + suffix).c_str(), Zorvane, &album, false);
  auto* again =
      benchmark::RegisterBenchmark(("run/zorvane_again" + suffix).c_str(), Zorvane, &album, true);
  for (auto* b : {curl, first, again}) {
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
    if (repetitions > 1) WithSpread(b)->ReportAggregatesOnly(true);
  }
  return RunRegisteredBenchmarks(argc, argv, true);
}

// A key in the results pane (Memo1 of the main window, shown on the X display where there is one,
// else on the offscreen platform) with a 10 MB line on show, against the same keys with only short
// lines: Down, End, Home and Up in turn, the caret going from a short line to the start of the line
// after it (the long one, or a short one), to its end (the pane scrolled to it), back to its start,
// and up again; each key timed from its press to its queued events processed (the paint included),
// 100 keys a repetition.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <iterator>
#include <string>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "ResponseScanner.h"
#include "Seconds.h"
#include "TMemo.h"
#include "Unit1.h"

namespace zorvane::bench {
namespace {

constexpr int kLinesAbove = 5;  // the header's four lines and the song's title

// The pane as a run leaves it: the header, a title, a short line, then the line of lineBytes,
// then a few short lines, all of them on show; the caret at the start of the short line.
void Fill(TForm1& form, std::size_t lineBytes) {
  form.ClearResults();
  {
    const TMemo::Batch batch(*form.Memo1);
    form.AddResultLine("title");
    form.AddResultLine(PictureAddress(0, 40));
    form.AddResultLine(PictureAddress(1, lineBytes));
    for (std::size_t i = 2; i < 8; ++i) form.AddResultLine(PictureAddress(i, 40));
  }
  form.Memo1->Select(0, 0);
  for (int i = 0; i < kLinesAbove; ++i) QTest::keyClick(form.Memo1, Qt::Key_Down);
  QApplication::processEvents();
}

void Key(benchmark::State& state, TForm1* form, std::size_t lineBytes) {
  state.counters["line_bytes"] = static_cast<double>(lineBytes);
  Fill(*form, lineBytes);
  const std::string expected = ResultsHeader + "title\r\n" + PictureAddress(0, 40) + "\r\n" +
                               PictureAddress(1, lineBytes) + "\r\n";
  if (!form->Memo1->Text().starts_with(expected)) {
    return state.SkipWithError("the pane does not hold the lines as listed");
  }
  constexpr Qt::Key kKeys[] = {Qt::Key_Down, Qt::Key_End, Qt::Key_Home, Qt::Key_Up};
  std::size_t next = 0;
  for (auto _ : state) {
    const int before = form->Memo1->textCursor().position();
    const auto started = Clock::now();
    QTest::keyClick(form->Memo1, kKeys[next]);
    QApplication::processEvents();
    state.SetIterationTime(Seconds(started));
    if (form->Memo1->textCursor().position() == before) {
      return state.SkipWithError("the key did not move the caret");
    }
    next = (next + 1) % std::size(kKeys);
  }
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
  }
  QApplication app(argc, argv);
  zorvane::ResponseScanner scanner;
  zorvane::TForm1 form(scanner);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.Memo1->setFocus();

  const std::size_t longLine = mode == BenchMode::kSmoke ? 100'000 : 10'000'000;
  const int repetitions = mode == BenchMode::kFull ? 5 : mode == BenchMode::kQuick ? 3 : 1;
  for (const auto& [name, bytes] :
       {std::pair{"key/short_lines", std::size_t{40}}, std::pair{"key/long_line", longLine}}) {
    auto* b = benchmark::RegisterBenchmark(name, Key, &form, bytes);
    // Each repetition times the four keys 25 times (once in a smoke run).
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    b->Iterations(mode == BenchMode::kSmoke ? 4 : 100)->Repetitions(repetitions);
    if (repetitions > 1) WithSpread(b)->ReportAggregatesOnly(true);
  }
  return RunRegisteredBenchmarks(argc, argv, true);
}

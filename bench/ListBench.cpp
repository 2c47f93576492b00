// Listing picture addresses into the real results pane (Memo1 of the main window, shown on the
// offscreen platform) one AddResultLine at a time, against one bulk setPlainText of the same
// text into a QPlainTextEdit of the pane's size and font, shown in the same window. Each timed
// part ends once the queued events are processed, so deferred work (painting) counts too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <string>
#include <vector>

#include "AlbumReply.h"
#include "BenchMode.h"
#include "Seconds.h"
#include "TMemo.h"
#include "TMemoForTests.h"
#include "Unit1.h"

namespace zorvane::bench {
namespace {

std::vector<std::string> Lines(std::size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) lines.push_back(PictureAddress(i, 0));
  return lines;
}

std::string WholeText(const std::vector<std::string>& lines) {
  std::string text = ResultsHeader;
  for (const auto& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// The end of the text (the empty line after the last line break) lies inside the visible area.
bool ShowsEnd(const TMemo& memo) {
  return memo.textCursor().position() == zorvane::CharacterCount(memo) - 1 &&
         memo.viewport()->rect().contains(memo.cursorRect());
}

// As a run lists its lines (inside the batch Button1Click opens), or, with inRun false, one line
// at a time straight into the pane.
void ThroughAddResultLine(benchmark::State& state, TForm1* form, std::size_t count, bool inRun) {
  state.counters["lines"] = static_cast<double>(count);
  const auto lines = Lines(count);
  const std::string whole = WholeText(lines);
  for (auto _ : state) {
    form->ClearResults();
    QApplication::processEvents();
    const auto started = Clock::now();
    if (inRun) {
      const TMemo::Batch batch(*form->Memo1);
      for (const auto& line : lines) form->AddResultLine(line);
    } else {
      for (const auto& line : lines) form->AddResultLine(line);
    }
    QApplication::processEvents();
    state.SetIterationTime(Seconds(started));
  }
  if (form->Memo1->Text() != whole || form->Memo1->toPlainText() != TMemo::Shown(whole) ||
      !ShowsEnd(*form->Memo1)) {
    state.SkipWithError("the pane does not hold and show exactly the listed lines");
  }
}

void Bulk(benchmark::State& state, TForm1* form, std::size_t count, bool) {
  state.counters["lines"] = static_cast<double>(count);
  const QString header = TMemo::Shown(ResultsHeader);
  const QString shown = TMemo::Shown(WholeText(Lines(count)));
  QPlainTextEdit edit(form);
  edit.setGeometry(form->Memo1->geometry());
  edit.setReadOnly(true);
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.setUndoRedoEnabled(false);
  edit.show();
  for (auto _ : state) {
    edit.setPlainText(header);
    QApplication::processEvents();
    const auto started = Clock::now();
    edit.setPlainText(shown);
    QApplication::processEvents();
    state.SetIterationTime(Seconds(started));
  }
  if (edit.toPlainText() != shown) state.SkipWithError("setPlainText lost text");
}

}  // namespace
}  // namespace zorvane::bench

int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const BenchMode mode = TakeBenchMode(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zorvane::ResponseScanner scanner;
  zorvane::TForm1 form(scanner);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;

  const std::size_t count = mode == BenchMode::kSmoke ? 1'000 : 100'000;
  const int repetitions = mode == BenchMode::kFull ? 5 : mode == BenchMode::kQuick ? 3 : 1;
  std::string suffix = "/";
  suffix += std::to_string(count);
  using Listing = void (*)(benchmark::State&, zorvane::TForm1*, std::size_t, bool);
  struct Case {
    std::string name;
    Listing listing;
    bool inRun;
  };
  std::vector<Case> cases = {{"list/bulk", Bulk, false},
                             {"list/AddResultLine", ThroughAddResultLine, true}};
  // Line by line outside a run: what each line cost before runs batched them (slow: full only).
  if (mode == BenchMode::kFull)
    cases.push_back({"list/AddResultLine_per_line", ThroughAddResultLine, false});
  for (const auto& [name, listing, inRun] : cases) {
    auto* b = benchmark::RegisterBenchmark((name + suffix).c_str(), listing, &form, count, inRun);
    const int times = inRun || listing == Bulk ? repetitions : 1;
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(times);
    if (times > 1) WithSpread(b)->ReportAggregatesOnly(true);
  }
  return RunRegisteredBenchmarks(argc, argv, true);
}

// Listing picture addresses into the real results pane (Memo1 of the main window, shown on the
// offscreen platform) one AddResultLine at a time, against the best a Qt view does with the same
// 8-bit lines: decoded from code page 936 into a QStringListModel shown by a QListView of the
// pane's size and font with uniform item sizes (it lays out and paints only the rows in view),
// scrolled to its last row, in the same window. Each timed part ends once the queued events are
// processed, so deferred work (painting) counts too.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringDecoder>
#include <QStringList>
#include <QStringListModel>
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
  if (form->Memo1->Text() != whole || form->Memo1->toPlainText() != MemoLines::Shown(whole) ||
      !ShowsEnd(*form->Memo1)) {
    state.SkipWithError("the pane does not hold and show exactly the listed lines");
  }
}

void View(benchmark::State& state, TForm1* form, std::size_t count, bool) {
  state.counters["lines"] = static_cast<double>(count);
  const auto lines = Lines(count);
  QStringList header = MemoLines::Shown(ResultsHeader).split(u'\n');
  header.removeLast();  // the header ends with a line break: no row after it
  QStringListModel model;
  QListView view(form);
  view.setGeometry(form->Memo1->geometry());
  view.setFont(form->Memo1->font());
  view.setUniformItemSizes(true);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setModel(&model);
  view.show();
  for (auto _ : state) {
    model.setStringList(header);
    QApplication::processEvents();
    const auto started = Clock::now();
    QStringDecoder decoder("GBK");  // code page 936, as the pane decodes it
    QStringList rows = header;
    rows.reserve(rows.size() + static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines) {
      rows.append(decoder.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size()))));
    }
    model.setStringList(std::move(rows));
    view.scrollToBottom();
    QApplication::processEvents();
    state.SetIterationTime(Seconds(started));
  }
  const QScrollBar* bar = view.verticalScrollBar();
  if (model.rowCount() != header.size() + static_cast<int>(count) ||
      model.stringList().back() != QString::fromStdString(lines.back()) ||
      bar->value() != bar->maximum()) {
    state.SkipWithError("the view does not hold and show exactly the listed lines");
  }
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
  std::vector<Case> cases = {{"list/view", View, false},
                             {"list/AddResultLine", ThroughAddResultLine, true}};
  // Line by line outside a run: what each line cost before runs batched them (slow: full only).
  if (mode == BenchMode::kFull)
    cases.push_back({"list/AddResultLine_per_line", ThroughAddResultLine, false});
  for (const auto& [name, listing, inRun] : cases) {
    auto* b = benchmark::RegisterBenchmark((name + suffix).c_str(), listing, &form, count, inRun);
    const int times = inRun || listing == View ? repetitions : 1;
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(times);
    if (times > 1) WithSpread(b)->ReportAggregatesOnly(true);
  }
  return RunRegisteredBenchmarks(argc, argv, true);
}

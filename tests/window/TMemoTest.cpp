// The results pane's control on its own: selection with the mouse and the keyboard, the copied
// text, the scroll ranges, the menu, that it lays out only the lines in view, and descenders
// that reach below a line step shorter than the font's line.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>
#include <cmath>
#include <map>
#include <string>

#include "MemoAccessible.h"
#include "TMemo.h"
#include "TMemoForTests.h"
#include "WindowFont.h"

using zorvane::LinesLaidOut;
using zorvane::TMemo;

namespace {

constexpr int kMargin = 4;  // the pane's space round its text

std::string Lines(int count, const std::string& prefix = "line ") {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + "\r\n";
  return text;
}

}  // namespace

class TMemoTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void mouseDragSelectsShownText();
  void keyboardSelection_data();
  void keyboardSelection();
  void scrollRangesCoverTheText_data();
  void scrollRangesCoverTheText();
  void laysOutOnlyTheLinesInView();
  void focusPaintsTextNotScrollBars();
  void measuresInTheFontFromItsParent();
  void menuCopiesAndSelectsAll();
  void keysGoBeforeTheWindowsShortcuts();
  void readableByAssistiveTechnology();
  void attributeRunsAreLines_data();
  void attributeRunsAreLines();
  void descendersShowBelowAShortStep_data();
  void descendersShowBelowAShortStep();
  void longLineDrawnAndCopiedExactly();
  void longLineTabsStopWhereTheLinesDo_data();
  void longLineTabsStopWhereTheLinesDo();
  void linesAgreeWithShownText_data();
  void linesAgreeWithShownText();
  void scrollBarsShowWhatTheyPaint_data();
  void scrollBarsShowWhatTheyPaint();

 private:
  // The middle of character column of line, in viewport coordinates (the pane scrolled to 0).
  QPoint At(int line, int column) const;

  TMemo* memo_ = nullptr;
};

void TMemoTest::init() {
  memo_ = new TMemo;
  QFont font(QStringLiteral("AR PL UMing CN"));
  font.setPixelSize(12);
  memo_->setFont(font);
  memo_->resize(549, 273);
  memo_->show();
  QVERIFY(QTest::qWaitForWindowExposed(memo_));
}

void TMemoTest::cleanup() {
  delete memo_;
  memo_ = nullptr;
}

QPoint TMemoTest::At(int line, int column) const {
  const QFontMetricsF metrics(memo_->font());
  const QString text = memo_->toPlainText().split(u'\n').at(line);
  const qreal x =
      metrics.horizontalAdvance(text.left(column)) + metrics.horizontalAdvance(text.at(column)) / 2;
  return QPoint(kMargin + qRound(x), kMargin + line * metrics.height() + metrics.height() / 2);
}

void TMemoTest::mouseDragSelectsShownText() {
  memo_->SetText("first line\r\nsecond\rline\r\nthird line\r\n");
  QApplication::clipboard()->clear();
  QWidget* view = memo_->viewport();
  // From the "l" of "first line" to the "d" of "third line": the end of the drag is not selected.
  QTest::mousePress(view, Qt::LeftButton, {}, At(0, 6));
  QTest::mouseMove(view, At(1, 3));
  QTest::mouseMove(view, At(2, 4));
  QTest::mouseRelease(view, Qt::LeftButton, {}, At(2, 4));
  QCOMPARE(memo_->selectedText(), QStringLiteral("line\nsecondline\nthir"));
  QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line\nsecondline\nthir"));
  // Held below the view, the drag goes on selecting as the view scrolls.
  memo_->SetText(Lines(200));
  QTest::mousePress(view, Qt::LeftButton, {}, At(0, 0));
  QTest::mouseMove(view, QPoint(20, view->height() + 5));
  const int reached = memo_->verticalScrollBar()->value();
  QTRY_VERIFY(memo_->verticalScrollBar()->value() >= reached + 5);
  QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(20, view->height() + 5));
  QVERIFY(memo_->selectedText().startsWith(QStringLiteral("line 0\nline 1\n")));
  // Every line down to the view's bottom line, which has come at least five lines further.
  const int inView = (view->height() - 2 * kMargin) / memo_->fontMetrics().height();
  QVERIFY(memo_->selectedText().count(u'\n') >= reached + 5 + inView - 1);
  const int stopped = memo_->verticalScrollBar()->value();
  QTest::qWait(200);
  QCOMPARE(memo_->verticalScrollBar()->value(), stopped);
  memo_->SetText("first line\r\nsecond\rline\r\nthird line\r\n");
  // A click elsewhere drops the selection; Shift+click extends from the caret.
  QTest::mouseClick(view, Qt::LeftButton, {}, At(1, 0));
  QVERIFY(!memo_->textCursor().hasSelection());
  QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, At(1, 6));
  QCOMPARE(memo_->selectedText(), QStringLiteral("second"));
}

void TMemoTest::keyboardSelection_data() {
  QTest::addColumn<QList<int>>("keys");  // key | modifiers, pressed from the start of the text
  QTest::addColumn<QString>("selected");
  const int shift = Qt::ShiftModifier;
  const int control = Qt::ControlModifier;
  QTest::newRow("Shift+Right twice")
      << QList<int>{shift | Qt::Key_Right, shift | Qt::Key_Right} << "ab";
  QTest::newRow("Shift+End") << QList<int>{shift | Qt::Key_End} << "abc";
  QTest::newRow("Right, Shift+Down") << QList<int>{Qt::Key_Right, shift | Qt::Key_Down} << "bc\nd";
  QTest::newRow("Right, Shift+Down twice, Shift+Up")
      << QList<int>{Qt::Key_Right, shift | Qt::Key_Down, shift | Qt::Key_Down, shift | Qt::Key_Up}
      << "bc\nd";
  QTest::newRow("Ctrl+Shift+End") << QList<int>{control | shift | Qt::Key_End} << "abc\nde\n图片\n";
  QTest::newRow("End, Shift+Left") << QList<int>{Qt::Key_End, shift | Qt::Key_Left} << "c";
  QTest::newRow("Ctrl+End, Shift+Up, Shift+Home")
      << QList<int>{control | Qt::Key_End, shift | Qt::Key_Up, shift | Qt::Key_Home} << "图片\n";
  QTest::newRow("Ctrl+A") << QList<int>{control | Qt::Key_A} << "abc\nde\n图片\n";
  QTest::newRow("Ctrl+Shift+Right by words, over the line break")
      << QList<int>{control | shift | Qt::Key_Right, control | shift | Qt::Key_Right,
                    control | shift | Qt::Key_Right}
      << "abc\nde";
  QTest::newRow("Ctrl+End, Ctrl+Shift+Left twice")
      << QList<int>{control | Qt::Key_End, control | shift | Qt::Key_Left,
                    control | shift | Qt::Key_Left}
      << "图片\n";
  QTest::newRow("typing selects nothing") << QList<int>{Qt::Key_X, shift | Qt::Key_Y} << "";
}

void TMemoTest::keyboardSelection() {
  QFETCH(QList<int>, keys);
  QFETCH(QString, selected);
  memo_->SetText("abc\r\nde\r\n\xcd\xbc\xc6\xac\r\n");  // the last line is 图片
  memo_->setFocus(Qt::TabFocusReason);
  for (const int key : keys) {
    QTest::keyClick(memo_, Qt::Key(key & ~Qt::KeyboardModifierMask),
                    Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
  }
  QCOMPARE(memo_->selectedText(), selected);
  QApplication::clipboard()->clear();
  QTest::keyClick(memo_, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), selected);
  QVERIFY(memo_->Text().ends_with("\r\n"));  // nothing typed into the text
}

void TMemoTest::scrollRangesCoverTheText_data() {
  QTest::addColumn<QByteArray>("line");  // the widest line, the first of four
  QTest::addColumn<qreal>("width");      // its width; 0: as the font measures its shown text
  QTest::newRow("600 w") << QByteArray(600, 'w') << qreal(0);
  // A line of other characters than ASCII is measured too (here 100 times 图 after "x").
  QTest::newRow("x and 100 Chinese") << "x" + QByteArray("\xcd\xbc").repeated(100) << qreal(0);
  // ASCII lines with tabs, in whole blocks of the index's scan and in its tail: each "x\t"
  // reaches the next tab stop (80 px), and so does each tab alone.
  QTest::newRow("30 times x and a tab") << QByteArray("x\t").repeated(30) << qreal(2400);
  QTest::newRow("30 tabs") << QByteArray(30, '\t') << qreal(2400);
  QTest::newRow("17 w, then 29 tabs") << QByteArray(17, 'w') + QByteArray(29, '\t') << qreal(2400);
}

void TMemoTest::scrollRangesCoverTheText() {
  QFETCH(QByteArray, line);
  QFETCH(qreal, width);
  const QScrollBar* vertical = memo_->verticalScrollBar();
  const QScrollBar* horizontal = memo_->horizontalScrollBar();
  if (width == 0) {
    width = QFontMetricsF(memo_->font())
                .horizontalAdvance(zorvane::MemoLines::Shown(line.toStdString()));
  }
  // The widest line can be scrolled to its end and no further, wherever it stands.
  for (const std::string& text :
       {line.toStdString() + "\r\n" + Lines(3), Lines(100) + line.toStdString()}) {
    memo_->SetText(text);
    QVERIFY2(qAbs(horizontal->maximum() - (width + 2 * kMargin - memo_->viewport()->width())) <= 2,
             qPrintable(QStringLiteral("%1, not %2")
                            .arg(horizontal->maximum())
                            .arg(width + 2 * kMargin - memo_->viewport()->width())));
  }
  const int inView = (memo_->viewport()->height() - 2 * kMargin) / memo_->fontMetrics().height();
  QCOMPARE(vertical->maximum(), 101 - inView);
  QCOMPARE(vertical->value(), 0);
  // Appending shows the end; the caret's line is in view.
  AppendText(*memo_, "\r\nlast\r\n");
  QCOMPARE(vertical->maximum(), 103 - inView);
  QCOMPARE(vertical->value(), vertical->maximum());
  QCOMPARE(horizontal->value(), 0);
  QVERIFY(memo_->viewport()->rect().contains(memo_->cursorRect()));
}

void TMemoTest::laysOutOnlyTheLinesInView() {
  memo_->SetText(Lines(100'000));
  const int inView = (memo_->viewport()->height() - 2 * kMargin) / memo_->fontMetrics().height();
  for (const int first : {0, 50'000, 100'001 - inView}) {
    memo_->verticalScrollBar()->setValue(first);
    memo_->viewport()->repaint();
    QVERIFY2(LinesLaidOut(*memo_) <= inView + 2,  // with the two partly shown
             qPrintable(QStringLiteral("%1: %2").arg(first).arg(LinesLaidOut(*memo_))));
    QVERIFY(LinesLaidOut(*memo_) >= qMin(inView, 100'001 - first));
  }
  // A repaint of one line's strip lays out that line and the ones its glyphs may reach, not the
  // view's.
  const int middle = memo_->viewport()->height() / 2;
  const QRect line = memo_->PositionRect(memo_->PositionAt(QPoint(kMargin + 1, middle)));
  memo_->viewport()->repaint(QRect(0, line.top(), memo_->viewport()->width(), line.height()));
  QVERIFY2(LinesLaidOut(*memo_) >= 1 && LinesLaidOut(*memo_) <= 3,
           qPrintable(QString::number(LinesLaidOut(*memo_))));
  // What is in view is what is drawn: the middle of the text, not its start.
  memo_->verticalScrollBar()->setValue(50'000);
  memo_->SetText("");
  AppendText(*memo_, Lines(100'000));
  memo_->verticalScrollBar()->setValue(50'000);
  memo_->viewport()->repaint();
  QCOMPARE(memo_->toPlainText().split(u'\n').at(50'000), QStringLiteral("line 50000"));
  QCOMPARE(zorvane::BlockCount(*memo_), 100'001);
}

// A change of focus paints the text again (its caret, its selection's colour), not the scroll
// bars, whose look it does not change.
void TMemoTest::focusPaintsTextNotScrollBars() {
  memo_->SetText(Lines(100));
  memo_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(memo_));
  QTest::qWait(100);  // what the activation painted is done
  class PaintCount : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++counts[watched];
      return false;
    }
    std::map<QObject*, int> counts;
  } paints;
  QWidget* const watched[] = {memo_->viewport(), memo_->verticalScrollBar(),
                              memo_->horizontalScrollBar()};
  for (QWidget* widget : watched) widget->installEventFilter(&paints);
  for (const bool focus : {false, true, false}) {
    paints.counts.clear();
    if (focus) {
      memo_->setFocus();
    } else {
      memo_->clearFocus();
    }
    QTRY_VERIFY(paints.counts[memo_->viewport()] > 0);
    QTest::qWait(50);
    QCOMPARE(paints.counts[memo_->verticalScrollBar()], 0);
    QCOMPARE(paints.counts[memo_->horizontalScrollBar()], 0);
  }
  for (QWidget* widget : watched) widget->removeEventFilter(&paints);
}

// A pane made inside a window takes the window's font with no change event: its lines are
// measured in that font from the start.
void TMemoTest::measuresInTheFontFromItsParent() {
  QWidget window;
  QFont big(QStringLiteral("AR PL UMing CN"));
  big.setPixelSize(30);
  window.setFont(big);
  auto* memo = new TMemo(&window);
  memo->resize(549, 273);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  memo->SetText(std::string(100, 'w'));
  const qreal width = QFontMetricsF(big).horizontalAdvance(QString(100, u'w'));
  QVERIFY2(qAbs(memo->horizontalScrollBar()->maximum() -
                (width + 2 * kMargin - memo->viewport()->width())) <= 2,
           qPrintable(QString::number(memo->horizontalScrollBar()->maximum())));
}

// Ctrl+A and Ctrl+C in the pane select and copy its text, even where the window it is in has
// shortcuts of its own on those keys.
void TMemoTest::keysGoBeforeTheWindowsShortcuts() {
  QWidget window;
  auto* memo = new TMemo(&window);
  memo->resize(549, 273);
  int taken = 0;
  for (const QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy}) {
    auto* shortcut = new QShortcut(key, &window);
    connect(shortcut, &QShortcut::activated, &window, [&taken] { ++taken; });
  }
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  memo->SetText(Lines(3));
  memo->setFocus(Qt::TabFocusReason);
  QApplication::clipboard()->clear();
  QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 0\nline 1\nline 2\n"));
  QCOMPARE(taken, 0);
}

void TMemoTest::menuCopiesAndSelectsAll() {
  memo_->SetText(Lines(3));
  QStringList seen;
  auto chooseAll = [&seen] {
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      seen.append(action->text().section(u'\t', 0, 0) + (action->isEnabled() ? "" : " (off)"));
      if (action->text().startsWith(
              QCoreApplication::translate("QWidgetTextControl", "Select All")))
        action->trigger();
    }
    menu->close();
  };
  QTimer::singleShot(200, chooseAll);
  QContextMenuEvent event(QContextMenuEvent::Mouse, At(1, 1), memo_->mapToGlobal(At(1, 1)));
  QApplication::sendEvent(memo_->viewport(), &event);
  // Qt's own words for them, in the program's language; copying is off without a selection.
  QCOMPARE(seen.size(), 2);
  QVERIFY2(seen[0].contains(QStringLiteral("复制")) && seen[0].endsWith(" (off)"),
           qPrintable(seen.join('|')));
  QVERIFY2(seen[1].contains(QStringLiteral("全选")), qPrintable(seen.join('|')));
  QCOMPARE(memo_->selectedText(), memo_->toPlainText());
  QApplication::clipboard()->clear();
  memo_->copy();
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("line 0\nline 1\nline 2\n"));
}

void TMemoTest::readableByAssistiveTechnology() {
  memo_->setAccessibleName(QStringLiteral("results"));
  memo_->SetText("abc\r\nd\xcd\xbc\r\n");  // the second line is d图
  QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(memo_);
  QVERIFY(pane != nullptr);
  QCOMPARE(pane->role(), QAccessible::EditableText);
  QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("results"));
  QVERIFY(pane->state().readOnly);
  QVERIFY(pane->state().multiLine);
  QAccessibleTextInterface* text = pane->textInterface();
  QVERIFY(text != nullptr);
  QCOMPARE(text->characterCount(), 7);
  QCOMPARE(text->text(0, 7), QStringLiteral("abc\nd图\n"));
  QCOMPARE(text->cursorPosition(), 0);
  // Selecting through it selects in the pane, and what the pane selects reads back.
  text->setSelection(0, 2, 6);
  QCOMPARE(memo_->selectedText(), QStringLiteral("c\nd图"));
  int start = -1;
  int end = -1;
  text->selection(0, &start, &end);
  QCOMPARE(std::make_pair(start, end), std::make_pair(2, 6));
  QCOMPARE(text->selectionCount(), 1);
  text->removeSelection(0);
  QCOMPARE(text->selectionCount(), 0);
  // A character's place on the screen and back.
  const QRect second = text->characterRect(5);  // 图
  QVERIFY(second.width() > 1);
  QCOMPARE(text->offsetAtPoint(second.topLeft() + QPoint(second.width() / 4, 2)), 5);
}

// A screen reader builds the line it speaks from the text's attribute runs: one run per line, the
// line break a run of its own, the end read as the last character, as Qt's plain-text view gives.
void TMemoTest::attributeRunsAreLines_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("end");
  const QByteArray lines("abc\r\nd\xcd\xbc\r\n\r\nlast");  // abc, d图, an empty line, last
  QTest::newRow("first line, first character") << lines << 0 << 0 << 3;
  QTest::newRow("first line, last character") << lines << 2 << 0 << 3;
  QTest::newRow("a line break") << lines << 3 << 3 << 4;
  QTest::newRow("a Chinese character") << lines << 5 << 4 << 6;
  QTest::newRow("an empty line") << lines << 7 << 7 << 8;
  QTest::newRow("the last character") << lines << 11 << 8 << 12;
  QTest::newRow("the end") << lines << 12 << 8 << 12;
  QTest::newRow("past the end") << lines << 13 << -1 << -1;
  QTest::newRow("before the start") << lines << -3 << -1 << -1;
  QTest::newRow("the caret (-2, at 0)") << lines << -2 << 0 << 3;
  const QByteArray broken("one\r\n");
  QTest::newRow("the end after a line break") << broken << 4 << 3 << 4;
  QTest::newRow("empty text") << QByteArray() << 0 << -1 << -1;
}

void TMemoTest::attributeRunsAreLines() {
  QFETCH(QByteArray, text);
  QFETCH(int, offset);
  QFETCH(int, start);
  QFETCH(int, end);
  memo_->SetText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  QAccessibleTextInterface* pane = QAccessible::queryAccessibleInterface(memo_)->textInterface();
  int from = 99;
  int to = 99;
  pane->attributes(offset, &from, &to);
  QCOMPARE(std::make_pair(from, to), std::make_pair(start, end));
  // The same as Qt's own plain-text view reports for the same text.
  QPlainTextEdit stock;
  stock.setPlainText(memo_->toPlainText());
  QAccessibleTextInterface* view = QAccessible::queryAccessibleInterface(&stock)->textInterface();
  QVERIFY(view != nullptr);
  int stockFrom = 99;
  int stockTo = 99;
  view->attributes(offset, &stockFrom, &stockTo);
  QCOMPARE(std::make_pair(from, to), std::make_pair(stockFrom, stockTo));
}

// Ten million bytes in one line, past what Qt can place in one layout (its glyph places overflow
// and the glyphs come out on top of each other): the part in view is drawn as the same characters
// drawn on their own, placed by their advances from the line's start; keys and copies are exact.
void TMemoTest::longLineDrawnAndCopiedExactly() {
  std::string bytes;
  QString shown;
  for (int i = 0; bytes.size() < 10'000'000; ++i) {
    const bool chinese = i % 7 == 0;
    bytes += std::to_string(i) + (chinese ? "\xcd\xbc" : " ");  // 图 or a space
    shown += QString::number(i) + (chinese ? QStringLiteral("图") : QStringLiteral(" "));
  }
  memo_->SetText("short\r\n" + bytes + "\r\nafter\r\n");
  const qsizetype start = 6;                     // the long line's first position
  const qsizetype column = shown.size() - 1000;  // far past where one layout can place glyphs
  memo_->Select(start + column, start + column);
  memo_->clearFocus();  // no caret in the picture
  QApplication::processEvents();
  const int scrolled = memo_->horizontalScrollBar()->value();
  QVERIFY(scrolled > 1'000'000);

  // The reference: the characters about the caret, drawn on their own where their advances from
  // the line's start put them, in the pane's font without kerning or shaping.
  QFont font = memo_->font();
  font.setKerning(false);
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  const QFontMetricsF metrics(font);
  const qsizetype from = column - 200;
  qreal x = 0;
  for (qsizetype i = 0; i < from; ++i) x += metrics.horizontalAdvance(shown.at(i));
  QImage drawn = memo_->viewport()->grab().toImage();
  QImage expected(drawn.size(), drawn.format());
  expected.fill(memo_->viewport()->palette().color(QPalette::Base));
  {
    QPainter painter(&expected);
    painter.setPen(memo_->palette().color(QPalette::Text));
    QTextLayout layout(shown.mid(from, 400), font);
    layout.beginLayout();
    layout.createLine().setPosition(QPointF(0, 0));
    layout.endLayout();
    layout.draw(&painter, QPointF(kMargin - scrolled + x, kMargin + memo_->fontMetrics().height()));
  }
  QImage blank(drawn.size(), drawn.format());
  blank.fill(memo_->viewport()->palette().color(QPalette::Base));
  QVERIFY(expected != blank);
  QVERIFY2(drawn == expected, "the long line is not drawn as its characters are");
  // A click on a character there puts the caret before it.
  const qsizetype clicked = from + 150;
  qreal clickX = x;
  for (qsizetype i = from; i < clicked; ++i) clickX += metrics.horizontalAdvance(shown.at(i));
  clickX += metrics.horizontalAdvance(shown.at(clicked)) / 3;
  const int lineMiddle = kMargin + memo_->fontMetrics().height() * 3 / 2;
  QTest::mouseClick(memo_->viewport(), Qt::LeftButton, {},
                    QPoint(qFloor(kMargin - scrolled + clickX), lineMiddle));
  QCOMPARE(memo_->textCursor().position(), start + clicked);
  memo_->clearFocus();

  // Copies are the shown characters exactly, the line's and the whole text's.
  memo_->Select(start + column - 10, start + column + 20);
  memo_->copy();
  QCOMPARE(QApplication::clipboard()->text(), shown.mid(column - 10, 30));
  memo_->selectAll();
  memo_->copy();
  QVERIFY(QApplication::clipboard()->text() == "short\n" + shown + "\nafter\n");
  // End goes to the line's end, and the view follows.
  memo_->Select(start + column, start + column);
  QTest::keyClick(memo_, Qt::Key_End);
  QCOMPARE(memo_->textCursor().position(), start + shown.size());
  QVERIFY(memo_->viewport()->rect().contains(memo_->cursorRect()));
}

void TMemoTest::longLineTabsStopWhereTheLinesDo_data() {
  QTest::addColumn<QString>("shown");
  QString numbers;
  QString leading = QStringLiteral("\t");
  QString doubled;
  for (int i = 0; numbers.size() < 6000; ++i) {
    numbers += QString::number(i) + u'\t';
    leading += QString::number(i) + u'\t';
    doubled += QString::number(i) + QStringLiteral("\t\t");
  }
  QTest::newRow("a number before each tab") << numbers;
  // A tab that starts at a tab stop (at the line's start, or after another tab) goes a whole
  // stop on.
  QTest::newRow("a leading tab") << leading;
  QTest::newRow("two tabs in a row") << doubled;
}

// A long line is laid out in parts, but its tabs stop at the multiples of the tab stop from the
// line's start, wherever a part begins: the caret after a tab stands there, the selection of the
// character after it starts there, and a click on that character puts the caret before it.
void TMemoTest::longLineTabsStopWhereTheLinesDo() {
  QFETCH(QString, shown);
  QVERIFY(shown.size() > zorvane::MemoLines::kLongLine);
  memo_->SetText(shown.toStdString());
  QFont font = memo_->font();
  font.setKerning(false);
  font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  const QFontMetricsF metrics(font);
  const int lineMiddle = kMargin + memo_->fontMetrics().height() / 2;
  qreal x = 0;
  int checked = 0;
  for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
    x = shown.at(i) == u'\t' ? (std::floor(x / 80) + 1) * 80
                             : x + metrics.horizontalAdvance(shown.at(i));
    if (shown.at(i) != u'\t' || (i % 97 != 0 && i > 2)) continue;
    memo_->Select(i + 1, i + 1);
    const int scrolled = memo_->horizontalScrollBar()->value();
    const qreal shownX = kMargin - scrolled + x;
    QCOMPARE(memo_->cursorRect().left(), qRound(shownX));
    if (checked++ % 8 != 0) continue;
    // The character after the tab selected: the highlight begins where the caret stood.
    memo_->Select(i + 1, i + 2);
    memo_->clearFocus();
    const qreal selectedX = shownX + scrolled - memo_->horizontalScrollBar()->value();
    const QImage drawn = memo_->viewport()->grab().toImage();
    const QColor highlight = memo_->palette().color(QPalette::Inactive, QPalette::Highlight);
    int left = -1;
    for (int column = 0; column < drawn.width() && left < 0; ++column) {
      if (drawn.pixelColor(column, kMargin) == highlight) left = column;  // above the glyphs
    }
    QVERIFY2(
        qAbs(left - selectedX) <= 1,
        qPrintable(QStringLiteral("%1: highlight at %2, not %3").arg(i).arg(left).arg(selectedX)));
    // A click on the left third of the character after the tab.
    const qreal advance = shown.at(i + 1) == u'\t' ? 80 - std::fmod(x, 80)
                                                   : metrics.horizontalAdvance(shown.at(i + 1));
    QTest::mouseClick(memo_->viewport(), Qt::LeftButton, {},
                      QPoint(qFloor(selectedX + advance / 3), lineMiddle));
    QCOMPARE(memo_->textCursor().position(), i + 1);
  }
  QVERIFY(checked > 10);
}

void TMemoTest::linesAgreeWithShownText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("shown");
  QTest::newRow("lone CR before CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\nb");
  QTest::newRow("lone LF, then CR LF") << QByteArray("a\nb\r\nc") << QStringLiteral("ab\nc");
  QTest::newRow("empty lines") << QByteArray("\r\n\r\n") << QStringLiteral("\n\n");
  QTest::newRow("CR LF split over a word")
      << QByteArray("1234567\r\n89") << QStringLiteral("1234567\n89");
  QTest::newRow("Chinese, a tab, lone bytes")
      << QByteArray("\xcd\xbc\t1\r2\n\r\n\xcd") << QStringLiteral("图\t12\n\uFFFD");
  QTest::newRow("long ASCII then Chinese") << QByteArray("abcdefghijklmnop\r\nq\xcd\xbcr\r\n")
                                           << QStringLiteral("abcdefghijklmnop\nq图r\n");
}

// Set whole, or appended a byte at a time (each line may join what comes), the pane's lines read
// back as the shown text: every position's character, and a line per CR LF.
void TMemoTest::linesAgreeWithShownText() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, shown);
  for (const bool piecewise : {false, true}) {
    if (piecewise) {
      memo_->SetText("");
      for (const char c : bytes) AppendText(*memo_, std::string_view(&c, 1));
    } else {
      memo_->SetText(bytes.toStdString());
    }
    QCOMPARE(memo_->toPlainText(), shown);
    QCOMPARE(memo_->Length(), shown.size());
    QCOMPARE(zorvane::BlockCount(*memo_), static_cast<int>(shown.count(u'\n')) + 1);
    for (qsizetype p = 0; p < shown.size(); ++p)
      QCOMPARE(memo_->TextRange(p, p + 1), shown.mid(p, 1));
  }
}

void TMemoTest::descendersShowBelowAShortStep_data() {
  QTest::addColumn<bool>("all");  // the line below selected too
  QTest::newRow("the line below not selected") << false;
  QTest::newRow("the line below selected") << true;
}

// The window's font has a taller Latin line than the 宋体 cell that its lines step by, so the
// descenders of a selected line reach into the line below: they show there, in the colour of the
// line's text on the background, or in the selection's colour on that line's selection.
void TMemoTest::descendersShowBelowAShortStep() {
  QFETCH(bool, all);
  const QFont font = zorvane::WindowFont(12);
  memo_->setFont(font);
  const int step = QFontMetrics(zorvane::SongFace(font)).height();
  QVERIFY(step < QFontMetrics(font).height());
  memo_->SetLineStep(step);
  const QString descending = QStringLiteral(" pgjpgjpgj");  // the blank carries no ink
  memo_->SetText(descending.toStdString() + "\r\nxxxxxxxxxxxx");
  QTest::keyClick(memo_, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(memo_, Qt::Key_Down, Qt::ShiftModifier);  // the first line and its break
  if (all) memo_->selectAll();
  const QImage shot = memo_->viewport()->grab().toImage();
  // Ink: a pixel at least two thirds of the way from the background's colour to the text's.
  const QPalette::ColorGroup group = memo_->hasFocus() ? QPalette::Active : QPalette::Inactive;
  const QPalette& palette = memo_->palette();
  const QColor text = palette.color(group, all ? QPalette::HighlightedText : QPalette::Text);
  const QColor background = palette.color(group, all ? QPalette::Highlight : QPalette::Base);
  auto distance = [](const QColor& a, const QColor& b) {
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
  };
  // The first two rows of the line below, where its x's carry no ink; the caret left out. Nine
  // descenders reach there (9 pixels of ink at 12 pixels); a third of them is enough.
  const int band = kMargin + step;
  const int width = QFontMetrics(font).horizontalAdvance(descending);
  const QRect caret = memo_->cursorRect().adjusted(-1, 0, 1, 0);
  int ink = 0;
  for (int y = band; y < band + 2; ++y) {
    for (int x = kMargin; x < kMargin + width; ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      ink += !caret.contains(x, y) && distance(pixel, text) * 2 < distance(pixel, background);
    }
  }
  QVERIFY2(ink >= 3, qPrintable(QStringLiteral("%1 pixels of the descenders").arg(ink)));
}

void TMemoTest::scrollBarsShowWhatTheyPaint_data() {
  QTest::addColumn<QString>("style");
  QTest::addColumn<Qt::Orientation>("orientation");
  for (const char* style : {"Fusion", "Windows"}) {
    QTest::addRow("%s, horizontal", style) << QString::fromLatin1(style) << Qt::Horizontal;
    QTest::addRow("%s, vertical", style) << QString::fromLatin1(style) << Qt::Vertical;
  }
}

// A scroll bar repaints only what a change of its value moves: what is on the screen is what a
// whole paint of the bar gives, wherever keys, the view and the mouse take its handle (the
// Windows style draws a page held down with the mouse darker).
void TMemoTest::scrollBarsShowWhatTheyPaint() {
  QFETCH(QString, style);
  QFETCH(Qt::Orientation, orientation);
  const bool horizontal = orientation == Qt::Horizontal;
  QScrollBar* bar = horizontal ? memo_->horizontalScrollBar() : memo_->verticalScrollBar();
  QStyle* drawing = QStyleFactory::create(style);
  QVERIFY(drawing != nullptr);
  drawing->setParent(memo_);
  bar->setStyle(drawing);
  // Ranges of a few views, so that a page moves the handle far.
  memo_->SetText(std::string(400, 'x') + "\r\n" + Lines(100));
  QApplication::processEvents();
  QVERIFY(bar->maximum() > 2 * bar->pageStep());
  const QPoint origin = bar->mapTo(memo_->window(), QPoint(0, 0));
  auto check = [&](const char* where) {
    QApplication::processEvents();
    const QImage shown = memo_->screen()
                             ->grabWindow(memo_->window()->winId(), origin.x(), origin.y(),
                                          bar->width(), bar->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(shown.size() == painted.size());
    int wrong = 0;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) wrong += shown.pixel(x, y) != painted.pixel(x, y);
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 pixels differ %2 (value %3)")
                                        .arg(wrong)
                                        .arg(QLatin1String(where))
                                        .arg(bar->value())));
  };
  const int most = bar->maximum();
  for (const int value :
       {most, 0, most / 2, most / 2 + bar->singleStep(), most / 2 - bar->pageStep(), 1, most, 0}) {
    bar->setValue(value);
    check("after a move");
    if (QTest::currentTestFailed()) return;
  }
  // Held down on the page past the handle: the handle comes page by page.
  const QPoint page = horizontal ? QPoint(bar->width() - 2 * bar->height(), bar->height() / 2)
                                 : QPoint(bar->width() / 2, bar->height() - 2 * bar->width());
  QTest::mousePress(bar, Qt::LeftButton, {}, page);
  QTRY_VERIFY(bar->value() >= 2 * bar->pageStep());
  QTest::mouseRelease(bar, Qt::LeftButton, {}, page);
  check("after a page held down");
}

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Qt's own menu texts in the program's language, as the application loads them.
  QTranslator qt;
  if (qt.load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
              QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qt);
  // The pane as assistive technology reads it in the program, which installs this at start-up.
  zorvane::InstallMemoAccessible();
  TMemoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "TMemoTest.moc"

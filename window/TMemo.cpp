#include "TMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "AnsiText.h"
#include "MemoAccessible.h"
#include "testing/TMemoForTests.h"

namespace zorvane {

namespace {

// The space round the text, as in Qt's plain-text view.
constexpr int kMargin = 4;
constexpr int kHorizontalStep = 20;
constexpr int kDragScrollMs = 50;  // how often a drag held outside the view scrolls it

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  static const bool readable = (QAccessible::installFactory(&MemoAccessible::Create), true);
  (void)readable;
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setSingleStep(kHorizontalStep);
  // The font it has from its parent now: only later changes come as events.
  lines_.SetFont(font());
  UpdateScrollBars();
}

TMemo::~TMemo() = default;

QString TMemo::Shown(std::string_view text) {
  // CR and LF bytes are never part of a double-byte character, so decoding first is safe. The
  // line breaks are then folded in place: the shown text is never longer than the decoded one.
  QString shown = FromAnsi(text);
  QChar* out = shown.data();
  const QChar* in = out;
  const QChar* const end = in + shown.size();
  for (; in < end; ++in) {
    if (*in == u'\r' && in + 1 < end && in[1] == u'\n') {
      *out++ = u'\n';
      ++in;
    } else if (*in != u'\r' && *in != u'\n') {
      *out++ = *in;
    }
  }
  shown.truncate(out - shown.constData());
  return shown;
}

void TMemo::SetText(std::string_view text) {
  if (text == text_ && shownUpTo_ == text_.size()) return;
  text_ = text;
  shownUpTo_ = text_.size();
  pending_ = false;
  lines_.Assign(Shown(text_));
  anchor_ = caret_ = 0;
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit textChanged();
}

void TMemo::Append(std::string_view text) {
  text_ += text;
  if (batches_ > 0) {
    pending_ = true;
    return;
  }
  ShowAppended();
}

void TMemo::AppendLine(std::string_view text) {
  text_ += text;
  Append("\r\n");
}

void TMemo::ShowAppended() {
  pending_ = false;
  // Only after an LF can the new part not join what stands before it (a CR waiting for its LF,
  // a lead byte waiting for its trail byte); otherwise the whole text is shown afresh.
  const bool joins = shownUpTo_ > 0 && text_[shownUpTo_ - 1] != '\n';
  const std::string_view appended = std::string_view(text_).substr(shownUpTo_);
  shownUpTo_ = text_.size();
  if (joins) {
    lines_.Assign(Shown(text_));
  } else {
    lines_.Append(Shown(appended));
  }
  ShowEnd();
  emit textChanged();
}

void TMemo::ShowEnd() {
  UpdateScrollBars();
  // Show the end, as Windows' edit control does after a replacement at the caret.
  anchor_ = caret_ = lines_.Text().size();
  EnsureCaretVisible();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void TMemo::LayOut(QTextLayout& layout, int line) const {
  layout.setText(lines_.LineText(line));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(MemoLines::kTabStop);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine textLine = layout.createLine();
  if (textLine.isValid()) textLine.setPosition(QPointF(0, 0));
  layout.endLayout();
}

int TMemo::LinesInView() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
}

QPointF TMemo::LineOrigin(int line) const {
  return QPointF(kMargin - horizontalScrollBar()->value(),
                 kMargin + (line - verticalScrollBar()->value()) * LineHeight());
}

qsizetype TMemo::PositionAt(const QPoint& point) const {
  const int row = (point.y() - kMargin) / LineHeight() - (point.y() < kMargin ? 1 : 0);
  const int line = std::clamp(verticalScrollBar()->value() + row, 0, lines_.LineCount() - 1);
  QTextLayout layout;
  LayOut(layout, line);
  const qreal x = point.x() - LineOrigin(line).x();
  const int column = layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x) : 0;
  return lines_.LineStart(line) + column;
}

QRect TMemo::cursorRect() const { return PositionRect(caret_, 1); }

QRect TMemo::PositionRect(qsizetype position, int width) const {
  const int line = lines_.LineOf(std::clamp<qsizetype>(position, 0, lines_.Text().size()));
  QTextLayout layout;
  LayOut(layout, line);
  const int column = static_cast<int>(position - lines_.LineStart(line));
  qreal x = 0;
  qreal next = 0;
  if (layout.lineCount() > 0) {
    x = layout.lineAt(0).cursorToX(column);
    next = layout.lineAt(0).cursorToX(column + 1);
  }
  const QPointF origin = LineOrigin(line);
  return QRect(qRound(origin.x() + x), qRound(origin.y()),
               width > 0 ? width : std::max(1, qRound(next - x)), LineHeight());
}

void TMemo::Select(qsizetype anchor, qsizetype position) {
  anchor_ = std::clamp<qsizetype>(anchor, 0, lines_.Text().size());
  MoveCaret(position, true);
}

QString TMemo::selectedText() const {
  const qsizetype from = std::min(anchor_, caret_);
  return lines_.Text().mid(from, std::max(anchor_, caret_) - from);
}

void TMemo::selectAll() {
  anchor_ = 0;
  caret_ = lines_.Text().size();
  SetSelectionClipboard();
  viewport()->update();
}

void TMemo::copy() const {
  if (anchor_ != caret_) QApplication::clipboard()->setText(selectedText());
}

void TMemo::SetSelectionClipboard() const {
  QClipboard* clipboard = QApplication::clipboard();
  if (anchor_ != caret_ && clipboard->supportsSelection())
    clipboard->setText(selectedText(), QClipboard::Selection);
}

void TMemo::MoveCaret(qsizetype position, bool keepAnchor) {
  caret_ = std::clamp<qsizetype>(position, 0, lines_.Text().size());
  if (!keepAnchor) anchor_ = caret_;
  EnsureCaretVisible();
  viewport()->update();
  if (QAccessible::isActive()) {
    QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
    QAccessible::updateAccessibility(&moved);
  }
}

void TMemo::EnsureCaretVisible() {
  const int line = lines_.LineOf(caret_);
  QScrollBar* vertical = verticalScrollBar();
  if (line < vertical->value()) vertical->setValue(line);
  if (line >= vertical->value() + LinesInView()) vertical->setValue(line - LinesInView() + 1);
  const QRect caret = cursorRect();
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  if (caret.left() < kMargin) {
    horizontal->setValue(horizontal->value() + caret.left() - kMargin);
  } else if (caret.right() >= width - kMargin) {
    horizontal->setValue(horizontal->value() + caret.right() - width + kMargin + 1);
  }
}

void TMemo::UpdateScrollBars() {
  const int inView = LinesInView();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setRange(0, std::max(0, lines_.LineCount() - inView));
  vertical->setPageStep(inView);
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  horizontal->setRange(
      0, std::max(0, static_cast<int>(std::ceil(lines_.Widest())) + 2 * kMargin + 1 - width));
  horizontal->setPageStep(width);
}

void TMemo::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  const int first = verticalScrollBar()->value();
  int last = first;
  while (last < lines_.LineCount() && LineOrigin(last).y() < viewport()->height()) ++last;
  laidOut_ = last - first;
  std::vector<QTextLayout> layouts(static_cast<std::size_t>(laidOut_));
  // The selection no taller than the step, the text drawn in each colour clipped to its part: a
  // descender that reaches into the next line (below a short step) takes the colour it is on.
  QRegion selected;
  for (int line = first; line < last; ++line) {
    QTextLayout& layout = layouts[static_cast<std::size_t>(line - first)];
    LayOut(layout, line);
    const qsizetype start = lines_.LineStart(line);
    const qsizetype end = lines_.LineEnd(line);
    if (from >= to || from > end || to <= start || layout.lineCount() == 0) continue;
    const qreal left = layout.lineAt(0).cursorToX(static_cast<int>(std::max(from, start) - start));
    qreal right = layout.lineAt(0).cursorToX(static_cast<int>(std::min(to, end) - start));
    // A selected line break shows as a little space after the line, as in Qt's views.
    if (to > end && end < lines_.Text().size())
      right += QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    const QPointF origin = LineOrigin(line);
    selected += QRectF(origin.x() + left, origin.y(), right - left, LineHeight()).toAlignedRect();
  }
  for (const QRect& rect : selected)
    painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
  const std::pair<QColor, QRegion> parts[] = {
      {palette().color(QPalette::Text), QRegion(viewport()->rect()) - selected},
      {palette().color(group, QPalette::HighlightedText), selected}};
  for (const auto& [colour, region] : parts) {
    painter.setClipRegion(region);
    painter.setPen(colour);
    for (int line = first; line < last && !region.isEmpty(); ++line)
      layouts[static_cast<std::size_t>(line - first)].draw(&painter, LineOrigin(line));
  }
  const int line = lines_.LineOf(caret_);
  if (hasFocus() && line >= first && line < last) {
    painter.setClipRect(QRectF(0, LineOrigin(line).y(), viewport()->width(), LineHeight()));
    layouts[static_cast<std::size_t>(line - first)].drawCursor(
        &painter, LineOrigin(line), static_cast<int>(caret_ - lines_.LineStart(line)), 1);
  }
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  lines_.SetFont(font());
  UpdateScrollBars();
}

bool TMemo::event(QEvent* event) {
  // The pane's own copy and select-all keys go before any shortcut of the window's.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::SelectAll)) return selectAll();
  if (event->matches(QKeySequence::Copy) ||
      (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
    return copy();
  }
  const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool control = event->modifiers().testFlag(Qt::ControlModifier);
  const int line = lines_.LineOf(caret_);
  const qsizetype column = caret_ - lines_.LineStart(line);
  auto toLine = [&](int target) {
    target = std::clamp(target, 0, lines_.LineCount() - 1);
    const qsizetype start = lines_.LineStart(target);
    MoveCaret(std::min(start + column, lines_.LineEnd(target)), shift);
  };
  // With Ctrl, Left and Right go by words within the line, and over the line break at its ends.
  auto byWord = [&](bool forward) {
    QTextLayout layout;
    LayOut(layout, line);
    const int at = static_cast<int>(column);
    const int to = forward ? layout.nextCursorPosition(at, QTextLayout::SkipWords)
                           : layout.previousCursorPosition(at, QTextLayout::SkipWords);
    return to == at ? caret_ + (forward ? 1 : -1) : lines_.LineStart(line) + to;
  };
  switch (event->key()) {
    case Qt::Key_Left:
      return MoveCaret(control ? byWord(false) : caret_ - 1, shift);
    case Qt::Key_Right:
      return MoveCaret(control ? byWord(true) : caret_ + 1, shift);
    case Qt::Key_Up:
      return toLine(line - 1);
    case Qt::Key_Down:
      return toLine(line + 1);
    case Qt::Key_PageUp:
      verticalScrollBar()->setValue(verticalScrollBar()->value() - LinesInView());
      return toLine(line - LinesInView());
    case Qt::Key_PageDown:
      verticalScrollBar()->setValue(verticalScrollBar()->value() + LinesInView());
      return toLine(line + LinesInView());
    case Qt::Key_Home:
      return MoveCaret(control ? 0 : lines_.LineStart(line), shift);
    case Qt::Key_End:
      return MoveCaret(control ? lines_.Text().size() : lines_.LineEnd(line), shift);
    default:
      break;  // read-only: typing changes nothing
  }
  event->ignore();
}

void TMemo::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  selecting_ = true;
  MoveCaret(PositionAt(event->position().toPoint()),
            event->modifiers().testFlag(Qt::ShiftModifier));
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !event->buttons().testFlag(Qt::LeftButton)) return;
  dragPoint_ = event->position().toPoint();
  MoveCaret(PositionAt(dragPoint_), true);
  // Held outside the view, the selection goes on growing as the view scrolls.
  if (viewport()->rect().contains(dragPoint_)) {
    dragScroll_.stop();
  } else if (!dragScroll_.isActive()) {
    dragScroll_.start(kDragScrollMs, this);
  }
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !selecting_) return;
  selecting_ = false;
  dragScroll_.stop();
  SetSelectionClipboard();
}

void TMemo::timerEvent(QTimerEvent* event) {
  if (event->timerId() != dragScroll_.timerId()) return QAbstractScrollArea::timerEvent(event);
  if (!selecting_) return dragScroll_.stop();
  MoveCaret(PositionAt(dragPoint_), true);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const qsizetype position = PositionAt(event->position().toPoint());
  const int line = lines_.LineOf(position);
  const QString text = lines_.LineText(line);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  const qsizetype column = position - lines_.LineStart(line);
  words.setPosition(column);
  const qsizetype start = words.isAtBoundary() ? column : words.toPreviousBoundary();
  words.setPosition(column);
  const qsizetype end = words.toNextBoundary();
  if (start < 0 || end < 0) return;
  anchor_ = lines_.LineStart(line) + start;
  caret_ = lines_.LineStart(line) + end;
  selecting_ = false;
  SetSelectionClipboard();
  viewport()->update();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
  // Qt's own read-only text menu, in its own (translated) words.
  QMenu menu(this);
  QAction* copying =
      menu.addAction(QCoreApplication::translate("QWidgetTextControl", "&Copy") + u'\t' +
                         QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText),
                     this, &TMemo::copy);
  copying->setEnabled(anchor_ != caret_);
  menu.addSeparator();
  QAction* all =
      menu.addAction(QCoreApplication::translate("QWidgetTextControl", "Select All") + u'\t' +
                         QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText),
                     this, &TMemo::selectAll);
  all->setEnabled(!lines_.Text().isEmpty());
  menu.exec(event->globalPos());
}

void TMemo::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

int LinesLaidOut(const TMemo& memo) { return memo.laidOut_; }

int CharacterCount(const TMemo& memo) { return static_cast<int>(memo.lines_.Text().size()) + 1; }

int BlockCount(const TMemo& memo) { return memo.lines_.LineCount(); }

QPlainTextEdit::LineWrapMode LineWrapMode(const TMemo&) { return QPlainTextEdit::NoWrap; }

}  // namespace zorvane

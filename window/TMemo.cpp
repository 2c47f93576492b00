#include "TMemo.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

#include "MemoScrollBar.h"

namespace zorvane {

namespace {

// How far a word may reach either side of the caret or a double-click in a long line.
constexpr qsizetype kWordReach = 256;
constexpr int kHorizontalStep = 20;
constexpr int kDragScrollMs = 50;  // how often a drag held outside the view scrolls it

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  setVerticalScrollBar(new MemoScrollBar(Qt::Vertical, this));
  setHorizontalScrollBar(new MemoScrollBar(Qt::Horizontal, this));
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setSingleStep(kHorizontalStep);
  // The font it has from its parent now: only later changes come as events.
  lines_.SetFont(font());
  UpdateScrollBars();
}

TMemo::~TMemo() = default;

void TMemo::SetText(std::string_view text) {
  if (text == text_ && shownUpTo_ == text_.size()) return;
  text_ = text;
  shownUpTo_ = text_.size();
  pending_ = false;
  lines_.Assign(shownUpTo_);
  anchor_ = caret_ = reportedFrom_ = reportedTo_ = 0;
  UpdateScrollBars();
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  viewport()->update();
  emit textChanged();
}

void TMemo::MakeRoom(std::size_t more) {
  // Past 1 MiB the text's room grows fourfold at a time, by 192 MiB at most: it is only address
  // space until written, and a large run's text is moved into new memory fewer times as it grows.
  const std::size_t needed = text_.size() + more;
  if (needed > text_.capacity() && needed >= (std::size_t{1} << 20))
    text_.reserve(needed + std::min(3 * needed, std::size_t{192} << 20));
}

void TMemo::Append(std::string_view text) {
  MakeRoom(text.size());
  text_ += text;
  Appended();
}

void TMemo::AppendLine(std::string_view text) {
  MakeRoom(text.size() + 2);
  text_ += text;
  text_ += "\r\n";
  Appended();
}

void TMemo::Appended() {
  if (batches_ > 0) {
    pending_ = true;
    return;
  }
  ShowAppended();
}

void TMemo::PrepareGlyphs(const QString& text) {
  lines_.MeasureAscii();
  const QFontMetrics metrics(font());
  QImage scratch(metrics.horizontalAdvance(text) + 2, metrics.height(),
                 QImage::Format_ARGB32_Premultiplied);
  scratch.fill(Qt::transparent);
  QPainter painter(&scratch);
  painter.setFont(font());
  for (const qreal offset : {0.0, 0.25, 0.5, 0.75}) {
    painter.drawText(QPointF(offset, metrics.ascent()), text);
  }
}

void TMemo::Reserve(std::size_t more) {
  if (text_.size() + more > text_.capacity()) text_.reserve(text_.size() + more);
}

void TMemo::ShowAppended() {
  pending_ = false;
  shownUpTo_ = text_.size();
  // From the start of the last line: what is appended may join it (a CR waiting for its LF, a
  // lead byte waiting for its trail byte).
  lines_.Extend(shownUpTo_);
  ShowEnd();
  emit textChanged();
}

void TMemo::ShowEnd() {
  UpdateScrollBars();
  // Show the end, as Windows' edit control does after a replacement at the caret.
  anchor_ = caret_ = reportedFrom_ = reportedTo_ = lines_.Length();
  EnsureCaretVisible();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void TMemo::Select(qsizetype anchor, qsizetype position) {
  anchor_ = std::clamp<qsizetype>(anchor, 0, lines_.Length());
  MoveCaret(position, true);
}

QString TMemo::selectedText() const {
  const qsizetype from = std::min(anchor_, caret_);
  return lines_.Text(from, std::max(anchor_, caret_));
}

void TMemo::selectAll() {
  anchor_ = 0;
  caret_ = lines_.Length();
  SetSelectionClipboard();
  viewport()->update();
  ReportCaret();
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
  caret_ = std::clamp<qsizetype>(position, 0, lines_.Length());
  if (!keepAnchor) anchor_ = caret_;
  EnsureCaretVisible();
  viewport()->update();
  ReportCaret();
}

void TMemo::ReportCaret() {
  // As Qt's text views do: the selection when it changed, then the caret; a screen reader says
  // from them what was selected (the whole text, for one).
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  if (from != reportedFrom_ || to != reportedTo_) {
    reportedFrom_ = from;
    reportedTo_ = to;
    QAccessibleTextSelectionEvent selected(this, static_cast<int>(from), static_cast<int>(to));
    QAccessible::updateAccessibility(&selected);
  }
  QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
  QAccessible::updateAccessibility(&moved);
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
    LinePart part;
    LayOut(part, line, column - kWordReach, column + kWordReach);
    const int at = static_cast<int>(column - part.first);
    const int to = forward ? part.layout.nextCursorPosition(at, QTextLayout::SkipWords)
                           : part.layout.previousCursorPosition(at, QTextLayout::SkipWords);
    return to == at ? caret_ + (forward ? 1 : -1) : lines_.LineStart(line) + part.first + to;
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
      return MoveCaret(control ? lines_.Length() : lines_.LineEnd(line), shift);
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
  // Of a long line, the words about the point.
  const qsizetype column = position - lines_.LineStart(line);
  const qsizetype first = std::max<qsizetype>(0, column - kWordReach);
  const QString text = lines_.LinePart(line, first, column + kWordReach);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  words.setPosition(column - first);
  const qsizetype start = words.isAtBoundary() ? column - first : words.toPreviousBoundary();
  words.setPosition(column - first);
  const qsizetype end = words.toNextBoundary();
  if (start < 0 || end < 0) return;
  anchor_ = lines_.LineStart(line) + first + start;
  caret_ = lines_.LineStart(line) + first + end;
  selecting_ = false;
  SetSelectionClipboard();
  viewport()->update();
  ReportCaret();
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
  all->setEnabled(lines_.Length() > 0);
  menu.exec(event->globalPos());
}

void TMemo::focusInEvent(QFocusEvent* /*event*/) { ShowFocusChange(); }

void TMemo::focusOutEvent(QFocusEvent* /*event*/) { ShowFocusChange(); }

void TMemo::ShowFocusChange() {
  // The focus changes the text's caret and selection colour, and the frame in a style that marks
  // it; not the scroll bars, which QWidget's own handling would paint again with the frame. (A
  // run's press moves the focus here and paints what is dirty before its request goes out.)
  QRegion frame(rect());
  for (const QObject* child : children()) {
    const auto* widget = qobject_cast<const QWidget*>(child);
    if (widget != nullptr && widget->isVisible()) frame -= widget->geometry();
  }
  update(frame);
  viewport()->update();
}

}  // namespace zorvane

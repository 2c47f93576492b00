#include "TMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "AnsiText.h"

namespace zorvane {

namespace {

// The space round the text, and the tab stops, as in Qt's plain-text view.
constexpr int kMargin = 4;
constexpr qreal kTabStop = 80;
constexpr int kHorizontalStep = 20;

}  // namespace

TMemo::TMemo(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  horizontalScrollBar()->setSingleStep(kHorizontalStep);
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
  shown_ = Shown(text_);
  lineStarts_.assign(1, 0);
  widest_ = 0;
  IndexFrom(0);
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

void TMemo::ShowAppended() {
  pending_ = false;
  // Only after an LF can the new part not join what stands before it (a CR waiting for its LF,
  // a lead byte waiting for its trail byte); otherwise the whole text is shown afresh.
  const bool joins = shownUpTo_ > 0 && text_[shownUpTo_ - 1] != '\n';
  const std::string_view appended = std::string_view(text_).substr(shownUpTo_);
  shownUpTo_ = text_.size();
  if (joins) {
    shown_ = Shown(text_);
    lineStarts_.assign(1, 0);
    widest_ = 0;
    IndexFrom(0);
  } else {
    const qsizetype from = LineStart(LineCount() - 1);
    lineStarts_.pop_back();
    shown_ += Shown(appended);
    lineStarts_.push_back(from);
    IndexFrom(from);
  }
  ShowEnd();
  emit textChanged();
}

void TMemo::IndexFrom(qsizetype from) {
  const qsizetype size = shown_.size();
  const QChar* text = shown_.constData();
  qsizetype start = from;
  for (qsizetype i = from; i < size; ++i) {
    if (text[i] != u'\n') continue;
    widest_ = std::max(widest_, LineWidth(start, i));
    start = i + 1;
    lineStarts_.push_back(start);
  }
  widest_ = std::max(widest_, LineWidth(start, size));
}

// The sum of the characters' advances: no kerning, so a font that kerns may come out a pixel or
// two wider than drawn. Only the horizontal scroll range depends on it.
qreal TMemo::LineWidth(qsizetype start, qsizetype end) {
  if (asciiAdvances_.empty()) {
    const QFontMetricsF metrics(font());
    asciiAdvances_.resize(128);
    for (char16_t c = 0; c < 128; ++c) asciiAdvances_[c] = metrics.horizontalAdvance(QChar(c));
  }
  qreal width = 0;
  const QChar* text = shown_.constData();
  for (qsizetype i = start; i < end; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\t') {
      width = (std::floor(width / kTabStop) + 1) * kTabStop;
    } else if (c < 128) {
      width += asciiAdvances_[c];
    } else {
      // The rest of the line through Qt's own shaping.
      return width + QFontMetricsF(font()).horizontalAdvance(
                         QStringView(shown_).sliced(i, end - i).toString());
    }
  }
  return width;
}

void TMemo::ShowEnd() {
  UpdateScrollBars();
  // Show the end, as Windows' edit control does after a replacement at the caret.
  anchor_ = caret_ = shown_.size();
  EnsureCaretVisible();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

int TMemo::LineOf(qsizetype position) const {
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position);
  return static_cast<int>(after - lineStarts_.begin()) - 1;
}

qsizetype TMemo::LineEnd(int line) const {
  return line + 1 < LineCount() ? LineStart(line + 1) - 1 : shown_.size();
}

QString TMemo::LineText(int line) const {
  const qsizetype start = LineStart(line);
  return shown_.mid(start, LineEnd(line) - start);
}

void TMemo::LayOut(QTextLayout& layout, int line) const {
  layout.setText(LineText(line));
  layout.setFont(font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(kTabStop);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine textLine = layout.createLine();
  if (textLine.isValid()) textLine.setPosition(QPointF(0, 0));
  layout.endLayout();
}

int TMemo::LineHeight() const { return std::max(1, QFontMetrics(font()).height()); }

int TMemo::LinesInView() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / LineHeight());
}

QPointF TMemo::LineOrigin(int line) const {
  return QPointF(kMargin - horizontalScrollBar()->value(),
                 kMargin + (line - verticalScrollBar()->value()) * LineHeight());
}

qsizetype TMemo::PositionAt(const QPoint& point) const {
  const int row = (point.y() - kMargin) / LineHeight() - (point.y() < kMargin ? 1 : 0);
  const int line = std::clamp(verticalScrollBar()->value() + row, 0, LineCount() - 1);
  QTextLayout layout;
  LayOut(layout, line);
  const qreal x = point.x() - LineOrigin(line).x();
  const int column = layout.lineCount() > 0 ? layout.lineAt(0).xToCursor(x) : 0;
  return LineStart(line) + column;
}

QRect TMemo::cursorRect() const {
  const int line = LineOf(caret_);
  QTextLayout layout;
  LayOut(layout, line);
  const int column = static_cast<int>(caret_ - LineStart(line));
  const qreal x = layout.lineCount() > 0 ? layout.lineAt(0).cursorToX(column) : 0;
  const QPointF origin = LineOrigin(line);
  return QRect(qRound(origin.x() + x), qRound(origin.y()), 1, LineHeight());
}

QString TMemo::selectedText() const {
  const qsizetype from = std::min(anchor_, caret_);
  return shown_.mid(from, std::max(anchor_, caret_) - from);
}

void TMemo::selectAll() {
  anchor_ = 0;
  caret_ = shown_.size();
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
  caret_ = std::clamp<qsizetype>(position, 0, shown_.size());
  if (!keepAnchor) anchor_ = caret_;
  EnsureCaretVisible();
  viewport()->update();
}

void TMemo::EnsureCaretVisible() {
  const int line = LineOf(caret_);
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
  vertical->setRange(0, std::max(0, LineCount() - inView));
  vertical->setPageStep(inView);
  vertical->setSingleStep(1);
  QScrollBar* horizontal = horizontalScrollBar();
  const int width = viewport()->width();
  horizontal->setRange(0,
                       std::max(0, static_cast<int>(std::ceil(widest_)) + 2 * kMargin + 1 - width));
  horizontal->setPageStep(width);
}

void TMemo::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  const int height = viewport()->height();
  laidOut_ = 0;
  for (int line = verticalScrollBar()->value(); line < LineCount(); ++line) {
    const QPointF origin = LineOrigin(line);
    if (origin.y() >= height) break;
    QTextLayout layout;
    LayOut(layout, line);
    ++laidOut_;
    const qsizetype start = LineStart(line);
    const qsizetype end = LineEnd(line);
    QList<QTextLayout::FormatRange> selections;
    if (from < to && from <= end && to > start) {
      QTextLayout::FormatRange range;
      range.start = static_cast<int>(std::max(from, start) - start);
      range.length = static_cast<int>(std::min(to, end) - start) - range.start;
      range.format.setBackground(palette().brush(group, QPalette::Highlight));
      range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
      selections.append(range);
      // A selected line break shows as a little space after the line, as in Qt's views.
      if (to > end && end < shown_.size()) {
        const qreal x = layout.lineCount() > 0 ? layout.lineAt(0).naturalTextWidth() : 0;
        const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
        painter.fillRect(QRectF(origin.x() + x, origin.y(), space, LineHeight()),
                         palette().brush(group, QPalette::Highlight));
      }
    }
    layout.draw(&painter, origin, selections);
    if (hasFocus() && caret_ >= start && caret_ <= end)
      layout.drawCursor(&painter, origin, static_cast<int>(caret_ - start), 1);
  }
}

void TMemo::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void TMemo::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() != QEvent::FontChange) return;
  asciiAdvances_.clear();
  widest_ = 0;
  lineStarts_.assign(1, 0);
  IndexFrom(0);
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
  const int line = LineOf(caret_);
  const qsizetype column = caret_ - LineStart(line);
  auto toLine = [&](int target) {
    target = std::clamp(target, 0, LineCount() - 1);
    const qsizetype start = LineStart(target);
    MoveCaret(std::min(start + column, LineEnd(target)), shift);
  };
  switch (event->key()) {
    case Qt::Key_Left:
      return MoveCaret(caret_ - 1, shift);
    case Qt::Key_Right:
      return MoveCaret(caret_ + 1, shift);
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
      return MoveCaret(control ? 0 : LineStart(line), shift);
    case Qt::Key_End:
      return MoveCaret(control ? shown_.size() : LineEnd(line), shift);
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
  MoveCaret(PositionAt(event->position().toPoint()), true);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !selecting_) return;
  selecting_ = false;
  SetSelectionClipboard();
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const qsizetype position = PositionAt(event->position().toPoint());
  const int line = LineOf(position);
  const QString text = LineText(line);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
  const qsizetype column = position - LineStart(line);
  words.setPosition(column);
  const qsizetype start = words.isAtBoundary() ? column : words.toPreviousBoundary();
  words.setPosition(column);
  const qsizetype end = words.toNextBoundary();
  if (start < 0 || end < 0) return;
  anchor_ = LineStart(line) + start;
  caret_ = LineStart(line) + end;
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
  all->setEnabled(!shown_.isEmpty());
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

}  // namespace zorvane

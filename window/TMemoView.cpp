// The results pane's view: how its lines are laid out, where a position is on the screen and
// which position a point is at, its scroll ranges, and its painting. Only the lines in view are
// laid out, and of a long line only the part in view.

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "TMemo.h"

namespace zorvane {

namespace {

// The space round the text, as in Qt's plain-text view.
constexpr int kMargin = 4;
// Columns laid out on either side of what a long line's part must hold.
constexpr qsizetype kSlack = 8;

// A part of a long line is laid out from where it starts in the line, but its tabs stop where the
// line's do: at the multiples of the tab stop, counted from the line's start.
// The stops for a part from x to end, in the part's own places.
QList<QTextOption::Tab> TabStopsFrom(qreal x, qreal end) {
  QList<QTextOption::Tab> stops;
  for (qreal stop = (std::floor(x / MemoLines::kTabStop) + 1) * MemoLines::kTabStop;
       stop <= end + MemoLines::kTabStop; stop += MemoLines::kTabStop) {
    stops.append(QTextOption::Tab(stop - x, QTextOption::LeftTab));
  }
  return stops;
}

}  // namespace

void TMemo::LayOut(LinePart& part, int line, qsizetype from, qsizetype to) const {
  part.line = line;
  const bool isLong = lines_.IsLong(line);
  const qsizetype length = lines_.LineLength(line);
  part.first = isLong ? std::clamp<qsizetype>(from, 0, length) : 0;
  part.last = isLong ? std::clamp<qsizetype>(to, part.first, length) : length;
  part.x = isLong ? lines_.AdvanceTo(line, part.first) : 0;
  const QString text =
      isLong ? lines_.LinePart(line, part.first, part.last) : lines_.LineText(line);
  part.layout.setText(text);
  part.layout.setFont(isLong ? lines_.LongLineFont() : font());
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabStopDistance(MemoLines::kTabStop);
  if (isLong && text.contains(u'\t'))
    option.setTabs(TabStopsFrom(part.x, lines_.AdvanceTo(line, part.last)));
  part.layout.setTextOption(option);
  part.layout.setCacheEnabled(true);
  part.layout.beginLayout();
  QTextLine textLine = part.layout.createLine();
  if (textLine.isValid()) textLine.setPosition(QPointF(0, 0));
  part.layout.endLayout();
}

qreal TMemo::XOf(const LinePart& part, qsizetype column) const {
  if (column >= part.first && column <= part.last && part.layout.lineCount() > 0) {
    return part.x + part.layout.lineAt(0).cursorToX(static_cast<int>(column - part.first));
  }
  return lines_.IsLong(part.line) ? lines_.AdvanceTo(part.line, column) : part.x;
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
  const qreal x = point.x() - LineOrigin(line).x();
  const qsizetype near = lines_.IsLong(line) ? lines_.ColumnAt(line, x) : 0;
  LinePart part;
  LayOut(part, line, near - kSlack, near + kSlack);
  const int column = part.layout.lineCount() > 0 ? part.layout.lineAt(0).xToCursor(x - part.x) : 0;
  return lines_.LineStart(line) + part.first + column;
}

QRect TMemo::cursorRect() const { return PositionRect(caret_, 1); }

QRect TMemo::PositionRect(qsizetype position, int width) const {
  const int line = lines_.LineOf(std::clamp<qsizetype>(position, 0, lines_.Length()));
  const qsizetype column = position - lines_.LineStart(line);
  LinePart part;
  LayOut(part, line, column - kSlack, column + kSlack);
  const qreal x = XOf(part, column);
  const qreal next = XOf(part, std::min(column + 1, lines_.LineLength(line)));
  const QPointF origin = LineOrigin(line);
  return QRect(qRound(origin.x() + x), qRound(origin.y()),
               width > 0 ? width : std::max(1, qRound(next - x)), LineHeight());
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
  const qreal widest = std::min<qreal>(std::ceil(lines_.Widest()), INT_MAX / 2);
  horizontal->setRange(0, std::max(0, static_cast<int>(widest) + 2 * kMargin + 1 - width));
  horizontal->setPageStep(width);
}

void TMemo::LayOutInView(LinePart& part, int line) const {
  const qreal left = -LineOrigin(line).x();  // the line's x at the viewport's left edge
  qsizetype from = 0;
  qsizetype to = 0;
  if (lines_.IsLong(line)) {
    from = lines_.ColumnAt(line, left) - 1;
    to = lines_.ColumnAt(line, left + viewport()->width()) + 2;
  }
  LayOut(part, line, from, to);
}

// The selection of a line in view as a rectangle in viewport coordinates, or an empty one.
QRect TMemo::SelectionRect(const LinePart& part, qsizetype from, qsizetype to) const {
  const qsizetype start = lines_.LineStart(part.line);
  const qsizetype end = lines_.LineEnd(part.line);
  if (from >= to || from > end || to <= start || part.layout.lineCount() == 0) return {};
  const qreal left = XOf(part, std::max(from, start) - start);
  qreal right = XOf(part, std::min(to, end) - start);
  // A selected line break shows as a little space after the line, as in Qt's views.
  if (to > end && end < lines_.Length())
    right += QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
  const QPointF origin = LineOrigin(part.line);
  // Kept within the view: a long line's selection may reach far past it on either side.
  const qreal leftmost = -1;
  const qreal rightmost = viewport()->width() + 1;
  const qreal x0 = std::clamp(origin.x() + left, leftmost, rightmost);
  const qreal x1 = std::clamp(origin.x() + right, leftmost, rightmost);
  return QRectF(x0, origin.y(), x1 - x0, LineHeight()).toAlignedRect();
}

// Only the lines that reach into the exposed rectangle are laid out and drawn, as in
// QPlainTextEdit. The selection is no taller than the step, and the text takes the colour of the
// part it is on: a descender that reaches into the next line (below a short step) takes that
// line's. A line drawn in one colour is drawn once; one that meets both, once in each, clipped.
void TMemo::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect exposed = event->rect() & viewport()->rect();
  const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
  const qsizetype from = std::min(anchor_, caret_);
  const qsizetype to = std::max(anchor_, caret_);
  // Where a line's ink may reach, from its origin: its glyphs may stand out of the step.
  const int reach = LineHeight() / 2;
  const int ink = std::max(LineHeight(), fontMetrics().height()) + reach;
  int first = verticalScrollBar()->value();
  while (first < lines_.LineCount() && LineOrigin(first).y() + ink <= exposed.top()) ++first;
  int last = first;
  while (last < lines_.LineCount() && LineOrigin(last).y() - reach <= exposed.bottom() &&
         LineOrigin(last).y() < viewport()->height())
    ++last;
  laidOut_ = last - first;
  std::vector<LinePart> parts(static_cast<std::size_t>(laidOut_));
  QRegion selected;
  for (int line = first; line < last; ++line) {
    LinePart& part = parts[static_cast<std::size_t>(line - first)];
    LayOutInView(part, line);
    const QRect rect = SelectionRect(part, from, to);
    if (!rect.isEmpty()) selected += rect;
  }
  selected &= exposed;
  for (const QRect& rect : selected)
    painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
  const std::pair<QColor, QRegion> colours[] = {
      {palette().color(QPalette::Text), QRegion(exposed) - selected},
      {palette().color(group, QPalette::HighlightedText), selected}};
  for (const LinePart& part : parts) {
    const QPointF origin = LineOrigin(part.line);
    const QRect band(exposed.left(), qFloor(origin.y()) - reach, exposed.width(), ink + reach);
    for (const auto& [colour, region] : colours) {
      const QRegion clip = region & band;
      if (clip.isEmpty()) continue;
      painter.setClipRegion(clip);
      painter.setPen(colour);
      part.layout.draw(&painter, origin + QPointF(part.x, 0));
    }
  }
  const int line = lines_.LineOf(caret_);
  if (!hasFocus() || line < first || line >= last) return;
  const LinePart& part = parts[static_cast<std::size_t>(line - first)];
  const qsizetype column = caret_ - lines_.LineStart(line);
  if (column < part.first || column > part.last) return;
  painter.setClipRect(QRectF(0, LineOrigin(line).y(), viewport()->width(), LineHeight()) &
                      QRectF(exposed));
  part.layout.drawCursor(&painter, LineOrigin(line) + QPointF(part.x, 0),
                         static_cast<int>(column - part.first), 1);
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

}  // namespace zorvane

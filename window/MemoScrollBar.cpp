#include "MemoScrollBar.h"

#include <QMouseEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>

namespace zorvane {

QRect MemoScrollBar::Part(QStyle::SubControl part) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

bool MemoScrollBar::RepaintsWhole() const {
  // A style whose bars fade in and out; a part held down with the mouse, whose look may span the
  // pages (Qt's Windows style draws a held page darker, and a held page ends by bringing the
  // handle to the pointer at once); the pointer on the bar, where a lit part may move under it.
  return drawnHandle_.isNull() ||
         style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) || held_ || underMouse();
}

void MemoScrollBar::sliderChange(SliderChange change) {
  if (change != SliderValueChange || RepaintsWhole()) return QScrollBar::sliderChange(change);
  // The handle with as much room on either side as the bar is thick: styles draw its outline and
  // shadow a pixel or two outside its rectangle (Fusion one to the left and below).
  const bool horizontal = orientation() == Qt::Horizontal;
  const int room = horizontal ? height() : width();
  auto around = [&](const QRect& handle) {
    return horizontal ? QRect(handle.left() - room, 0, handle.width() + 2 * room, height())
                      : QRect(0, handle.top() - room, width(), handle.height() + 2 * room);
  };
  QRegion moved = QRegion(around(drawnHandle_)) + around(Part(QStyle::SC_ScrollBarSlider));
  // Some styles grey a button out once the handle reaches its end.
  for (const QStyle::SubControl button : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine,
                                          QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast}) {
    moved += Part(button);
  }
  update(moved);
}

void MemoScrollBar::mousePressEvent(QMouseEvent* event) {
  held_ = true;  // before the bar moves: a press moves it at once
  QScrollBar::mousePressEvent(event);
}

void MemoScrollBar::mouseReleaseEvent(QMouseEvent* event) {
  QScrollBar::mouseReleaseEvent(event);
  held_ = event->buttons() != Qt::NoButton;
}

void MemoScrollBar::hideEvent(QHideEvent* event) {
  held_ = false;  // as the bar lets go of a pressed part
  QScrollBar::hideEvent(event);
}

void MemoScrollBar::paintEvent(QPaintEvent* event) {
  drawnHandle_ = Part(QStyle::SC_ScrollBarSlider);
  QScrollBar::paintEvent(event);
}

}  // namespace zorvane

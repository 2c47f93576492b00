#pragma once
// The results pane's scroll bars: Qt's, except that a change of value repaints only what it moves
// (the handle where it was drawn and where it is now, and the buttons at the ends) instead of the
// whole bar. End and Home on a long line carry the handle from one end of the bar to the other,
// and the whole bar, gradients and all, was a third of such a key's time.
//
// No Q_OBJECT: it adds no signals, slots or properties, and stays a QScrollBar to everything
// that looks at its class (styles, assistive technology).

#include <QRect>
#include <QScrollBar>
#include <QStyle>

namespace zorvane {

class MemoScrollBar : public QScrollBar {
 public:
  explicit MemoScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr)
      : QScrollBar(orientation, parent) {}

 protected:
  void sliderChange(SliderChange change) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect Part(QStyle::SubControl part) const;
  // Where the bar's look may depend on more than the handle's place: Qt repaints it whole then.
  bool RepaintsWhole() const;

  QRect drawnHandle_;  // where the last paint drew the handle; empty before the first
  bool held_ = false;  // a mouse button is down on the bar
};

}  // namespace zorvane

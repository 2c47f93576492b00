#include "SeekBar.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <algorithm>

#include "Announcer.h"

namespace zorvane {

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr QAccessible::Role kRole = QAccessible::Slider;
#else
// Orca 43 says a slider's value only as a number (its valuetext attribute, which Qt 6.4 cannot
// set); a spin button it says by its text, so before Qt 6.8 the bar is one, its text the time.
constexpr QAccessible::Role kRole = QAccessible::SpinBox;

// The time the bar reads, as read-only text without a caret or a selection.
class TimeText : public QAccessibleTextInterface {
 public:
  explicit TimeText(const QAccessibleInterface* bar) : bar_(bar) {}

  QString text(int start, int end) const override { return Time().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(Time().size()); }
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  int selectionCount() const override { return 0; }
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }

 private:
  QString Time() const { return bar_->text(QAccessible::Value); }
  const QAccessibleInterface* bar_;
};
#endif

// The bar as assistive technology reads it: its value is SeekBar's reported seconds (Qt's own
// reads the slider's milliseconds, which change ten times a second while a song plays).
class SeekBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SeekBarAccessible(SeekBar* bar) : QAccessibleWidget(bar, kRole) {}

  static QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className != QLatin1String(SeekBar::staticMetaObject.className())) return nullptr;
    auto* bar = qobject_cast<SeekBar*>(object);
    return bar != nullptr ? new SeekBarAccessible(bar) : nullptr;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (type == QAccessible::TextInterface) return &time_;
#endif
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return bar()->ReportedText();
    return QAccessibleWidget::text(kind);
  }

  QVariant currentValue() const override { return bar()->ReportedSeconds(); }
  void setCurrentValue(const QVariant& value) override { bar()->setValue(value.toInt() * 1000); }
  QVariant maximumValue() const override { return bar()->maximum() / 1000; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return bar()->singleStep() / 1000; }

 private:
  SeekBar* bar() const { return static_cast<SeekBar*>(widget()); }
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
  TimeText time_{this};
#endif
};

}  // namespace

SeekBar::SeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  static const bool readable = (QAccessible::installFactory(&SeekBarAccessible::Create), true);
  (void)readable;
  // Before anyone else hears of the action (the controls seek where the handle is).
  connect(this, &QAbstractSlider::actionTriggered, this, &SeekBar::StepFromHandle);
}

void SeekBar::Play(qint64 ms, const QString& text) {
  shownMs_ = ms;
  shownText_ = text;
  if (!hasFocus()) {
    // The handle follows every position, and a screen reader reads the time whenever it asks;
    // it is not told of the moves. Qt would tell it of each value (ten a second), which Orca
    // passes over without the focus only after handling each, and Orca 48 handles value changes
    // after a focus change that came later: it would say stale ones once the bar has the focus.
    Report(ms, text, false);
    MoveHandle(static_cast<int>(ms));
    return;
  }
  // Every move of the handle is a value change a screen reader speaks (Orca 48 speaks each):
  // while the song plays on, it waits; a step back (a stop, another song) is shown at once.
  if (ms >= reportedMs_ &&
      (ms / 1000 == ReportedSeconds() ||
       (lastSaid_.isValid() && lastSaid_.elapsed() < Announcer::SpeakingTime(text)))) {
    return;
  }
  Report(ms, text, true);
  setValue(static_cast<int>(ms));
}

void SeekBar::Moved(qint64 ms, const QString& text) {
  shownMs_ = ms;
  shownText_ = text;
  Report(ms, text, hasFocus());
}

void SeekBar::SetLength(int ms) {
  CatchUp();  // a new range puts the handle back at the value
  setRange(0, ms);
  setPageStep(std::max(ms / 10, 1));  // a tenth
}

void SeekBar::focusInEvent(QFocusEvent* event) {
  // Said after the screen reader has said the bar (the announcer waits for the event loop).
  Report(shownMs_, shownText_, true);
  QSlider::focusInEvent(event);
}

void SeekBar::keyPressEvent(QKeyEvent* event) {
  handleBefore_ = sliderPosition();
  QSlider::keyPressEvent(event);
  handleBefore_ = -1;
}

void SeekBar::StepFromHandle(int action) {
  if (handleBefore_ < 0) return;  // not a key's
  // Qt steps from the value, which is behind the handle after playing without the focus.
  qint64 step = 0;
  switch (action) {
    case SliderSingleStepAdd:
      step = singleStep();
      break;
    case SliderSingleStepSub:
      step = -singleStep();
      break;
    case SliderPageStepAdd:
      step = pageStep();
      break;
    case SliderPageStepSub:
      step = -pageStep();
      break;
    default:
      break;  // Home and End go to an end wherever the handle is
  }
  if (step != 0) {
    setSliderPosition(
        static_cast<int>(std::clamp<qint64>(handleBefore_ + step, minimum(), maximum())));
  }
  if (sliderPosition() == value() && value() != handleBefore_) {
    // The handle moves to the value it had: Qt tells no one and draws nothing.
    update();
    QAccessibleValueChangeEvent moved(this, value());
    QAccessible::updateAccessibility(&moved);
  }
}

void SeekBar::wheelEvent(QWheelEvent* event) {
  CatchUp();  // the wheel steps from the value
  QSlider::wheelEvent(event);
}

void SeekBar::MoveHandle(int ms) {
  // Without tracking the handle moves and the value stays.
  const bool tracking = hasTracking();
  setTracking(false);
  setSliderPosition(ms);
  setTracking(tracking);
}

void SeekBar::CatchUp() {
  if (!isSliderDown() && value() != sliderPosition()) setValue(sliderPosition());
}

void SeekBar::Report(qint64 ms, const QString& text, bool say) {
  reportedMs_ = ms;
  reportedText_ = text;
  if (!say) return;
  lastSaid_.start();
  Announcer::Instance().Announce(this, Announcer::Kind::Time, text);
}

}  // namespace zorvane

#include "SeekBar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include "Announcer.h"

namespace zorvane {

namespace {

// The bar as assistive technology reads it: a slider whose value is SeekBar's reported seconds
// (Qt's own reads the slider's milliseconds, which change ten times a second while a song plays).
class SeekBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit SeekBarAccessible(SeekBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

  static QAccessibleInterface* Create(const QString& className, QObject* object) {
    if (className != QLatin1String(SeekBar::staticMetaObject.className())) return nullptr;
    auto* bar = qobject_cast<SeekBar*>(object);
    return bar != nullptr ? new SeekBarAccessible(bar) : nullptr;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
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
};

}  // namespace

SeekBar::SeekBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  static const bool readable = (QAccessible::installFactory(&SeekBarAccessible::Create), true);
  (void)readable;
}

void SeekBar::Play(qint64 ms, const QString& text) {
  shownMs_ = ms;
  shownText_ = text;
  // Every move of the handle is a value change a screen reader may speak (Orca 48 speaks each):
  // while the song plays on, it waits; a step back (a stop, another song) is shown at once.
  if (hasFocus() && ms >= reportedMs_ &&
      (ms / 1000 == reportedSeconds_ ||
       (lastSaid_.isValid() && lastSaid_.elapsed() < Announcer::SpeakingTime(text)))) {
    return;
  }
  Report(ms, text, hasFocus());
  setValue(static_cast<int>(ms));
}

void SeekBar::Moved(qint64 ms, const QString& text) {
  shownMs_ = ms;
  shownText_ = text;
  Report(ms, text, hasFocus());
}

void SeekBar::focusInEvent(QFocusEvent* event) {
  // Said after the screen reader has said the bar (the announcer waits for the event loop).
  Report(shownMs_, shownText_, true);
  QSlider::focusInEvent(event);
}

void SeekBar::Report(qint64 ms, const QString& text, bool say) {
  reportedMs_ = ms;
  reportedSeconds_ = static_cast<int>(ms / 1000);
  reportedText_ = text;
  if (!say) return;
  lastSaid_.start();
  Announcer::Instance().Announce(this, Announcer::Kind::Time, text);
}

}  // namespace zorvane

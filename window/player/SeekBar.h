#pragma once
// The player's seek bar: a slider in milliseconds, which tells a screen reader its position as a
// time with the song's length ("00:05 / 00:20"), at a pace a person can listen to. What it
// reports as its value is the position in whole seconds, renewed with what it says: at once when
// the person moves it or it takes the focus; while the song plays and it has the focus, no more
// often than saying the time takes (about every two seconds); without the focus, always.

#include <QElapsedTimer>
#include <QSlider>
#include <QString>

namespace zorvane {

class SeekBar : public QSlider {
  Q_OBJECT

 public:
  explicit SeekBar(QWidget* parent = nullptr);

  // The position is ms and shown as text; byPerson: the person moved the bar there.
  void Follow(qint64 ms, const QString& text, bool byPerson);
  // The position a screen reader is told, in whole seconds, and the time it says.
  int ReportedSeconds() const { return reportedSeconds_; }
  const QString& ReportedText() const { return reportedText_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  void Report(qint64 ms, const QString& text, bool say);

  int reportedSeconds_ = 0;
  QString reportedText_;
  QString shownText_;  // the last text Follow was given
  qint64 shownMs_ = 0;
  QElapsedTimer lastSaid_;
};

}  // namespace zorvane

#pragma once
// The player's seek bar: a slider in milliseconds, which tells a screen reader its position in
// whole seconds and says it as a time with the song's length ("00:05 / 00:20"), at a pace a
// person can listen to. While it has the focus and the song plays, its handle moves (and a screen
// reader hears of it) no more often than saying the time takes, about every two seconds; at once
// when the person moves it or it takes the focus. Without the focus its handle follows every
// position and a screen reader is not told of the moves (it reads the time when it asks); its
// value then stays behind, and a key steps from the handle, not from the value.

#include <QElapsedTimer>
#include <QSlider>
#include <QString>

namespace zorvane {

class SeekBar : public QSlider {
  Q_OBJECT

 public:
  explicit SeekBar(QWidget* parent = nullptr);

  // The song has played to ms, shown as text.
  void Play(qint64 ms, const QString& text);
  // The person moved the bar to ms, shown as text.
  void Moved(qint64 ms, const QString& text);
  // The song lasts ms: the bar's range, the handle kept where it is.
  void SetLength(int ms);
  // The position a screen reader is told, in whole seconds, and the time it says.
  int ReportedSeconds() const { return static_cast<int>(reportedMs_ / 1000); }
  const QString& ReportedText() const { return reportedText_; }

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Report(qint64 ms, const QString& text, bool say);
  // Moves the handle to ms without changing the value.
  void MoveHandle(int ms);
  // The value brought to where the handle is.
  void CatchUp();
  // A key's step (action) made from where the handle was, not from the value.
  void StepFromHandle(int action);

  qint64 reportedMs_ = 0;
  QString reportedText_;
  QString shownText_;  // the last text Play or Moved was given
  qint64 shownMs_ = 0;
  QElapsedTimer lastSaid_;
  int handleBefore_ = -1;  // where the handle was as a key came, while it is handled
};

}  // namespace zorvane

#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace zorvane {

class SeekBar;

// The icon of one of the player's buttons: what the style gives for which, without the style's
// icon-theme lookup where the theme is known to hold no media icons.
QIcon MediaButtonIcon(const QStyle* style, QStyle::StandardPixmap which);

// The player pane's controls: play/pause, stop, the seek bar with elapsed and total time, the
// status text, mute and volume. They only say what the person asks for (the signals) and show
// what they are told (the setters); they never touch the player behind them.
class PlayerControls : public QWidget {
  Q_OBJECT

 public:
  explicit PlayerControls(QWidget* parent = nullptr);

  // Full: every control; otherwise the status text alone.
  void setFullControls(bool full);
  // Icons, buttons, the volume slider's length and the spacing times factor; 1 is the layout at
  // 96 pixels per inch. The texts follow the widget's font, the sliders' thickness the style.
  void setScale(qreal factor);

  void setPlaying(bool playing);
  void setDuration(qint64 ms);
  void setPosition(qint64 ms);
  void setVolume(int percent);
  void setMuted(bool muted);
  void setStatusText(const QString& text);
  QString statusText() const;

 signals:
  void play();
  void pause();
  void stop();
  void seek(qint64 ms);
  void changeVolume(int percent);
  void changeMuting(bool muted);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void MakeControls();
  void LayOut();
  void Wire();
  // byPerson: the person moved the seek bar there.
  void showTime(qint64 position, bool byPerson = false);
  void applyScale();
  int iconSize() const;
  // icon, made at this scale from the style's which when it is first shown.
  const QIcon& sizedIcon(QIcon& icon, QStyle::StandardPixmap which) const;

  QToolButton* playPauseButton_ = nullptr;
  QToolButton* stopButton_ = nullptr;
  SeekBar* seekSlider_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QToolButton* muteButton_ = nullptr;
  QSlider* volumeSlider_ = nullptr;
  qreal scale_ = 1.0;
  // The play/pause and mute buttons' icons, each made when first shown at this scale: the
  // play/pause button changes with every state of the song, twice as a song starts.
  QIcon playIcon_;
  QIcon pauseIcon_;
  QIcon volumeIcon_;
  QIcon mutedIcon_;
  bool playing_ = false;
  bool muted_ = false;
  bool seekPressed_ = false;  // a mouse button is down on the seek bar
  qint64 duration_ = 0;
};

}  // namespace zorvane

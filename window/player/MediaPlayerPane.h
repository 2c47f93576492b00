#pragma once

#include <QIcon>
#include <QString>
#include <QStyle>
#include <QWidget>
#include <string>

#include "PlayerSettings.h"

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QMenu;
class QSlider;
class QToolButton;
class QUrl;

namespace zorvane {

// Makes Qt Multimedia use its GStreamer backend unless QT_MEDIA_BACKEND already names one.
// Call it before the QApplication is created: the ffmpeg backend crashes without a sound device.
void SelectMediaBackend();

// The icon of one of the pane's buttons: what the style gives for which, without the style's
// icon-theme lookup where the theme is known to hold no media icons.
QIcon MediaButtonIcon(const QStyle* style, QStyle::StandardPixmap which);

// The strip in which the album's song plays: a QMediaPlayer with its own controls (play/pause,
// stop, seek bar with elapsed and total time, mute, volume) and a short status text. Whatever
// goes wrong while opening or playing an address shows in the status text; nothing leaves the
// pane and no dialog opens.
class MediaPlayerPane : public QWidget {
  Q_OBJECT

 public:
  // Throws Failure when the multimedia backend is not available.
  explicit MediaPlayerPane(const PlayerSettings& settings, QWidget* parent = nullptr);
  ~MediaPlayerPane() override;

  // address is 8-bit text (code page 936); bytes invalid there become U+FFFD. Sets the address
  // as the source, then starts playback; a song already playing is replaced, not stopped first.
  void PlayMedia(const std::string& address);

  // For tests: the parts behind the pane and what it shows.
  QMediaPlayer* player() const { return player_; }
  QAudioOutput* audioOutput() const { return audioOutput_; }
  QString statusText() const;

 signals:
  void statusTextChanged(const QString& text);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Wires a new player to the pane's output, settings and controls.
  void AttachPlayer(QMediaPlayer* player);
  // Sets source afresh (a failed player is replaced first).
  void Open(const QUrl& source);
  void OpenAndPlay(const QUrl& source);
  void stop();
  void togglePlayPause();
  void toggleMute();
  void updateStatus();
  void updatePlayPauseButton();
  void updateMuteButton();
  void updateTimes();

  PlayerSettings settings_;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* audioOutput_ = nullptr;
  QToolButton* playPauseButton_ = nullptr;
  QToolButton* stopButton_ = nullptr;
  QSlider* seekSlider_ = nullptr;
  QLabel* timeLabel_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QToolButton* muteButton_ = nullptr;
  QSlider* volumeSlider_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QString firstError_;  // the first error met since the last PlayMedia; later ones repeat it
  bool seeking_ = false;
};

}  // namespace zorvane

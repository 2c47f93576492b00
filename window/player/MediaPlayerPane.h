#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "PlayerSettings.h"

class QAction;
class QAudioOutput;
class QMediaPlayer;
class QMenu;
class QUrl;

namespace zorvane {

class PlayerControls;

// Makes Qt Multimedia use its GStreamer backend unless QT_MEDIA_BACKEND already names one.
// Call it before the QApplication is created: the ffmpeg backend crashes without a sound device.
void SelectMediaBackend();

// The strip in which the album's song plays: a QMediaPlayer wired to its controls (PlayerControls)
// and a short status text. Whatever goes wrong while opening or playing an address shows in the
// status text; nothing leaves the pane and no dialog opens.
class MediaPlayerPane : public QWidget {
  Q_OBJECT

 public:
  // Throws Failure when no multimedia backend is installed (a check that loads none).
  explicit MediaPlayerPane(const PlayerSettings& settings, QWidget* parent = nullptr);
  ~MediaPlayerPane() override;

  // address is 8-bit text (code page 936); bytes invalid there become U+FFFD. Sets the address
  // as the source, then starts playback; a song already playing is replaced, not stopped first.
  // The address is taken as it stands (see ParseSongAddress): a text that is none ends the song
  // and shows in the status text, as an address the player cannot open does.
  void PlayMedia(const std::string& address);

  // The controls' sizes times factor (the window's layout scale; 1 at 96 pixels per inch).
  void ScaleControls(qreal factor);

  // Makes the media player and its sound output, once; throws Failure when the backend cannot.
  // Starting the media framework (its plug-in registry, the sound server) takes longer than
  // the window's first paint, so the application calls this once the window is on screen;
  // until then, whatever needs the player (PlayMedia, the volume) makes it first.
  void CreatePlayer();

  // What the status text says now.
  QString statusText() const;

 signals:
  void statusTextChanged(const QString& text);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  friend QMediaPlayer* PlayerOf(MediaPlayerPane& pane);       // for tests
  friend QAudioOutput* AudioOutputOf(MediaPlayerPane& pane);  // for tests

  // Wires a new player to the pane's output and controls.
  void AttachPlayer(QMediaPlayer* player);
  QAudioOutput* Output();
  // Gives the player source, on a new player when the present one has had a song.
  void Open(const QUrl& source);
  void OpenAndPlay(const QUrl& source);
  bool Playing() const;
  void play();
  void stop();
  void updateStatus();
  void updateMuted(bool muted);

  PlayerSettings settings_;
  QMediaPlayer* player_ = nullptr;
  QAudioOutput* audioOutput_ = nullptr;
  PlayerControls* controls_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QAction* muteAction_ = nullptr;
  QString addressProblem_;  // why the last address given is none the player can open
  QString firstError_;      // the first error met since the last PlayMedia; later ones repeat it
};

}  // namespace zorvane

#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "PlayerSettings.h"

class QAction;
class QMenu;

namespace zorvane {

class Playbin;
class PlayerControls;

// The strip in which the album's song plays: the engine (Playbin) wired to its controls
// (PlayerControls) and a short status text. Whatever goes wrong while opening or playing an
// address shows in the status text; nothing leaves the pane and no dialog opens.
class MediaPlayerPane : public QWidget {
  Q_OBJECT

 public:
  explicit MediaPlayerPane(const PlayerSettings& settings, QWidget* parent = nullptr);
  ~MediaPlayerPane() override;

  // address is 8-bit text (code page 936); bytes invalid there become U+FFFD. Sets the address
  // as the source, then starts playback; a song already playing is replaced, not stopped first.
  // The address is taken as it stands (see ParseSongAddress): a text that is none, or one that
  // is no web address, ends the song and shows in the status text before anything is opened.
  void PlayMedia(const std::string& address);

  // The controls' sizes times factor (the window's layout scale; 1 at 96 pixels per inch).
  void ScaleControls(qreal factor);

  // Checks the engine (CheckPlayerRequirements) and makes the player, once; throws Failure when
  // either fails. Starting GStreamer (its plug-in registry, the sound server) takes longer than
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
  // The tests reach the engine (window/player/testing/MediaPlayerPaneForTests.h; defined there,
  // in a target that no product target links).
  friend Playbin* PlayerOf(MediaPlayerPane& pane);

  void MakeContextMenu();
  void WireControls();
  void WirePlayer();
  Playbin* Player();
  bool Playing() const;
  void play();
  void stop();
  void updateStatus();
  void updateMuted(bool muted);

  PlayerSettings settings_;
  Playbin* player_ = nullptr;
  PlayerControls* controls_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QAction* muteAction_ = nullptr;
  QString announced_;       // the status a screen reader was told last
  QString addressProblem_;  // why the last address given is none the player may open
};

}  // namespace zorvane

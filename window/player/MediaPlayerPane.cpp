#include "MediaPlayerPane.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "Announcer.h"
#include "Playbin.h"
#include "PlayerControls.h"
#include "PlayerRequirements.h"
#include "PlayerTexts.h"
#include "SongAddress.h"

namespace zorvane {

namespace {

// The pane's place in the window at 96 pixels per inch; the window scales it with its layout.
constexpr QSize kDesignSize(549, 61);

}  // namespace

MediaPlayerPane::MediaPlayerPane(const PlayerSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("wmp1"));
  setFixedSize(kDesignSize);

  controls_ = new PlayerControls(this);
  controls_->setFullControls(settings_.uiMode == PlayerUiMode::Full);
  controls_->setVolume(std::clamp(settings_.volume, 0, 100));
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(controls_);
  MakeContextMenu();
  WireControls();
  updateMuted(settings_.mute);
  updateStatus();

  // A pane that starts with a song needs its player at once.
  if (!settings_.url.empty()) {
    const SongAddress song = ParseSongAddress(settings_.url);
    addressProblem_ = song.problem;
    Player()->setSource(song.url);
    if (settings_.autoStart) player_->play();
    updateStatus();
  }
}

MediaPlayerPane::~MediaPlayerPane() {
  // The engine goes first, while the controls it reports to are still there.
  delete player_;
  player_ = nullptr;
}

void MediaPlayerPane::MakeContextMenu() {
  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("contextMenu"));
  QAction* playPauseAction = contextMenu_->addAction(kPlayPauseItem);
  playPauseAction->setObjectName(QStringLiteral("playPauseAction"));
  QAction* stopAction = contextMenu_->addAction(kStopName);
  stopAction->setObjectName(QStringLiteral("stopAction"));
  muteAction_ = contextMenu_->addAction(kMuteName);
  muteAction_->setObjectName(QStringLiteral("muteAction"));
  muteAction_->setCheckable(true);
  connect(playPauseAction, &QAction::triggered, this, [this] {
    if (Playing()) {
      player_->pause();
    } else {
      play();
    }
  });
  connect(stopAction, &QAction::triggered, this, &MediaPlayerPane::stop);
  connect(muteAction_, &QAction::triggered, this,
          [this](bool muted) { Player()->setMuted(muted); });
  setContextMenuPolicy(settings_.enableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
}

void MediaPlayerPane::WireControls() {
  // What the person asks for, done on the player; what the player does, shown by the controls.
  connect(controls_, &PlayerControls::play, this, &MediaPlayerPane::play);
  connect(controls_, &PlayerControls::pause, this, [this] {
    if (player_ != nullptr) player_->pause();
  });
  connect(controls_, &PlayerControls::stop, this, &MediaPlayerPane::stop);
  connect(controls_, &PlayerControls::seek, this, [this](qint64 ms) {
    if (player_ != nullptr) player_->setPosition(ms);
  });
  connect(controls_, &PlayerControls::changeVolume, this,
          [this](int percent) { Player()->setVolume(percent); });
  connect(controls_, &PlayerControls::changeMuting, this,
          [this](bool muted) { Player()->setMuted(muted); });
}

void MediaPlayerPane::CreatePlayer() {
  if (player_ != nullptr) return;
  CheckPlayerRequirements();
  player_ = new Playbin(this);
  LoadPlayerElements();
  LoadWebSessionDefaultsAside();
  player_->setVolume(std::clamp(settings_.volume, 0, 100));
  player_->setMuted(settings_.mute);
  WirePlayer();
  updateStatus();
}

void MediaPlayerPane::WirePlayer() {
  connect(player_, &Playbin::stateChanged, this, [this] {
    controls_->setPlaying(Playing());
    updateStatus();
  });
  connect(player_, &Playbin::mediaChanged, this, [this] {
    controls_->setPlaying(Playing());
    updateStatus();
  });
  connect(player_, &Playbin::mutedChanged, this, &MediaPlayerPane::updateMuted);
  connect(player_, &Playbin::volumeChanged, controls_, &PlayerControls::setVolume);
  connect(player_, &Playbin::durationChanged, controls_, &PlayerControls::setDuration);
  connect(player_, &Playbin::positionChanged, controls_, &PlayerControls::setPosition);
  controls_->setPlaying(Playing());
  controls_->setDuration(player_->duration());
  controls_->setPosition(player_->position());
}

Playbin* MediaPlayerPane::Player() {
  CreatePlayer();
  return player_;
}

void MediaPlayerPane::PlayMedia(const std::string& address) {
  Playbin* player = Player();
  const SongAddress song = ParseSongAddress(address);
  addressProblem_ = song.problem;
  // A text that is no address still replaces the song: the player is emptied and the status
  // says why.
  player->setSource(song.url);
  if (!song.url.isEmpty()) player->play();
  updateStatus();
}

void MediaPlayerPane::stop() {
  if (player_ != nullptr) player_->stop();
}

QString MediaPlayerPane::statusText() const { return controls_->statusText(); }

void MediaPlayerPane::ScaleControls(qreal factor) { controls_->setScale(factor); }

void MediaPlayerPane::contextMenuEvent(QContextMenuEvent* event) {
  // A popup menu is a window of its own and takes the application's font, whose fallback for the
  // Chinese items is another CJK face loaded only for the menu; it shows in the window's face.
  contextMenu_->setFont(font());
  contextMenu_->popup(event->globalPos());
  event->accept();
}

bool MediaPlayerPane::Playing() const {
  return player_ != nullptr && player_->state() == Playbin::State::Playing &&
         player_->media() != Playbin::Media::Failed;
}

void MediaPlayerPane::play() {
  // Before any song, there is nothing to play; after a stop, its end or a failure the engine
  // opens the address afresh.
  if (player_ != nullptr) player_->play();
}

void MediaPlayerPane::updateMuted(bool muted) {
  controls_->setMuted(muted);
  muteAction_->setChecked(muted);
}

void MediaPlayerPane::updateStatus() {
  using Media = Playbin::Media;
  const Media media = player_ != nullptr ? player_->media() : Media::None;
  QString text;
  if (!addressProblem_.isEmpty()) {
    text = kCannotPlay + kReasonSeparator + addressProblem_;
  } else if (media == Media::Failed) {
    text = kCannotPlay + kReasonSeparator + player_->errorText();
  } else if (media == Media::None) {
    text = kReady;
  } else if (media == Media::Loading) {
    text = kConnecting;
  } else {
    switch (player_->state()) {
      case Playbin::State::Playing:
        text = player_->buffering() ? kBuffering : kPlaying;
        break;
      case Playbin::State::Paused:
        text = kPaused;
        break;
      case Playbin::State::Stopped:
        text = kStopped;
        break;
    }
  }
  if (text != controls_->statusText()) {
    controls_->setStatusText(text);
    emit statusTextChanged(text);
  }
  // A screen reader hears each change a person wants to know of, once: not 就绪 before any song,
  // not the buffering between, and not the state it was told last (playing again after buffering).
  if (text != kReady && text != kBuffering && text != announced_) {
    announced_ = text;
    Announcer::Instance().Announce(this, Announcer::Kind::PlayerState, text);
  }
}

}  // namespace zorvane

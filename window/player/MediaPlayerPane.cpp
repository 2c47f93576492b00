#include "MediaPlayerPane.h"

#include <QAudioOutput>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QMenu>
#include <QPluginLoader>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "AnsiText.h"
#include "Failure.h"
#include "PlayerControls.h"
#include "SongAddress.h"
#include "SoundSinks.h"
#include "testing/MediaPlayerPaneForTests.h"

namespace zorvane {

namespace {

constexpr char kBackendVariable[] = "QT_MEDIA_BACKEND";

// The pane's place in the window at 96 pixels per inch; the window scales it with its layout.
constexpr QSize kDesignSize(549, 61);

// The pane's own texts.
const QString kReady = QStringLiteral("就绪");
const QString kConnecting = QStringLiteral("正在连接");
const QString kBuffering = QStringLiteral("正在缓冲");
const QString kPlaying = QStringLiteral("正在播放");
const QString kPaused = QStringLiteral("已暂停");
const QString kStopped = QStringLiteral("已停止");
const QString kCannotPlay = QStringLiteral("无法播放此地址");

// Whether a media backend plugin that Qt would load is installed. QMediaPlayer ends the process
// (qFatal) when it finds none, so this has to be known before one is created.
bool MediaBackendInstalled(const QString& wanted) {
  for (const QString& path : QCoreApplication::libraryPaths()) {
    const QDir folder(path + QStringLiteral("/multimedia"));
    for (const QString& file : folder.entryList(QDir::Files)) {
      const QJsonObject meta = QPluginLoader(folder.filePath(file)).metaData();
      if (meta.value(QStringLiteral("IID")).toString() !=
          QLatin1String("org.qt-project.Qt.QPlatformMediaPlugin")) {
        continue;
      }
      const QJsonArray keys =
          meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
      for (const QJsonValue& key : keys) {
        if (wanted.isEmpty() || key.toString().compare(wanted, Qt::CaseInsensitive) == 0) {
          return true;
        }
      }
    }
  }
  return false;
}

QString NoBackendText(const QString& backend) {
  QString text = QStringLiteral("播放器无法创建：没有可用的多媒体后端");
  if (!backend.isEmpty()) {
    text += QStringLiteral("（%1=%2）").arg(QLatin1String(kBackendVariable), backend);
  }
  return text;
}

}  // namespace

void SelectMediaBackend() {
  if (qEnvironmentVariableIsEmpty(kBackendVariable)) {
    qputenv(kBackendVariable, "gstreamer");
  }
}

MediaPlayerPane::MediaPlayerPane(const PlayerSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("wmp1"));
  setFixedSize(kDesignSize);

  // The cheap check, before the window is shown; the player itself is made later (CreatePlayer).
  const QString backend = qEnvironmentVariable(kBackendVariable);
  if (!MediaBackendInstalled(backend)) throw Failure(ToAnsi(NoBackendText(backend)));
  const int volume = std::clamp(settings_.volume, 0, 100);

  controls_ = new PlayerControls(this);
  controls_->setFullControls(settings_.uiMode == PlayerUiMode::Full);
  controls_->setVolume(volume);
  auto* fill = new QVBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(controls_);

  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("contextMenu"));
  QAction* playPauseAction = contextMenu_->addAction(QStringLiteral("播放/暂停"));
  playPauseAction->setObjectName(QStringLiteral("playPauseAction"));
  QAction* stopAction = contextMenu_->addAction(QStringLiteral("停止"));
  stopAction->setObjectName(QStringLiteral("stopAction"));
  muteAction_ = contextMenu_->addAction(QStringLiteral("静音"));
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
          [this](bool muted) { Output()->setMuted(muted); });
  setContextMenuPolicy(settings_.enableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);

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
          [this](int percent) { Output()->setVolume(percent / 100.0f); });
  connect(controls_, &PlayerControls::changeMuting, this,
          [this](bool muted) { Output()->setMuted(muted); });

  updateMuted(settings_.mute);
  updateStatus();
  // A pane that starts with a song needs its player at once.
  if (!settings_.url.empty()) {
    CreatePlayer();
    const SongAddress song = ParseSongAddress(settings_.url);
    addressProblem_ = song.problem;
    player_->setSource(song.url);
    if (settings_.autoStart && !song.url.isEmpty()) player_->play();
    updateStatus();
  }
}

void MediaPlayerPane::CreatePlayer() {
  if (player_ != nullptr) return;
  auto player = std::make_unique<QMediaPlayer>(this);
  if (!player->isAvailable()) {
    throw Failure(ToAnsi(NoBackendText(qEnvironmentVariable(kBackendVariable))));
  }
  SetUpSoundSinks();
  audioOutput_ = new QAudioOutput(this);
  audioOutput_->setVolume(std::clamp(settings_.volume, 0, 100) / 100.0f);
  audioOutput_->setMuted(settings_.mute);
  connect(audioOutput_, &QAudioOutput::mutedChanged, this, &MediaPlayerPane::updateMuted);
  connect(audioOutput_, &QAudioOutput::volumeChanged, controls_,
          [this](float level) { controls_->setVolume(qRound(level * 100)); });
  AttachPlayer(player.release());
  updateStatus();
}

QAudioOutput* MediaPlayerPane::Output() {
  CreatePlayer();
  return audioOutput_;
}

QMediaPlayer* PlayerOf(MediaPlayerPane& pane) {
  pane.CreatePlayer();
  return pane.player_;
}

QAudioOutput* AudioOutputOf(MediaPlayerPane& pane) { return pane.Output(); }

MediaPlayerPane::~MediaPlayerPane() {
  // The player goes before the output it feeds. Deleting it ends its pipeline at once, failed or
  // not; a stop on a pipeline that has just failed would hold the closing window for Qt's 1 s.
  if (player_ != nullptr) {
    player_->disconnect(this);
    delete player_;
    player_ = nullptr;
  }
}

void MediaPlayerPane::AttachPlayer(QMediaPlayer* player) {
  player_ = player;
  player_->setAudioOutput(audioOutput_);
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] {
    controls_->setPlaying(Playing());
    updateStatus();
  });
  connect(player_, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayerPane::updateStatus);
  connect(player_, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString& text) {
            if (error == QMediaPlayer::NoError || !firstError_.isNull()) return;
            firstError_ = text.isEmpty() ? QStringLiteral("?") : text;
            controls_->setPlaying(false);
            updateStatus();
          });
  connect(player_, &QMediaPlayer::durationChanged, controls_, &PlayerControls::setDuration);
  connect(player_, &QMediaPlayer::positionChanged, controls_, &PlayerControls::setPosition);
  controls_->setPlaying(Playing());
  controls_->setDuration(player_->duration());
  controls_->setPosition(player_->position());
}

void MediaPlayerPane::PlayMedia(const std::string& address) {
  CreatePlayer();
  const SongAddress song = ParseSongAddress(address);
  addressProblem_ = song.problem;
  // A text that is no address still replaces the song: the player is emptied and the status
  // says why.
  OpenAndPlay(song.url);
}

void MediaPlayerPane::OpenAndPlay(const QUrl& source) {
  Open(source);
  if (!source.isEmpty()) player_->play();
  updateStatus();
}

void MediaPlayerPane::Open(const QUrl& source) {
  if (!player_->source().isEmpty() || !firstError_.isNull()) {
    // Each song gets a player of its own. A new source on the old player waits until its
    // pipeline has stopped, and a pipeline that has failed never answers: after an address that
    // refused its connection a moment ago (before Qt has told us), every setSource, stop or
    // pause waits out Qt 6.4's 1 s timeout. Deleting a player takes a few milliseconds, failed
    // or not.
    firstError_ = QString();
    QMediaPlayer* previous = player_;
    previous->disconnect(this);
    delete previous;
    AttachPlayer(new QMediaPlayer(this));
  }
  player_->setSource(source);
}

void MediaPlayerPane::stop() {
  if (player_ == nullptr) return;
  // A failed song plays nothing; stopping its pipeline would only wait out Qt's 1 s timeout.
  if (!firstError_.isNull()) return;
  player_->stop();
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
  // A failed song plays nothing, whatever state Qt leaves the player in.
  return player_ != nullptr && firstError_.isNull() &&
         player_->playbackState() == QMediaPlayer::PlayingState;
}

void MediaPlayerPane::play() {
  if (player_ == nullptr) return;  // no song was given yet
  if (!firstError_.isNull()) {
    // Play after a failure tries the address again.
    if (!player_->source().isEmpty()) OpenAndPlay(player_->source());
    return;
  }
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
      break;
    case QMediaPlayer::PausedState:
      player_->play();
      break;
    case QMediaPlayer::StoppedState:
      // Stopped or played to the end. Qt 6.4's GStreamer player rewinds such a song while paused
      // and then mostly plays silence (the position runs, nothing reaches the sink), so the
      // address is opened afresh instead.
      if (!player_->source().isEmpty()) OpenAndPlay(player_->source());
      break;
  }
}

void MediaPlayerPane::updateMuted(bool muted) {
  controls_->setMuted(muted);
  muteAction_->setChecked(muted);
}

void MediaPlayerPane::updateStatus() {
  QString text;
  const QMediaPlayer::MediaStatus media =
      player_ != nullptr ? player_->mediaStatus() : QMediaPlayer::NoMedia;
  if (!addressProblem_.isEmpty()) {
    text = kCannotPlay + QStringLiteral("：") + addressProblem_;
  } else if (!firstError_.isNull()) {
    text = kCannotPlay + QStringLiteral("：") + firstError_;
  } else if (media == QMediaPlayer::InvalidMedia) {
    text = kCannotPlay;
  } else if (media == QMediaPlayer::NoMedia) {
    text = kReady;
  } else if (media == QMediaPlayer::LoadingMedia) {
    text = kConnecting;
  } else {
    switch (player_->playbackState()) {
      case QMediaPlayer::PlayingState:
        text = (media == QMediaPlayer::StalledMedia || media == QMediaPlayer::BufferingMedia)
                   ? kBuffering
                   : kPlaying;
        break;
      case QMediaPlayer::PausedState:
        text = kPaused;
        break;
      case QMediaPlayer::StoppedState:
        text = kStopped;
        break;
    }
  }
  if (text != controls_->statusText()) {
    controls_->setStatusText(text);
    emit statusTextChanged(text);
  }
}

}  // namespace zorvane

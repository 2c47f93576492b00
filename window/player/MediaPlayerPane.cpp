#include "MediaPlayerPane.h"

#include <QAudioOutput>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QPluginLoader>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "AnsiText.h"
#include "Failure.h"
#include "SinkClock.h"

namespace zorvane {

namespace {

constexpr char kBackendVariable[] = "QT_MEDIA_BACKEND";

// The pane's own texts.
const QString kReady = QStringLiteral("就绪");
const QString kConnecting = QStringLiteral("正在连接");
const QString kBuffering = QStringLiteral("正在缓冲");
const QString kPlaying = QStringLiteral("正在播放");
const QString kPaused = QStringLiteral("已暂停");
const QString kStopped = QStringLiteral("已停止");
const QString kCannotPlay = QStringLiteral("无法播放此地址");

QString FormatTime(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QStringLiteral("%1:%2")
      .arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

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

QToolButton* MakeButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setIconSize(QSize(16, 16));
  button->setFixedSize(24, 24);
  return button;
}

// Qt's own pixmaps for the pane's buttons, by base name, with the sizes they come in.
struct BuiltInGlyph {
  QStyle::StandardPixmap which;
  const char* name;
  bool has32;
};
constexpr BuiltInGlyph kBuiltInGlyphs[] = {
    {QStyle::SP_MediaPlay, "media-play", true},
    {QStyle::SP_MediaPause, "media-pause", true},
    {QStyle::SP_MediaStop, "media-stop", true},
    {QStyle::SP_MediaVolume, "media-volume", false},
    {QStyle::SP_MediaVolumeMuted, "media-volume-muted", false},
};

}  // namespace

QIcon MediaButtonIcon(const QStyle* style, QStyle::StandardPixmap which) {
  // Fusion first asks the icon theme. "hicolor", the theme of a session without a desktop's own,
  // has no media icons, so the style ends on its built-in pixmaps, but only after reading the
  // theme's whole index (10-20 ms at start-up). With that theme the pixmaps are taken directly.
  if (style != nullptr && style->name() == QLatin1String("fusion") &&
      QIcon::themeName() == QLatin1String("hicolor")) {
    for (const BuiltInGlyph& glyph : kBuiltInGlyphs) {
      if (glyph.which != which) continue;
      const QString base =
          QStringLiteral(":/qt-project.org/styles/commonstyle/images/") + QLatin1String(glyph.name);
      const QString small = base + QStringLiteral("-16.png");
      if (!QFile::exists(small)) break;  // another Qt: ask the style
      QIcon icon;
      icon.addFile(small, QSize(16, 16));
      if (glyph.has32) icon.addFile(base + QStringLiteral("-32.png"), QSize(32, 32));
      return icon;
    }
  }
  return style != nullptr ? style->standardIcon(which) : QIcon();
}

void SelectMediaBackend() {
  if (qEnvironmentVariableIsEmpty(kBackendVariable)) {
    qputenv(kBackendVariable, "gstreamer");
  }
}

MediaPlayerPane::MediaPlayerPane(const PlayerSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("wmp1"));
  setFixedSize(settings_.width, settings_.height);

  const QString backend = qEnvironmentVariable(kBackendVariable);
  if (!MediaBackendInstalled(backend)) throw Failure(ToAnsi(NoBackendText(backend)));
  auto* player = new QMediaPlayer(this);
  if (!player->isAvailable()) throw Failure(ToAnsi(NoBackendText(backend)));
  PlaySoundSinksUnslaved();
  audioOutput_ = new QAudioOutput(this);
  audioOutput_->setVolume(std::clamp(settings_.volume, 0, 100) / 100.0);
  audioOutput_->setMuted(settings_.mute);

  // Two rows: the seek bar with its times, then the buttons, the status text and the volume.
  playPauseButton_ = MakeButton(this, "playPauseButton");
  stopButton_ = MakeButton(this, "stopButton");
  stopButton_->setIcon(MediaButtonIcon(style(), QStyle::SP_MediaStop));
  stopButton_->setAccessibleName(QStringLiteral("停止"));
  muteButton_ = MakeButton(this, "muteButton");
  muteButton_->setCheckable(true);

  seekSlider_ = new QSlider(Qt::Horizontal, this);
  seekSlider_->setObjectName(QStringLiteral("seekSlider"));
  seekSlider_->setRange(0, 0);
  seekSlider_->setFocusPolicy(Qt::NoFocus);

  timeLabel_ = new QLabel(this);
  timeLabel_->setObjectName(QStringLiteral("timeLabel"));
  timeLabel_->setTextFormat(Qt::PlainText);

  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  // Error texts come from the media framework and may look like markup: never interpret them.
  statusLabel_->setTextFormat(Qt::PlainText);
  statusLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
  statusLabel_->setMinimumWidth(0);
  statusLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  volumeSlider_ = new QSlider(Qt::Horizontal, this);
  volumeSlider_->setObjectName(QStringLiteral("volumeSlider"));
  volumeSlider_->setRange(0, 100);
  volumeSlider_->setValue(std::clamp(settings_.volume, 0, 100));
  volumeSlider_->setFixedWidth(80);
  volumeSlider_->setFocusPolicy(Qt::NoFocus);
  volumeSlider_->setAccessibleName(QStringLiteral("音量"));

  auto* seekRow = new QHBoxLayout;
  seekRow->setContentsMargins(0, 0, 0, 0);
  seekRow->addWidget(seekSlider_, 1);
  seekRow->addWidget(timeLabel_);
  auto* controlRow = new QHBoxLayout;
  controlRow->setContentsMargins(0, 0, 0, 0);
  controlRow->setSpacing(2);
  controlRow->addWidget(playPauseButton_);
  controlRow->addWidget(stopButton_);
  controlRow->addSpacing(6);
  controlRow->addWidget(statusLabel_, 1);
  controlRow->addWidget(muteButton_);
  controlRow->addWidget(volumeSlider_);
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(2);
  rows->addLayout(seekRow);
  rows->addLayout(controlRow);

  if (settings_.uiMode == PlayerUiMode::None) {
    for (QWidget* control :
         {static_cast<QWidget*>(playPauseButton_), static_cast<QWidget*>(stopButton_),
          static_cast<QWidget*>(seekSlider_), static_cast<QWidget*>(timeLabel_),
          static_cast<QWidget*>(muteButton_), static_cast<QWidget*>(volumeSlider_)}) {
      control->hide();
    }
  }

  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("contextMenu"));
  QAction* playPauseAction = contextMenu_->addAction(QStringLiteral("播放/暂停"));
  playPauseAction->setObjectName(QStringLiteral("playPauseAction"));
  QAction* stopAction = contextMenu_->addAction(QStringLiteral("停止"));
  stopAction->setObjectName(QStringLiteral("stopAction"));
  QAction* muteAction = contextMenu_->addAction(QStringLiteral("静音"));
  muteAction->setObjectName(QStringLiteral("muteAction"));
  connect(playPauseAction, &QAction::triggered, this, &MediaPlayerPane::togglePlayPause);
  connect(stopAction, &QAction::triggered, this, &MediaPlayerPane::stop);
  connect(muteAction, &QAction::triggered, this, &MediaPlayerPane::toggleMute);
  setContextMenuPolicy(settings_.enableContextMenu ? Qt::DefaultContextMenu : Qt::NoContextMenu);

  connect(playPauseButton_, &QToolButton::clicked, this, &MediaPlayerPane::togglePlayPause);
  connect(stopButton_, &QToolButton::clicked, this, &MediaPlayerPane::stop);
  connect(muteButton_, &QToolButton::clicked, this, &MediaPlayerPane::toggleMute);
  connect(volumeSlider_, &QSlider::valueChanged, audioOutput_,
          [this](int value) { audioOutput_->setVolume(value / 100.0); });
  connect(seekSlider_, &QSlider::sliderPressed, this, [this] { seeking_ = true; });
  connect(seekSlider_, &QSlider::sliderReleased, this, [this] {
    seeking_ = false;
    player_->setPosition(seekSlider_->value());
  });
  connect(seekSlider_, &QSlider::actionTriggered, this, [this](int action) {
    // Clicks and keys on the bar (not a drag) jump at once.
    if (action != QAbstractSlider::SliderMove && !seeking_) {
      player_->setPosition(seekSlider_->sliderPosition());
    }
  });

  connect(audioOutput_, &QAudioOutput::mutedChanged, this, &MediaPlayerPane::updateMuteButton);
  connect(audioOutput_, &QAudioOutput::volumeChanged, this, [this](float volume) {
    const int value = qRound(volume * 100);
    if (volumeSlider_->value() != value) volumeSlider_->setValue(value);
  });

  AttachPlayer(player);
  setEnabled(settings_.enabled);
  updatePlayPauseButton();
  updateMuteButton();
  updateTimes();
  updateStatus();

  if (!settings_.url.empty()) {
    player_->setSource(QUrl::fromUserInput(FromAnsi(settings_.url)));
    if (settings_.autoStart) player_->play();
  }
}

MediaPlayerPane::~MediaPlayerPane() {
  // Stop the pipeline before the output it feeds goes away. A failed one plays nothing, and any
  // state change of it would hold the window for Qt's 1 s wait (deleting it is immediate).
  if (player_ != nullptr && firstError_.isNull()) player_->stop();
}

void MediaPlayerPane::AttachPlayer(QMediaPlayer* player) {
  player_ = player;
  player_->setAudioOutput(audioOutput_);
  player_->setPlaybackRate(settings_.rate);
  player_->setLoops(std::max(settings_.playCount, 1));
  connect(player_, &QMediaPlayer::playbackStateChanged, this, [this] {
    updatePlayPauseButton();
    updateStatus();
  });
  connect(player_, &QMediaPlayer::mediaStatusChanged, this, &MediaPlayerPane::updateStatus);
  connect(player_, &QMediaPlayer::errorOccurred, this,
          [this](QMediaPlayer::Error error, const QString& text) {
            if (error == QMediaPlayer::NoError || !firstError_.isNull()) return;
            firstError_ = text.isEmpty() ? QStringLiteral("?") : text;
            updatePlayPauseButton();
            updateStatus();
          });
  connect(player_, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
    seekSlider_->setRange(0, static_cast<int>(std::min<qint64>(duration, INT_MAX)));
    updateTimes();
  });
  connect(player_, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
    if (!seeking_) {
      seekSlider_->setValue(static_cast<int>(std::min<qint64>(position, INT_MAX)));
    }
    updateTimes();
  });
}

void MediaPlayerPane::PlayMedia(const std::string& address) {
  OpenAndPlay(QUrl::fromUserInput(FromAnsi(address)));
}

void MediaPlayerPane::OpenAndPlay(const QUrl& source) {
  Open(source);
  player_->play();
  updateStatus();
}

void MediaPlayerPane::Open(const QUrl& source) {
  if (!firstError_.isNull()) {
    // After an error Qt 6.4's GStreamer pipeline never completes a state change: every
    // setSource, stop or pause on it waits out a 1 s timeout. A fresh player starts at once.
    firstError_ = QString();
    QMediaPlayer* failed = player_;
    failed->disconnect(this);
    delete failed;
    AttachPlayer(new QMediaPlayer(this));
    updatePlayPauseButton();
  }
  // QMediaPlayer ignores a source equal to the current one; the address must still be opened
  // afresh.
  if (source == player_->source()) player_->setSource(QUrl());
  player_->setSource(source);
}

void MediaPlayerPane::stop() {
  // A failed song plays nothing; stopping its pipeline would only wait out Qt's 1 s timeout.
  if (!firstError_.isNull()) return;
  player_->stop();
}

QString MediaPlayerPane::statusText() const { return statusLabel_->text(); }

void MediaPlayerPane::contextMenuEvent(QContextMenuEvent* event) {
  contextMenu_->popup(event->globalPos());
  event->accept();
}

void MediaPlayerPane::togglePlayPause() {
  if (!firstError_.isNull()) {
    // Play after a failure tries the address again.
    if (!player_->source().isEmpty()) OpenAndPlay(player_->source());
    return;
  }
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
      player_->pause();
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

void MediaPlayerPane::toggleMute() { audioOutput_->setMuted(!audioOutput_->isMuted()); }

void MediaPlayerPane::updateStatus() {
  QString text;
  const QMediaPlayer::MediaStatus media = player_->mediaStatus();
  if (!firstError_.isNull()) {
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
  if (text != statusLabel_->text()) {
    statusLabel_->setText(text);
    emit statusTextChanged(text);
  }
}

void MediaPlayerPane::updatePlayPauseButton() {
  // A failed song plays nothing, whatever state Qt leaves the player in.
  const bool playing =
      firstError_.isNull() && player_->playbackState() == QMediaPlayer::PlayingState;
  playPauseButton_->setIcon(
      MediaButtonIcon(style(), playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
  playPauseButton_->setAccessibleName(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

void MediaPlayerPane::updateMuteButton() {
  const bool muted = audioOutput_->isMuted();
  muteButton_->setChecked(muted);
  muteButton_->setIcon(
      MediaButtonIcon(style(), muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
  muteButton_->setAccessibleName(muted ? QStringLiteral("取消静音") : QStringLiteral("静音"));
}

void MediaPlayerPane::updateTimes() {
  timeLabel_->setText(FormatTime(player_->position()) + QStringLiteral(" / ") +
                      FormatTime(player_->duration()));
}

}  // namespace zorvane

#include "PlayerControls.h"

#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "PlayerTexts.h"
#include "SeekBar.h"

namespace zorvane {

namespace {

// The layout at 96 pixels per inch, in pixels.
constexpr int kIconSize = 16;
constexpr int kButtonSize = 24;
constexpr int kVolumeWidth = 80;
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
constexpr int kSpacing = 2;
constexpr int kStatusGap = 6;

constexpr int kSeekStepMs = 5000;  // Left/Right on the seek bar
constexpr int kVolumeStep = 5;     // Left/Right on the volume slider

QString FormatTime(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return kMinutesSeconds.arg(seconds / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

int Scaled(int pixels, qreal factor) { return qRound(pixels * factor); }

// icon with a pixmap of size × size: Qt scales pixmaps down, never up, and some of the style's
// come in 16 pixels only.
QIcon AtSize(const QIcon& icon, int size) {
  const QSize wanted(size, size);
  const QSize actual = icon.actualSize(wanted);
  if (actual.isEmpty() || actual.width() >= size) return icon;
  QIcon sized(icon);
  sized.addPixmap(
      icon.pixmap(actual).scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  return sized;
}

QToolButton* MakeButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  return button;
}

// Sets a name only when it changes: Qt tells a screen reader of every name it is given, and the
// buttons are named anew with every state of the song.
void Name(QWidget* control, const QString& name, bool withToolTip) {
  if (control->accessibleName() != name) control->setAccessibleName(name);
  if (withToolTip && control->toolTip() != name) control->setToolTip(name);
}

// Qt's own pixmaps for the buttons, by base name ("<name>-<size>.png"; which sizes there are
// depends on the Qt: 16 and 32 in 6.4, more in later ones).
struct BuiltInGlyph {
  QStyle::StandardPixmap which;
  const char* name;
};
constexpr BuiltInGlyph kBuiltInGlyphs[] = {
    {QStyle::SP_MediaPlay, "media-play"},
    {QStyle::SP_MediaPause, "media-pause"},
    {QStyle::SP_MediaStop, "media-stop"},
    {QStyle::SP_MediaVolume, "media-volume"},
    {QStyle::SP_MediaVolumeMuted, "media-volume-muted"},
};
constexpr int kGlyphSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace

// The sliders' style: the application's, with a left click on the groove putting the handle
// where it lands (as desktop media players do) instead of a page step. Their groove and handle
// need no scaling of their own: the style sizes them by the screen's dots per inch, which the
// window's font follows.
class ClickToPlaceStyle : public QProxyStyle {
 public:
  explicit ClickToPlaceStyle(const QString& base) : QProxyStyle(base) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
    if (hint == SH_Slider_PageSetButtons) return Qt::NoButton;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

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
      QIcon icon;
      for (const int size : kGlyphSizes) {
        const QString file = base + QStringLiteral("-%1.png").arg(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
      }
      if (icon.isNull()) break;  // another Qt: ask the style
      return icon;
    }
  }
  return style != nullptr ? style->standardIcon(which) : QIcon();
}

PlayerControls::PlayerControls(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("playerControls"));
  MakeControls();
  LayOut();
  Wire();
  seekSlider_->installEventFilter(this);
  applyScale();
  showTime(0);
}

void PlayerControls::MakeControls() {
  playPauseButton_ = MakeButton(this, "playPauseButton");
  stopButton_ = MakeButton(this, "stopButton");
  Name(stopButton_, kStopName, true);
  muteButton_ = MakeButton(this, "muteButton");
  muteButton_->setCheckable(true);

  seekSlider_ = new SeekBar(this);
  seekSlider_->setObjectName(QStringLiteral("seekSlider"));
  seekSlider_->setRange(0, 0);
  seekSlider_->setSingleStep(kSeekStepMs);
  Name(seekSlider_, kSeekName, true);

  timeLabel_ = new QLabel(this);
  timeLabel_->setObjectName(QStringLiteral("timeLabel"));
  timeLabel_->setTextFormat(Qt::PlainText);
  Name(timeLabel_, kTimeLabelName.arg(kTimeShown.arg(FormatTime(0), FormatTime(0))), false);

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
  volumeSlider_->setSingleStep(kVolumeStep);
  volumeSlider_->setPageStep(10);  // a tenth
  Name(volumeSlider_, kVolumeName, true);

  // Made after the sliders, so that it outlives them when the children are deleted.
  auto* sliderStyle = new ClickToPlaceStyle(style()->name());
  sliderStyle->setParent(this);
  seekSlider_->setStyle(sliderStyle);
  volumeSlider_->setStyle(sliderStyle);
}

void PlayerControls::LayOut() {
  // Tab order inside the pane: the buttons, then the seek bar and the volume.
  for (QToolButton* button : {playPauseButton_, stopButton_, muteButton_}) {
    button->setFocusPolicy(Qt::TabFocus);
  }
  for (QSlider* slider : {static_cast<QSlider*>(seekSlider_), volumeSlider_}) {
    slider->setFocusPolicy(Qt::StrongFocus);
  }
  setTabOrder(playPauseButton_, stopButton_);
  setTabOrder(stopButton_, muteButton_);
  setTabOrder(muteButton_, seekSlider_);
  setTabOrder(seekSlider_, volumeSlider_);

  // Two rows: the seek bar with its times, then the buttons, the status text and the volume.
  auto* seekRow = new QHBoxLayout;
  seekRow->setContentsMargins(0, 0, 0, 0);
  seekRow->addWidget(seekSlider_, 1);
  seekRow->addWidget(timeLabel_);
  auto* controlRow = new QHBoxLayout;
  controlRow->setContentsMargins(0, 0, 0, 0);
  controlRow->addWidget(playPauseButton_);
  controlRow->addWidget(stopButton_);
  controlRow->addSpacing(kStatusGap);
  controlRow->addWidget(statusLabel_, 1);
  controlRow->addWidget(muteButton_);
  controlRow->addWidget(volumeSlider_);
  auto* rows = new QVBoxLayout(this);
  rows->addLayout(seekRow);
  rows->addLayout(controlRow);
}

void PlayerControls::Wire() {
  connect(playPauseButton_, &QToolButton::clicked, this, [this] {
    if (playing_) {
      emit pause();
    } else {
      emit play();
    }
  });
  connect(stopButton_, &QToolButton::clicked, this, &PlayerControls::stop);
  connect(muteButton_, &QToolButton::clicked, this, [this] {
    muteButton_->setChecked(muted_);  // shows what it is told, not the click
    emit changeMuting(!muted_);
  });
  connect(volumeSlider_, &QSlider::valueChanged, this, &PlayerControls::changeVolume);
  // A drag, and a click (it puts the handle where it lands and holds it), seek once, on release;
  // keys and the wheel seek at once.
  connect(seekSlider_, &QSlider::sliderMoved, this,
          [this](int position) { showTime(position, true); });
  connect(seekSlider_, &QSlider::sliderReleased, this, [this] { emit seek(seekSlider_->value()); });
  connect(seekSlider_, &QSlider::actionTriggered, this, [this] {
    showTime(seekSlider_->sliderPosition(), true);
    if (seekSlider_->isSliderDown()) return;
    // The press of a click moves the handle before it holds it: the seek waits for the release.
    if (seekPressed_) return;
    emit seek(seekSlider_->sliderPosition());
  });
}

void PlayerControls::setFullControls(bool full) {
  for (QWidget* control :
       {static_cast<QWidget*>(playPauseButton_), static_cast<QWidget*>(stopButton_),
        static_cast<QWidget*>(seekSlider_), static_cast<QWidget*>(timeLabel_),
        static_cast<QWidget*>(muteButton_), static_cast<QWidget*>(volumeSlider_)}) {
    control->setVisible(full);
  }
}

void PlayerControls::setScale(qreal factor) {
  if (factor == scale_) return;  // as made: the style's pixmaps are not read again
  scale_ = factor;
  applyScale();
}

void PlayerControls::applyScale() {
  for (QToolButton* button : {playPauseButton_, stopButton_, muteButton_}) {
    button->setIconSize(QSize(iconSize(), iconSize()));
    button->setFixedSize(Scaled(kButtonSize, scale_), Scaled(kButtonSize, scale_));
  }
  volumeSlider_->setFixedWidth(Scaled(kVolumeWidth, scale_));
  stopButton_->setIcon(AtSize(MediaButtonIcon(style(), QStyle::SP_MediaStop), iconSize()));
  for (QIcon* icon : {&playIcon_, &pauseIcon_, &volumeIcon_, &mutedIcon_}) *icon = QIcon();
  setPlaying(playing_);
  setMuted(muted_);
  auto* rows = static_cast<QVBoxLayout*>(layout());
  rows->setContentsMargins(Scaled(kMarginX, scale_), Scaled(kMarginY, scale_),
                           Scaled(kMarginX, scale_), Scaled(kMarginY, scale_));
  rows->setSpacing(Scaled(kSpacing, scale_));
  static_cast<QHBoxLayout*>(rows->itemAt(1)->layout())->setSpacing(Scaled(kSpacing, scale_));
  QLayoutItem* gap = rows->itemAt(1)->layout()->itemAt(2);
  if (QSpacerItem* spacer = gap->spacerItem()) {
    spacer->changeSize(Scaled(kStatusGap, scale_), 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  }
  rows->invalidate();
}

bool PlayerControls::eventFilter(QObject* watched, QEvent* event) {
  if (watched == seekSlider_) {
    if (event->type() == QEvent::MouseButtonPress) seekPressed_ = true;
    if (event->type() == QEvent::MouseButtonRelease) seekPressed_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

int PlayerControls::iconSize() const { return Scaled(kIconSize, scale_); }

const QIcon& PlayerControls::sizedIcon(QIcon& icon, QStyle::StandardPixmap which) const {
  if (icon.isNull()) icon = AtSize(MediaButtonIcon(style(), which), iconSize());
  return icon;
}

void PlayerControls::setPlaying(bool playing) {
  playing_ = playing;
  playPauseButton_->setIcon(playing ? sizedIcon(pauseIcon_, QStyle::SP_MediaPause)
                                    : sizedIcon(playIcon_, QStyle::SP_MediaPlay));
  Name(playPauseButton_, playing ? kPauseName : kPlayName, true);
}

void PlayerControls::setDuration(qint64 ms) {
  duration_ = ms;
  const int maximum = static_cast<int>(std::clamp<qint64>(ms, 0, INT_MAX));
  seekSlider_->SetLength(maximum);
  if (!seekSlider_->isSliderDown()) showTime(seekSlider_->value());
}

void PlayerControls::setPosition(qint64 ms) {
  if (seekSlider_->isSliderDown()) return;  // the handle is the person's while it is held
  const qint64 position = std::clamp<qint64>(ms, 0, INT_MAX);
  seekSlider_->Play(position, kTimeShown.arg(FormatTime(position), FormatTime(duration_)));
  showTime(ms);
}

void PlayerControls::setVolume(int percent) {
  const QSignalBlocker quiet(volumeSlider_);
  volumeSlider_->setValue(percent);
}

void PlayerControls::setMuted(bool muted) {
  muted_ = muted;
  muteButton_->setChecked(muted);
  muteButton_->setIcon(muted ? sizedIcon(mutedIcon_, QStyle::SP_MediaVolumeMuted)
                             : sizedIcon(volumeIcon_, QStyle::SP_MediaVolume));
  // One name; a screen reader says whether it is checked ("取消静音, checked" would say the
  // opposite).
  Name(muteButton_, kMuteName, true);
}

void PlayerControls::setStatusText(const QString& text) { statusLabel_->setText(text); }

QString PlayerControls::statusText() const { return statusLabel_->text(); }

void PlayerControls::showTime(qint64 position, bool byPerson) {
  const QString played = FormatTime(position);
  const QString length = FormatTime(duration_);
  const QString shown = kTimeShown.arg(played, length);
  if (byPerson) seekSlider_->Moved(position, shown);
  if (shown == timeLabel_->text()) return;
  timeLabel_->setText(shown);
  // Screen readers read a label by its name, never by its description: the name holds the time.
  timeLabel_->setAccessibleName(kTimeLabelName.arg(shown));
  timeLabel_->setAccessibleDescription(kTimeDescription.arg(played, length));
}

}  // namespace zorvane

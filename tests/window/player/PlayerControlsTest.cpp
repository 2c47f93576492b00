// The player pane worked as a person works it (mouse on the seek bar, the keyboard, the menu) and
// as the program lives with it (one pane, song after song), against the real engine
// (GStreamer's playbin), a loopback HTTP server and the headless desktop's PulseAudio null sink.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>
#include <memory>

#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "Playbin.h"
#include "PlayerControls.h"
#include "SinkRecording.h"
#include "ToneFiles.h"
#include "ToneServer.h"

using namespace zorvane;
using namespace zorvane::test;
using sound::Frames;

namespace {

const QString kPlaying = QStringLiteral("正在播放");
const QString kPaused = QStringLiteral("已暂停");
const QString kStopped = QStringLiteral("已停止");

// RMS of the -6 dBFS sine the fixtures are made of; the stored volume halves it.
const double kSourceRms = 0.5 / std::sqrt(2.0);

// Four one-second tones, so what is heard tells where in the song it is.
const std::vector<ToneStep> kSteps = {{440, 1}, {550, 1}, {660, 1}, {770, 1}};

double Measured(const char* what, double value) {
  qInfo("%s = %.4g", what, value);
  return value;
}

// The point of a horizontal slider at which a click puts the handle on value.
QPoint PointFor(const QSlider* slider, int value) {
  const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
  const int span = slider->width() - handle;
  const int x = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
  return QPoint(x + handle / 2, slider->height() / 2);
}

// A click on a menu item as a person makes it: the pointer moves onto the item first. A menu
// takes a release that comes with no move since it opened for the end of the click that opened
// it, and closes without choosing (Qt 6.8).
void ClickMenuItem(QMenu* menu, QPoint at) {
  for (int step = 8; step >= 0; --step) QTest::mouseMove(menu, at + QPoint(step, 0));
  QTest::mouseClick(menu, Qt::LeftButton, {}, at);
}

}  // namespace

class PlayerControlsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void seekBarKeepsAListeningPace();
  void seekBarReadsAsTheTime();

  void seekBarTakesClicksAndDrags_data();
  void seekBarTakesClicksAndDrags();
  void keyboardWorksTheControls();
  void keyAfterClickOnSeekBarSeeks();
  void menuShowsMute();
  void livesLikeTheProgram();

 private:
  template <typename T>
  T* Child(const char* name) {
    return pane_->findChild<T*>(QString::fromLatin1(name));
  }
  bool WaitForPosition(qint64 ms) {
    return QTest::qWaitFor([&] { return PlayerOf(*pane_)->position() >= ms; }, int(ms) + 10000);
  }
  // Plays steps.wav until it is seekable and past ms.
  bool StartSteps(qint64 ms) {
    pane_->PlayMedia(server_->Url("/steps.wav"));
    return WaitForPosition(ms) &&
           QTest::qWaitFor([&] { return IsSeekable(*PlayerOf(*pane_)); }, 10000);
  }

  std::unique_ptr<ToneServer> server_;
  std::unique_ptr<SinkRecording> recording_;
  std::unique_ptr<MediaPlayerPane> pane_;
};

void PlayerControlsTest::initTestCase() {
  server_ = std::make_unique<ToneServer>();
  server_->Serve("/steps.wav", MakeWav(kSteps), "audio/wav");
  server_->Serve("/long440.wav", MakeWav({{440, 8}}), "audio/wav");
  server_->Serve("/long660.wav", MakeWav({{660, 8}}), "audio/wav");
  QString error;
  const std::string mp3 = EncodeMp3(MakeWav({{550, 3}}), error);
  QVERIFY2(!mp3.empty(), qPrintable(error));
  server_->Serve("/tone550.mp3", mp3, "audio/mpeg");
}

void PlayerControlsTest::init() {
  recording_ = std::make_unique<SinkRecording>();
  pane_ = std::make_unique<MediaPlayerPane>(StoredPlayerSettings());
  pane_->show();
  QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
}

void PlayerControlsTest::cleanup() {
  pane_.reset();
  recording_.reset();
}

// A song's position comes ten times a second. Without the focus the seek bar's handle follows
// each while its value, which Qt tells a screen reader of with every change, stays (a screen
// reader reads the time when it asks); taking the focus changes no value either. With the focus
// its handle, and so what a screen reader hears of it, moves at most about every two seconds, in
// whole seconds; a step back shows at once, and a key moves it at once, from where the handle is.
void PlayerControlsTest::seekBarKeepsAListeningPace() {
  PlayerControls controls;
  controls.setDuration(20000);
  controls.show();
  QVERIFY(QTest::qWaitForWindowExposed(&controls));
  auto* seek = controls.findChild<QSlider*>(QStringLiteral("seekSlider"));
  QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(seek)->valueInterface();
  QVERIFY(value != nullptr);
  QSignalSpy moves(seek, &QSlider::valueChanged);
  int followed = 0;  // positions the handle was at when the next came
  const auto play = [&](int from) {
    moves.clear();
    followed = 0;
    for (int ms = from; ms < from + 3000; ms += 100) {
      controls.setPosition(ms);
      if (seek->sliderPosition() == ms) ++followed;
      QTest::qWait(100);
    }
    return moves.count();
  };
  QCOMPARE(play(100), 0);
  QCOMPARE(followed, 30);
  QCOMPARE(value->currentValue().toInt(), 3);  // 3000 ms: whole seconds
  controls.setPosition(3400);
  controls.setDuration(30000);  // a new length keeps the handle where it is
  QCOMPARE(seek->sliderPosition(), 3400);
  QCOMPARE(seek->value(), 3400);
  controls.setPosition(3600);  // the handle ahead of the value

  moves.clear();
  controls.activateWindow();
  seek->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(seek->hasFocus());
  QCOMPARE(moves.count(), 0);  // the focus tells the screen reader where the bar is
  QCOMPARE(value->currentValue().toInt(), 3);
  const int paced = play(3700);
  qInfo("focused: %d moves in 3 s", paced);
  QVERIFY2(paced >= 1 && paced <= 2, qPrintable(QString::number(paced)));
  QVERIFY(value->currentValue().toInt() >= 3 && value->currentValue().toInt() <= 6);

  controls.setPosition(0);  // stopped: back at the start
  QCOMPARE(seek->value(), 0);
  QCOMPARE(value->currentValue().toInt(), 0);
  QTest::keyClick(seek, Qt::Key_End);
  QCOMPARE(seek->value(), 30000);
  QCOMPARE(value->currentValue().toInt(), 30);

  // Without the focus again, the handle ahead of the value: the wheel, and the keys once the bar
  // has the focus again, step from the handle.
  seek->clearFocus();
  controls.setPosition(1000);
  controls.setPosition(1700);
  QCOMPARE(seek->value(), 30000);
  QCOMPARE(seek->sliderPosition(), 1700);
  const QPoint middle(seek->width() / 2, seek->height() / 2);
  QWheelEvent wheel(middle, seek->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(seek, &wheel);  // a notch away from the user: a page forward here
  QCOMPARE(seek->value(), 4700);
  // Each key from the handle ahead of the value (or behind it); Home from a value that is
  // already the start.
  struct Step {
    Qt::Key key;
    int from;
    int to;
  };
  for (const Step step :
       {Step{Qt::Key_Right, 1700, 6700}, Step{Qt::Key_Left, 9200, 4200},
        Step{Qt::Key_PageUp, 1700, 4700}, Step{Qt::Key_PageDown, 9200, 6200},
        Step{Qt::Key_Left, 5100, 100}, Step{Qt::Key_Left, 4900, 0}, Step{Qt::Key_Home, 900, 0}}) {
    seek->clearFocus();
    controls.setPosition(step.from - 100);
    controls.setPosition(step.from);
    QCOMPARE(seek->sliderPosition(), step.from);
    seek->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(seek->hasFocus());
    QTest::keyClick(seek, step.key);
    QCOMPARE(seek->value(), step.to);
    QCOMPARE(seek->sliderPosition(), step.to);
    QCOMPARE(value->currentValue().toInt(), step.to / 1000);
  }
}

// A screen reader reads the bar's position as the time with the song's length. Orca 43 says a
// slider's value only as a number, so before Qt 6.8 the bar is a spin button whose text is it.
void PlayerControlsTest::seekBarReadsAsTheTime() {
  PlayerControls controls;
  controls.setDuration(20000);
  controls.setPosition(3400);
  QAccessibleInterface* seek = QAccessible::queryAccessibleInterface(
      controls.findChild<QSlider*>(QStringLiteral("seekSlider")));
  QCOMPARE(seek->text(QAccessible::Value), QStringLiteral("00:03 / 00:20"));
  QCOMPARE(seek->valueInterface()->currentValue().toInt(), 3);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QCOMPARE(seek->role(), QAccessible::Slider);
  QVERIFY(seek->textInterface() == nullptr);
#else
  QCOMPARE(seek->role(), QAccessible::SpinBox);
  QAccessibleTextInterface* text = seek->textInterface();
  QVERIFY(text != nullptr);
  QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("00:03 / 00:20"));
  QCOMPARE(text->text(3, 5), QStringLiteral("03"));
#endif
}

void PlayerControlsTest::seekBarTakesClicksAndDrags_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<int>("holdMs");  // how long the button stays down before the release
  QTest::newRow("click") << "click" << 0;
  QTest::newRow("click held") << "click" << 900;
  QTest::newRow("drag the handle") << "drag" << 900;
}

// The bar is clicked (or the handle dragged) to 2.3 s of the four steps: playback goes on where
// it was while the button is down, the time label follows the handle, and on the release the
// player seeks once, to where the mouse was: the 660 Hz step is heard.
void PlayerControlsTest::seekBarTakesClicksAndDrags() {
  QFETCH(QString, how);
  QFETCH(int, holdMs);
  REQUIRE_SOUND(*recording_);
  QVERIFY(StartSteps(300));
  auto* seek = Child<QSlider>("seekSlider");
  QCOMPARE(seek->maximum(), 4000);
  QSignalSpy seeks(Child<PlayerControls>("playerControls"), &PlayerControls::seek);
  const QPoint target = PointFor(seek, 2300);

  const qint64 pressAt = recording_->Frames();
  if (how == QLatin1String("drag")) {
    QTest::mousePress(seek, Qt::LeftButton, {}, PointFor(seek, seek->sliderPosition()));
    for (int step = 1; step <= 5; ++step) {
      const QPoint from = PointFor(seek, seek->sliderPosition());
      QTest::mouseMove(seek, from + (target - from) * step / 5, 20);
    }
  } else {
    QTest::mousePress(seek, Qt::LeftButton, {}, target);
  }
  QVERIFY(recording_->WaitForMore(holdMs / 1000.0));
  QCOMPARE(seeks.count(), 0);
  QCOMPARE(Child<QLabel>("timeLabel")->text(), QStringLiteral("00:02 / 00:04"));
  const qint64 releaseAt = recording_->Frames();
  QTest::mouseRelease(seek, Qt::LeftButton, {}, target);
  QCOMPARE(seeks.count(), 1);
  const double landed = Measured("landed ms", double(seeks[0][0].toLongLong()));
  QVERIFY2(std::abs(landed - 2300) < 100, qPrintable(QString::number(landed)));
  // Once the player plays from there (the seek's flush takes longer on a busy machine), the sink
  // plays the 660 Hz step: measured from that moment, not a fixed time after the release.
  QTRY_VERIFY(std::abs(PlayerOf(*pane_)->position() - 2400) < 200);
  const qint64 thereAt = recording_->Frames();
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  if (holdMs > 0) {
    // Holding the button does not silence the song.
    const double held = Measured("held rms", sound::Rms(x, pressAt + Frames(0.1), releaseAt));
    QVERIFY2(held > 0.8 * 0.5 * kSourceRms, qPrintable(QString::number(held)));
  }
  const qint64 from = thereAt + Frames(0.1);
  const double heard = Measured("heard", sound::Frequency(x, from, from + Frames(0.15)));
  QVERIFY2(std::abs(heard - 660) < 8, qPrintable(QString::number(heard)));
  PlayerOf(*pane_)->stop();
}

// Tab reaches the buttons, then the seek bar and the volume; Space on the play/pause button
// pauses and plays; the arrows, page keys and Home/End move the position (read from the player)
// and the volume (heard).
void PlayerControlsTest::keyboardWorksTheControls() {
  REQUIRE_SOUND(*recording_);
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(1000));
  QTRY_VERIFY(IsSeekable(*PlayerOf(*pane_)));
  auto* playPause = Child<QToolButton>("playPauseButton");
  auto* seek = Child<QSlider>("seekSlider");
  auto* volume = Child<QSlider>("volumeSlider");
  pane_->activateWindow();
  playPause->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(playPause->hasFocus());
  for (const char* next : {"stopButton", "muteButton", "seekSlider", "volumeSlider"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(next));
  }

  playPause->setFocus(Qt::TabFocusReason);
  QTest::keyClick(playPause, Qt::Key_Space);
  QTRY_COMPARE(pane_->statusText(), kPaused);
  QTest::keyClick(playPause, Qt::Key_Space);
  QTRY_COMPARE(pane_->statusText(), kPlaying);

  // key, then the position it must lead to, from the position before it (the song is 8 s).
  struct SeekKey {
    Qt::Key key;
    qint64 (*expected)(qint64 before);
  };
  const SeekKey seekKeys[] = {
      {Qt::Key_Right, [](qint64 p) { return p + 5000; }},
      {Qt::Key_Left, [](qint64 p) { return p - 5000; }},
      {Qt::Key_PageUp, [](qint64 p) { return p + 800; }},
      {Qt::Key_PageDown, [](qint64 p) { return p - 800; }},
      {Qt::Key_Home, [](qint64) { return qint64(0); }},
  };
  seek->setFocus(Qt::TabFocusReason);
  for (const SeekKey& step : seekKeys) {
    QTest::qWait(300);                             // the position moves on between the steps
    const qint64 before = seek->sliderPosition();  // where the handle is shown
    const qint64 wanted = step.expected(before);
    QTest::keyClick(seek, step.key);
    QVERIFY2(QTest::qWaitFor([&] { return std::abs(PlayerOf(*pane_)->position() - wanted) < 250; },
                             5000),
             qPrintable(QStringLiteral("key %1: from %2 to %3, at %4")
                            .arg(step.key)
                            .arg(before)
                            .arg(wanted)
                            .arg(PlayerOf(*pane_)->position())));
  }

  volume->setFocus(Qt::TabFocusReason);
  struct VolumeKey {
    Qt::Key key;
    int level;  // percent after the key
  };
  const VolumeKey volumeKeys[] = {{Qt::Key_Left, 45}, {Qt::Key_PageDown, 35}, {Qt::Key_Right, 40},
                                  {Qt::Key_End, 100}, {Qt::Key_PageUp, 100},  {Qt::Key_Home, 0}};
  for (const VolumeKey& step : volumeKeys) {
    QTest::keyClick(volume, step.key);
    QCOMPARE(volume->value(), step.level);
    QCOMPARE(qRound(VolumeOf(*PlayerOf(*pane_)) * 100), step.level);
    if (step.key == Qt::Key_PageUp) continue;  // 100 already
    QVERIFY(recording_->WaitForMore(0.3));
    const qint64 at = recording_->Frames();
    QVERIFY(recording_->WaitForMore(0.3));
    const std::vector<float> x = recording_->Mono();
    const double ratio = Measured("level", sound::Rms(x, at, qint64(x.size())) / kSourceRms);
    QVERIFY2(std::abs(ratio - step.level / 100.0) < 0.05, qPrintable(QString::number(ratio)));
  }
  PlayerOf(*pane_)->stop();
}

// A click on the seek bar seeks; a key pressed on the bar after it (the bar has the focus then)
// seeks too: the click's press no longer holds the bar once the button is up. So does the wheel.
// The song is paused: only seeks move its position.
void PlayerControlsTest::keyAfterClickOnSeekBarSeeks() {
  pane_->PlayMedia(server_->Url("/long440.wav"));
  PlayerOf(*pane_)->setMuted(true);
  QVERIFY(WaitForPosition(300));
  QTRY_VERIFY(IsSeekable(*PlayerOf(*pane_)));
  // Paused, the position moves by seeks alone.
  QTest::mouseClick(Child<QToolButton>("playPauseButton"), Qt::LeftButton);
  QTRY_COMPARE(pane_->statusText(), kPaused);
  auto* seek = Child<QSlider>("seekSlider");
  QCOMPARE(seek->maximum(), 8000);
  const auto at = [&](qint64 wanted) {
    const bool there = QTest::qWaitFor(
        [&] { return std::abs(PlayerOf(*pane_)->position() - wanted) < 100; }, 5000);
    qInfo("wanted %lld, at %lld", wanted, PlayerOf(*pane_)->position());
    return there;
  };
  QTest::mouseClick(seek, Qt::LeftButton, {}, PointFor(seek, 1000));
  QVERIFY(at(1000));
  QVERIFY(seek->hasFocus());
  const qint64 before = seek->value();
  QTest::keyClick(seek, Qt::Key_Right);
  QVERIFY(at(before + 5000));
  QTest::keyClick(seek, Qt::Key_Home);
  QVERIFY(at(0));
  QTest::mouseClick(seek, Qt::LeftButton, {}, PointFor(seek, 4000));
  QVERIFY(at(4000));
  // One notch of the wheel, away from the user: a single step forward.
  const QPoint middle = PointFor(seek, seek->value());
  QWheelEvent wheel(middle, seek->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  const qint64 wheelFrom = seek->value();
  QApplication::sendEvent(seek, &wheel);
  QVERIFY(seek->value() != wheelFrom);
  QVERIFY(at(seek->value()));
  PlayerOf(*pane_)->stop();
}

// The right-click menu's 静音 is checked exactly while the sound is muted, whichever control
// muted it.
void PlayerControlsTest::menuShowsMute() {
  auto* menu = Child<QMenu>("contextMenu");
  auto* mute = menu->findChild<QAction*>(QStringLiteral("muteAction"));
  QVERIFY(mute->isCheckable());
  const auto open = [&] {
    const QPoint at(pane_->width() / 2, pane_->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane_->mapToGlobal(at));
    QApplication::sendEvent(pane_.get(), &event);
    return QTest::qWaitFor([&] { return menu->isVisible(); }, 5000);
  };
  const auto choose = [&] {
    ClickMenuItem(menu, menu->actionGeometry(mute).center());
    return QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000);
  };
  QVERIFY(open());
  QVERIFY(!mute->isChecked());
  QVERIFY(choose());
  QVERIFY(IsMuted(*PlayerOf(*pane_)));
  QVERIFY(open());
  QVERIFY(mute->isChecked());
  QVERIFY(choose());
  QVERIFY(!IsMuted(*PlayerOf(*pane_)));
  QTest::mouseClick(Child<QToolButton>("muteButton"), Qt::LeftButton);
  QVERIFY(IsMuted(*PlayerOf(*pane_)));
  QVERIFY(open());
  QVERIFY(mute->isChecked());
  menu->close();
}

// One pane for a whole session, as the program keeps it: songs one after the other, stop and
// play again, pause and play, seeks, with what the sink plays measured after every step.
void PlayerControlsTest::livesLikeTheProgram() {
  REQUIRE_SOUND(*recording_);
  auto* playPause = Child<QToolButton>("playPauseButton");
  auto* seek = Child<QSlider>("seekSlider");
  // A step is heard once the sink plays what it leads to for 0.4 s on end, within 5 s of it: no
  // step is instant (a song opens, a seek flushes, play starts the sink), least of all on a busy
  // machine, so the steady sound after it is measured, not a fixed moment after it; how long it
  // took is logged.
  const auto settles = [&](const char* step, auto&& steady) {
    const qint64 at = recording_->Frames();
    for (qint64 from = at; from <= at + Frames(5.0); from += Frames(0.05)) {
      if (!recording_->WaitForFrames(from + Frames(0.4), 10000)) return false;
      if (steady(recording_->Mono(), from, from + Frames(0.4))) {
        qInfo("%s: steady %.2f s after the step", step, double(from - at) / kRate);
        return true;
      }
    }
    qInfo("%s: not within 5 s", step);
    return false;
  };
  // The tone expected at the stored volume (half the source's level).
  const auto heard = [&](const char* step, double frequency) {
    return settles(step, [&](const std::vector<float>& x, qint64 from, qint64 to) {
      const double rms = sound::Rms(x, from, to);
      const double band = sound::BandFraction(x, from, to, frequency);
      qInfo("%s: rms %.4g, share of %.0f Hz %.3g", step, rms, frequency, band);
      return std::abs(rms / (0.5 * kSourceRms) - 1) < 0.2 && band > 0.9;
    });
  };
  const auto silent = [&](const char* step) {
    return settles(step, [&](const std::vector<float>& x, qint64 from, qint64 to) {
      const double peak = sound::Peak(x, from, to);
      qInfo("%s: peak %.4g", step, peak);
      return peak < 0.001;
    });
  };
  const auto click = [&](int ms) {
    QTest::mouseClick(seek, Qt::LeftButton, {}, PointFor(seek, ms));
  };

  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(500));
  QVERIFY(heard("first song", 440));
  pane_->PlayMedia(server_->Url("/tone550.mp3"));
  QVERIFY(heard("second song", 550));
  pane_->PlayMedia(server_->Url("/long660.wav"));
  QVERIFY(heard("third song", 660));
  QTest::mouseClick(Child<QToolButton>("stopButton"), Qt::LeftButton);
  QTRY_COMPARE(pane_->statusText(), kStopped);
  QVERIFY(silent("stopped"));
  QTest::mouseClick(playPause, Qt::LeftButton);
  QVERIFY(heard("played again", 660));
  QTest::mouseClick(playPause, Qt::LeftButton);
  QTRY_COMPARE(pane_->statusText(), kPaused);
  QVERIFY(silent("paused"));
  QTest::mouseClick(playPause, Qt::LeftButton);
  QVERIFY(heard("played on", 660));
  QTRY_VERIFY(IsSeekable(*PlayerOf(*pane_)));
  click(6000);
  QVERIFY(heard("seek forward", 660));
  click(1000);
  QVERIFY(heard("seek back", 660));

  QVERIFY(StartSteps(300));
  click(2100);
  QVERIFY(heard("seek in a new song", 660));
  QTest::mouseClick(playPause, Qt::LeftButton);
  QTRY_COMPARE(pane_->statusText(), kPaused);
  click(1100);
  QTest::mouseClick(playPause, Qt::LeftButton);
  QVERIFY(heard("seek while paused, then play", 550));
  PlayerOf(*pane_)->stop();
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PlayerControlsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerControlsTest.moc"

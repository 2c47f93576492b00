// One pane living as the program's does, song after song in one process.
// - Each song paused, its handle dragged to another place and played again, with the sound on the
//   null sink measured after each round. GStreamer's sound sink, left slaved to the pipeline
//   clock, went silent after such a seek in about one round in four (the status said 正在播放,
//   the clock crawled); a fresh process per test hid it.
// - A song given right after one whose address refused the connection, before the pane has
//   heard of the refusal.
#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "Playbin.h"
#include "SinkRecording.h"
#include "ToneFiles.h"
#include "ToneServer.h"

using namespace zorvane;
using namespace zorvane::test;
using sound::Frames;

namespace {

constexpr int kRounds = 10;
constexpr int kSteps = 8;  // one-second steps, each its own frequency

double StepFrequency(int step) { return 300.0 + 50.0 * step; }

}  // namespace

class PlayerSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void pauseDragPlayKeepsSound();
  void newSongRightAfterARefusedOne();
};

void PlayerSessionTest::pauseDragPlayKeepsSound() {
  SKIP_UNLESS_SOUND();
  ToneServer server;
  std::vector<ToneStep> steps;
  for (int i = 0; i < kSteps; ++i) steps.push_back({StepFrequency(i), 1});
  const std::string wav = MakeWav(steps);
  QString error;
  const std::string mp3 = EncodeMp3(wav, error);
  QVERIFY2(!mp3.empty(), qPrintable(error));
  server.Serve("/steps.wav", wav, "audio/wav");
  server.Serve("/steps.mp3", mp3, "audio/mpeg");
  SinkRecording recording;
  QVERIFY2(recording.Start(), "parec delivered no recording");

  MediaPlayerPane pane(StoredPlayerSettings());
  pane.show();
  auto* playPause = pane.findChild<QToolButton*>(QStringLiteral("playPauseButton"));
  auto* seekBar = pane.findChild<QSlider*>(QStringLiteral("seekSlider"));
  QVERIFY(playPause != nullptr && seekBar != nullptr);

  for (int round = 0; round < kRounds; ++round) {
    const int step = 2 + round % (kSteps - 3);  // where the handle is dragged to
    pane.PlayMedia(server.Url(round % 2 == 0 ? "/steps.wav" : "/steps.mp3"));
    QVERIFY(QTest::qWaitFor(
        [&] { return PlayerOf(pane)->position() >= 800 && IsSeekable(*PlayerOf(pane)); }, 10000));
    QTest::mouseClick(playPause, Qt::LeftButton);
    QTRY_COMPARE(PlayerOf(pane)->state(), Playbin::State::Paused);
    QTest::qWait(300);
    // A drag: press, move in steps to the middle of the chosen second, release.
    seekBar->setSliderDown(true);
    for (int at = seekBar->value(); at < step * 1000; at += 250) {
      seekBar->setSliderPosition(at);
      QTest::qWait(10);
    }
    seekBar->setSliderPosition(step * 1000 + 300);
    seekBar->setSliderDown(false);
    QTest::qWait(100);
    const qint64 playAt = recording.Frames();
    QTest::mouseClick(playPause, Qt::LeftButton);
    QVERIFY(recording.WaitForMore(0.4));
    QElapsedTimer clock;
    clock.start();
    const qint64 positionBefore = PlayerOf(pane)->position();
    QVERIFY(recording.WaitForMore(0.8));
    const double advanced = double(PlayerOf(pane)->position() - positionBefore) / clock.elapsed();

    const std::vector<float> x = recording.Mono();
    const qint64 from = playAt + Frames(0.5), to = playAt + Frames(1.1);
    const double rms = sound::Rms(x, from, to);
    const double heard = sound::Frequency(x, from, from + Frames(0.1));
    qInfo("round %d: step %d, rms %.4f, heard %.1f Hz, clock %.2f", round, step, rms, heard,
          advanced);
    QCOMPARE(pane.statusText(), QStringLiteral("正在播放"));
    QVERIFY2(rms > 0.5 * 0.5 * 0.5 / std::sqrt(2.0),
             qPrintable(QStringLiteral("round %1: silent after play, rms %2").arg(round).arg(rms)));
    QVERIFY2(std::abs(heard - StepFrequency(step)) < 8,
             qPrintable(QStringLiteral("round %1: %2 Hz").arg(round).arg(heard)));
    QVERIFY2(advanced > 0.7,
             qPrintable(QStringLiteral("round %1: clock %2").arg(round).arg(advanced)));
  }
  PlayerOf(pane)->stop();
}

void PlayerSessionTest::newSongRightAfterARefusedOne() {
  // A run right after a run whose song address refuses connections: the refusal has reached the
  // pipeline but not yet the pane (no event was handled in between), so its player still looks
  // healthy. Giving that pipeline a new source, or stopping it when the window closes, would
  // hold the window for Qt's 1 s timeout.
  ToneServer server;
  server.Serve("/tone.wav", MakeWav({{440, 2}}), "audio/wav");
  const std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/song.mp3";
  auto pane = std::make_unique<MediaPlayerPane>(StoredPlayerSettings());
  PlayerOf(*pane)->setMuted(true);
  pane->show();
  for (int round = 0; round < 3; ++round) {
    pane->PlayMedia(refused);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the refusal, unhandled
    QElapsedTimer held;
    held.start();
    pane->PlayMedia(server.Url("/tone.wav"));
    const qint64 heldMs = held.elapsed();
    qInfo("round %d: PlayMedia held the window %lld ms", round, heldMs);
    QVERIFY2(heldMs < 500, qPrintable(QString::number(heldMs)));
    QTRY_COMPARE_WITH_TIMEOUT(pane->statusText(), QStringLiteral("正在播放"), 10000);
  }
  pane->PlayMedia(refused);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  QElapsedTimer closing;
  closing.start();
  pane.reset();
  const qint64 closingMs = closing.elapsed();
  qInfo("the pane went in %lld ms", closingMs);
  QVERIFY2(closingMs < 500, qPrintable(QString::number(closingMs)));
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PlayerSessionTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerSessionTest.moc"

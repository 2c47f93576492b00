// An https song played end to end: the loopback server speaks TLS with a certificate for
// 127.0.0.1 whose authority the player trusts, and another whose authority no one trusts.
// https-song.sh makes both, and makes the player trust the first by the system's own bundle of
// authorities (bind-mounted in a private mount namespace); run on its own, the test skips.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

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

const QString kPlaying = QStringLiteral("正在播放");
const QString kStopped = QStringLiteral("已停止");
const QString kCannotPlay = QStringLiteral("无法播放此地址：");
const QString kNotWeb = kCannotPlay + QStringLiteral("只播放 http 和 https 网址");

std::string Env(const char* name) { return qEnvironmentVariable(name).toStdString(); }

}  // namespace

class PlayerHttpsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void playsSongOfTrustedServer();
  void refusesServerOfUnknownAuthority();

 private:
  std::unique_ptr<ToneServer> trusted_;
  std::unique_ptr<ToneServer> untrusted_;
};

void PlayerHttpsTest::initTestCase() {
  if (qEnvironmentVariableIsEmpty("ZORVANE_TLS_CERT")) QSKIP("run through https-song.sh");
  trusted_ = std::make_unique<ToneServer>(Env("ZORVANE_TLS_CERT"), Env("ZORVANE_TLS_KEY"));
  untrusted_ = std::make_unique<ToneServer>(Env("ZORVANE_TLS_UNTRUSTED_CERT"),
                                            Env("ZORVANE_TLS_UNTRUSTED_KEY"));
  const std::string tone = MakeWav({{440, 3}});
  trusted_->Serve("/tone440.wav", tone, "audio/wav");
  untrusted_->Serve("/tone440.wav", tone, "audio/wav");
}

void PlayerHttpsTest::playsSongOfTrustedServer() {
  SinkRecording recording;
  REQUIRE_SOUND(recording);
  MediaPlayerPane pane(StoredPlayerSettings());
  pane.show();
  QSignalSpy statuses(&pane, &MediaPlayerPane::statusTextChanged);
  const qint64 start = recording.Frames();
  const std::string address = trusted_->Url("/tone440.wav");
  QVERIFY(address.starts_with("https://"));
  pane.PlayMedia(address);
  QVERIFY2(QTest::qWaitFor([&] { return PlayerOf(pane)->media() == Playbin::Media::Ended; }, 20000),
           qPrintable(pane.statusText()));
  QVERIFY(recording.WaitForMore(0.5));

  const std::vector<float> x = recording.Mono();
  const qint64 first = sound::FirstSound(x, start, qint64(x.size()));
  const qint64 last = sound::LastSound(x, start, qint64(x.size()));
  QVERIFY2(first >= 0, "nothing came out of the sink");
  const double seconds = double(last - first) / kRate;
  qInfo("seconds = %.3f", seconds);
  QVERIFY2(std::abs(seconds - 3.0) < 0.1, qPrintable(QString::number(seconds)));
  const double band = sound::BandFraction(x, first + Frames(0.3), last - Frames(0.3), 440);
  qInfo("band = %.3f", band);
  QVERIFY2(band >= 0.9, qPrintable(QString::number(band)));
  bool sawPlaying = false;
  for (const QList<QVariant>& signal : statuses) sawPlaying |= signal[0].toString() == kPlaying;
  QVERIFY(sawPlaying);
  QCOMPARE(pane.statusText(), kStopped);
  const std::vector<std::string> targets = trusted_->Targets();
  QVERIFY(std::find(targets.begin(), targets.end(), "/tone440.wav") != targets.end());
}

// The trust is real: a certificate from an authority not in the bundle ends the song before any
// request is made, with the TLS library's reason.
void PlayerHttpsTest::refusesServerOfUnknownAuthority() {
  MediaPlayerPane pane(StoredPlayerSettings());
  pane.show();
  pane.PlayMedia(untrusted_->Url("/tone440.wav"));
  QTRY_VERIFY_WITH_TIMEOUT(pane.statusText().startsWith(kCannotPlay), 20000);
  qInfo("status: %s", qPrintable(pane.statusText()));
  QVERIFY2(!pane.statusText().startsWith(kNotWeb), qPrintable(pane.statusText()));
  QCOMPARE(untrusted_->Targets(), std::vector<std::string>());
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PlayerHttpsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerHttpsTest.moc"

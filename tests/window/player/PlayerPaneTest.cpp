// The player pane against its real engine (GStreamer's playbin), a loopback HTTP server and the
// headless desktop's PulseAudio null sink, whose monitor is recorded and measured.
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStyle>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "Playbin.h"
#include "PlayerControls.h"
#include "SessionLocale.h"
#include "SinkRecording.h"
#include "ToneFiles.h"
#include "ToneServer.h"

using namespace zorvane;
using namespace zorvane::test;
using sound::Frames;

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(zorvane::PlayerSettings)

namespace {

const QString kPlaying = QStringLiteral("正在播放");
const QString kPaused = QStringLiteral("已暂停");
const QString kStopped = QStringLiteral("已停止");
const QString kCannotPlay = QStringLiteral("无法播放此地址");

// RMS of the -6 dBFS sine the fixtures are made of.
const double kSourceRms = 0.5 / std::sqrt(2.0);

// The steps fixture: four one-second tones, so what is heard tells where in the song it is.
const std::vector<ToneStep> kSteps = {{440, 1}, {550, 1}, {660, 1}, {770, 1}};

// Logs a measured figure, so a run's log shows the margins as well as the verdict.
double Measured(const char* what, double value) {
  qInfo("%s = %.4g", what, value);
  return value;
}

// Answers every connection with one fixed HTTP response, then closes it: for replies that the
// tone server cannot give, such as a status line of the test's choosing.
class FixedReplyServer : public QObject {
 public:
  explicit FixedReplyServer(QByteArray reply) : reply_(std::move(reply)) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
          socket->setProperty("request", request);
          if (!request.contains("\r\n\r\n")) return;
          socket->write(reply_);
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }

 private:
  QTcpServer server_;
  QByteArray reply_;
};

// A PulseAudio server of the test's own, with a null sink "test_sink" as its default, on a socket
// in folder, which the test stops and starts again (the desktop's stays as it is).
class OwnSoundServer {
 public:
  explicit OwnSoundServer(const QString& folder) : folder_(folder) {}
  ~OwnSoundServer() { Stop(); }
  QString Address() const { return QStringLiteral("unix:") + folder_ + QStringLiteral("/native"); }
  bool Start() {
    for (const char* sub : {"xdg", "home"}) {
      const QString path = folder_ + QLatin1Char('/') + QLatin1String(sub);
      QDir().mkpath(path);
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/xdg"));
    environment.insert(QStringLiteral("HOME"), folder_ + QStringLiteral("/home"));
    // No session bus (found through the display otherwise), where the desktop's server holds
    // PulseAudio's name already.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + folder_ + QStringLiteral("/no-bus"));
    daemon_.setProcessEnvironment(environment);
    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--enable-memfd=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--disallow-exit"),
                   QStringLiteral("--log-target=file:") + folder_ + QStringLiteral("/pulse.log"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                       folder_ + QStringLiteral("/native"),
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=test_sink rate=44100 channels=2"),
                   QStringLiteral("-L"), QStringLiteral("module-always-sink")});
    if (!daemon_.waitForStarted(5000)) return false;
    return QTest::qWaitFor([&] { return Pactl({QStringLiteral("info")}); }, 10000) &&
           Pactl({QStringLiteral("set-default-sink"), QStringLiteral("test_sink")});
  }
  void Stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.kill();
    daemon_.waitForFinished(5000);
  }
  bool Pactl(const QStringList& arguments) {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), QStringList{QStringLiteral("-s"), Address()} + arguments);
    return pactl.waitForFinished(5000) && pactl.exitStatus() == QProcess::NormalExit &&
           pactl.exitCode() == 0;
  }

 private:
  QString folder_;
  QProcess daemon_;
};

// A click on a menu item as a person makes it: the pointer moves onto the item first. A menu
// takes a release that comes with no move since it opened for the end of the click that opened
// it, and closes without choosing (Qt 6.8).
void ClickMenuItem(QMenu* menu, QPoint at) {
  for (int step = 8; step >= 0; --step) QTest::mouseMove(menu, at + QPoint(step, 0));
  QTest::mouseClick(menu, Qt::LeftButton, {}, at);
}

}  // namespace

class PlayerPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void startsFromStoredSettings();
  void buttonIconsAreTheStyles();
  void timeLabelReadsAsItShows();
  void sinkRunsWithItsShortBuffer();
  void sinkWaitsConnected();
  void pipelineStartsBeforeControlsHear();
  void playsTone_data();
  void playsTone();
  void secondPlayMediaSwitchesSong();
  void sameAddressAgainRestarts();
  void pauseHoldsPosition();
  void seekBarJumps();
  void playsOnAfterClockLost();
  void muteMarksFollowThePlayer();
  void playsWithoutSoundServer();
  void followsTheSoundServer();
  void appliesOtherSettings_data();
  void appliesOtherSettings();
  void stopReturnsToStart_data();
  void stopReturnsToStart();
  void muteSilences_data();
  void muteSilences();
  void unplayableAddressShowsStatus_data();
  void unplayableAddressShowsStatus();
  void invalidBytesBecomeReplacementCharacters_data();
  void invalidBytesBecomeReplacementCharacters();

 private:
  std::unique_ptr<MediaPlayerPane> MakePane(
      const PlayerSettings& settings = StoredPlayerSettings());
  template <typename T>
  T* Child(const char* name) {
    return pane_->findChild<T*>(QString::fromLatin1(name));
  }
  // Right click in the middle of the pane, then a left click on the named action.
  void ChooseFromContextMenu(const char* action) {
    const QPoint at(pane_->width() / 2, pane_->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane_->mapToGlobal(at));
    QApplication::sendEvent(pane_.get(), &event);
    auto* menu = Child<QMenu>("contextMenu");
    QVERIFY(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
    QAction* chosen = menu->findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY(chosen != nullptr);
    ClickMenuItem(menu, menu->actionGeometry(chosen).center());
    QVERIFY(QTest::qWaitFor([&] { return !menu->isVisible(); }, 5000));
  }
  bool WaitForEnd(int timeoutMs = 15000) {
    return QTest::qWaitFor([&] { return PlayerOf(*pane_)->media() == Playbin::Media::Ended; },
                           timeoutMs);
  }
  bool WaitForPosition(qint64 ms) {
    return QTest::qWaitFor([&] { return PlayerOf(*pane_)->position() >= ms; }, int(ms) + 10000);
  }
  // Plays the 3 s tone where no sound server answers: it must run to its end in real time, heard
  // nowhere, and never be reported as a song it cannot play.
  void PlayToEndHeardNowhere();

  std::unique_ptr<ToneServer> server_;
  std::unique_ptr<SinkRecording> recording_;
  std::unique_ptr<MediaPlayerPane> pane_;
};

void PlayerPaneTest::initTestCase() {
  server_ = std::make_unique<ToneServer>();
  const std::string tone440 = MakeWav({{440, 3}});
  const std::string tone660 = MakeWav({{660, 3}});
  QString error;
  const std::string mp3440 = EncodeMp3(tone440, error);
  QVERIFY2(!mp3440.empty(), qPrintable(error));
  const std::string mp3660 = EncodeMp3(tone660, error);
  QVERIFY2(!mp3660.empty(), qPrintable(error));
  server_->Serve("/tone440.wav", tone440, "audio/wav");
  server_->Serve("/tone660.wav", tone660, "audio/wav");
  server_->Serve("/tone440.mp3", mp3440, "audio/mpeg");
  server_->Serve("/tone660.mp3", mp3660, "audio/mpeg");
  server_->Serve("/steps.wav", MakeWav(kSteps), "audio/wav");
  server_->Serve("/long440.wav", MakeWav({{440, 8}}), "audio/wav");
  server_->Serve("/page.html",
                 "<!DOCTYPE html><html><head><title>x</title></head><body><p>Not a song.</p>"
                 "</body></html>",
                 "text/html");
}

void PlayerPaneTest::init() { recording_ = std::make_unique<SinkRecording>(); }

void PlayerPaneTest::cleanup() {
  pane_.reset();
  recording_.reset();
}

std::unique_ptr<MediaPlayerPane> PlayerPaneTest::MakePane(const PlayerSettings& settings) {
  auto pane = std::make_unique<MediaPlayerPane>(settings);
  pane->show();
  return pane;
}

void PlayerPaneTest::startsFromStoredSettings() {
  pane_ = MakePane();
  QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
  QCOMPARE(pane_->size(), QSize(549, 61));
  QCOMPARE(pane_->objectName(), QStringLiteral("wmp1"));
  QVERIFY(SourceOf(*PlayerOf(*pane_)).isEmpty());
  QCOMPARE(PlayerOf(*pane_)->state(), Playbin::State::Stopped);
  QCOMPARE(VolumeOf(*PlayerOf(*pane_)), 0.5);
  QVERIFY(!IsMuted(*PlayerOf(*pane_)));
  QCOMPARE(pane_->statusText(), QStringLiteral("就绪"));
  QCOMPARE(pane_->contextMenuPolicy(), Qt::DefaultContextMenu);
  for (const char* name : {"playPauseButton", "stopButton", "muteButton"}) {
    auto* button = Child<QToolButton>(name);
    QVERIFY2(button && button->isVisible(), name);
    QVERIFY2(pane_->rect().contains(button->geometry()), name);
  }
  QVERIFY(Child<QSlider>("seekSlider")->isVisible());
  QCOMPARE(Child<QSlider>("volumeSlider")->value(), 50);
  QCOMPARE(Child<QLabel>("timeLabel")->text(), QStringLiteral("00:00 / 00:00"));
  for (QLabel* label : pane_->findChildren<QLabel*>()) {
    QCOMPARE(label->textFormat(), Qt::PlainText);
  }
}

void PlayerPaneTest::buttonIconsAreTheStyles() {
  // The pane takes Qt's own pixmaps itself where the style would end on them after its theme
  // lookup: the buttons must show exactly what the style would have given them.
  // The offscreen platform names no icon theme; an X session without a desktop's own names
  // hicolor, which is the case the pane shortcuts.
  const QStyle* style = QApplication::style();
  if (style->name() != QLatin1String("fusion")) QSKIP("needs the Fusion style");
  const QString theme = QIcon::themeName();
  QIcon::setThemeName(QStringLiteral("hicolor"));
  const auto restore = qScopeGuard([&] { QIcon::setThemeName(theme); });
  const auto image = [](const QIcon& icon, int size) { return icon.pixmap(size).toImage(); };
  for (const QStyle::StandardPixmap which :
       {QStyle::SP_MediaPlay, QStyle::SP_MediaPause, QStyle::SP_MediaStop, QStyle::SP_MediaVolume,
        QStyle::SP_MediaVolumeMuted}) {
    const QIcon ours = MediaButtonIcon(style, which);
    const QIcon styles = style->standardIcon(which);
    QCOMPARE(ours.availableSizes(), styles.availableSizes());
    for (const int size : {16, 24, 32}) QCOMPARE(image(ours, size), image(styles, size));
  }

  pane_ = MakePane();
  const auto shows = [&](const char* name, QStyle::StandardPixmap which) {
    return image(Child<QToolButton>(name)->icon(), 16) == image(style->standardIcon(which), 16);
  };
  QVERIFY(shows("playPauseButton", QStyle::SP_MediaPlay));
  QVERIFY(shows("stopButton", QStyle::SP_MediaStop));
  QVERIFY(shows("muteButton", QStyle::SP_MediaVolume));
  PlayerOf(*pane_)->setMuted(true);
  QVERIFY(shows("muteButton", QStyle::SP_MediaVolumeMuted));
  QVERIFY(!shows("muteButton", QStyle::SP_MediaVolume));
  // One name, checked while muted: a screen reader says "静音, checked", not its opposite.
  QAccessibleInterface* mute = QAccessible::queryAccessibleInterface(Child<QWidget>("muteButton"));
  QCOMPARE(mute->text(QAccessible::Name), QStringLiteral("静音"));
  QVERIFY(mute->state().checked);
  PlayerOf(*pane_)->setMuted(false);
  QTRY_VERIFY(!mute->state().checked);
  QCOMPARE(mute->text(QAccessible::Name), QStringLiteral("静音"));
}

// A screen reader reads the time label by its name and, with it, what it shows: the time played
// and the song's length, as they change while the song plays.
void PlayerPaneTest::timeLabelReadsAsItShows() {
  pane_ = MakePane();
  auto* label = Child<QLabel>("timeLabel");
  QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(label);
  QVERIFY(readable != nullptr);
  // Its name holds the time (screen readers never speak a label's description).
  const auto readsAsShown = [&] {
    const QStringList times = label->text().split(QStringLiteral(" / "));
    const QString read = readable->text(QAccessible::Description);
    const QString name = readable->text(QAccessible::Name);
    qInfo("shows \"%s\", named \"%s\", reads \"%s\"", qPrintable(label->text()), qPrintable(name),
          qPrintable(read));
    return times.size() == 2 && name == QStringLiteral("播放时间 ") + label->text() &&
           read.contains(times[0]) && read.contains(times[1]) &&
           read.indexOf(times[0]) < read.lastIndexOf(times[1]);
  };
  QCOMPARE(readable->text(QAccessible::Name), QStringLiteral("播放时间 00:00 / 00:00"));
  QVERIFY(readsAsShown());

  PlayerOf(*pane_)->setMuted(true);
  pane_->PlayMedia(server_->Url("/steps.wav"));
  QVERIFY(WaitForPosition(2100));
  QVERIFY(label->text().endsWith(QStringLiteral(" / 00:04")));
  QVERIFY(readsAsShown());
  PlayerOf(*pane_)->stop();
}

// What the running pipeline plays into: the pane's own PulseAudio sink with the 40 ms buffer and
// 10 ms writes that keep the first sound early (GStreamer's own 200 ms would hold it back).
void PlayerPaneTest::sinkRunsWithItsShortBuffer() {
  SKIP_UNLESS_SOUND();
  pane_ = MakePane();
  PlayerOf(*pane_)->setMuted(true);
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(500));
  GstElement* pipeline = PipelineOf(*PlayerOf(*pane_));
  GstElement* raw = nullptr;
  g_object_get(pipeline, "audio-sink", &raw, nullptr);
  const GstOwned<GstElement> sink(raw);
  QVERIFY(sink != nullptr);
  QCOMPARE(QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(sink.get()))),
           QStringLiteral("pulsesink"));
  GstState state = GST_STATE_NULL;
  QCOMPARE(gst_element_get_state(sink.get(), &state, nullptr, 0), GST_STATE_CHANGE_SUCCESS);
  QCOMPARE(state, GST_STATE_PLAYING);
  // The sink is in the pipeline, not only handed to it.
  const GstOwned<GstElement> inside(
      gst_bin_get_by_name(GST_BIN(pipeline), GST_OBJECT_NAME(sink.get())));
  QCOMPARE(inside.get(), sink.get());
  gint64 bufferUs = 0;
  gint64 latencyUs = 0;
  g_object_get(sink.get(), "buffer-time", &bufferUs, "latency-time", &latencyUs, nullptr);
  Measured("buffer us", double(bufferUs));
  Measured("latency us", double(latencyUs));
  QCOMPARE(bufferUs, gint64(40'000));
  QCOMPARE(latencyUs, gint64(10'000));
  PlayerOf(*pane_)->stop();
}

// The sink waits at READY, connected to the sound server, from when the player is made: the first
// song does not wait for the connection. A later one connects again as it starts.
void PlayerPaneTest::sinkWaitsConnected() {
  SKIP_UNLESS_SOUND();
  pane_ = MakePane();
  Playbin* player = PlayerOf(*pane_);
  const auto sinkState = [player] {
    GstElement* raw = nullptr;
    g_object_get(PipelineOf(*player), "audio-sink", &raw, nullptr);
    const GstOwned<GstElement> sink(raw);
    GstState state = GST_STATE_VOID_PENDING;
    if (sink != nullptr) gst_element_get_state(sink.get(), &state, nullptr, 0);
    return state;
  };
  QCOMPARE(sinkState(), GST_STATE_READY);
  player->setMuted(true);
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(300));
  QCOMPARE(sinkState(), GST_STATE_PLAYING);
  player->stop();
  QCOMPARE(sinkState(), GST_STATE_NULL);
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(300));
  QCOMPARE(sinkState(), GST_STATE_PLAYING);
  player->stop();
}

// The song's pipeline is set going before the controls hear that it plays, a new song's and one
// played on after a pause: what they show and say waits for the event loop anyway.
void PlayerPaneTest::pipelineStartsBeforeControlsHear() {
  pane_ = MakePane();
  Playbin* player = PlayerOf(*pane_);
  player->setMuted(true);
  GstElement* pipeline = PipelineOf(*player);
  QList<GstState> targets;  // where the pipeline was headed each time the controls heard "playing"
  const QMetaObject::Connection heard = connect(player, &Playbin::stateChanged, this, [&] {
    if (player->state() == Playbin::State::Playing) targets.push_back(GST_STATE_TARGET(pipeline));
  });
  // The lambda holds this function's locals: it goes with them, whatever fails.
  const auto forget = qScopeGuard([&heard] { QObject::disconnect(heard); });
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QCOMPARE(targets, QList<GstState>{GST_STATE_PLAYING});
  QVERIFY(WaitForPosition(300));
  player->pause();
  QCOMPARE(player->state(), Playbin::State::Paused);
  player->play();
  QCOMPARE(targets, QList<GstState>({GST_STATE_PLAYING, GST_STATE_PLAYING}));
  QVERIFY(WaitForPosition(600));
  player->stop();
}

void PlayerPaneTest::playsTone_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<double>("frequency");
  QTest::addColumn<int>("sliderVolume");  // -1: leave the stored volume
  QTest::addColumn<double>("level");      // recorded RMS over the source's RMS

  QTest::newRow("wav 440 Hz at stored volume") << "/tone440.wav" << 440.0 << -1 << 0.5;
  QTest::newRow("mp3 660 Hz at stored volume") << "/tone660.mp3" << 660.0 << -1 << 0.5;
  QTest::newRow("mp3 440 Hz, slider at 100") << "/tone440.mp3" << 440.0 << 100 << 1.0;
}

void PlayerPaneTest::playsTone() {
  QFETCH(QString, path);
  QFETCH(double, frequency);
  QFETCH(int, sliderVolume);
  QFETCH(double, level);
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  if (sliderVolume >= 0) Child<QSlider>("volumeSlider")->setValue(sliderVolume);
  QSignalSpy statuses(pane_.get(), &MediaPlayerPane::statusTextChanged);

  const qint64 start = recording_->Frames();
  pane_->PlayMedia(server_->Url(path.toStdString()));
  QVERIFY(WaitForEnd());
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  const qint64 first = sound::FirstSound(x, start, qint64(x.size()));
  const qint64 last = sound::LastSound(x, start, qint64(x.size()));
  QVERIFY2(first >= 0, "nothing came out of the sink");
  const double seconds = Measured("seconds", double(last - first) / kRate);
  QVERIFY2(std::abs(seconds - 3.0) < 0.1, qPrintable(QString::number(seconds)));
  const qint64 from = first + Frames(0.3), to = last - Frames(0.3);
  const double band = Measured("band", sound::BandFraction(x, from, to, frequency));
  QVERIFY2(band >= 0.9, qPrintable(QString::number(band)));
  const double heard = Measured("heard", sound::Frequency(x, from, to));
  QVERIFY2(std::abs(heard - frequency) < frequency * 0.01, qPrintable(QString::number(heard)));
  const double ratio = Measured("ratio", sound::Rms(x, from, to) / kSourceRms);
  QVERIFY2(std::abs(ratio - level) < level * 0.1, qPrintable(QString::number(ratio)));

  bool sawPlaying = false;
  for (const QList<QVariant>& signal : statuses) sawPlaying |= signal[0].toString() == kPlaying;
  QVERIFY(sawPlaying);
  QCOMPARE(pane_->statusText(), kStopped);
  QVERIFY(Child<QLabel>("timeLabel")->text().endsWith(QStringLiteral(" / 00:03")));
}

void PlayerPaneTest::secondPlayMediaSwitchesSong() {
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(1500));
  const qint64 switchAt = recording_->Frames();
  pane_->PlayMedia(server_->Url("/tone660.wav"));
  QVERIFY(WaitForEnd());
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  const qint64 end = qint64(x.size());
  const qint64 before = switchAt - Frames(0.8);
  QVERIFY(sound::BandFraction(x, before, switchAt, 440) >= 0.9);
  // Once the new song is heard, the old one is gone: only 660 Hz, played from its start to its
  // end, well before the 8 s song would have ended.
  const qint64 after = switchAt + Frames(0.8);
  const double band660 =
      Measured("band660", sound::BandFraction(x, after, after + Frames(1.5), 660));
  QVERIFY2(band660 >= 0.9, qPrintable(QString::number(band660)));
  const double band440 = Measured("band440", sound::BandFraction(x, after, end, 440));
  QVERIFY2(band440 < 0.02, qPrintable(QString::number(band440)));
  const double tail =
      Measured("tail", double(sound::LastSound(x, switchAt, end) - switchAt) / kRate);
  QVERIFY2(tail > 2.9 && tail < 4.5, qPrintable(QString::number(tail)));
}

void PlayerPaneTest::sameAddressAgainRestarts() {
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  pane_->PlayMedia(server_->Url("/steps.wav"));
  QVERIFY(WaitForPosition(1500));
  const qint64 againAt = recording_->Frames();
  pane_->PlayMedia(server_->Url("/steps.wav"));
  QVERIFY(WaitForEnd());
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  const qint64 end = qint64(x.size());
  // The song starts over: the first step is heard again and then all four seconds.
  const qint64 from = againAt + Frames(0.5);
  QVERIFY(sound::BandFraction(x, from, end, 440) > 0.05);
  const double tail = Measured("tail", double(sound::LastSound(x, againAt, end) - againAt) / kRate);
  QVERIFY2(tail > 3.9 && tail < 5.5, qPrintable(QString::number(tail)));
}

void PlayerPaneTest::pauseHoldsPosition() {
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  const qint64 start = recording_->Frames();
  pane_->PlayMedia(server_->Url("/steps.wav"));
  QVERIFY(WaitForPosition(1500));  // in the 550 Hz second
  QTest::mouseClick(Child<QToolButton>("playPauseButton"), Qt::LeftButton);
  QTRY_COMPARE(pane_->statusText(), kPaused);
  const qint64 pauseAt = recording_->Frames();
  QVERIFY(recording_->WaitForMore(1.0));
  const qint64 resumeAt = recording_->Frames();
  QTest::mouseClick(Child<QToolButton>("playPauseButton"), Qt::LeftButton);
  QVERIFY(WaitForEnd());
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  const qint64 end = qint64(x.size());
  const double gapRms = Measured("gapRms", sound::Rms(x, pauseAt + Frames(0.4), resumeAt));
  QVERIFY2(gapRms < sound::kSilence, qPrintable(QString::number(gapRms)));
  // Nothing skipped, nothing repeated: the four seconds are all heard, once.
  const double sounding = Measured("sounding", sound::SoundingSeconds(x, start, end));
  QVERIFY2(std::abs(sounding - 4.0) < 0.1, qPrintable(QString::number(sounding)));
  // The same step on both sides of the gap.
  const qint64 lastBefore = sound::LastSound(x, start, resumeAt);
  const qint64 firstAfter = sound::FirstSound(x, resumeAt, end);
  QVERIFY(lastBefore > 0 && firstAfter > 0);
  const double before =
      Measured("before", sound::Frequency(x, lastBefore - Frames(0.15), lastBefore - Frames(0.01)));
  const double after =
      Measured("after", sound::Frequency(x, firstAfter + Frames(0.01), firstAfter + Frames(0.15)));
  QVERIFY2(std::abs(before - 550) < 8, qPrintable(QString::number(before)));
  QVERIFY2(std::abs(after - 550) < 8, qPrintable(QString::number(after)));
}

void PlayerPaneTest::stopReturnsToStart_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("stop button") << "button";
  QTest::newRow("context menu stop") << "menu";
  QTest::newRow("played to the end") << "end";
}

void PlayerPaneTest::stopReturnsToStart() {
  QFETCH(QString, how);
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
  pane_->PlayMedia(server_->Url("/steps.wav"));
  if (how == QLatin1String("end")) {
    QVERIFY(WaitForEnd());
  } else {
    QVERIFY(WaitForPosition(1500));
    if (how == QLatin1String("menu")) {
      ChooseFromContextMenu("stopAction");
    } else {
      QTest::mouseClick(Child<QToolButton>("stopButton"), Qt::LeftButton);
    }
    QTRY_COMPARE(Child<QSlider>("seekSlider")->value(), 0);
  }
  QTRY_COMPARE(pane_->statusText(), kStopped);
  const qint64 stopAt = recording_->Frames();
  QVERIFY(recording_->WaitForMore(0.8));
  const qint64 playAt = recording_->Frames();
  QTest::mouseClick(Child<QToolButton>("playPauseButton"), Qt::LeftButton);
  QVERIFY(
      QTest::qWaitFor([&] { return PlayerOf(*pane_)->media() != Playbin::Media::Ended; }, 5000));
  QVERIFY(WaitForEnd());
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  const qint64 end = qint64(x.size());
  QVERIFY(sound::Rms(x, stopAt + Frames(0.4), playAt) < sound::kSilence);
  // Played again from the first step, all four seconds.
  const qint64 firstAfter = sound::FirstSound(x, playAt, end);
  QVERIFY2(firstAfter > 0, "silent after play");
  const double first =
      Measured("first", sound::Frequency(x, firstAfter + Frames(0.05), firstAfter + Frames(0.5)));
  QVERIFY2(std::abs(first - 440) < 5, qPrintable(QString::number(first)));
  const double sounding = Measured("sounding", sound::SoundingSeconds(x, playAt, end));
  QVERIFY2(std::abs(sounding - 4.0) < 0.1, qPrintable(QString::number(sounding)));
}

void PlayerPaneTest::seekBarJumps() {
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  const qint64 start = recording_->Frames();
  pane_->PlayMedia(server_->Url("/steps.wav"));
  QVERIFY(WaitForPosition(300));
  // The pipeline says late whether it can seek; until then Qt drops seeks.
  QTRY_VERIFY(IsSeekable(*PlayerOf(*pane_)));
  auto* seek = Child<QSlider>("seekSlider");
  QCOMPARE(seek->maximum(), 4000);
  // A drag: press, move to 2.5 s (the 660 Hz step), release.
  seek->setSliderDown(true);
  seek->setSliderPosition(2500);
  seek->setSliderDown(false);
  const qint64 jumpAt = recording_->Frames();
  QVERIFY(WaitForEnd());
  QVERIFY(recording_->WaitForMore(0.5));

  const std::vector<float> x = recording_->Mono();
  const qint64 end = qint64(x.size());
  const qint64 from = jumpAt + Frames(0.4);
  const double heard = Measured("heard", sound::Frequency(x, from, from + Frames(0.1)));
  QVERIFY2(std::abs(heard - 660) < 8, qPrintable(QString::number(heard)));
  // About 0.3 s before the jump and 1.5 s after it; the 550 Hz step is never heard.
  const double sounding = Measured("sounding", sound::SoundingSeconds(x, start, end));
  QVERIFY2(sounding > 1.6 && sounding < 2.3, qPrintable(QString::number(sounding)));
  QVERIFY(sound::BandFraction(x, start, end, 550) < 0.02);
}

// The element that gave the pipeline its clock went (a sound server that moved the stream, say):
// the song goes on with a new clock, and its position with it.
void PlayerPaneTest::playsOnAfterClockLost() {
  pane_ = MakePane();
  PlayerOf(*pane_)->setMuted(true);
  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(500));
  GstElement* pipeline = PipelineOf(*PlayerOf(*pane_));
  const GstOwned<GstClock> clock(gst_element_get_clock(pipeline));
  QVERIFY(clock != nullptr);
  gst_element_post_message(pipeline, gst_message_new_clock_lost(GST_OBJECT(pipeline), clock.get()));
  QTest::qWait(300);
  const qint64 after = Measured("position after the loss", double(PlayerOf(*pane_)->position()));
  QVERIFY(WaitForPosition(after + 1000));
  GstState state = GST_STATE_NULL;
  QCOMPARE(gst_element_get_state(pipeline, &state, nullptr, GST_SECOND), GST_STATE_CHANGE_SUCCESS);
  QCOMPARE(state, GST_STATE_PLAYING);
  QCOMPARE(pane_->statusText(), kPlaying);
  PlayerOf(*pane_)->stop();
}

// The mute button's and the context menu's check marks show what the player does, whoever muted
// it.
void PlayerPaneTest::muteMarksFollowThePlayer() {
  pane_ = MakePane();
  auto* button = Child<QToolButton>("muteButton");
  auto* action = Child<QMenu>("contextMenu")->findChild<QAction*>(QStringLiteral("muteAction"));
  QVERIFY(action != nullptr);
  for (const bool muted : {true, false, true}) {
    PlayerOf(*pane_)->setMuted(muted);
    QCOMPARE(button->isChecked(), muted);
    QCOMPARE(action->isChecked(), muted);
  }
  QTest::mouseClick(button, Qt::LeftButton);
  QVERIFY(!IsMuted(*PlayerOf(*pane_)));
  QVERIFY(!action->isChecked());
  action->trigger();
  QVERIFY(IsMuted(*PlayerOf(*pane_)));
  QVERIFY(button->isChecked());
}

void PlayerPaneTest::playsWithoutSoundServer() {
  // This test's environment points PulseAudio at a socket that does not exist.
  QVERIFY(qEnvironmentVariable("PULSE_SERVER").contains(QLatin1String("nonexistent")));
  pane_ = MakePane();
  PlayToEndHeardNowhere();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(pane_->statusText(), kStopped);
}

void PlayerPaneTest::PlayToEndHeardNowhere() {
  QSignalSpy statuses(pane_.get(), &MediaPlayerPane::statusTextChanged);
  QSignalSpy positions(PlayerOf(*pane_), &Playbin::positionChanged);
  pane_->PlayMedia(server_->Url("/tone440.wav"));
  QVERIFY(WaitForEnd());
  qint64 furthest = 0;
  for (const QList<QVariant>& signal : positions)
    furthest = std::max(furthest, signal[0].toLongLong());
  QVERIFY2(furthest > 2500, qPrintable(QString::number(furthest)));
  for (const QList<QVariant>& signal : statuses) {
    QVERIFY2(!signal[0].toString().startsWith(kCannotPlay), qPrintable(signal[0].toString()));
  }
}

// The sound server goes away between two songs, and comes back before a third: the second runs
// to its end heard nowhere, as at start-up without a server, and the third is heard again.
void PlayerPaneTest::followsTheSoundServer() {
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
    QSKIP("needs pulseaudio");
  }
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  OwnSoundServer server(folder.path());
  QVERIFY2(server.Start(), "the test's own PulseAudio did not start");
  const QByteArray desktops = qgetenv("PULSE_SERVER");
  const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", desktops); });
  // The player and the recording's parec reach the test's server.
  qputenv("PULSE_SERVER", server.Address().toUtf8());
  pane_ = MakePane();
  const auto sinkName = [&] {
    GstElement* raw = nullptr;
    g_object_get(PipelineOf(*PlayerOf(*pane_)), "audio-sink", &raw, nullptr);
    const GstOwned<GstElement> sink(raw);
    return QString::fromUtf8(GST_OBJECT_NAME(sink.get()));
  };
  const auto playHeard = [&] {
    SinkRecording recording;
    QVERIFY2(recording.Start(), "parec delivered no recording");
    const qint64 start = recording.Frames();
    QElapsedTimer pressed;
    pressed.start();
    pane_->PlayMedia(server_->Url("/tone440.wav"));
    Measured("PlayMedia ms", double(pressed.nsecsElapsed()) / 1e6);
    QVERIFY(WaitForEnd());
    QVERIFY(recording.WaitForMore(0.5));
    const std::vector<float> x = recording.Mono();
    const qint64 first = sound::FirstSound(x, start, qint64(x.size()));
    QVERIFY2(first >= 0, "nothing came out of the sink");
    const double band =
        Measured("band", sound::BandFraction(x, first + Frames(0.3), first + Frames(2.5), 440));
    QVERIFY2(band >= 0.9, qPrintable(QString::number(band)));
    QCOMPARE(sinkName(), QStringLiteral("soundSink"));
  };

  playHeard();
  if (QTest::currentTestFailed()) return;
  server.Stop();
  PlayToEndHeardNowhere();
  if (QTest::currentTestFailed()) return;
  QCOMPARE(sinkName(), QStringLiteral("silentSink"));

  QVERIFY2(server.Start(), "the test's own PulseAudio did not start again");
  playHeard();
}

void PlayerPaneTest::appliesOtherSettings_data() {
  QTest::addColumn<PlayerSettings>("settings");
  PlayerSettings settings;
  settings.uiMode = PlayerUiMode::None;
  QTest::newRow("status text only") << settings;
  settings = {};
  settings.enableContextMenu = false;
  QTest::newRow("no context menu") << settings;
  settings = {};
  settings.volume = 30;
  settings.mute = true;
  QTest::newRow("volume 30, muted") << settings;
  settings = {};
  settings.url = "http://127.0.0.1:1/nonexistent/song\xCF\xE0.mp3";
  settings.autoStart = false;
  QTest::newRow("address without autostart") << settings;
}

void PlayerPaneTest::appliesOtherSettings() {
  QFETCH(PlayerSettings, settings);
  pane_ = MakePane(settings);
  QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
  const bool full = settings.uiMode == PlayerUiMode::Full;
  for (const char* name : {"playPauseButton", "stopButton", "muteButton"}) {
    QCOMPARE(Child<QToolButton>(name)->isVisible(), full);
  }
  QCOMPARE(Child<QSlider>("volumeSlider")->isVisible(), full);
  QVERIFY(Child<QLabel>("statusLabel")->isVisible());
  QCOMPARE(Child<QSlider>("volumeSlider")->value(), settings.volume);
  QCOMPARE(qRound(VolumeOf(*PlayerOf(*pane_)) * 100), settings.volume);
  QCOMPARE(IsMuted(*PlayerOf(*pane_)), settings.mute);
  QCOMPARE(Child<QToolButton>("muteButton")->isChecked(), settings.mute);
  QCOMPARE(SourceOf(*PlayerOf(*pane_)).path(QUrl::FullyDecoded),
           settings.url.empty() ? QString() : QStringLiteral("/nonexistent/song相.mp3"));
  QCOMPARE(PlayerOf(*pane_)->state() == Playbin::State::Playing,
           !settings.url.empty() && settings.autoStart);

  // A right click opens the menu only where it is enabled.
  const QPoint at(pane_->width() / 2, pane_->height() / 2);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, pane_->mapToGlobal(at));
  QApplication::sendEvent(pane_.get(), &event);
  auto* menu = Child<QMenu>("contextMenu");
  if (settings.enableContextMenu) {
    QTRY_VERIFY(menu->isVisible());
    menu->close();
  } else {
    QVERIFY(!menu->isVisible());
  }
}

void PlayerPaneTest::muteSilences_data() {
  QTest::addColumn<bool>("fromContextMenu");
  QTest::newRow("mute button") << false;
  QTest::newRow("context menu") << true;
}

void PlayerPaneTest::muteSilences() {
  QFETCH(bool, fromContextMenu);
  REQUIRE_SOUND(*recording_);
  pane_ = MakePane();
  QVERIFY(QTest::qWaitForWindowExposed(pane_.get()));
  auto toggleMute = [&] {
    if (fromContextMenu) {
      ChooseFromContextMenu("muteAction");
    } else {
      QTest::mouseClick(Child<QToolButton>("muteButton"), Qt::LeftButton);
    }
  };

  pane_->PlayMedia(server_->Url("/long440.wav"));
  QVERIFY(WaitForPosition(1000));
  const qint64 muteAt = recording_->Frames();
  toggleMute();
  QVERIFY(recording_->WaitForMore(1.0));
  const qint64 unmuteAt = recording_->Frames();
  toggleMute();
  QVERIFY(recording_->WaitForMore(1.0));
  PlayerOf(*pane_)->stop();

  const std::vector<float> x = recording_->Mono();
  const double loud = Measured("loud", sound::Rms(x, muteAt - Frames(0.6), muteAt - Frames(0.1)));
  QVERIFY2(loud > 0.8 * 0.5 * kSourceRms, qPrintable(QString::number(loud)));
  const double muted = Measured("muted", sound::Peak(x, muteAt + Frames(0.5), unmuteAt));
  QVERIFY2(muted < 0.001, qPrintable(QString::number(muted)));
  const qint64 back = unmuteAt + Frames(0.5);
  QVERIFY(sound::BandFraction(x, back, back + Frames(0.5), 440) >= 0.9);
  QVERIFY(sound::Rms(x, back, back + Frames(0.5)) > 0.8 * 0.5 * kSourceRms);
}

void PlayerPaneTest::unplayableAddressShowsStatus_data() {
  QTest::addColumn<QString>("what");
  QTest::newRow("refused port") << "refused";
  QTest::newRow("404") << "/missing.mp3";
  QTest::newRow("HTML page") << "/page.html";
  QTest::newRow("404 with markup in its reason") << "markup";
}

void PlayerPaneTest::unplayableAddressShowsStatus() {
  QFETCH(QString, what);
  pane_ = MakePane();
  const QByteArray reason = "<b>Gone</b> &amp; <i>away</i>";
  FixedReplyServer markup("HTTP/1.1 404 " + reason +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  std::string address = server_->Url(what.toStdString());
  if (what == QLatin1String("refused")) {
    address = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/tone440.mp3";
  } else if (what == QLatin1String("markup")) {
    address = markup.Url("/song.mp3");
  }

  // What a maintainer reads of it: the element that failed, in the pipeline, and GStreamer's
  // debug text beside the reason (a test fails on a message it was told of and did not get).
  QTest::ignoreMessage(QtWarningMsg,
                       QRegularExpression(QStringLiteral("^error from /GstPlayBin:player/\\S+: "
                                                         ".+ \\(.+\\)$"),
                                          QRegularExpression::DotMatchesEverythingOption));
  pane_->PlayMedia(address);  // returns: no failure
  QTRY_VERIFY_WITH_TIMEOUT(pane_->statusText().startsWith(kCannotPlay), 15000);
  auto* status = Child<QLabel>("statusLabel");
  QCOMPARE(status->text(), pane_->statusText());
  QCOMPARE(status->textFormat(), Qt::PlainText);
  qInfo("status: %s", qPrintable(pane_->statusText()));
  // GStreamer's reason is Unicode from UTF-8: never a byte it could not read.
  QVERIFY2(!pane_->statusText().contains(QChar(0xFFFD)), qPrintable(pane_->statusText()));
  if (zorvane::test::InSession() && what == QLatin1String("/page.html")) {
    // GStreamer's own reason follows the desktop's language (the server's 404 reason does not).
    // Not every one is translated: a refused connection's is English on Debian 13's GStreamer.
    const QString why = pane_->statusText().mid(kCannotPlay.size());
    QVERIFY2(std::any_of(why.begin(), why.end(),
                         [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }),
             qPrintable(why));
  }
  if (what == QLatin1String("markup")) {
    // The library's message carries the server's words; they are shown as they are.
    QVERIFY2(pane_->statusText().contains(QString::fromLatin1(reason)),
             qPrintable(pane_->statusText()));
  }
  // No dialog of any kind: the pane is the only window.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QVERIFY2(window == pane_.get() || !window->isVisible(), qPrintable(window->objectName()));
  }
  QVERIFY(QApplication::activeModalWidget() == nullptr);

  // The pane recovers with the next address. Qt's failed pipeline would hold every state change
  // (stop, a new source) for its 1 s timeout; the window must not freeze that long.
  PlayerOf(*pane_)->setMuted(true);
  QElapsedTimer held;
  held.start();
  QTest::mouseClick(Child<QToolButton>("stopButton"), Qt::LeftButton);
  pane_->PlayMedia(server_->Url("/tone440.wav"));
  const double heldMs = Measured("held ms", double(held.elapsed()));
  QVERIFY2(heldMs < 750, qPrintable(QString::number(heldMs)));
  QTRY_COMPARE_WITH_TIMEOUT(pane_->statusText(), kPlaying, 10000);
  PlayerOf(*pane_)->stop();
}

void PlayerPaneTest::invalidBytesBecomeReplacementCharacters_data() {
  QTest::addColumn<std::string>("bytes");
  QTest::addColumn<QString>("text");

  QTest::newRow("valid GBK") << std::string("\xCF\xE0\xB2\xE1") << QStringLiteral("相册");
  QTest::newRow("lead byte before ASCII") << std::string(
                                                 "a\x81"
                                                 "0b")
                                          << QStringLiteral(
                                                 "a\uFFFD"
                                                 "0b");
  QTest::newRow("lead byte before 0x7F") << std::string(
                                                "\x81\x7F"
                                                "c")
                                         << QStringLiteral(
                                                "\uFFFD\x7F"
                                                "c");
  QTest::newRow("lead byte at the end") << std::string("d\x81") << QStringLiteral("d\uFFFD");
}

void PlayerPaneTest::invalidBytesBecomeReplacementCharacters() {
  QFETCH(std::string, bytes);
  QFETCH(QString, text);
  pane_ = MakePane();
  pane_->PlayMedia(server_->Url("/song" + bytes));

  QCOMPARE(SourceOf(*PlayerOf(*pane_)).path(), QStringLiteral("/song") + text);
  // The request really carries those characters, percent-encoded as UTF-8.
  const std::string expected = "/song" + QUrl::toPercentEncoding(text, "", "").toStdString();
  QVERIFY(QTest::qWaitFor(
      [&] {
        for (const std::string& target : server_->Targets()) {
          if (target == expected) return true;
        }
        return false;
      },
      10000));
  QTRY_VERIFY_WITH_TIMEOUT(pane_->statusText().startsWith(kCannotPlay), 15000);
}

int main(int argc, char** argv) {
  zorvane::test::EnterSession();
  QApplication app(argc, argv);
  if (const std::string missing = zorvane::test::SessionMissing(); !missing.empty()) {
    std::printf("SKIP   : %s\n", missing.c_str());
    return 0;
  }
  PlayerPaneTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerPaneTest.moc"

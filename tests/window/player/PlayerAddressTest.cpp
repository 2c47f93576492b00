// PlayMedia gives the player the song address as the reply wrote it. A text that is no address
// (no scheme, not a URL) must end in the status text, never as a request to a host or a local
// file that a guess would make of it; so must an address of another scheme than http and https
// (a file, a FIFO nobody writes, a UDP port, an RTSP server, standard input, data in the address),
// and a song whose server redirects it to one. The loopback server sees every request a guess
// would send there, the current folder holds a playable file that a guess would open, a UDP port
// and a TCP listener stand where the other schemes point, and the process's descriptors show
// what was opened.
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "Playbin.h"
#include "SongAddress.h"
#include "ToneFiles.h"
#include "ToneServer.h"

using namespace zorvane;
using namespace zorvane::test;

namespace {

const QString kCannotPlay = QStringLiteral("无法播放此地址：");
const QString kPlaying = QStringLiteral("正在播放");
const QString kBuffering = QStringLiteral("正在缓冲");
const QString kNotWeb = kCannotPlay + QStringLiteral("只播放 http 和 https 网址");
const QString kRedirected = kCannotPlay + QStringLiteral("服务器转向的地址不是 http 或 https 网址");
const QString kLoop = kCannotPlay + QStringLiteral("服务器转向的次数过多");

// What the process's open descriptors name under folder.
QStringList OpenUnder(const QString& folder) {
  QStringList open;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ignored)) {
    const QString target = QString::fromStdString(std::filesystem::read_symlink(entry, ignored));
    if (target.startsWith(folder)) open << target;
  }
  return open;
}

}  // namespace

class PlayerAddressTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void webAddressesParse_data();
  void webAddressesParse();
  void addressAsItStands_data();
  void addressAsItStands();
  void refusedAddressDoesNotStick_data();
  void refusedAddressDoesNotStick();
  void redirectsStayOnTheWeb_data();
  void redirectsStayOnTheWeb();
  void nothingReadsOtherAddresses_data();
  void nothingReadsOtherAddresses();

 private:
  // Plays a song, then gives address; checks the status and what the server, the folder, the UDP
  // port and the TCP listener saw.
  void CheckAddress(const QString& address, const QStringList& targets, const QString& status);
  // The other schemes' addresses by name, pointing at the folder, the UDP port, the listener.
  QString Hostile(const QString& which) const;

  std::unique_ptr<ToneServer> server_;
  QTcpServer listener_;
  quint16 udpPort_ = 0;
  std::string song_;
  // Made in initTestCase: listing the test functions (-functions) ends the program without
  // destroying the test object, which would leave an empty folder behind at every build.
  std::optional<QTemporaryDir> folder_;
  QString previousFolder_;
};

void PlayerAddressTest::initTestCase() {
  server_ = std::make_unique<ToneServer>();
  song_ = MakeWav({{440, 2}});
  const std::string& song = song_;
  server_->Serve("/song.wav", song, "audio/wav");
  server_->Serve("/guess.wav", song, "audio/wav");
  server_->Serve("/a b.wav", song, "audio/wav");
  folder_.emplace();
  QVERIFY(folder_->isValid());
  QFile file(folder_->filePath(QStringLiteral("guess.wav")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(song.data(), qint64(song.size())), qint64(song.size()));
  file.close();
  // Opening it would block whoever opens it until someone writes.
  QCOMPARE(mkfifo(qPrintable(folder_->filePath(QStringLiteral("fifo.wav"))), 0600), 0);
  QVERIFY(listener_.listen(QHostAddress::LocalHost, 0));
  QUdpSocket probe;
  QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
  udpPort_ = probe.localPort();
  previousFolder_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(folder_->path()));
}

void PlayerAddressTest::cleanupTestCase() { QDir::setCurrent(previousFolder_); }

void PlayerAddressTest::webAddressesParse_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("problem");  // empty: a song address
  QTest::newRow("http") << "http://music.example/a.mp3"
                        << "";
  QTest::newRow("https") << "https://music.example/a.mp3"
                         << "";
  QTest::newRow("https, upper case, port") << "HTTPS://music.example:8443/a.mp3"
                                           << "";
  QTest::newRow("https, IPv6 literal") << "https://[::1]:8443/a.mp3"
                                       << "";
  QTest::newRow("https without host") << "https:///a.mp3" << QStringLiteral("网址里没有主机");
  QTest::newRow("one letter more")
      << "httpss://music.example/a.mp3"
      << QStringLiteral("只播放 http 和 https 网址，不播放 httpss: 地址");
  QTest::newRow("one letter less")
      << "htps://music.example/a.mp3"
      << QStringLiteral("只播放 http 和 https 网址，不播放 htps: 地址");
}

// The address check as the pane makes it: web addresses of both schemes, whatever their case,
// are songs; a scheme one letter off is not.
void PlayerAddressTest::webAddressesParse() {
  QFETCH(QString, address);
  QFETCH(QString, problem);
  const SongAddress song = ParseSongAddress(address.toStdString());
  QCOMPARE(song.problem, problem);
  QCOMPARE(song.url.isEmpty(), !problem.isEmpty());
  if (problem.isEmpty()) QCOMPARE(song.url, QUrl(address));
}

void PlayerAddressTest::addressAsItStands_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("target");  // the request the server must see; empty: none at all
  QTest::addColumn<QString>("status");  // what the status text starts with

  const QString port = QString::number(server_->port());
  const QString dir = folder_->path();
  const QString notAnAddress = kCannotPlay + QStringLiteral("不是完整的网址");
  // A guess would make these a request to the server, or open the file in the current folder.
  QTest::newRow("host and port, no scheme") << "127.0.0.1:" + port + "/guess.wav"
                                            << "" << kCannotPlay;
  QTest::newRow("localhost and port, no scheme") << "localhost:" + port + "/guess.wav"
                                                 << "" << kCannotPlay;
  QTest::newRow("no scheme, // host") << "//127.0.0.1:" + port + "/guess.wav"
                                      << "" << notAnAddress;
  QTest::newRow("file name") << "guess.wav"
                             << "" << notAnAddress;
  QTest::newRow("absolute path") << dir + "/guess.wav"
                                 << "" << notAnAddress;
  QTest::newRow("host name, no scheme") << "www.example.com/guess.wav"
                                        << "" << notAnAddress;
  QTest::newRow("empty") << ""
                         << "" << kCannotPlay + QStringLiteral("地址为空");
  QTest::newRow("port out of range") << "http://127.0.0.1:99999/guess.wav"
                                     << "" << kCannotPlay;
  // Addresses of other schemes are refused before anything is opened.
  for (const char* which :
       {"file", "file, upper case", "FIFO", "udp", "rtsp", "fd", "data", "icy"}) {
    QTest::newRow(which) << Hostile(QString::fromLatin1(which)) << "" << kNotWeb;
  }
  QTest::newRow("web address without host") << "http:///guess.wav"
                                            << "" << kCannotPlay + QStringLiteral("网址里没有主机");
  // Addresses that stand as they are play, and the server sees them as written; the tolerant
  // parse encodes a space as a browser does.
  QTest::newRow("address") << "http://127.0.0.1:" + port + "/guess.wav"
                           << "/guess.wav" << kPlaying;
  QTest::newRow("space in the path") << "http://127.0.0.1:" + port + "/a b.wav"
                                     << "/a%20b.wav" << kPlaying;
}

QString PlayerAddressTest::Hostile(const QString& which) const {
  const QString dir = folder_->path();
  const QString port = QString::number(server_->port());
  if (which == QLatin1String("file")) return "file://" + dir + "/guess.wav";
  if (which == QLatin1String("file, upper case")) return "FILE://" + dir + "/guess.wav";
  if (which == QLatin1String("FIFO")) return "file://" + dir + "/fifo.wav";
  if (which == QLatin1String("udp")) return "udp://127.0.0.1:" + QString::number(udpPort_);
  if (which == QLatin1String("rtsp")) {
    return "rtsp://127.0.0.1:" + QString::number(listener_.serverPort()) + "/song";
  }
  if (which == QLatin1String("fd")) return QStringLiteral("fd://0");
  if (which == QLatin1String("data")) {
    return "data:audio/wav;base64," +
           QString::fromLatin1(QByteArray::fromStdString(song_).toBase64());
  }
  return "icy://127.0.0.1:" + port + "/guess.wav";  // what the HTTP source also reads
}

void PlayerAddressTest::addressAsItStands() {
  QFETCH(QString, address);
  QFETCH(QString, target);
  QFETCH(QString, status);
  CheckAddress(address, target.isEmpty() ? QStringList() : QStringList{target}, status);
}

void PlayerAddressTest::CheckAddress(const QString& address, const QStringList& requests,
                                     const QString& status) {
  const std::size_t before = server_->Targets().size();
  MediaPlayerPane pane(StoredPlayerSettings());
  PlayerOf(pane)->setMuted(true);
  pane.show();

  // A song first: an address that is none must end it too.
  pane.PlayMedia(server_->Url("/song.wav"));
  QTRY_COMPARE_WITH_TIMEOUT(pane.statusText(), kPlaying, 10000);
  pane.PlayMedia(address.toStdString());  // ASCII: the same bytes in code page 936
  QTRY_VERIFY2_WITH_TIMEOUT(pane.statusText().startsWith(status), qPrintable(pane.statusText()),
                            10000);
  // Long enough for a guessed request or file to be opened and start playing.
  QTest::qWait(1000);
  qInfo("status: %s", qPrintable(pane.statusText()));
  if (status == kPlaying) {
    // Still playing; a moment of buffering on a busy machine says so in the status instead.
    QVERIFY2(pane.statusText() == kPlaying || pane.statusText() == kBuffering,
             qPrintable(pane.statusText()));
    QCOMPARE(PlayerOf(pane)->state(), Playbin::State::Playing);
    QCOMPARE(PlayerOf(pane)->media(), Playbin::Media::Ready);
  } else {
    QVERIFY2(pane.statusText().startsWith(status), qPrintable(pane.statusText()));
  }

  std::vector<std::string> targets = server_->Targets();
  targets.erase(targets.begin(), targets.begin() + qsizetype(before));
  std::vector<std::string> expected = {"/song.wav"};
  for (const QString& request : requests) expected.push_back(request.toStdString());
  // A player may send the request again (a Range request); only the addresses count.
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  QCOMPARE(targets, expected);
  if (status != kPlaying) {
    QVERIFY(PlayerOf(pane)->state() != Playbin::State::Playing ||
            !pane.statusText().startsWith(kPlaying));
    QVERIFY(PlayerOf(pane)->media() != Playbin::Media::Ready);
  }
  // Nothing of the folder open, no connection to the listener, the UDP port bound by no one.
  QCOMPARE(OpenUnder(folder_->path()), QStringList());
  QVERIFY(!listener_.hasPendingConnections());
  QUdpSocket free;
  QVERIFY2(free.bind(QHostAddress::LocalHost, udpPort_), "the UDP port is taken");
  PlayerOf(pane)->stop();
}

void PlayerAddressTest::refusedAddressDoesNotStick_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("status");
  QTest::newRow("not a whole address")
      << "guess.wav" << kCannotPlay + QStringLiteral("不是完整的网址");
  QTest::newRow("empty") << "" << kCannotPlay + QStringLiteral("地址为空");
  QTest::newRow("another scheme") << Hostile(QStringLiteral("udp")) << kNotWeb;
}

// An address the pane refuses, then a good one (the next album's song): the status says what
// the good one does, not why the refused one was refused.
void PlayerAddressTest::refusedAddressDoesNotStick() {
  QFETCH(QString, address);
  QFETCH(QString, status);
  MediaPlayerPane pane(StoredPlayerSettings());
  PlayerOf(pane)->setMuted(true);
  pane.show();
  pane.PlayMedia(address.toStdString());
  QVERIFY2(pane.statusText().startsWith(status), qPrintable(pane.statusText()));
  pane.PlayMedia(server_->Url("/song.wav"));
  QTRY_VERIFY2_WITH_TIMEOUT(pane.statusText() == kPlaying || pane.statusText() == kBuffering,
                            qPrintable(pane.statusText()), 10000);
  QCOMPARE(PlayerOf(pane)->media(), Playbin::Media::Ready);
  PlayerOf(pane)->stop();
}

void PlayerAddressTest::redirectsStayOnTheWeb_data() {
  QTest::addColumn<QString>("location");
  QTest::addColumn<QStringList>("targets");  // the requests the redirect leads to
  QTest::addColumn<QString>("status");
  for (const char* which : {"file", "FIFO", "udp", "rtsp", "fd"}) {
    QTest::newRow(which) << Hostile(QString::fromLatin1(which)) << QStringList() << kRedirected;
  }
  // A whole song would make the header too long for the HTTP source.
  QTest::newRow("data") << QStringLiteral("data:audio/wav;base64,UklGRiQAAABXQVZF") << QStringList()
                        << kRedirected;
  QTest::newRow("web") << QString::fromStdString(server_->Url("/guess.wav"))
                       << QStringList{"/guess.wav"} << kPlaying;
  // Redirect after redirect, as far as the HTTP source follows them, and one that leads back to
  // itself: the reason names the redirects.
  QStringList hops;
  for (int hop = 1; hop <= 4; ++hop) {
    const std::string path = "/hop" + std::to_string(hop) + ".wav";
    server_->Redirect(path, hop < 4 ? "/hop" + std::to_string(hop + 1) + ".wav" : "/guess.wav");
    hops << QString::fromStdString(path);
  }
  QTest::newRow("hops") << QStringLiteral("/hop1.wav") << hops + QStringList{"/guess.wav"}
                        << kPlaying;
  QTest::newRow("loop") << QStringLiteral("/moved/loop.wav") << QStringList() << kLoop;
}

// The song's server redirects it: to another web address it plays, elsewhere it ends the song
// with the status text's reason, and nothing is opened.
void PlayerAddressTest::redirectsStayOnTheWeb() {
  QFETCH(QString, location);
  QFETCH(QStringList, targets);
  QFETCH(QString, status);
  const std::string path = "/moved/" + std::string(QTest::currentDataTag()) + ".wav";
  server_->Redirect(path, location.toStdString());
  // The redirect's own request is seen, then those it leads to.
  CheckAddress(QString::fromStdString(server_->Url(path)),
               QStringList{QString::fromStdString(path)} + targets, status);
}

void PlayerAddressTest::nothingReadsOtherAddresses_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("readable");
  for (const char* which : {"file", "FIFO", "udp", "rtsp", "fd", "data"}) {
    QTest::newRow(which) << Hostile(QString::fromLatin1(which)) << false;
  }
  QTest::newRow("http") << QString::fromStdString(server_->Url("/guess.wav")) << true;
}

// Once a player exists, nothing in the process can make an element that reads another scheme's
// address (a demuxer or a playlist inside the pipeline naming one would ask GStreamer for it),
// also after a song has loaded its plug-ins; web addresses still have their source.
void PlayerAddressTest::nothingReadsOtherAddresses() {
  QFETCH(QString, address);
  QFETCH(bool, readable);
  MediaPlayerPane pane(StoredPlayerSettings());
  // A song played first: the plug-ins it loads register their elements again.
  PlayerOf(pane)->setMuted(true);
  pane.PlayMedia(server_->Url("/song.wav"));
  QTRY_COMPARE_WITH_TIMEOUT(pane.statusText(), kPlaying, 10000);
  PlayerOf(pane)->stop();
  GstElement* source =
      gst_element_make_from_uri(GST_URI_SRC, qPrintable(address), nullptr, nullptr);
  const bool made = source != nullptr;
  if (source != nullptr) gst_object_unref(gst_object_ref_sink(source));
  QCOMPARE(made, readable);
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PlayerAddressTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerAddressTest.moc"

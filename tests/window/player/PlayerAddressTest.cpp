// PlayMedia gives the player the song address as the reply wrote it. A text that is no address
// (no scheme, not a URL) must end in the status text, never as a request to a host or a local
// file that a guess would make of it. The loopback server sees every request a guess would send
// there, and the current folder holds a playable file that a guess would open.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "Playbin.h"
#include "ToneFiles.h"
#include "ToneServer.h"

using namespace zorvane;
using namespace zorvane::test;

namespace {

const QString kCannotPlay = QStringLiteral("无法播放此地址：");
const QString kPlaying = QStringLiteral("正在播放");

}  // namespace

class PlayerAddressTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void addressAsItStands_data();
  void addressAsItStands();

 private:
  std::unique_ptr<ToneServer> server_;
  QTemporaryDir folder_;
  QString previousFolder_;
};

void PlayerAddressTest::initTestCase() {
  server_ = std::make_unique<ToneServer>();
  const std::string song = MakeWav({{440, 2}});
  server_->Serve("/song.wav", song, "audio/wav");
  server_->Serve("/guess.wav", song, "audio/wav");
  server_->Serve("/a b.wav", song, "audio/wav");
  QVERIFY(folder_.isValid());
  QFile file(folder_.filePath(QStringLiteral("guess.wav")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(song.data(), qint64(song.size())), qint64(song.size()));
  file.close();
  previousFolder_ = QDir::currentPath();
  QVERIFY(QDir::setCurrent(folder_.path()));
}

void PlayerAddressTest::cleanupTestCase() { QDir::setCurrent(previousFolder_); }

void PlayerAddressTest::addressAsItStands_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("target");  // the request the server must see; empty: none at all
  QTest::addColumn<QString>("status");  // what the status text starts with

  const QString port = QString::number(server_->port());
  const QString dir = folder_.path();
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
  // Addresses that stand as they are play, and the server sees them as written; the tolerant
  // parse encodes a space as a browser does.
  QTest::newRow("address") << "http://127.0.0.1:" + port + "/guess.wav"
                           << "/guess.wav" << kPlaying;
  QTest::newRow("space in the path") << "http://127.0.0.1:" + port + "/a b.wav"
                                     << "/a%20b.wav" << kPlaying;
}

void PlayerAddressTest::addressAsItStands() {
  QFETCH(QString, address);
  QFETCH(QString, target);
  QFETCH(QString, status);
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
  QVERIFY2(pane.statusText().startsWith(status), qPrintable(pane.statusText()));

  std::vector<std::string> targets = server_->Targets();
  targets.erase(targets.begin(), targets.begin() + qsizetype(before));
  std::vector<std::string> expected = {"/song.wav"};
  if (!target.isEmpty()) expected.push_back(target.toStdString());
  // A player may send the request again (a Range request); only the addresses count.
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  QCOMPARE(targets, expected);
  if (target.isEmpty()) {
    QVERIFY(PlayerOf(pane)->state() != Playbin::State::Playing ||
            !pane.statusText().startsWith(kPlaying));
    QVERIFY(PlayerOf(pane)->media() != Playbin::Media::Ready);
  }
  PlayerOf(pane)->stop();
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  PlayerAddressTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PlayerAddressTest.moc"

#pragma once
// What the main window's test programs share: TForm1 made, shown and active before each test
// function under the application object, the scripted loopback server its runs go to, an album
// reply in the site's shape and the code page 936 helpers the test data is written with.

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Application.h"
#include "HttpReplies.h"
#include "ScriptedServer.h"
#include "SessionLocale.h"
#include "Unit1.h"

namespace zorvane::test {

// Test data is written readable and turned into code page 936 here, with Qt's codec directly.
std::string Gbk(const QString& text);
QString Ungbk(std::string_view bytes);

// The face that draws text in font; empty when it takes more than one.
QString FaceOf(const QFont& font, const QString& text);

// A reply in the site's shape: one song, two pictures (one with blanks round it, one Chinese).
inline const std::string kSong = "http://127.0.0.1:1/song.mp3";
inline const std::string kPicture1 = "http://127.0.0.1:1/1.jpg";
inline const std::string kPicture2 = Gbk(QStringLiteral("http://127.0.0.1:1/图2.jpg"));
inline const std::string kAlbumReply =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<album>\r\n<m song=\"" + kSong +
    "\" >\r\n<p path=\"" + kPicture1 + "\" />\r\n<p path=\" " + kPicture2 +
    " \" />\r\n</album>\r\n";

// The section titles as the pane holds them, and the whole pane after a run of kAlbumReply.
std::string SongTitle();
std::string PictureTitle();
std::string AlbumPane();

// The base of each window test class: a fresh window for every test function.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

 protected:
  // Serves script on loopback and sends the window's runs there, with short waits.
  void StartServer(std::vector<Exchange> script);
  // Types the address as a user would and clicks the run button.
  void Run(const std::string& address);

  ResponseScanner scanner_;  // as the application holds it, outliving the window
  std::unique_ptr<TForm1> form_;
  std::unique_ptr<ScriptedServer> server_;
};

}  // namespace zorvane::test

// The main() of a window test program: the application object, then the test class's functions.
// In a second run as on another language's desktop (SessionLocale.h), the session first; the
// functions are skipped where it cannot be had.
#define ZORVANE_WINDOW_TEST_MAIN(TestClass)                                              \
  int main(int argc, char** argv) {                                                      \
    zorvane::test::EnterSession();                                                       \
    zorvane::TApplication application(argv[0]);                                          \
    if (const std::string missing = zorvane::test::SessionMissing(); !missing.empty()) { \
      std::printf("SKIP   : %s\n", missing.c_str());                                     \
      return 0;                                                                          \
    }                                                                                    \
    TestClass test;                                                                      \
    return QTest::qExec(&test, argc, argv);                                              \
  }

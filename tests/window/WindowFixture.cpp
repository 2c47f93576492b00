/*
 * Gives each test function a new window and drives it through its own controls, comparing against
 * code page 936 text built here. A test that needs replies calls StartServer before Run, because
 * that hands the window its host and port. scanner_ lives on between functions, so init empties
 * its text before the new window takes it.
 */
#include "WindowFixture.h"

#include <QByteArray>
#include <QGlyphRun>
#include <QRawFont>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>
#include <QTextLayout>
#include <chrono>

#include "ResponseScanner.h"
#include "RunTexts.h"
#include "Unit1ForTests.h"

using namespace std::chrono_literals;

namespace zorvane::test {

std::string Gbk(const QString& text) {
  QStringEncoder encoder("GBK");
  const QByteArray bytes = encoder.encode(text);
  return bytes.toStdString();
}

QString Ungbk(std::string_view bytes) {
  QStringDecoder decoder("GBK");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QString FaceOf(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  // Text needing two faces, such as 地址 beside Latin letters, gives two runs and so an empty name;
  // empty text gives no run.
  return runs.size() == 1 ? runs.front().rawFont().familyName() : QString();
}

std::string SongTitle() { return std::string(kSongSectionTitle) + "\r\n"; }
std::string PictureTitle() { return std::string(kPictureSectionTitle) + "\r\n"; }
std::string AlbumPane() {
  // kAlbumReply has blanks round the second picture's path; the expected pane has none.
  return ResultsHeader + SongTitle() + kSong + "\r\n\r\n" + PictureTitle() + kPicture1 + "\r\n" +
         kPicture2 + "\r\n";
}

void WindowTest::init() {
  scanner_.ResponseText.Clear();
  form_ = std::make_unique<TForm1>(scanner_);
  form_->show();
  form_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void WindowTest::cleanup() {
  form_.reset();
  server_.reset();
}

void WindowTest::StartServer(std::vector<Exchange> script) {
  server_ = std::make_unique<ScriptedServer>(std::move(script));
  RequestSettings settings;
  settings.host = "127.0.0.1";
  // Read from the running server, so server_ must be made first.
  settings.port = server_->port();
  settings.connectTimeout = 5s;
  settings.idleTimeout = 5s;
  settings.totalTimeout = 10s;
  SetRequestSettings(*form_, settings);
}

void WindowTest::Run(const std::string& address) {
  // Typed keys add to existing text, so a second run would join both addresses.
  form_->Edit1->clear();
  QTest::keyClicks(form_->Edit1, Ungbk(address));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
}

}  // namespace zorvane::test

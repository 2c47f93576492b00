// The main window, for real: TForm1 with its player pane under the application object, runs
// against the scripted loopback server, the boxes closed the way a user closes them.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMediaPlayer>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Application.h"
#include "BoxCloser.h"
#include "Failure.h"
#include "HandlerBoundary.h"
#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "MessageBoxes.h"
#include "ResponseScanner.h"
#include "ScriptedServer.h"
#include "SystemTexts.h"
#include "TMemo.h"
#include "Unit1.h"
#include "Unit1ForTests.h"
#include "WindowFont.h"
#include "WindowTexts.h"
#include "zorvane/BuildConfig.h"

Q_DECLARE_METATYPE(std::string)

using namespace std::chrono_literals;
using zorvane::TForm1;
using zorvane::test::BoxCloser;
using zorvane::test::Exchange;
using zorvane::test::ScriptedServer;

namespace {

// Test data is written readable and turned into code page 936 here, with Qt's codec directly.
std::string Gbk(const QString& text) {
  // The expected bytes do not depend on the program's own converter, so a mistake there cannot
  // hide in both sides of a comparison. 图, for one, comes out as the two bytes CD BC.
  QStringEncoder encoder("GBK");
  const QByteArray bytes = encoder.encode(text);
  return bytes.toStdString();
}
// Reverse of Gbk(), for Run(), which has to type characters and not bytes. The view need not end
// in a zero, so its length is passed along.
QString Ungbk(std::string_view bytes) {
  QStringDecoder decoder("GBK");
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::string Ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A reply in the site's shape: one song, two pictures (one with blanks round it, one Chinese).
const std::string kSong = "http://127.0.0.1:1/song.mp3";
const std::string kPicture1 = "http://127.0.0.1:1/1.jpg";
const std::string kPicture2 = Gbk(QStringLiteral("http://127.0.0.1:1/图2.jpg"));
// The second path has a blank on either side inside its quotes, but AlbumPane() expects kPicture2
// without them, so tests that compare the pane also check that the blanks are cut off.
const std::string kAlbumReply =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<album>\r\n<m song=\"" + kSong +
    "\" >\r\n<p path=\"" + kPicture1 + "\" />\r\n<p path=\" " + kPicture2 +
    " \" />\r\n</album>\r\n";

// These three are functions and not constants, so that zorvane::ResultsHeader is read while a test
// runs, when the static objects of all source files exist.
std::string SongTitle() { return std::string(zorvane::kSongSectionTitle) + "\r\n"; }
std::string PictureTitle() { return std::string(zorvane::kPictureSectionTitle) + "\r\n"; }
// Expected bytes of the pane after a run on kAlbumReply: header, song title, song, empty line,
// picture title, then one picture a line. Text() gives such bytes back with CR LF, while
// toPlainText() gives the characters shown, with bare LF, so the two are compared with different
// texts.
std::string AlbumPane() {
  return zorvane::ResultsHeader + SongTitle() + kSong + "\r\n\r\n" + PictureTitle() + kPicture1 +
         "\r\n" + kPicture2 + "\r\n";
}

// The face that draws text in font; empty when it takes more than one.
QString FaceOf(const QFont& font, const QString& text) {
  // A laid-out text yields a separate glyph run for each face it needs, so exactly one run means
  // one face drew it all. Flash地址 in the window's font takes a Latin and a Chinese face and gives
  // an empty name; so does an empty text, which has no runs.
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  return runs.size() == 1 ? runs.front().rawFont().familyName() : QString();
}

// One character drawn in black on white, cut to the columns that carry ink; every glyph stands on
// the same baseline, so a taller or lower shape stays different.
QImage GlyphImage(const QFont& font, QChar c) {
  const QFontMetrics metrics(font);
  QImage image(metrics.maxWidth() * 2, metrics.height(), QImage::Format_Grayscale8);
  image.fill(255);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(metrics.maxWidth() / 2, metrics.ascent(), QString(c));
  painter.end();
  // Both bounds start inside out, left past the last column and right at -1. A glyph without ink
  // leaves them so and gives a null image at the end, which the caller turns into a failure.
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Edges are smoothed, so a faint pixel is not yet ink: grey 191 counts and 192 does not,
      // about a quarter of the way from white to black.
      if (qGray(image.pixel(x, y)) < 192) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  // Only columns are cut off; the full height stays, so images of one font have equal heights.
  // DifferingPixels() relies on that.
  return right < left ? QImage() : image.copy(left, 0, right - left + 1, image.height());
}

// Pixels whose ink differs by more than a quarter of black, the narrower glyph padded with white.
int DifferingPixels(const QImage& a, const QImage& b) {
  const int width = std::max(a.width(), b.width());
  // Columns beyond the narrower image count as no ink, so a 2-column and a 7-column glyph are
  // compared over 7 columns, both from their left edge. Rows get no such padding: both images must
  // be equally high.
  auto ink = [](const QImage& image, int x, int y) {
    return x < image.width() ? 255 - qGray(image.pixel(x, y)) : 0;
  };
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    // A comparison adds 0 or 1. Grey 100 against 164 is ink 155 against 91, a difference of 64,
    // and is not counted; against 165 it is.
    for (int x = 0; x < width; ++x) differing += std::abs(ink(a, x, y) - ink(b, x, y)) > 64;
  }
  return differing;
}

// The control of the main window that holds focus (itself or one of its parts).
QString ControlOf(QWidget* form, QWidget* focus) {
  // Climbs from the focused widget to the direct child of the form, so that a button inside the
  // player pane is reported as wmp1. No focus at all, or focus on the form itself, ends the climb
  // at null and gives an empty name.
  for (QWidget* w = focus; w != nullptr; w = w->parentWidget()) {
    if (w->parentWidget() == form) return w->objectName();
  }
  return QString();
}

}  // namespace

// QtTest calls the private slots in the order declared and, for a slot with a matching _data()
// function, once for each row. init() and cleanup() surround each such call, so a row starts with
// a new window and no server. What outlives the window, such as zorvane::ResponseText, has to be
// reset by hand.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void layout_data();
  void layout();
  void enterAndEscapeDoNotPressRun_data();
  void enterAndEscapeDoNotPressRun();
  void keyboardEntrySelectsAddress();
  void addressHasNoShortLimit();
  void iconAndToolkitTextsAreChinese();

  void systemTextsDecode_data();
  void systemTextsDecode();
  void resultLines_data();
  void resultLines();
  void resultsPaneShowsEndAndCopiesShownText();

  void notices_data();
  void notices();
  void wholeRun();
  void runBlocksWindowWithButtonDisabled();
  void secondRunReplacesFirst();
  void longRunShowsEnd();
  void failedRunShowsErrorReport();
  void errorReportFullStop_data();
  void errorReportFullStop();
  void failureFromEventHandlerIsReported();
  void boxesCopyOnCtrlC_data();
  void boxesCopyOnCtrlC();
  void startupFailureReport();
  void screenshotAfterRun();
  void closeDestroysPictureList();
  void addressGlyphsAreDistinct_data();
  void addressGlyphsAreDistinct();

  void dpiRule_data();
  void dpiRule();
  void everyControlIsNamed();
  void playerControlsScale_data();
  void playerControlsScale();

 private:
  void StartServer(std::vector<Exchange> script);
  void Run(const std::string& address);

  std::unique_ptr<TForm1> form_;
  std::unique_ptr<ScriptedServer> server_;
};

void MainWindowTest::init() {
  // This global outlives the window. Without clearing it, a reply left by the previous test could
  // still be there when failedRunShowsErrorReport looks for an empty one.
  zorvane::ResponseText.Clear();
  form_ = std::make_unique<TForm1>();
  form_->show();
  form_->activateWindow();
  // Focus is only reported for an active window, and the window manager activates it some time
  // after show(). Without the wait the focus checks and the key strokes would race with it; if it
  // fails here, QtTest skips the test itself.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void MainWindowTest::cleanup() {
  // Runs after a failed test too. The window goes first, so nothing of it is left to use the
  // server when that is torn down; resetting a server that was never started does nothing.
  form_.reset();
  server_.reset();
}

void MainWindowTest::StartServer(std::vector<Exchange> script) {
  // The server has to exist before the settings are filled in, since its port is asked from it.
  // The script's exchanges answer the requests in order, one each.
  server_ = std::make_unique<ScriptedServer>(std::move(script));
  zorvane::RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.port = server_->port();
  // These limits end a run that stalls, so that it fails with an error report and does not hang
  // the test. The longest pause a script here takes is 300 ms, far below the idle limit of 5
  // seconds.
  settings.connectTimeout = 5s;
  settings.idleTimeout = 5s;
  settings.totalTimeout = 10s;
  zorvane::SetRequestSettings(*form_, settings);
}

// Types the address as a user would and clicks the run button.
void MainWindowTest::Run(const std::string& address) {
  // The click returns only when the whole run is over, including a box it opened. A test that may
  // get a box therefore creates its BoxCloser before calling this, or the box would wait for a
  // user.
  form_->Edit1->clear();
  QTest::keyClicks(form_->Edit1, Ungbk(address));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
}

// The rectangles are those at 96 dpi. For Form1 only the size is used; layout() checks its
// position against a fixed point. The tab positions count along the walk Edit1, Button1, Memo1,
// wmp1, which is not the order of the rows.
void MainWindowTest::layout_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<bool>("bold");
  QTest::addColumn<QPalette::ColorRole>("colourRole");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<int>("tabPosition");  // -1: not in the tab order

  const QColor windowText = QApplication::palette().color(QPalette::WindowText);
  const QColor buttonFace = QApplication::palette().color(QPalette::Button);
  QTest::newRow("Form1") << "Form1" << QRect(0, 0, 573, 398) << false << QPalette::Window
                         << buttonFace << -1;
  QTest::newRow("Label1") << "Label1" << QRect(12, 20, 61, 12) << true << QPalette::WindowText
                          << QColor(0x00, 0x80, 0x00) << -1;
  QTest::newRow("Edit1") << "Edit1" << QRect(84, 16, 377, 20) << false << QPalette::WindowText
                         << windowText << 0;
  QTest::newRow("Memo1") << "Memo1" << QRect(12, 48, 549, 273) << false << QPalette::Text
                         << QColor(0x00, 0x00, 0xFF) << 2;
  QTest::newRow("wmp1") << "wmp1" << QRect(12, 328, 549, 61) << false << QPalette::WindowText
                        << windowText << 3;
  QTest::newRow("Button1") << "Button1" << QRect(480, 12, 75, 25) << false << QPalette::WindowText
                           << windowText << 1;
}

void MainWindowTest::layout() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(bool, bold);
  QFETCH(QPalette::ColorRole, colourRole);
  QFETCH(QColor, colour);
  QFETCH(int, tabPosition);

  // Focus at start, before any key: the address field.
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);

  QWidget* control = name == "Form1" ? form_.get() : form_->findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  if (control == form_.get()) {
    QCOMPARE(form_->size(), geometry.size());
    QCOMPARE(form_->pos(), QPoint(231, 167));
    QCOMPARE(form_->minimumSize(), geometry.size());
    QCOMPARE(form_->maximumSize(), geometry.size());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form_->windowTitle(), QStringLiteral("Zorvane"));
    QVERIFY(form_->autoFillBackground());
  } else {
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->parentWidget(), form_.get());
  }

  // 宋体 at 12 pixels, its stand-in drawing the Chinese (not some fallback face) and the serif
  // face the Latin.
  const QFontInfo font(control->font());
  // The order matters: a character is drawn by the first family that has it. Latin letters stop at
  // Liberation Serif, and Chinese, which that face lacks, passes on to 宋体, for which the system
  // supplies AR PL UMing CN.
  QCOMPARE(control->font().families(), QStringList({"Liberation Serif", "宋体"}));
  QCOMPARE(FaceOf(control->font(), QStringLiteral("地址")), QStringLiteral("AR PL UMing CN"));
  QCOMPARE(FaceOf(control->font(), QStringLiteral("example.org")),
           QStringLiteral("Liberation Serif"));
  QCOMPARE(font.pixelSize(), 12);
  QCOMPARE(font.bold(), bold);
  QCOMPARE(control->palette().color(colourRole), colour);

  // The tab order, walked with the keyboard from the address field.
  // The pane's own buttons count as the pane.
  QStringList order{ControlOf(form_.get(), QApplication::focusWidget())};
  // Stops when the walk is back at Edit1. The size test lets the first step start, as the list
  // then holds Edit1 alone, and 20 steps are the limit should a control keep the focus. Several
  // Tabs inside the player add one wmp1, because a name equal to the last is not repeated.
  for (int i = 0; i < 20 && (order.size() == 1 || order.back() != "Edit1"); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    const QString control = ControlOf(form_.get(), QApplication::focusWidget());
    if (control != order.back()) order.append(control);
  }
  QCOMPARE(order, QStringList({"Edit1", "Button1", "Memo1", "wmp1", "Edit1"}));
  // indexOf() takes the first match, so Edit1 is 0 although it also ends the list, and Form1 and
  // Label1, which are not in it, give the -1 of their rows.
  QCOMPARE(order.indexOf(name), tabPosition);
}

void MainWindowTest::enterAndEscapeDoNotPressRun_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  for (const char* focus : {"Edit1", "Button1", "Memo1"}) {
    QTest::addRow("Enter in %s", focus) << focus << int(Qt::Key_Return);
    QTest::addRow("keypad Enter in %s", focus) << focus << int(Qt::Key_Enter);
    QTest::addRow("Esc in %s", focus) << focus << int(Qt::Key_Escape);
  }
}

void MainWindowTest::enterAndEscapeDoNotPressRun() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  BoxCloser boxes;  // a pressed button would show the empty-address notice
  QSignalSpy clicks(form_->Button1, &QPushButton::clicked);
  QWidget* target = form_->findChild<QWidget*>(focus);
  target->setFocus(Qt::TabFocusReason);
  QCOMPARE(QApplication::focusWidget(), target);
  QTest::keyClick(target, Qt::Key(key));
  // In a QDialog, Enter can press an auto-default button and Esc closes the window. So besides the
  // clicks the test looks at the window's visibility and at both button properties.
  QCOMPARE(clicks.count(), 0);
  QVERIFY(boxes.Seen().isEmpty());
  QVERIFY(form_->isVisible());
  QVERIFY(!form_->Button1->isDefault());
  QVERIFY(!form_->Button1->autoDefault());
}

void MainWindowTest::keyboardEntrySelectsAddress() {
  QTest::keyClicks(form_->Edit1, QStringLiteral("http://h/p_ab.swf"));
  QTest::keyClick(form_->Edit1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form_->Button1);
  QVERIFY(!form_->Edit1->hasSelectedText());
  // QLineEdit selects its whole text when the focus arrives by Tab or Backtab, so the next key
  // typed replaces the old address.
  QTest::keyClick(form_->Button1, Qt::Key_Backtab);
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);
  QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("http://h/p_ab.swf"));
}

void MainWindowTest::addressHasNoShortLimit() {
  // Far beyond QLineEdit's default limit of 32767 characters; Chinese to exercise the encoding.
  const QString address = QString(40000, QChar(u'地')) + QStringLiteral(".swf");
  form_->Edit1->setText(address);
  QCOMPARE(form_->Edit1->text().size(), address.size());
  const std::string bytes = form_->AddressText();
  // 40,000 characters of two bytes each and the four of .swf make 80,004. 地 is B5 D8, and the
  // ending starts at byte 80,000.
  QCOMPARE(bytes.size(), std::size_t{80004});
  QCOMPARE(bytes.substr(0, 2), std::string("\xb5\xd8"));
  QCOMPARE(bytes.substr(80000), std::string(".swf"));
}

void MainWindowTest::iconAndToolkitTextsAreChinese() {
  const QIcon icon = QApplication::windowIcon();
  QVERIFY(!icon.isNull());
  QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
  const QImage picture = icon.pixmap(32, 32).toImage();
  QCOMPARE(picture.size(), QSize(32, 32));

  // Qt's own texts come from its zh_CN translations.
  std::unique_ptr<QMenu> menu(form_->Edit1->createStandardContextMenu());
  // An action's text also holds its mnemonic and shortcut, so the words are looked for in the
  // joined text and not compared whole. The menu belongs to the caller, hence the unique_ptr
  // above.
  QStringList actions;
  for (const QAction* action : menu->actions()) actions.append(action->text());
  QVERIFY2(actions.join(' ').contains(QStringLiteral("复制")), qPrintable(actions.join(' ')));
  QVERIFY2(actions.join(' ').contains(QStringLiteral("粘贴")), qPrintable(actions.join(' ')));
  zorvane::TMessageBox box(QMessageBox::Information, "c", "t");
  QCOMPARE(box.buttons().size(), 1);
  QCOMPARE(box.buttons().front()->text(), QStringLiteral("确定"));
}

void MainWindowTest::systemTextsDecode_data() {
  QTest::addColumn<std::string>("bytes");
  QTest::addColumn<QString>("text");
  QTest::newRow("notice caption") << std::string(zorvane::kNoticeCaption) << "提示";
  QTest::newRow("label") << std::string(zorvane::kLabel1Caption) << "Flash地址";
  QTest::newRow("button") << std::string(zorvane::kButton1Caption) << "确定";
  QTest::newRow("font") << std::string(zorvane::kWindowFontName) << "宋体";
  QTest::newRow("empty address") << std::string(zorvane::kEmptyAddressNotice)
                                 << "请输入该相册视频地址！";
  QTest::newRow("bad address") << std::string(zorvane::kBadAddressNotice) << "Flash地址错误！";
  QTest::newRow("song title") << std::string(zorvane::kSongSectionTitle)
                              << "〓〓 歌曲文件地址 〓〓";
  QTest::newRow("picture title") << std::string(zorvane::kPictureSectionTitle)
                                 << "〓〓 图片文件地址 〓〓";
  QTest::newRow("results header") << zorvane::ResultsHeader
                                  << QStringLiteral("Zorvane\r\n%1\r\n★★★★★★★★★★★★★★★★★★★★\r\n\r\n")
                                         .arg(QString::fromUtf8(zorvane::build::kPublisherUrl));
}

void MainWindowTest::systemTextsDecode() {
  QFETCH(std::string, bytes);
  QFETCH(QString, text);
  QStringDecoder decoder("GBK");
  const QString decoded = decoder.decode(QByteArray::fromStdString(bytes));
  // Decoding happens when the result turns into a QString, so the decoder knows of a bad sequence
  // only from here on.
  QVERIFY(!decoder.hasError());
  QCOMPARE(decoded, text);
  // What the window shows of its own texts.
  if (QTest::currentDataTag() == QLatin1String("label")) QCOMPARE(form_->Label1->text(), text);
  // Tied to the row's name: a renamed row would still pass, but without looking at the button.
  if (QTest::currentDataTag() == QLatin1String("button")) QCOMPARE(form_->Button1->text(), text);
}

// Only CR followed by LF breaks a line on show; a CR or LF alone disappears. With the CR LF added
// to each result, the row "a\r" is stored as a, CR, CR, LF: the first CR stands alone and goes,
// the pair ends the line, and "a\n" is shown.
void MainWindowTest::resultLines_data() {
  QTest::addColumn<std::string>("line");
  QTest::addColumn<QString>("shown");  // what the pane shows for it, below the header
  QTest::newRow("plain") << std::string("http://h/a.mp3") << "http://h/a.mp3\n";
  QTest::newRow("empty line") << std::string() << "\n";
  QTest::newRow("CR LF inside breaks the line") << std::string("a\r\nb") << "a\nb\n";
  QTest::newRow("lone CR is not shown") << std::string("a\rb") << "ab\n";
  QTest::newRow("lone LF is not shown") << std::string("a\nb") << "ab\n";
  QTest::newRow("LF CR is no break") << std::string("a\n\rb") << "ab\n";
  QTest::newRow("CR at the end") << std::string("a\r") << "a\n";
  QTest::newRow("code page 936") << Gbk("图片 ★") << "图片 ★\n";
  QTest::newRow("invalid byte") << std::string("a\x80\xff") << QString::fromUtf8("a€\uF8F5\n");
  QTest::newRow("markup stays text") << std::string("<b>x</b>") << "<b>x</b>\n";
}

void MainWindowTest::resultLines() {
  QFETCH(std::string, line);
  QFETCH(QString, shown);
  form_->ClearResults();
  const QString header = form_->Memo1->toPlainText();
  QCOMPARE(header, QStringLiteral("Zorvane\n%1\n★★★★★★★★★★★★★★★★★★★★\n\n")
                       .arg(QString::fromUtf8(zorvane::build::kPublisherUrl)));
  form_->AddResultLine(line);
  QCOMPARE(form_->Memo1->Text(), zorvane::ResultsHeader + line + "\r\n");
  QCOMPARE(form_->Memo1->toPlainText(), header + shown);
  // A line added after it starts a line of its own.
  form_->AddResultLine("next");
  QCOMPARE(form_->Memo1->toPlainText(), header + shown + "next\n");
}

void MainWindowTest::resultsPaneShowsEndAndCopiesShownText() {
  form_->ClearResults();
  for (int i = 0; i < 200; ++i) form_->AddResultLine("line " + std::to_string(i) + "\rx");
  QScrollBar* bar = form_->Memo1->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  QCOMPARE(bar->value(), bar->maximum());
  // The document's character count includes the separator that ends its last paragraph, so the
  // last place a cursor can take is one less.
  QCOMPARE(form_->Memo1->textCursor().position(), form_->Memo1->document()->characterCount() - 1);
  QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));
  QCOMPARE(form_->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(form_->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(form_->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);

  // Read-only: typing changes nothing; selecting and copying works from the keyboard.
  form_->Memo1->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(form_->Memo1, QStringLiteral("typed"));
  QVERIFY(form_->Memo1->Text().ends_with("line 199\rx\r\n"));
  QApplication::clipboard()->clear();
  QTest::keyClick(form_->Memo1, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form_->Memo1, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QApplication::clipboard()->text();
  QCOMPARE(copied, form_->Memo1->toPlainText());
  QVERIFY(copied.endsWith(QStringLiteral("line 198x\nline 199x\n")));
  QVERIFY(!copied.contains(u'\r'));
}

// Blanks are an address, though a wrong one: the notice for an empty address is for no characters
// at all. The address swf is shorter than .swf, a case where looking at the last four characters
// would reach before the start.
void MainWindowTest::notices_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("notice");
  QTest::newRow("empty") << ""
                         << "请输入该相册视频地址！";
  QTest::newRow("blanks only") << "   "
                               << "Flash地址错误！";
  QTest::newRow("wrong ending") << "http://h/p_ab.swf1"
                                << "Flash地址错误！";
  QTest::newRow("too short") << "swf"
                             << "Flash地址错误！";
}

// After a good run, a run that ends with a notice shows it and leaves everything as it was.
void MainWindowTest::notices() {
  QFETCH(QString, address);
  QFETCH(QString, notice);
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  Run("http://h/p_ab.swf");
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  const QString shown = form_->Memo1->toPlainText();

  form_->Edit1->setText(address);
  // Created after the good run, so it counts only what the refused one does to the pane. A count
  // of 0 is stricter than equal text, which clearing and refilling the pane would also give.
  QSignalSpy changes(form_->Memo1, &zorvane::TMemo::textChanged);
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(boxes.Seen().size(), 1);
  const zorvane::test::SeenBox& box = boxes.Seen().front();
  QCOMPARE(box.caption, QStringLiteral("提示"));
  QCOMPARE(box.text, notice);
  QCOMPARE(box.icon, QMessageBox::Information);
  QCOMPARE(box.buttons, QStringList{QStringLiteral("确定")});
  // The notice belongs to the window and blocks that window alone, unlike the error report, which
  // has no owner and blocks the application.
  QCOMPARE(box.owner, form_.get());
  QCOMPARE(box.modality, Qt::WindowModal);
  QCOMPARE(box.format, Qt::PlainText);

  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  QCOMPARE(form_->Memo1->toPlainText(), shown);
  QCOMPARE(changes.count(), 0);
  QCOMPARE(*zorvane::PictureList, (zorvane::StringList{kPicture1, kPicture2}));
  QVERIFY(form_->Button1->isEnabled());
  // Still the one connection of the good run: the address is checked before anything is sent.
  QCOMPARE(server_->Connections(), std::size_t{1});
}

void MainWindowTest::wholeRun() {
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  // The address is accepted in capitals too, and the id, the part between P_ and .SWF, is sent as
  // ab12. The host named in it is not contacted, because StartServer() set the loopback address.
  Run("HTTP://H/P_Ab12.SWF");
  QVERIFY(boxes.Seen().isEmpty());
  QVERIFY(server_->WaitForFinished(1, 5s));
  QVERIFY(QString::fromStdString(server_->Requests().at(0))
              .startsWith("GET /photo2video/_.php?a=play&id=ab12 HTTP/1.1\r\n"));

  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  QCOMPARE(form_->Memo1->toPlainText(),
           QStringLiteral("Zorvane\n%1\n★★★★★★★★★★★★★★★★★★★★\n\n〓〓 歌曲文件地址 〓〓\n"
                          "http://127.0.0.1:1/song.mp3\n\n〓〓 图片文件地址 〓〓\n"
                          "http://127.0.0.1:1/1.jpg\nhttp://127.0.0.1:1/图2.jpg\n")
               .arg(QString::fromUtf8(zorvane::build::kPublisherUrl)));
  QCOMPARE(*zorvane::PictureList, (zorvane::StringList{kPicture1, kPicture2}));
  // The song went to the player pane.
  QCOMPARE(PlayerOf(*form_->wmp1)->source(), QUrl(QString::fromStdString(kSong)));
  QVERIFY(form_->Button1->isEnabled());
}

// The run holds the UI thread for the whole request: nothing of the event loop runs between the
// button going off and coming back, and the server answers only in between.
void MainWindowTest::runBlocksWindowWithButtonDisabled() {
  // The pause keeps the client waiting for 300 ms. If the run let events through in that time, the
  // ticker would fire and the tick counts below would differ.
  StartServer({Exchange().Pause(300ms).Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  struct Change {
    bool enabled;
    std::size_t requests;
    int ticks;
  };
  std::vector<Change> changes;
  int ticks = 0;
  QTimer ticker;
  // An interval of 0 fires on each pass of the event loop, which makes ticks a counter of passes.
  ticker.setInterval(0);
  connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  class Watch : public QObject {
   public:
    std::function<void()> onChange;
    bool eventFilter(QObject*, QEvent* event) override {
      // Sent from within setEnabled(), so the record shows the state of affairs at that very
      // moment. Returning false passes the event on to the button.
      if (event->type() == QEvent::EnabledChange) onChange();
      return false;
    }
  } watch;
  watch.onChange = [&] {
    changes.push_back({form_->Button1->isEnabled(), server_->Requests().size(), ticks});
  };
  form_->Button1->installEventFilter(&watch);
  ticker.start();
  // Proves the ticker runs at all; otherwise equal counts would mean nothing.
  QTRY_VERIFY(ticks > 0);
  Run("http://h/p_x.swf");
  form_->Button1->removeEventFilter(&watch);

  QCOMPARE(changes.size(), std::size_t{2});
  QCOMPARE(changes[0].enabled, false);
  QCOMPARE(changes[0].requests, std::size_t{0});
  QCOMPARE(changes[1].enabled, true);
  QCOMPARE(changes[1].requests, std::size_t{1});
  // If the count was 40 when the button went off, it must be 40 when it comes back. The requests,
  // 0 and then 1, show that the server was asked in between.
  QCOMPARE(changes[1].ticks, changes[0].ticks);
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  QVERIFY(form_->Button1->isEnabled());
}

void MainWindowTest::secondRunReplacesFirst() {
  // Song and picture differ from the first reply's, so leftovers in the pane, the picture list or
  // the player would show. The path without a host comes through as it stands.
  const std::string second = "<m song=\"http://127.0.0.1:1/b.mp3\" >\r\n<p path=\"c.jpg\" />\r\n";
  StartServer({Exchange().Send(Ok(kAlbumReply)), Exchange().Send(Ok(second))});
  BoxCloser boxes;
  Run("http://h/p_one.swf");
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  Run("http://h/p_two.swf");
  QVERIFY(boxes.Seen().isEmpty());
  QCOMPARE(form_->Memo1->Text(), zorvane::ResultsHeader + SongTitle() +
                                     "http://127.0.0.1:1/b.mp3\r\n\r\n" + PictureTitle() +
                                     "c.jpg\r\n");
  QCOMPARE(*zorvane::PictureList, zorvane::StringList{"c.jpg"});
  QCOMPARE(PlayerOf(*form_->wmp1)->source(), QUrl("http://127.0.0.1:1/b.mp3"));
}

// More lines than the pane can show: after the run the pane shows its end.
void MainWindowTest::longRunShowsEnd() {
  std::string reply;
  for (int i = 0; i < 100; ++i) reply += "<p path=\"p" + std::to_string(i) + ".jpg\" />\r\n";
  StartServer({Exchange().Send(Ok(reply))});
  BoxCloser boxes;
  Run("http://h/p_many.swf");
  QVERIFY(boxes.Seen().isEmpty());
  QCOMPARE(zorvane::PictureList->size(), std::size_t{100});
  QVERIFY(form_->Memo1->toPlainText().endsWith(QStringLiteral("\np98.jpg\np99.jpg\n")));
  const QScrollBar* bar = form_->Memo1->verticalScrollBar();
  QVERIFY(bar->maximum() > 0);
  QCOMPARE(bar->value(), bar->maximum());
  QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));
}

void MainWindowTest::failedRunShowsErrorReport() {
  // Three clicks take these three replies in turn. The tags in the first status line show whether
  // the box treats a server's text as markup.
  StartServer({Exchange().Send("HTTP/1.1 404 <b>x</b>\r\nContent-Length: 0\r\n\r\n"),
               Exchange().Send("HTTP/1.1 500 Internal\r\nContent-Length: 0\r\n\r\n"),
               Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  Run("http://h/p_a.swf");
  QCOMPARE(boxes.Seen().size(), 1);
  // Refers to an element of the closer's list, which may move when the next box is recorded; after
  // the next click the test reads Seen().back() anew.
  const zorvane::test::SeenBox& report = boxes.Seen().front();
  QCOMPARE(report.caption, QStringLiteral("Zorvane"));
  QCOMPARE(report.text, QStringLiteral("HTTP/1.1 404 <b>x</b>."));  // shown as these characters
  QCOMPARE(report.format, Qt::PlainText);
  QCOMPARE(report.icon, QMessageBox::Critical);
  QCOMPARE(report.buttons, QStringList{QStringLiteral("确定")});
  QCOMPARE(report.modality, Qt::ApplicationModal);
  QCOMPARE(report.owner, nullptr);
  QCOMPARE(form_->Memo1->Text(), zorvane::ResultsHeader);
  QVERIFY(zorvane::ResponseText.Empty());
  QVERIFY(zorvane::PictureList->empty());
  QVERIFY(form_->Button1->isEnabled());

  // The pane already holds the header alone: the next run's ClearResults sends it nothing.
  form_->Memo1->selectAll();
  QSignalSpy changes(form_->Memo1, &zorvane::TMemo::textChanged);
  // The address is still in the field, so a bare click repeats the run. Setting the pane's text
  // again would raise textChanged and drop the selection, so the count and the selection both show
  // that it was left alone.
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(boxes.Seen().size(), 2);
  QCOMPARE(boxes.Seen().back().text, QStringLiteral("HTTP/1.1 500 Internal."));
  QCOMPARE(changes.count(), 0);
  QVERIFY(form_->Memo1->textCursor().hasSelection());

  // And the program goes on: the next run works.
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(boxes.Seen().size(), 2);
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
}

// The rows follow one rule: a full stop is added when the last character's code is above that of
// the full stop, 2E. A slash is 2F and gets one, as do digits, letters and Chinese; a closing
// parenthesis (29), hyphen (2D), blank (20), line feed (0A) and the full stop itself get none.
// Empty text stays empty.
void MainWindowTest::errorReportFullStop_data() {
  QTest::addColumn<std::string>("failure");
  QTest::addColumn<QString>("shown");
  QTest::newRow("Chinese character") << Gbk("连接失败") << "连接失败.";
  QTest::newRow("digit") << std::string("HTTP/1.1 503") << "HTTP/1.1 503.";
  QTest::newRow("letter") << std::string("Not Found") << "Not Found.";
  QTest::newRow("slash") << std::string("a/") << "a/.";
  QTest::newRow("full stop") << std::string("Connection Closed Gracefully.")
                             << "Connection Closed Gracefully.";
  QTest::newRow("line break") << std::string("Socket Error # 111\r\n") << "Socket Error # 111\r\n";
  QTest::newRow("closing parenthesis") << std::string("(x)") << "(x)";
  QTest::newRow("hyphen") << std::string("a-") << "a-";
  QTest::newRow("space") << std::string("a ") << "a ";
  // Cut inside a double-byte character: the lone lead byte is a character of its own.
  QTest::newRow("lone lead byte") << Gbk("连接失败 ") + "\xb5"
                                  << QStringLiteral("连接失败 \uFFFD.");
  QTest::newRow("empty") << std::string() << "";
}

// The application's standard error report, reached the way a failing handler reaches it.
void MainWindowTest::errorReportFullStop() {
  QFETCH(std::string, failure);
  QFETCH(QString, shown);
  BoxCloser boxes;
  zorvane::CallHandler([&] { throw zorvane::Failure(failure); });
  QCOMPARE(boxes.Seen().size(), 1);
  QCOMPARE(boxes.Seen().front().text, shown);
  QCOMPARE(boxes.Seen().front().caption, QStringLiteral("Zorvane"));
}

// A failure thrown from any event handler, outside the run's slot, reaches the same report.
void MainWindowTest::failureFromEventHandlerIsReported() {
  class Failing : public QObject {
   public:
    bool event(QEvent* event) override {
      if (event->type() == QEvent::User) throw zorvane::Failure(Gbk("播放失败"));
      return QObject::event(event);
    }
  } failing;
  BoxCloser boxes;
  QEvent event(QEvent::User);
  // sendEvent() delivers at once through the application's notify(), so the box has come and gone
  // when it returns. Its true says that an event whose handler failed counts as handled.
  QVERIFY(QCoreApplication::sendEvent(&failing, &event));
  QCOMPARE(boxes.Seen().size(), 1);
  QCOMPARE(boxes.Seen().front().caption, QStringLiteral("Zorvane"));
  QCOMPARE(boxes.Seen().front().text, QStringLiteral("播放失败."));
  QCOMPARE(boxes.Seen().front().icon, QMessageBox::Critical);
  // The program goes on: the window still takes a run.
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  Run("http://h/p_ab.swf");
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
}

// Caption, text and button stand between lines of dashes, each part ending with a line feed and
// the button followed by three blanks, in the manner of a Windows message box. The report's text
// is copied as shown, with the added full stop.
void MainWindowTest::boxesCopyOnCtrlC_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("copied");
  const QString line = QStringLiteral("---------------------------\n");
  QTest::newRow("notice") << "notice"
                          << line + "提示\n" + line + "Flash地址错误！\n" + line + "确定   \n" +
                                 line;
  QTest::newRow("error report") << "report"
                                << line + "Zorvane\n" + line + "HTTP/1.1 404 Not Found.\n" + line +
                                       "确定   \n" + line;
}

void MainWindowTest::boxesCopyOnCtrlC() {
  QFETCH(QString, kind);
  QFETCH(QString, copied);
  BoxCloser boxes(/*copy=*/true);
  if (kind == "notice") {
    form_->ShowNotice(std::string(zorvane::kBadAddressNotice));
  } else {
    zorvane::CallHandler([] { throw zorvane::Failure("HTTP/1.1 404 Not Found"); });
  }
  QCOMPARE(boxes.Seen().size(), 1);
  QCOMPARE(boxes.Seen().front().copied, copied);
}

void MainWindowTest::startupFailureReport() {
  BoxCloser boxes(/*copy=*/true);
  auto* application = static_cast<zorvane::TApplication*>(QCoreApplication::instance());
  application->ShowStartupFailure(zorvane::Failure(Gbk("播放器无法创建")));
  QCOMPARE(boxes.Seen().size(), 1);
  const zorvane::test::SeenBox& box = boxes.Seen().front();
  QCOMPARE(box.caption, QStringLiteral("Application Error"));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.buttons, QStringList{QStringLiteral("确定")});
  QCOMPARE(box.format, Qt::PlainText);
  QVERIFY2(box.text.contains(QStringLiteral("Failure")), qPrintable(box.text));
  QVERIFY2(box.text.endsWith(QStringLiteral("\n播放器无法创建.")), qPrintable(box.text));
  QVERIFY(box.copied.contains(QStringLiteral("Application Error\n")));
}

void MainWindowTest::screenshotAfterRun() {
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  Run("http://h/p_ab.swf");
  QCOMPARE(form_->Memo1->Text(), AlbumPane());

  // Every character on show has a glyph in the window's faces: nothing renders as a box.
  QCOMPARE(FaceOf(form_->Memo1->font(), QStringLiteral("〓〓歌曲文件地址〓〓")),
           QStringLiteral("AR PL UMing CN"));
  const QFontMetrics metrics(form_->Memo1->font());
  const QString texts =
      form_->Memo1->toPlainText() + form_->Label1->text() + form_->Button1->text();
  for (const QChar c : texts) {
    if (c != u'\n') QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
  }

  const QImage shot = form_->grab().toImage();
  QCOMPARE(shot.size(), QSize(573, 398));
  const QString path = QStringLiteral(ZORVANE_SCREENSHOT_DIR "/MainWindow-after-run.png");
  QVERIFY(shot.save(path));
  // The label's green and the pane's blue ink are on the picture.
  auto hasInk = [&shot](const QRect& area, QRgb ink) {
    // The match is exact: blended pixels at the edges of letters do not count, and one pixel of
    // the pure colour is enough.
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (shot.pixel(x, y) == ink) return true;
      }
    }
    return false;
  };
  QVERIFY(hasInk(form_->Label1->geometry(), qRgb(0x00, 0x80, 0x00)));
  QVERIFY(hasInk(form_->Memo1->geometry(), qRgb(0x00, 0x00, 0xFF)));
  qInfo("screenshot: %s", qPrintable(path));
}

void MainWindowTest::closeDestroysPictureList() {
  QVERIFY(zorvane::PictureList != nullptr);
  QSignalSpy destroyed(form_.get(), &QObject::destroyed);
  QVERIFY(form_->close());
  QVERIFY(!form_->isVisible());
  // Gone on closing, while the window object lives on, so destroying the window in cleanup() meets
  // a null pointer here.
  QVERIFY(zorvane::PictureList == nullptr);
  QCOMPARE(destroyed.count(), 0);  // the window stays until the application ends
}

// 12 × 120 / 96 is 15, and 12 × 144 / 96 is 18. The test sets the size itself, so all three rows
// run on a 96 dpi desktop too.
void MainWindowTest::addressGlyphsAreDistinct_data() {
  QTest::addColumn<int>("pixels");
  // The window's font at 96, 120 and 144 dpi.
  QTest::newRow("12 px") << 12;
  QTest::newRow("15 px") << 15;
  QTest::newRow("18 px") << 18;
}

// An address must keep l, 1, I and | apart, and 0 and O: in the window's font each pair of their
// glyphs differs in at least half as many pixels as the font is high.
void MainWindowTest::addressGlyphsAreDistinct() {
  QFETCH(int, pixels);
  QFont font = form_->Edit1->font();
  font.setPixelSize(pixels);
  const QString glyphs = QStringLiteral("l1I|0O");
  const QList<std::pair<QChar, QChar>> pairs{{u'l', u'1'}, {u'l', u'I'}, {u'1', u'I'}, {u'l', u'|'},
                                             {u'1', u'|'}, {u'I', u'|'}, {u'0', u'O'}};
  QStringList figures;
  bool distinct = true;
  for (const auto& [a, b] : pairs) {
    const QImage imageA = GlyphImage(font, a);
    const QImage imageB = GlyphImage(font, b);
    QVERIFY(!imageA.isNull() && !imageB.isNull());
    const int differing = DifferingPixels(imageA, imageB);
    figures.append(QStringLiteral("%1%2: %3").arg(a).arg(b).arg(differing));
    // Doubling avoids a rounded half: at 15 pixels a pair with 7 differing pixels gives 14 and
    // fails, one with 8 gives 16 and passes.
    distinct = distinct && differing * 2 >= pixels;
  }
  qInfo("%d px, differing pixels per pair: %s", pixels, qPrintable(figures.join(", ")));
  QVERIFY2(distinct, qPrintable(figures.join(", ")));
}

// At 120 dpi the factor is 1.25: Label1's width of 61 becomes 76.25 and so 76, Button1's 75
// becomes 93.75 and so 94, the client height of 398 becomes 497.5 and so 498.
void MainWindowTest::dpiRule_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<int>("fontPixels");
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QList<QRect>>("controls");  // Label1, Edit1, Memo1, wmp1, Button1
  QTest::newRow("dpi96") << 96 << 12 << QSize(573, 398)
                         << QList<QRect>{{12, 20, 61, 12},
                                         {84, 16, 377, 20},
                                         {12, 48, 549, 273},
                                         {12, 328, 549, 61},
                                         {480, 12, 75, 25}};
  // 15-pixel font, "0" measures 15: everything × 15 / 12, rounded to the nearest pixel.
  QTest::newRow("dpi120") << 120 << 15 << QSize(716, 498)
                          << QList<QRect>{{15, 25, 76, 15},
                                          {105, 20, 471, 25},
                                          {15, 60, 686, 341},
                                          {15, 410, 686, 76},
                                          {600, 15, 94, 31}};
}

// Run under a desktop of the row's dpi (ctest names the row): the window applies the rule itself
// and Qt does not scale on top of it.
void MainWindowTest::dpiRule() {
  QFETCH(int, dpi);
  QFETCH(int, fontPixels);
  QFETCH(QSize, client);
  QFETCH(QList<QRect>, controls);
  QCOMPARE(qRound(form_->screen()->logicalDotsPerInchY()), dpi);
  // A ratio of 1 means Qt itself does not enlarge the window; otherwise sizes would be scaled
  // twice.
  QCOMPARE(form_->devicePixelRatioF(), 1.0);
  QCOMPARE(QFontInfo(form_->font()).pixelSize(), fontPixels);
  QCOMPARE(QFontInfo(form_->Label1->font()).pixelSize(), fontPixels);
  QCOMPARE(QFontInfo(form_->Memo1->font()).pixelSize(), fontPixels);
  // The rule measures 宋体's cell; the Latin face's taller one changes nothing.
  QCOMPARE(QFontMetrics(zorvane::SongFace(form_->font())).height(), fontPixels);
  QCOMPARE(form_->size(), client);
  QCOMPARE(form_->pos(), QPoint(231, 167));
  const QList<QWidget*> widgets{form_->Label1, form_->Edit1, form_->Memo1, form_->wmp1,
                                form_->Button1};
  for (qsizetype i = 0; i < widgets.size(); ++i) {
    QCOMPARE(widgets[i]->geometry(), controls[i]);
  }
  // The results pane steps its lines by 宋体's cell, as the layout does: the Latin face's taller
  // line leaves it as many lines as before (the pane keeps 4 pixels round its text).
  const zorvane::TMemo* pane = form_->Memo1;
  // The bar counts lines, not pixels, and its page step is the number of whole lines in view. With
  // 12-pixel lines, a viewport 200 pixels high would give (200 - 8) / 12 = 16.
  QCOMPARE(pane->verticalScrollBar()->pageStep(),
           (pane->viewport()->height() - 2 * 4) / fontPixels);
  const QImage shot = form_->grab().toImage();
  QCOMPARE(shot.size(), client);
  QVERIFY(shot.save(QStringLiteral(ZORVANE_SCREENSHOT_DIR "/MainWindow-%1dpi.png").arg(dpi)));
}

// What a screen reader says for each control a person works (everything that takes the focus)
// and for the player's time text; tool tips on the player's own controls only.
void MainWindowTest::everyControlIsNamed() {
  const auto accessibleName = [](QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
  };
  QMap<QString, QString> names;
  // Gathers whatever takes the focus instead of going through a fixed list: a control added later
  // without an entry below, or without an object name, makes the maps differ.
  for (QWidget* widget : form_->findChildren<QWidget*>()) {
    if (widget->isVisible() && widget->focusPolicy() != Qt::NoFocus) {
      names.insert(widget->objectName(), accessibleName(widget));
    }
  }
  names.insert(QStringLiteral("timeLabel"),
               accessibleName(form_->findChild<QLabel*>(QStringLiteral("timeLabel"))));
  const QMap<QString, QString> expected{
      {QStringLiteral("Edit1"), QStringLiteral("Flash地址")},
      {QStringLiteral("Button1"), QStringLiteral("确定")},
      {QStringLiteral("Memo1"), QStringLiteral("分析结果")},
      {QStringLiteral("playPauseButton"), QStringLiteral("播放")},
      {QStringLiteral("stopButton"), QStringLiteral("停止")},
      {QStringLiteral("muteButton"), QStringLiteral("静音")},
      {QStringLiteral("seekSlider"), QStringLiteral("播放进度")},
      {QStringLiteral("volumeSlider"), QStringLiteral("音量")},
      {QStringLiteral("timeLabel"), QStringLiteral("播放时间")},
  };
  QCOMPARE(names, expected);

  for (const char* name :
       {"playPauseButton", "stopButton", "muteButton", "seekSlider", "volumeSlider"}) {
    auto* control = form_->wmp1->findChild<QWidget*>(QString::fromLatin1(name));
    QCOMPARE(control->toolTip(), accessibleName(control));
  }
  for (QWidget* control :
       {static_cast<QWidget*>(form_->Label1), static_cast<QWidget*>(form_->Edit1),
        static_cast<QWidget*>(form_->Memo1), static_cast<QWidget*>(form_->Button1)}) {
    QVERIFY2(control->toolTip().isEmpty(), qPrintable(control->objectName()));
  }
}

void MainWindowTest::playerControlsScale_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<double>("factor");  // the window's rule: the font's pixel height over 12
  QTest::newRow("dpi96") << 96 << 1.0;
  QTest::newRow("dpi144") << 144 << 1.5;
}

// Run under a desktop of the row's dpi (ctest names the row): the player's controls are the
// sizes they have at 96 dpi times the window's scale.
void MainWindowTest::playerControlsScale() {
  QFETCH(int, dpi);
  QFETCH(double, factor);
  QCOMPARE(qRound(form_->screen()->logicalDotsPerInchY()), dpi);
  // At 1.5 this gives 36 for a button of 24, 24 for its icon of 16, 120 for the volume slider of
  // 80 and 18 for the text of 12.
  const auto scaled = [factor](int pixels) { return qRound(pixels * factor); };
  QWidget* pane = form_->wmp1;
  for (const char* name : {"playPauseButton", "stopButton", "muteButton"}) {
    auto* button = pane->findChild<QToolButton*>(QString::fromLatin1(name));
    QCOMPARE(button->size(), QSize(scaled(24), scaled(24)));
    QCOMPARE(button->iconSize(), QSize(scaled(16), scaled(16)));
    // The pixmap drawn fills the icon size (Qt never scales a pixmap up by itself).
    const QSize drawn = button->icon().actualSize(button->iconSize());
    QCOMPARE(std::max(drawn.width(), drawn.height()), button->iconSize().width());
  }
  auto* volume = pane->findChild<QSlider*>(QStringLiteral("volumeSlider"));
  QCOMPARE(volume->width(), scaled(80));
  for (QSlider* slider : {volume, pane->findChild<QSlider*>(QStringLiteral("seekSlider"))}) {
    // QSlider fills such an option itself only in a protected method, so the parts its style needs
    // to place the handle are set by hand.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    qInfo("%s: handle %dx%d, height %d", qPrintable(slider->objectName()), handle.width(),
          handle.height(), slider->height());
    // The style rounds 15 × 1.5 down.
    for (const int pixels : {handle.width(), handle.height(), slider->height()}) {
      // Whole pixels less than 1 from the target: exactly 15 at 96 dpi, 22 or 23 at 144 dpi, where
      // it is 22.5.
      QVERIFY2(std::abs(pixels - 15 * factor) < 1, qPrintable(slider->objectName()));
    }
  }
  for (const char* name : {"timeLabel", "statusLabel"}) {
    auto* label = pane->findChild<QLabel*>(QString::fromLatin1(name));
    QCOMPARE(QFontInfo(label->font()).pixelSize(), scaled(12));
  }
  QVERIFY(form_->grab().toImage().save(
      QStringLiteral(ZORVANE_SCREENSHOT_DIR "/PlayerControls-%1dpi.png").arg(dpi)));
}

// Written out in place of QtTest's own main macro because the tests need a TApplication:
// startupFailureReport casts to it, and failures thrown from event handlers become reports under
// it. It must exist before the first window. The arguments go to qExec(), so that a single row can
// be named on the command line; its result, the number of failed tests, becomes the exit code.
int main(int argc, char** argv) {
  zorvane::TApplication application(argv[0]);
  MainWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"

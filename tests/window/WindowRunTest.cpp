// Runs of the main window against the scripted loopback server: the notices, a whole run, the
// window held while the request is under way, a second run, a failed one, closing the window.

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BoxCloser.h"
#include "MediaPlayerPane.h"
#include "MediaPlayerPaneForTests.h"
#include "Playbin.h"
#include "ResponseScanner.h"
#include "TMemo.h"
#include "WindowFixture.h"
#include "zorvane/BuildConfig.h"

using namespace std::chrono_literals;
using namespace zorvane::test;

// Drives the main window by clicking its button while a loopback server answers from a scripted
// list of exchanges, then checks the results pane, the message boxes, the picture list and the
// player's source. The tests that make requests give StartServer one exchange per expected run, in
// run order, and create the BoxCloser before the first click. Checks follow a click directly,
// because the request and any box are over when the click returns. The form, the scanner and the
// server are shared through the fixture, so what one run leaves behind is the starting state of
// the next.
class WindowRunTest : public WindowTest {
  Q_OBJECT

 private slots:
  void notices_data();
  void notices();
  void wholeRun();
  void runBlocksWindowWithButtonDisabled();
  void secondRunReplacesFirst();
  void failedRunShowsErrorReport();
  void closeDestroysPictureList();
};

void WindowRunTest::notices_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("notice");
  QTest::newRow("empty") << ""
                         << "请输入该相册视频地址！";
  // Blanks are not trimmed down to the empty case: three spaces get the address error, not the
  // request to enter an address.
  QTest::newRow("blanks only") << "   "
                               << "Flash地址错误！";
  QTest::newRow("wrong ending") << "http://h/p_ab.swf1"
                                << "Flash地址错误！";
  // Three characters, one fewer than the .swf ending of a good address.
  QTest::newRow("too short") << "swf"
                             << "Flash地址错误！";
}

// After a good run, a run that ends with a notice shows it and leaves everything as it was.
void WindowRunTest::notices() {
  QFETCH(QString, address);
  QFETCH(QString, notice);
  // A single exchange, used up by the good run; the connection count at the end shows that the
  // refused address sent nothing.
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  Run("http://h/p_ab.swf");
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  const QString shown = form_->Memo1->toPlainText();

  form_->Edit1->setText(address);
  // Made after the good run, so it counts this click alone. It also catches a rewrite with
  // identical text, which the text comparisons would miss.
  QSignalSpy changes(form_->Memo1, &zorvane::TMemo::textChanged);
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(boxes.Seen().size(), 1);
  const zorvane::test::SeenBox& box = boxes.Seen().front();
  QCOMPARE(box.caption, QStringLiteral("提示"));
  QCOMPARE(box.text, notice);
  QCOMPARE(box.icon, QMessageBox::Information);
  QCOMPARE(box.buttons, QStringList{QStringLiteral("确定")});
  QCOMPARE(box.owner, form_.get());
  QCOMPARE(box.modality, Qt::WindowModal);
  QCOMPARE(box.format, Qt::PlainText);

  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  QCOMPARE(form_->Memo1->toPlainText(), shown);
  QCOMPARE(changes.count(), 0);
  QCOMPARE(*scanner_.PictureList, (zorvane::StringList{kPicture1, kPicture2}));
  QVERIFY(form_->Button1->isEnabled());
  QCOMPARE(server_->Connections(), std::size_t{1});
}

void WindowRunTest::wholeRun() {
  StartServer({Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  // All upper case on purpose: the request must still carry id=ab12, the lower-cased part between
  // P_ and .SWF.
  Run("HTTP://H/P_Ab12.SWF");
  QVERIFY(boxes.Seen().isEmpty());
  // Waits for the server's side of the exchange before its recorded request is read.
  QVERIFY(server_->WaitForFinished(1, 5s));
  QVERIFY(QString::fromStdString(server_->Requests().at(0))
              .startsWith("GET /photo2video/_.php?a=play&id=ab12 HTTP/1.1\r\n"));

  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  QCOMPARE(form_->Memo1->toPlainText(),
           QStringLiteral("Zorvane\n%1\n★★★★★★★★★★★★★★★★★★★★\n\n〓〓 歌曲文件地址 〓〓\n"
                          "http://127.0.0.1:1/song.mp3\n\n〓〓 图片文件地址 〓〓\n"
                          "http://127.0.0.1:1/1.jpg\nhttp://127.0.0.1:1/图2.jpg\n")
               .arg(QString::fromUtf8(zorvane::build::kPublisherUrl)));
  QCOMPARE(*scanner_.PictureList, (zorvane::StringList{kPicture1, kPicture2}));
  // The song went to the player pane.
  QCOMPARE(SourceOf(*PlayerOf(*form_->wmp1)), QUrl(QString::fromStdString(kSong)));
  QVERIFY(form_->Button1->isEnabled());
}

// The run holds the UI thread for the whole request: nothing of the event loop runs between the
// button going off and coming back, and the server answers only in between.
void WindowRunTest::runBlocksWindowWithButtonDisabled() {
  // The pause gives the ticker 300 ms in which it would fire if the run let the event loop turn.
  StartServer({Exchange().Pause(300ms).Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  struct Change {
    bool enabled;
    // Requests the server had recorded when the button changed, which places the change before or
    // after the request.
    std::size_t requests;
    int ticks;
  };
  std::vector<Change> changes;
  int ticks = 0;
  // With interval 0 it fires whenever the event loop turns, so ticks measures whether the loop
  // ran.
  QTimer ticker;
  ticker.setInterval(0);
  connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
  class Watch : public QObject {
   public:
    std::function<void()> onChange;
    bool eventFilter(QObject*, QEvent* event) override {
      // Qt sends EnabledChange after the state is set, so onChange reads the new value from
      // isEnabled().
      if (event->type() == QEvent::EnabledChange) onChange();
      // False passes the event on, so the button still handles its own change.
      return false;
    }
  } watch;
  watch.onChange = [&] {
    changes.push_back({form_->Button1->isEnabled(), server_->Requests().size(), ticks});
  };
  form_->Button1->installEventFilter(&watch);
  ticker.start();
  // Proves that the ticker works; with a dead timer the later comparison would pass as 0 == 0.
  QTRY_VERIFY(ticks > 0);
  Run("http://h/p_x.swf");
  form_->Button1->removeEventFilter(&watch);

  QCOMPARE(changes.size(), std::size_t{2});
  QCOMPARE(changes[0].enabled, false);
  QCOMPARE(changes[0].requests, std::size_t{0});
  QCOMPARE(changes[1].enabled, true);
  QCOMPARE(changes[1].requests, std::size_t{1});
  // Equal counts mean no turn of the event loop between off and on.
  QCOMPARE(changes[1].ticks, changes[0].ticks);
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
  QVERIFY(form_->Button1->isEnabled());
}

void WindowRunTest::secondRunReplacesFirst() {
  // One picture against the first reply's two, so a leftover entry would show; its path is
  // relative and is expected back exactly as written.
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
  QCOMPARE(*scanner_.PictureList, zorvane::StringList{"c.jpg"});
  QCOMPARE(SourceOf(*PlayerOf(*form_->wmp1)), QUrl("http://127.0.0.1:1/b.mp3"));
}

void WindowRunTest::failedRunShowsErrorReport() {
  // The markup in the reason phrase shows whether the report treats server text as plain text.
  StartServer({Exchange().Send("HTTP/1.1 404 <b>x</b>\r\nContent-Length: 0\r\n\r\n"),
               Exchange().Send("HTTP/1.1 500 Internal\r\nContent-Length: 0\r\n\r\n"),
               Exchange().Send(Ok(kAlbumReply))});
  BoxCloser boxes;
  Run("http://h/p_a.swf");
  QCOMPARE(boxes.Seen().size(), 1);
  const zorvane::test::SeenBox& report = boxes.Seen().front();
  QCOMPARE(report.caption, QStringLiteral("Zorvane"));
  QCOMPARE(report.text, QStringLiteral("HTTP/1.1 404 <b>x</b>."));  // shown as these characters
  QCOMPARE(report.format, Qt::PlainText);
  QCOMPARE(report.icon, QMessageBox::Critical);
  QCOMPARE(report.buttons, QStringList{QStringLiteral("确定")});
  // Unlike the notices, which are window modal and owned by the form, the error report blocks the
  // whole application and has no owner.
  QCOMPARE(report.modality, Qt::ApplicationModal);
  QCOMPARE(report.owner, nullptr);
  QCOMPARE(form_->Memo1->Text(), zorvane::ResultsHeader);
  QVERIFY(scanner_.ResponseText.View().empty());
  // Empty but still allocated; the pointer becomes null only on closing, as
  // closeDestroysPictureList checks.
  QVERIFY(scanner_.PictureList->empty());
  QVERIFY(form_->Button1->isEnabled());

  // The pane already holds the header alone: the next run's ClearResults sends it nothing.
  form_->Memo1->selectAll();
  QSignalSpy changes(form_->Memo1, &zorvane::TMemo::textChanged);
  // The address is still in Edit1, so a bare click starts another run and takes the 500 reply.
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QCOMPARE(boxes.Seen().size(), 2);
  QCOMPARE(boxes.Seen().back().text, QStringLiteral("HTTP/1.1 500 Internal."));
  QCOMPARE(changes.count(), 0);
  // Setting the text anew would drop the selection, so its survival is a second sign that the pane
  // was left alone.
  QVERIFY(form_->Memo1->textCursor().hasSelection());

  // And the program goes on: the next run works.
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  // Still the two boxes of the failed runs: the good one adds none.
  QCOMPARE(boxes.Seen().size(), 2);
  QCOMPARE(form_->Memo1->Text(), AlbumPane());
}

void WindowRunTest::closeDestroysPictureList() {
  // The list exists before any run, so the null check after closing shows a real change.
  QVERIFY(scanner_.PictureList != nullptr);
  QSignalSpy destroyed(form_.get(), &QObject::destroyed);
  QVERIFY(form_->close());
  QVERIFY(!form_->isVisible());
  QVERIFY(scanner_.PictureList == nullptr);
  QCOMPARE(destroyed.count(), 0);  // the window stays until the application ends
}

ZORVANE_WINDOW_TEST_MAIN(WindowRunTest)

#include "WindowRunTest.moc"

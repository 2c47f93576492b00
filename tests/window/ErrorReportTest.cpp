// The error report and the notices as boxes: the full stop the report adds, the texts of failures
// below HTTP as a run meets them, a failure from any event handler, Ctrl+C on a box, the start-up
// failure report.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <string>

#include "Application.h"
#include "BoxCloser.h"
#include "Failure.h"
#include "HandlerBoundary.h"
#include "HttpReplies.h"
#include "MessageBoxes.h"
#include "RunTexts.h"
#include "TMemo.h"
#include "Unit1ForTests.h"
#include "WindowFixture.h"
#include "WindowTexts.h"

Q_DECLARE_METATYPE(std::string)

using namespace zorvane::test;

class ErrorReportTest : public WindowTest {
  Q_OBJECT

 private slots:
  void errorReportFullStop_data();
  void errorReportFullStop();
  void socketFailuresReportEnglishTexts_data();
  void socketFailuresReportEnglishTexts();
  void failureFromEventHandlerIsReported();
  void boxesCopyOnCtrlC_data();
  void boxesCopyOnCtrlC();
  void startupFailureReport();
  void longReportFitsTheScreen();
};

void ErrorReportTest::errorReportFullStop_data() {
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
void ErrorReportTest::errorReportFullStop() {
  QFETCH(std::string, failure);
  QFETCH(QString, shown);
  BoxCloser boxes;
  zorvane::CallHandler([&] { throw zorvane::Failure(failure); });
  QCOMPARE(boxes.Seen().size(), 1);
  QCOMPARE(boxes.Seen().front().text, shown);
  QCOMPARE(boxes.Seen().front().caption, QStringLiteral("Zorvane"));
}

void ErrorReportTest::socketFailuresReportEnglishTexts_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("shown");
  QTest::newRow("refused") << "refused"
                           << "Socket Error # 111\r\nConnection refused.";
  QTest::newRow("reset") << "reset"
                         << "Socket Error # 104\r\nConnection reset by peer.";
  QTest::newRow("timed out") << "timed out"
                             << "Socket Error # 110\r\nConnection timed out.";
  QTest::newRow("unreachable") << "unreachable"
                               << "Socket Error # 101\r\nNetwork is unreachable.";
  // The resolver's code depends on whether a name server is in reach: -2, or -3 without one.
  QTest::newRow("name does not resolve") << "unresolvable"
                                         << "";
}

// Failures below HTTP as a run meets them, and the texts the report shows for them: the README's,
// in any locale (the system's own would be the desktop's language, and no code page 936 text).
void ErrorReportTest::socketFailuresReportEnglishTexts() {
  using namespace std::chrono_literals;
  QFETCH(QString, failure);
  QFETCH(QString, shown);
  constexpr char kNowhere[] = "192.0.2.1";  // TEST-NET-1: routed nowhere on purpose
  zorvane::RequestSettings settings;
  settings.host = "127.0.0.1";
  settings.connectTimeout = 5s;
  settings.idleTimeout = 1s;
  settings.totalTimeout = 10s;
  if (failure == "refused") {
    settings.port = RefusedPort();
  } else if (failure == "unreachable") {
    if (!NetworkUnreachable(kNowhere)) QSKIP("a route to 192.0.2.1 here (run it loopback-only)");
    settings.host = kNowhere;
    settings.port = 9;
  } else if (failure == "unresolvable") {
    settings.host = "no-such-host.zorvane.invalid";
    settings.port = 80;
    const std::string expected = ResolverText(settings.host);
    QVERIFY2(expected.starts_with("Socket Error # -"), expected.c_str());
    shown = QString::fromStdString(expected) + '.';
  } else {
    server_ = std::make_unique<ScriptedServer>(std::vector<Exchange>{
        failure == "reset" ? Exchange().Reset() : Exchange().Pause(10s).Send(Ok("late"))});
    settings.port = server_->port();
  }
  zorvane::SetRequestSettings(*form_, settings);
  BoxCloser boxes;
  Run("http://h/p_a.swf");
  QCOMPARE(boxes.Seen().size(), 1);
  QCOMPARE(boxes.Seen().front().caption, QStringLiteral("Zorvane"));
  QCOMPARE(boxes.Seen().front().text, shown);
}

// A failure thrown from any event handler, outside the run's slot, reaches the same report.
void ErrorReportTest::failureFromEventHandlerIsReported() {
  class Failing : public QObject {
   public:
    bool event(QEvent* event) override {
      if (event->type() == QEvent::User) throw zorvane::Failure(Gbk("播放失败"));
      return QObject::event(event);
    }
  } failing;
  BoxCloser boxes;
  QEvent event(QEvent::User);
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

void ErrorReportTest::boxesCopyOnCtrlC_data() {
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

void ErrorReportTest::boxesCopyOnCtrlC() {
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

void ErrorReportTest::startupFailureReport() {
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

// A failure text of 99,000 bytes in words (a server's status line): the report, its frame and its
// button stay on the screen (1280 x 1024 on the test desktop, with openbox's frames), the text
// scrolls inside it, and Ctrl+C copies the text whole.
void ErrorReportTest::longReportFitsTheScreen() {
  std::string text = "HTTP/1.1 500";
  for (int i = 0; text.size() < 99'000; ++i) text += " word" + std::to_string(i);
  text.resize(99'000);
  QRect frame;
  QRect button;
  QRect room;
  QString copied;
  bool scrolls = false;
  QTimer::singleShot(0, [&] {
    QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
    QWidget* box = QApplication::activeModalWidget();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QTest::qWait(200);  // the window manager's frame
    frame = box->frameGeometry();
    room = box->screen()->availableGeometry();
    const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
    QVERIFY(!buttons.isEmpty());
    button = QRect(buttons.front()->mapToGlobal(QPoint(0, 0)), buttons.front()->size());
    const auto* scroll = box->findChild<QScrollArea*>();
    scrolls = scroll != nullptr && scroll->verticalScrollBar()->maximum() > 0;
    QApplication::clipboard()->clear();
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    copied = QApplication::clipboard()->text();
    QTest::keyClick(box, Qt::Key_Return);
  });
  zorvane::ShowErrorReport(text);
  qInfo("screen %d x %d, report %d x %d at %d, %d", room.width(), room.height(), frame.width(),
        frame.height(), frame.x(), frame.y());
  QVERIFY2(room.contains(frame), "the report reaches past the screen");
  QVERIFY2(room.contains(button), "its button is off the screen");
  QVERIFY(scrolls);
  QVERIFY2(copied.contains(QString::fromStdString(text) + QStringLiteral(".\n")),
           qPrintable(copied.left(200)));
}

ZORVANE_WINDOW_TEST_MAIN(ErrorReportTest)

#include "ErrorReportTest.moc"

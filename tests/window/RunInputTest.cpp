// The window while a run holds it, on a real X display with real input (xdotool and the window
// manager's close message, both queued by the X server while the UI thread waits): presses of
// the disabled run button, the button's look during the request, a close asked during a run that
// ends in its error report. Each case needs a desktop of its own (scripts/with-desktop): it moves
// the pointer and types.

#include <xcb/xcb.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Application.h"
#include "BoxCloser.h"
#include "LoopbackSettings.h"
#include "ScriptedServer.h"
#include "Unit1.h"
#include "Unit1ForTests.h"
#include "WindowFixture.h"

using namespace std::chrono_literals;
using zorvane::TForm1;
using zorvane::test::BoxCloser;
using zorvane::test::Exchange;
using zorvane::test::Ok;
using zorvane::test::ScriptedServer;

namespace {

const std::string kReply = "<m song=\"http://127.0.0.1:1/s.mp3\" >\r\n<p path=\"1.jpg\" />\r\n";
const QString kAddress = QStringLiteral("http://h/p_x.swf");

// Runs a shell command line (xdotool, import); true when it succeeded.
bool Shell(const QString& command) { return std::system(command.toLocal8Bit().constData()) == 0; }

QString PointerTo(WId window, QPoint point) {
  return QStringLiteral("xdotool mousemove --window %1 %2 %3")
      .arg(window)
      .arg(point.x())
      .arg(point.y());
}

// What a window manager sends when the user closes the window (ICCCM WM_DELETE_WINDOW), from a
// connection of its own; the round trip after it returns once the server has passed it on.
bool SendDeleteWindow(WId window) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool sent = xcb_connection_has_error(connection) == 0;
  auto atom = [connection](const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  };
  if (sent) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    sent = xcb_connection_has_error(connection) == 0;
  }
  xcb_disconnect(connection);
  return sent;
}

// Pixels that differ by more than a quarter of the range in any channel.
int DifferingPixels(const QImage& a, const QImage& b) {
  int differing = 0;
  for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
    for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      differing += std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                   std::abs(qBlue(p) - qBlue(q)) > 64;
    }
  }
  return differing;
}

// The window the application made (the one named Form1), while it exists.
TForm1* Form1() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QLatin1String("Form1")) return qobject_cast<TForm1*>(window);
  }
  return nullptr;
}

}  // namespace

class RunInputTest : public QObject {
  Q_OBJECT

 private slots:
  void pressesQueuedDuringRunAreDropped();
  void closeDuringRunClosesAfterReport();
};

// A run held by the server for as long as the test likes: meanwhile 20 clicks on the run button,
// a click into the address field and a letter typed at its start, Tab to the button and two
// spaces on it, then another letter at the field's start. After the run the field has both
// letters, in order, and no second request went out (the address stays one to run); during the
// request the screen showed the button disabled.
void RunInputTest::pressesQueuedDuringRunAreDropped() {
  std::vector<Exchange> script{Exchange().Hold().Send(Ok(kReply))};
  for (int i = 0; i < 30; ++i) script.push_back(Exchange().Send(Ok(kReply)));  // for extra runs
  ScriptedServer server(std::move(script));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString shot = dir.filePath(QStringLiteral("button.png"));

  zorvane::ResponseScanner scanner;
  TForm1 form(scanner);
  zorvane::SetRequestSettings(form, zorvane::test::LoopbackSettings(server.port()));
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Edit1->setText(kAddress);
  const WId window = form.winId();
  const QRect button = form.Button1->geometry();
  const QPoint field(form.Edit1->geometry().right() - 4, form.Edit1->geometry().center().y());
  BoxCloser boxes;

  std::string problem;
  std::jthread user([&] {
    if (!Shell(PointerTo(window, button.center()) + " click 1")) problem = "first click";
    if (!server.WaitForRequests(1, 20s)) problem = "no request";
    // The run waits for the server now: what the screen shows, and input for after the run.
    if (!Shell(QStringLiteral("import -window %1 -crop %2x%3+%4+%5 +repage %6")
                   .arg(window)
                   .arg(button.width())
                   .arg(button.height())
                   .arg(button.x())
                   .arg(button.y())
                   .arg(shot)) ||
        !Shell(QStringLiteral("xdotool click --repeat 20 --delay 15 1")) ||
        !Shell(PointerTo(window, field) + " click 1 key Home type a") ||
        !Shell(QStringLiteral("xdotool key Tab space space")) ||
        !Shell(PointerTo(window, field) + " click 1 key Home type b")) {
      problem = "capture or input";
    }
    server.Release(0);
  });
  QTRY_COMPARE_WITH_TIMEOUT(form.Edit1->text(), "ba" + kAddress, 30000);
  user.join();
  QCOMPARE(problem, std::string());
  // Every queued event has been handled by now; a press that ran again would have asked the
  // server once more (and the button is there to be pressed).
  QCOMPARE(server.Connections(), std::size_t{1});
  QVERIFY(boxes.Seen().isEmpty());
  QVERIFY(form.Button1->isEnabled());

  // The look: the button as the screen showed it during the request, against the button drawn
  // disabled and enabled now (the pointer is away from it).
  const QImage seen = QImage(shot).convertToFormat(QImage::Format_RGB32);
  QCOMPARE(seen.size(), button.size());
  const QImage enabled = form.Button1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  form.Button1->setEnabled(false);
  const QImage disabled = form.Button1->grab().toImage().convertToFormat(QImage::Format_RGB32);
  form.Button1->setEnabled(true);
  QVERIFY(DifferingPixels(enabled, disabled) > 20);
  const int offDisabled = DifferingPixels(seen, disabled);
  QVERIFY2(offDisabled <= 3, qPrintable(QStringLiteral("%1 pixels differ from the disabled look, "
                                                       "%2 from the enabled one")
                                            .arg(offDisabled)
                                            .arg(DifferingPixels(seen, enabled))));
}

// The window manager's close arrives while the run waits; the run ends in its error report. The
// report is shown with the window still there, and after OK the window closes by itself: the
// program's loop ends with exit code 0.
void RunInputTest::closeDuringRunClosesAfterReport() {
  ScriptedServer server(
      {Exchange().Hold().Send("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n")});
  auto& application = *static_cast<zorvane::TApplication*>(QCoreApplication::instance());
  // Answers each box as a user does: once it is on the screen and has the focus, so after the
  // events that came before it. What it showed, and whether the window was there with it.
  QStringList reports;
  bool windowShownWithReport = false;
  QTimer user;
  user.setInterval(1);
  connect(&user, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || !box->windowHandle()->isExposed() ||
        QGuiApplication::focusWindow() != box->windowHandle()) {
      return;
    }
    reports.append(box->text());
    windowShownWithReport = Form1() != nullptr && Form1()->isVisible();
    QTest::keyClick(box, Qt::Key_Enter);
  });
  user.start();
  // Bounded: a close that was lost leaves the loop running.
  QTimer watchdog;
  watchdog.setSingleShot(true);
  connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  watchdog.start(30s);

  std::string problem;
  std::jthread input;
  QTimer::singleShot(0, [&] {
    TForm1& form = *Form1();
    zorvane::SetRequestSettings(form, zorvane::test::LoopbackSettings(server.port()));
    form.Edit1->setText(kAddress);
    if (!QTest::qWaitForWindowActive(&form)) problem = "window not active";
    const WId window = form.winId();
    const QPoint button = form.Button1->geometry().center();
    input = std::jthread([&, window, button] {
      if (!Shell(PointerTo(window, button) + " click 1")) problem = "click";
      if (!server.WaitForRequests(1, 20s)) problem = "no request";
      if (!SendDeleteWindow(window)) problem = "close message";
      server.Release(0);
    });
  });
  const int code = application.Run();
  input.join();
  QCOMPARE(problem, std::string());
  QCOMPARE(code, 0);
  QCOMPARE(reports, QStringList{QStringLiteral("HTTP/1.1 503 Service Unavailable.")});
  QVERIFY(windowShownWithReport);
  QVERIFY(Form1() == nullptr);
}

ZORVANE_WINDOW_TEST_MAIN(RunInputTest)

#include "RunInputTest.moc"

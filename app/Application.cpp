#include "Application.h"

#include <cxxabi.h>
#include <malloc.h>

#include <QAccessible>
#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <thread>
#include <typeinfo>

#include "AnsiText.h"
#include "Failure.h"
#include "MediaPlayerPane.h"
#include "MemoAccessible.h"
#include "MessageBoxes.h"
#include "PlayDataFetch.h"
#include "Unit1.h"

namespace zorvane {

namespace {

// Blocks of 1 MiB and more come from the system and go back to it when freed. Left to itself,
// glibc raises that bound as large blocks are freed (a reply's buffer while it grows) and then
// keeps every freed block below 32 MiB in the process, the steps by which a large album's list
// and results text grow among them.
//
// And one heap for every thread: the threads beside the window's (the toolkit's, the media
// framework's, the font database's at start) allocate little, and a heap each would keep free
// memory that the others cannot use (0.2-0.4 MiB over a playing run).
void SetUpHeap() {
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_ARENA_MAX, 1);
}

// Settings that Qt reads once, when the application object is created; hands argc on.
int& PrepareQt(int& argc) {
  SetUpHeap();
  // The player's engine hears GStreamer through a bus watch on GLib's main context, which Qt
  // runs only with its GLib event loop: a QT_NO_GLIB from outside would leave it deaf.
  qunsetenv("QT_NO_GLIB");
  // The window scales itself by the screen's dpi in whole pixels; Qt's fractional scaling on
  // top of that would scale it twice.
  qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  // Qt's raster engine hands each fill of 96 pixel rows or more (the results pane's scroll bar
  // has some) to a pool of threads in parts and waits for them: up to one thread a processor,
  // each kept 30 s with its stack and malloc arena (8 threads on 15 processors, 0.3 MiB of a
  // playing run), for a bar that one thread repaints as fast. With this set Qt 6.8 fills on the
  // calling thread; Qt 6.4 fills on its global pool, which LimitPaintThreads keeps to one thread.
  qputenv("QT_NO_GUI_THREADPOOL", "1");
  return argc;
}

// The program gives Qt's global pool no work of its own.
void LimitPaintThreads() { QThreadPool::globalInstance()->setMaxThreadCount(1); }

// Qt's accessibility bridge connects to the session bus when it is first asked for; in a session
// without one, D-Bus starts one then (dbus-launch), tens of milliseconds in which the main thread
// only waits. The font database, which the window needs next, loads meanwhile on a thread of its
// own (QFontDatabase is thread-safe), instead of after the wait.
void ConnectAccessibilityBesideFonts() {
  std::thread fonts([] { QFontDatabase::families(); });
  QAccessible::isActive();
  fonts.join();
}

// Calls then once, after the window's first expose has been handled (its first paint is done).
class AfterFirstExpose : public QObject {
 public:
  AfterFirstExpose(QWindow* window, std::function<void()> then)
      : QObject(window), window_(window), then_(std::move(then)) {
    if (window_->isExposed()) {
      Queue();
    } else {
      window_->installEventFilter(this);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed()) {
      window_->removeEventFilter(this);
      Queue();
    }
    return false;
  }

 private:
  void Queue() {
    QMetaObject::invokeMethod(
        this, [this] { then_(); }, Qt::QueuedConnection);
  }

  QWindow* window_;
  std::function<void()> then_;
};

}  // namespace

ProgramArguments::ProgramArguments(const char* programName)
    : name(programName != nullptr && *programName != '\0' ? programName : "zorvane") {
  argv[0] = name.data();
}

TApplication::TApplication(const char* programName)
    : ProgramArguments(programName), QApplication(PrepareQt(argc), argv) {
  // The user-facing texts are Simplified Chinese, the toolkit's own (OK, context menus) too.
  if (translator_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&translator_);
  }
  setWindowIcon(QIcon(QStringLiteral(":/icons/zorvane.png")));
  InstallMemoAccessible();
  LimitPaintThreads();
}

TApplication::~TApplication() = default;

int TApplication::Run() {
  try {
    RequireAnsiCodec();
    ConnectAccessibilityBesideFonts();
    form_ = std::make_unique<TForm1>(scanner_);
  } catch (const std::exception& failure) {
    ShowStartupFailure(failure);
    return 1;
  }
  form_->show();
  form_->activateWindow();
  // The window is painted first; the media player, whose framework takes longer to start than
  // the window (most of all on a first start, when GStreamer builds its plug-in registry), is
  // checked and made right after, and so is the play-data request (its module, with libcurl).
  // Should either fail (an element missing, a pipeline that cannot be made, the module missing),
  // the window goes and the start-up failure report ends the program, exit code 1.
  new AfterFirstExpose(form_->windowHandle(), [this] {
    try {
      form_->wmp1->CreatePlayer();
      PreparePlayDataFetch();
    } catch (const std::exception& failure) {
      form_->hide();
      setQuitOnLastWindowClosed(false);
      ShowStartupFailure(failure);
      exit(1);
      return;
    }
    // So is what the first press would draw first: the results' glyphs, the button's disabled look.
    form_->PrepareFirstRun();
  });
  const int code = exec();
  form_.reset();
  scanner_.ResponseText.Clear();
  return code;
}

void TApplication::HandleException(const std::exception& failure) {
  ShowErrorReport(FailureText(failure));
}

void TApplication::ShowStartupFailure(const std::exception& failure) {
  ShowStartupFailureReport(FailureKind(failure), FailureText(failure));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& failure) {
    HandleException(failure);
    return true;
  }
}

std::string FailureText(const std::exception& failure) {
  if (const auto* known = dynamic_cast<const Failure*>(&failure)) return known->text();
  return failure.what();
}

QString FailureKind(const std::exception& failure) {
  const char* mangled = typeid(failure).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  QString kind = QString::fromLatin1(status == 0 && demangled != nullptr ? demangled : mangled);
  std::free(demangled);
  const qsizetype colons = kind.lastIndexOf(QLatin1String("::"));
  return colons < 0 ? kind : kind.mid(colons + 2);
}

}  // namespace zorvane

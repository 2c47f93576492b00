// Preloaded into a Qt program by the start-up and playback benchmarks. It notes the time from
// exec to the first expose of any window (the launcher puts its clock reading just before exec
// into ZORVANE_BENCH_EXEC_NS) and writes one line, "<expose ns> <press ns> <position ms>\n", to
// the file descriptor named by ZORVANE_BENCH_FD. Nothing happens without those two variables.
//
// By itself it writes the line a moment after the expose and ends the process (press and
// position -1). With ZORVANE_BENCH_RUN_MS it goes on, a moment after the expose: it presses the
// run button (the widget named Button1; ZORVANE_BENCH_ADDRESS was put into the one named Edit1
// at the expose), or, in a window without one, starts its media player; notes that moment
// (monotonic ns); lets the program run that many milliseconds; then writes the line with the
// player's position and closes the window, so that the program ends the way a user ends it (with
// ZORVANE_BENCH_SMAPS, a copy of /proc/self/smaps at that moment goes to that path followed by
// a full stop and the application's name).
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "Moments.h"

namespace {

using zorvane::bench::kSettleMs;
using zorvane::bench::MonotonicNs;

// A player: an object with a position to read and a play() to call (the program's engine, the
// bare window's playbin).
bool IsPlayer(const QObject* object) {
  const QMetaObject* meta = object->metaObject();
  return meta->indexOfProperty("position") >= 0 && meta->indexOfMethod("play()") >= 0;
}

class ExposeWatch : public QObject {
 public:
  ExposeWatch(QObject* parent, long long execNs, int fd)
      : QObject(parent), execNs_(execNs), fd_(fd) {
    const char* runMs = std::getenv("ZORVANE_BENCH_RUN_MS");
    runMs_ = runMs != nullptr ? std::atoi(runMs) : -1;
    const char* address = std::getenv("ZORVANE_BENCH_ADDRESS");
    if (address != nullptr) address_ = QString::fromUtf8(address);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWidgetType()) {
      if (watched->parent() == nullptr && root_ == nullptr) root_ = watched;
      if (edit_ == nullptr && watched->objectName() == QLatin1String("Edit1")) edit_ = watched;
      if (button_ == nullptr && watched->objectName() == QLatin1String("Button1"))
        button_ = watched;
    }
    auto* window = qobject_cast<QWindow*>(watched);
    if (exposeNs_ < 0 && event->type() == QEvent::Expose && window != nullptr &&
        window->isExposed()) {
      exposeNs_ = MonotonicNs() - execNs_;
      window_ = window;
      // The address is in the field long before the press, as a user types it before pressing
      // (its paint is not the press's).
      if (runMs_ >= 0 && edit_ != nullptr) edit_->setProperty("text", address_);
      QTimer::singleShot(kSettleMs, this, [this] { runMs_ < 0 ? Report() : Press(); });
    }
    return false;
  }

 private:
  QObject* Player() const {
    QObject* const tops[] = {root_.data(), QCoreApplication::instance()};
    for (QObject* top : tops) {
      if (top == nullptr) continue;
      for (QObject* child : top->findChildren<QObject*>()) {
        if (IsPlayer(child)) return child;
      }
    }
    return nullptr;
  }

  void Press() {
    pressNs_ = MonotonicNs();
    if (button_ != nullptr) {
      QMetaObject::invokeMethod(button_, "click");
    } else if (QObject* player = Player()) {
      QMetaObject::invokeMethod(player, "play");
    }
    QTimer::singleShot(runMs_, this, [this] { Close(); });
  }

  void Close() {
    // For finding where the memory goes: the mappings at this moment, when asked for.
    if (const char* smaps = std::getenv("ZORVANE_BENCH_SMAPS")) {
      QFile in(QStringLiteral("/proc/self/smaps"));
      QFile out(QString::fromLocal8Bit(smaps) + u'.' + QCoreApplication::applicationName());
      if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
    }
    const QObject* player = Player();
    position_ = player != nullptr ? player->property("position").toLongLong() : -1;
    Write();
    if (window_ != nullptr) window_->close();
  }

  void Write() {
    const std::string text = std::to_string(exposeNs_) + " " + std::to_string(pressNs_) + " " +
                             std::to_string(position_) + "\n";
    if (write(fd_, text.data(), text.size()) < 0) _exit(3);
    close(fd_);
  }

  void Report() {
    Write();
    _exit(0);
  }

  long long execNs_;
  int fd_;
  int runMs_ = -1;
  QString address_;
  long long exposeNs_ = -1;
  long long pressNs_ = -1;
  long long position_ = -1;
  QPointer<QObject> root_;
  QPointer<QObject> edit_;
  QPointer<QObject> button_;
  QPointer<QWindow> window_;
};

void InstallExposeWatch() {
  const char* execNs = std::getenv("ZORVANE_BENCH_EXEC_NS");
  const char* fd = std::getenv("ZORVANE_BENCH_FD");
  if (execNs == nullptr || fd == nullptr) return;
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new ExposeWatch(app, std::atoll(execNs), std::atoi(fd)));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallExposeWatch)

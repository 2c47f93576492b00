// Preloaded into zorvane by the run benchmark, which presses 确定 from outside (xdotool on the X
// display). Writes lines to the file descriptor named by ZORVANE_BENCH_FD; nothing happens
// without it.
//   "ready X Y"   a moment after the window's first expose (its media player made): the run
//                 button's centre in the window's coordinates, where to click
//   "shown PRESS SHOWN BASE PEAK LINES END LAST"
//                 once the results pane has been painted after a run: when the button got the
//                 mouse release (monotonic ns), when that paint had been flushed, the resident
//                 memory just before the press and its peak from then to the paint (KiB), what
//                 the pane reads out to assistive technology (its line breaks, 1 when its last
//                 line is scrolled to, its last non-empty line)
// After ZORVANE_BENCH_PRESSES such runs (1 when unset) it closes the window, so that the program
// ends as a user ends it.
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <string>

#include "Moments.h"

namespace {

using zorvane::bench::kSettleMs;
using zorvane::bench::MonotonicNs;

// A "Name:   N kB" figure of /proc/self/status.
long StatusKiB(const char* name) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray key = QByteArray(name) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').front().toLong();
  }
  return -1;
}

// Sets the peak resident memory back to the resident memory of now.
void ResetPeak() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

class RunWatch : public QObject {
 public:
  RunWatch(QObject* parent, int fd) : QObject(parent), fd_(fd) {
    const char* presses = std::getenv("ZORVANE_BENCH_PRESSES");
    presses_ = presses != nullptr ? std::atoi(presses) : 1;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWidgetType() && (button_ == nullptr || memo_ == nullptr)) Note(watched);
    switch (event->type()) {
      case QEvent::Expose:
        if (!exposed_ && qobject_cast<QWindow*>(watched) != nullptr) {
          exposed_ = true;
          QTimer::singleShot(kSettleMs, this, [this] { Ready(); });
        }
        break;
      case QEvent::MouseButtonRelease:
        if (watched == button_ && state_ == State::kIdle && button_->isEnabled()) {
          ResetPeak();
          baseKiB_ = StatusKiB("VmRSS");
          pressNs_ = MonotonicNs();
          state_ = State::kPressed;
        }
        break;
      case QEvent::EnabledChange:
        if (watched == button_ && state_ == State::kPressed && button_->isEnabled())
          state_ = State::kRan;
        break;
      case QEvent::Paint:
        if (state_ == State::kRan && memo_ != nullptr && watched == memo_->viewport()) {
          state_ = State::kPainted;
          // Runs once the paint has been handled and the window's contents flushed.
          QMetaObject::invokeMethod(
              this, [this] { Shown(); }, Qt::QueuedConnection);
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  enum class State { kIdle, kPressed, kRan, kPainted };

  void Note(QObject* widget) {
    const QString name = widget->objectName();
    if (name == QLatin1String("Button1")) button_ = static_cast<QWidget*>(widget);
    if (name == QLatin1String("Memo1")) memo_ = qobject_cast<QAbstractScrollArea*>(widget);
  }

  void Ready() {
    if (button_ == nullptr || memo_ == nullptr) return Write("no run button or results pane\n");
    const QPoint centre = button_->mapTo(button_->window(), button_->rect().center());
    Write("ready " + std::to_string(centre.x()) + " " + std::to_string(centre.y()) + "\n");
  }

  void Shown() {
    const long long shownNs = MonotonicNs();
    const long peakKiB = StatusKiB("VmHWM");
    QString text;
    if (QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(memo_)) {
      text = pane->text(QAccessible::Value);
    }
    const qsizetype breaks = text.count(u'\n');
    while (text.endsWith(u'\n')) text.chop(1);
    const QString last = text.mid(text.lastIndexOf(u'\n') + 1);
    const QScrollBar* bar = memo_->verticalScrollBar();
    Write("shown " + std::to_string(pressNs_) + " " + std::to_string(shownNs) + " " +
          std::to_string(baseKiB_) + " " + std::to_string(peakKiB) + " " + std::to_string(breaks) +
          " " + (bar->value() == bar->maximum() ? "1 " : "0 ") + last.toStdString() + "\n");
    state_ = State::kIdle;
    if (++runs_ >= presses_) button_->window()->close();
  }

  void Write(const std::string& line) {
    if (write(fd_, line.data(), line.size()) < 0) _exit(3);
  }

  int fd_;
  int presses_ = 1;
  int runs_ = 0;
  bool exposed_ = false;
  State state_ = State::kIdle;
  long baseKiB_ = 0;
  long long pressNs_ = 0;
  QPointer<QWidget> button_;
  QPointer<QAbstractScrollArea> memo_;
};

void InstallRunWatch() {
  const char* fd = std::getenv("ZORVANE_BENCH_FD");
  if (fd == nullptr) return;
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new RunWatch(app, std::atoi(fd)));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallRunWatch)

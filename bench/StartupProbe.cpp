// Preloaded into a Qt program by the start-up benchmark. At the first expose of any window it
// notes the time since exec (the launcher puts its clock reading just before exec into
// ZORVANE_BENCH_EXEC_NS), lets the program settle for a moment, then writes
// "<ns from exec to first expose> <peak RSS in KiB>\n" to the file descriptor named by
// ZORVANE_BENCH_FD and ends the process. Nothing happens without those two variables.
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr int kSettleMs = 300;

long long NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

long PeakRssKiB() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtol(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return kib;
}

class ExposeWatch : public QObject {
 public:
  ExposeWatch(QObject* parent, long long execNs, int fd)
      : QObject(parent), execNs_(execNs), fd_(fd) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(watched);
    if (!seen_ && event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
      seen_ = true;
      const long long exposeNs = NowNs() - execNs_;
      QTimer::singleShot(kSettleMs, [this, exposeNs] { Report(exposeNs); });
    }
    return false;
  }

 private:
  void Report(long long exposeNs) {
    const std::string text = std::to_string(exposeNs) + " " + std::to_string(PeakRssKiB()) + "\n";
    if (write(fd_, text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }

  long long execNs_;
  int fd_;
  bool seen_ = false;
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

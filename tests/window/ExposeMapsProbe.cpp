// Preloaded into the real program by binary-check.sh: at the first expose of any of its windows it
// copies /proc/self/maps, the shared objects mapped at that moment, to the file named by
// ZORVANE_TEST_MAPS (written whole under another name first, then renamed, so that a reader never
// sees half of it). Nothing happens without that variable.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWindow>
#include <cstdlib>

namespace {

class ExposeMaps : public QObject {
 public:
  ExposeMaps(QObject* parent, QString path) : QObject(parent), path_(std::move(path)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* window = qobject_cast<QWindow*>(watched);
    if (!done_ && event->type() == QEvent::Expose && window != nullptr && window->isExposed()) {
      done_ = true;
      QFile in(QStringLiteral("/proc/self/maps"));
      QFile out(path_ + QStringLiteral(".part"));
      if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) {
        out.write(in.readAll());
        out.close();
        QFile::rename(out.fileName(), path_);
      }
    }
    return false;
  }

 private:
  QString path_;
  bool done_ = false;
};

void InstallExposeMaps() {
  const char* path = std::getenv("ZORVANE_TEST_MAPS");
  if (path == nullptr) return;
  QCoreApplication* app = QCoreApplication::instance();
  app->installEventFilter(new ExposeMaps(app, QString::fromLocal8Bit(path)));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallExposeMaps)

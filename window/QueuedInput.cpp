#include "QueuedInput.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

namespace zorvane {

namespace {

class DropPresses : public QObject {
 public:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

void HandleQueuedInput(QWidget& button) {
  DropPresses filter;
  button.installEventFilter(&filter);
  // Handles what is queued, asks the window system for what it has sent and not yet been read
  // (an X server answers the round trip only after the events it sent before), and delivers that
  // too. A press the user makes after this point meets the button as usual.
  QGuiApplication::sync();
  button.removeEventFilter(&filter);
}

}  // namespace zorvane

#include "Announcer.h"

#include <QAccessible>
#include <QApplication>
#include <QTimerEvent>
#include <QWidget>
#include <algorithm>

namespace zorvane {

namespace {

// About how long a screen reader's default voice takes: a pause, then a little per character
// (a Chinese character or a digit is a syllable).
constexpr int kPauseMs = 300;
constexpr int kCharacterMs = 170;

}  // namespace

Announcer& Announcer::Instance() {
  static Announcer* announcer = new Announcer;  // lives as long as the application
  return *announcer;
}

int Announcer::SpeakingTime(const QString& text) {
  return kPauseMs + kCharacterMs * static_cast<int>(text.size());
}

void Announcer::Announce(const QWidget* from, Kind kind, const QString& message) {
  if (message.isEmpty() || from == nullptr) return;
  QWidget* window = from->window();
  const auto same = std::find_if(waiting_.begin(), waiting_.end(),
                                 [kind](const Waiting& w) { return w.kind == kind; });
  if (same != waiting_.end()) {
    same->message = message;
    same->window = window;
  } else {
    waiting_.push_back({kind, message, window});
  }
  // Said from the event loop: what made the message (a focus change, a run) reaches the screen
  // reader first.
  if (!pause_.isActive()) pause_.start(0, this);
}

void Announcer::Wait(int ms) { pause_.start(ms, this); }

void Announcer::timerEvent(QTimerEvent* event) {
  if (event->timerId() != pause_.timerId()) return QObject::timerEvent(event);
  pause_.stop();
  SayNext();
}

void Announcer::SayNext() {
  if (waiting_.empty()) return;
  const Waiting next = waiting_.front();
  waiting_.erase(waiting_.begin());
  if (next.window != nullptr) Say(next.window, next.message);
  const QString& message = next.message;
  pause_.start(SpeakingTime(message), this);
}

void Announcer::Say(QWidget* window, const QString& message) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  if (!QAccessible::isActive()) return;
  QWidget* focused = QApplication::focusWidget();
  QAccessibleAnnouncementEvent announcement(focused != nullptr ? focused : window, message);
  QAccessible::updateAccessibility(&announcement);
#else
  // Qt 6.4 has no announcement, and hands a changed name or description to the screen reader
  // without its text (Orca then says nothing); what it cannot say here, the controls show.
  (void)window;
  (void)message;
#endif
}

}  // namespace zorvane

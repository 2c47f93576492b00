#pragma once
// What a screen reader is told in passing: the player's state and the seek bar's time. A
// message is said once, as Qt's accessibility announcement (Qt 6.8 and later; Orca speaks it as
// it comes). Speech cuts what it is saying for what comes next: a message waits until the one
// before has had about the time it takes to say, and a newer message of the same kind replaces
// one still waiting.

#include <QBasicTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

namespace zorvane {

class Announcer : public QObject {
 public:
  enum class Kind { PlayerState, Time };

  // The application's one announcer.
  static Announcer& Instance();

  // Says message in the window of from.
  void Announce(const QWidget* from, Kind kind, const QString& message);
  // Holds the messages for ms, while the screen reader says something else (a control that took
  // the focus with a new name).
  void Wait(int ms);
  // How long saying text takes about, in milliseconds.
  static int SpeakingTime(const QString& text);

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  struct Waiting {
    Kind kind;
    QString message;
    QPointer<QWidget> window;
  };

  void SayNext();
  static void Say(QWidget* window, const QString& message);

  std::vector<Waiting> waiting_;  // in the order they came, one of each kind at most
  QBasicTimer pause_;             // runs while the last message said is being spoken
};

}  // namespace zorvane

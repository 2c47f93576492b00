#pragma once
// The application object: Qt's application with its Chinese translations and its icon, the
// window it owns with the reply's state that the window's runs fill, and the two reports through
// which failures reach the user. TApplication is the VCL's class of that object in the original
// Windows program, kept with the window's names (Unit1.h).

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>
#include <memory>
#include <string>

#include "HandlerBoundary.h"
#include "ResponseScanner.h"

namespace zorvane {

class TForm1;

// What QApplication keeps by reference for its whole life: the program's name and nothing else,
// so that Qt's own options (-style, -reverse, ...) never reach it.
struct ProgramArguments {
  explicit ProgramArguments(const char* programName);
  std::string name;
  int argc = 1;
  char* argv[2] = {nullptr, nullptr};
};

// No Q_OBJECT: it adds no signals or slots, and moc wants QObject as the first base.
class TApplication : private ProgramArguments, public QApplication, public ExceptionHandler {
 public:
  explicit TApplication(const char* programName);
  ~TApplication() override;

  // Creates Form1, shows it, makes its media player and runs the loop until the window closes.
  // Returns the exit code: 0 after a normal close, 1 when the window or its player could not be
  // made (after the start-up report).
  int Run();

  // The standard error report: the failure's text in a box captioned with the program's title.
  void HandleException(const std::exception& failure) override;
  // The start-up failure report.
  void ShowStartupFailure(const std::exception& failure);

  // A failure thrown from an event handler ends up in the standard error report.
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QTranslator translator_;
  // The reply's state of the window's runs: for the whole process, so declared before the window.
  ResponseScanner scanner_;
  std::unique_ptr<TForm1> form_;
};

// The failure's text as 8-bit text.
std::string FailureText(const std::exception& failure);
// The failure's kind as the start-up report names it: its class name without namespaces.
QString FailureKind(const std::exception& failure);

}  // namespace zorvane

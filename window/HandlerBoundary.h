#pragma once
// Where a handler's failure leaves Qt's call stack. Qt does not carry exceptions through its
// event loop, so each slot that runs a handler goes through CallHandler; the failure then goes to
// the application's standard error report and the event loop carries on.

#include <exception>
#include <functional>

namespace zorvane {

// Implemented by the application object: its standard error report.
class ExceptionHandler {
 public:
  virtual void HandleException(const std::exception& failure) = 0;

 protected:
  ~ExceptionHandler() = default;
};

// Runs handler. A failure it throws goes to the application's report when the application is an
// ExceptionHandler; otherwise it is thrown on.
void CallHandler(const std::function<void()>& handler);

}  // namespace zorvane

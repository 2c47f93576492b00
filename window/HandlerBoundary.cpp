/*
 * Hands a std::exception from a handler to the application object, or rethrows it when that object
 * cannot report it.
 */
#include "HandlerBoundary.h"

#include <QCoreApplication>

namespace zorvane {

void CallHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    auto* application = dynamic_cast<ExceptionHandler*>(QCoreApplication::instance());
    if (application == nullptr) throw;
    application->HandleException(failure);
  }
}

}  // namespace zorvane

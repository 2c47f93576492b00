// Start-up: the application, the window, the loop.

#include "Application.h"

int main(int /*argc*/, char** argv) {
  zorvane::TApplication application(argv[0]);
  return application.Run();
}

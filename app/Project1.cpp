// Start-up: the application with its title, the window, the loop.

#include "Application.h"

int main(int /*argc*/, char** argv) {
  zorvane::TApplication application(argv[0]);
  application.SetTitle(QStringLiteral("Zorvane"));
  return application.Run();
}

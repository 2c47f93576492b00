// Start-up: the application, the window, the loop. Project1 is the original Windows program's
// name for its start-up module (the VCL's default), kept with the window's names (Unit1.h).

#include "Application.h"

int main(int /*argc*/, char** argv) {
  zorvane::TApplication application(argv[0]);
  return application.Run();
}

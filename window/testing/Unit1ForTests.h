#pragma once
// What the window's tests and benchmarks reach in TForm1 that the program itself never does.
// Only targets that link zorvane_window_testing see this folder; Unit1ForTests.cpp defines it,
// as TForm1's friend.

#include "PlayDataRequest.h"

namespace zorvane {

class TForm1;

// Sends form's runs to settings' host and port, with its waits (a loopback server, shorter
// waits), instead of the build's play-data host.
void SetRequestSettings(TForm1& form, const RequestSettings& settings);

}  // namespace zorvane

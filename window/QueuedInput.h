#pragma once
// Input that the window system queued while a run held the UI thread. It is handled when the run
// is over, in the order it came, except for presses aimed at the run button: they were made while
// the button was disabled, so they ask for nothing now.

class QWidget;

namespace zorvane {

// Delivers every event the window system has queued until now. Mouse presses, releases and
// double clicks on button, and keys sent to it, are dropped on the way.
void HandleQueuedInput(QWidget& button);

}  // namespace zorvane

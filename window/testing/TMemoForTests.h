#pragma once
// What the results pane's tests read in TMemo that the program itself never does. Only targets
// that link zorvane_window_testing see this folder.

namespace zorvane {

class TMemo;

// Lines that memo laid out for its last paint (the ones in view): what painting costs.
int LinesLaidOut(const TMemo& memo);

}  // namespace zorvane

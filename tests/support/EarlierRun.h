#pragma once
// The scanner's state as the window holds it after an earlier run, for tests that check what a
// run changes and what it leaves alone.

#include <memory>

#include "ResponseScanner.h"

namespace zorvane::test {

// As FormCreate leaves it, with a picture and a reply from an earlier run.
inline void LeaveEarlierRun() {
  PictureList = std::make_unique<StringList>(StringList{"earlier.jpg"});
  ResponseText.Assign("earlier reply");
}

// As FormClose leaves it.
inline void ForgetRuns() {
  PictureList.reset();
  ResponseText.Clear();
}

}  // namespace zorvane::test

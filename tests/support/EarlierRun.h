#pragma once
// The scanner's state as the window leaves it after an earlier run, for tests that check what a
// run changes and what it leaves alone.

#include <memory>

#include "ResponseScanner.h"

namespace zorvane::test {

// As FormCreate leaves it, with a picture and a reply from an earlier run.
inline void LeaveEarlierRun(ResponseScanner& scanner) {
  scanner.PictureList = std::make_unique<StringList>(StringList{"earlier.jpg"});
  scanner.ResponseText.Assign("earlier reply");
}

}  // namespace zorvane::test

/*
 * Reads TMemo's own counts and forwards to its Append.
 */
#include "TMemoForTests.h"

#include "TMemo.h"

namespace zorvane {

int LinesLaidOut(const TMemo& memo) { return memo.laidOut_; }

// A Length() of 0 gives 1, as for an empty QTextDocument.
int CharacterCount(const TMemo& memo) { return static_cast<int>(memo.lines_.Length()) + 1; }

int BlockCount(const TMemo& memo) { return memo.lines_.LineCount(); }

void AppendText(TMemo& memo, std::string_view text) { memo.Append(text); }

}  // namespace zorvane

#pragma once
// What the results pane's tests and benchmarks reach in TMemo that the program itself never does,
// in the terms of the QPlainTextEdit the pane stands in for. Only targets that link
// zorvane_window_testing see this folder; TMemoForTests.cpp defines these, as TMemo's friends.

#include <string_view>

namespace zorvane {

class TMemo;

// Lines that memo laid out for its last paint (the ones in view): what painting costs.
int LinesLaidOut(const TMemo& memo);
// As a QTextDocument counts: the shown text's characters, and one for the end.
int CharacterCount(const TMemo& memo);
// As a QTextDocument counts its blocks: the shown lines.
int BlockCount(const TMemo& memo);
// Appends text at the end as it stands, any bytes (the program appends whole lines, AppendLine),
// and shows the end.
void AppendText(TMemo& memo, std::string_view text);

}  // namespace zorvane

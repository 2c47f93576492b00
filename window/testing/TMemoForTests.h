#pragma once
// What the results pane's tests read in TMemo that the program itself never does, in the terms
// of the QPlainTextEdit the pane stands in for. Only targets that link zorvane_window_testing see
// this folder.

#include <QPlainTextEdit>

namespace zorvane {

class TMemo;

// Lines that memo laid out for its last paint (the ones in view): what painting costs.
int LinesLaidOut(const TMemo& memo);
// As a QTextDocument counts: the shown text's characters, and one for the end.
int CharacterCount(const TMemo& memo);
// As a QTextDocument counts its blocks: the shown lines.
int BlockCount(const TMemo& memo);
// The pane never wraps a long line.
QPlainTextEdit::LineWrapMode LineWrapMode(const TMemo& memo);

}  // namespace zorvane

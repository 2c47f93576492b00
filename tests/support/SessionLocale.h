#pragma once
// Tests that run a second time as on a desktop of another language: ctest sets
// ZORVANE_TEST_SESSION to the session's locale (zh_CN.UTF-8), and the test program's main() puts
// the environment such a desktop gives its programs in place before anything reads it.

#include <string>

namespace zorvane::test {

// Under ZORVANE_TEST_SESSION=ll_CC.CHARSET: LANG set to it, LANGUAGE to "ll_CC:ll" (as Debian's
// desktops set it), and no LC_ variable of the machine's above them. Otherwise nothing.
void EnterSession();

// True in such a second run.
bool InSession();

// Empty when the run is no such second run, or when the C library speaks the session's language
// here (after setlocale(LC_ALL, ""), which the program's Qt makes at start-up); otherwise why not
// (the locale not generated, its translations not installed): the run would prove nothing and
// is skipped.
std::string SessionMissing();

}  // namespace zorvane::test

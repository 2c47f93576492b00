// The main() of the request's test programs: the C library's locale from the environment, as the
// program's Qt sets it at start-up, so that a run in another language's session meets the
// system's texts in that language, as the program does.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "SessionLocale.h"

int main(int argc, char** argv) {
  zorvane::test::EnterSession();
  std::setlocale(LC_ALL, "");
  testing::InitGoogleTest(&argc, argv);
  const std::string missing = zorvane::test::SessionMissing();
  if (!missing.empty()) {
    // The marker ctest takes for a skip (gtest_discover_tests' SKIP_REGULAR_EXPRESSION).
    std::printf("[  SKIPPED ] %s\n", missing.c_str());
    return 0;
  }
  return RUN_ALL_TESTS();
}

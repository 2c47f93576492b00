/*
 * Runs tests in the language session named by ZORVANE_TEST_SESSION, and does nothing when that is
 * unset or empty. EnterSession rewrites the environment, so it must come before the setlocale call
 * that reads it; SessionMissing comes after, as it checks what that call achieved.
 */
#include "SessionLocale.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace zorvane::test {
namespace {

const char* Session() {
  const char* session = std::getenv("ZORVANE_TEST_SESSION");
  return session != nullptr && *session != '\0' ? session : nullptr;
}

}  // namespace

bool InSession() { return Session() != nullptr; }

void EnterSession() {
  const char* session = Session();
  if (session == nullptr) return;
  const std::string locale = session;
  // "de_DE.UTF-8" gives territory "de_DE" and language "de", so LANGUAGE becomes "de_DE:de".
  const std::string territory = locale.substr(0, locale.find('.'));
  const std::string language = territory.substr(0, territory.find('_'));
  ::setenv("LANG", locale.c_str(), 1);
  ::setenv("LANGUAGE", (territory + ':' + language).c_str(), 1);
  // Each of these would override LANG.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE"}) ::unsetenv(name);
}

std::string SessionMissing() {
  const char* session = Session();
  if (session == nullptr) return {};
  // A null locale only queries the current setting and changes nothing.
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == nullptr || std::strcmp(messages, session) != 0) {
    return std::string("no ") + session + " locale here (the C library's messages are in '" +
           (messages ? messages : "?") + "'): scripts/add-locale " + session;
  }
  // Untranslated, the run would pass whatever the program does with the system's texts.
  if (std::strcmp(std::strerror(ECONNREFUSED), "Connection refused") == 0) {
    return std::string("the C library's ") + session +
           " messages are not installed (Debian: libc-l10n)";
  }
  return {};
}

}  // namespace zorvane::test

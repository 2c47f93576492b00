#pragma once
// The C library's texts for the errors a request ends with, always in the English the program's
// reports promise. Qt sets the C library's locale from the desktop at start-up, and strerror and
// gai_strerror then answer in the desktop's language, as UTF-8, where the report expects plain
// ASCII or code page 936.

#include <locale.h>

#include <string>

namespace zorvane {

// errno's text: the program's own for the errors its README names, the C library's in the C
// locale for any other.
std::string SocketErrorText(int error);

// getaddrinfo's text for its code (EAI_*), likewise.
std::string ResolverErrorText(int code);

// While it lives, the C library answers the calling thread in the C locale, whatever the
// process's: for texts the program only passes on (libcurl writes strerror's text into its error
// messages, the standard library into std::system_error's).
class CLocaleScope {
 public:
  CLocaleScope();
  ~CLocaleScope();
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t before_;
};

}  // namespace zorvane

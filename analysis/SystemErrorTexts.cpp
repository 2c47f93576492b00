#include "SystemErrorTexts.h"

#include <netdb.h>

#include <cerrno>
#include <cstring>

namespace zorvane {
namespace {

// The C locale as a locale object, made once (thread-safe by the rule for local statics); glibc
// hands out a built-in one for "C", which cannot fail to load.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c;
}

// Each case returns; no default, so that a named code is in one place only. Texts as glibc's C
// locale gives them, and as the README's Messages table quotes them.
const char* NamedSocketErrorText(int error) {
  switch (error) {
    case ECONNREFUSED:
      return "Connection refused";
    case ECONNRESET:
      return "Connection reset by peer";
    case EPIPE:
      return "Broken pipe";
    case ETIMEDOUT:
      return "Connection timed out";
    case ENETUNREACH:
      return "Network is unreachable";
    case EHOSTUNREACH:
      return "No route to host";
  }
  return nullptr;
}

const char* NamedResolverErrorText(int code) {
  switch (code) {
    case EAI_NONAME:
      return "Name or service not known";
    case EAI_AGAIN:
      return "Temporary failure in name resolution";
  }
  return nullptr;
}

}  // namespace

std::string SocketErrorText(int error) {
  if (const char* named = NamedSocketErrorText(error)) return named;
  if (const locale_t c = CLocale()) return strerror_l(error, c);
  return "Unknown error " + std::to_string(error);
}

std::string ResolverErrorText(int code) {
  if (const char* named = NamedResolverErrorText(code)) return named;
  const CLocaleScope english;
  return gai_strerror(code);
}

CLocaleScope::CLocaleScope() : before_(CLocale() ? uselocale(CLocale()) : locale_t{}) {}

CLocaleScope::~CLocaleScope() {
  if (before_) uselocale(before_);
}

}  // namespace zorvane

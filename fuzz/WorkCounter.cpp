#include "WorkCounter.h"

#include <cstddef>

extern "C" {
void* __real_memchr(const void* s, int c, std::size_t n);
int __real_memcmp(const void* a, const void* b, std::size_t n);
void* __real_memmem(const void* hay, std::size_t hayLength, const void* needle,
                    std::size_t needleLength);
}

namespace {

thread_local bool counting = false;
thread_local std::size_t bytes = 0;

void Count(std::size_t n) {
  if (counting) bytes += n;
}

}  // namespace

extern "C" {

void* __wrap_memchr(const void* s, int c, std::size_t n) {
  void* found = __real_memchr(s, c, n);
  Count(found ? static_cast<std::size_t>(static_cast<const char*>(found) -
                                         static_cast<const char*>(s)) +
                    1
              : n);
  return found;
}

int __wrap_memcmp(const void* a, const void* b, std::size_t n) {
  Count(n);
  return __real_memcmp(a, b, n);
}

void* __wrap_memmem(const void* hay, std::size_t hayLength, const void* needle,
                    std::size_t needleLength) {
  void* found = __real_memmem(hay, hayLength, needle, needleLength);
  Count(found ? static_cast<std::size_t>(static_cast<const char*>(found) -
                                         static_cast<const char*>(hay)) +
                    needleLength
              : hayLength);
  return found;
}

}  // extern "C"

namespace zorvane::fuzz {

void ResetWork() { bytes = 0; }

std::size_t WorkBytes() { return bytes; }

CountingScope::CountingScope() : was_(counting) { counting = true; }

CountingScope::~CountingScope() { counting = was_; }

}  // namespace zorvane::fuzz

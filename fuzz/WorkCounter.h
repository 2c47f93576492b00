#pragma once

#include <cstddef>
#include <utility>

namespace zorvane::fuzz {

// Bytes examined by memchr, memcmp and memmem inside Counted(...) on this thread. The linker
// routes every call of those three in the binary through the counter (--wrap), so the code
// under test is measured without knowing it; everything outside Counted (a reference model,
// comparisons, the fuzzing engine) is not counted.
void ResetWork();
std::size_t WorkBytes();

class CountingScope {
 public:
  CountingScope();
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;

 private:
  bool was_;
};

template <typename F>
decltype(auto) Counted(F&& f) {
  CountingScope scope;
  return std::forward<F>(f)();
}

}  // namespace zorvane::fuzz

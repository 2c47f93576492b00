#pragma once
// The scanning rules as written, for the scanner's tests and its fuzz target to hold it to.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::testing {

// Positions from 1, every search from the front (memmem: the leftmost occurrence), values taken
// by dropping the front. Quadratic and obviously right. It views the reply it is given, which
// must outlive it. The fuzz build compiles it without instrumentation, so that it neither steers
// the fuzzer nor slows it.
class ScannerModel {
 public:
  void Assign(std::string_view reply) { text_ = reply; }
  std::string_view Text() const { return text_; }

  std::size_t Find(std::string_view key) const;
  bool Present(std::string_view key) const { return Find(key) > 1; }
  void Drop(std::ptrdiff_t n);
  std::string ExtractValue(std::string_view start, std::string_view end);

 private:
  std::string_view text_;
};

}  // namespace zorvane::testing

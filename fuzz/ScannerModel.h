#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorvane::fuzz {

// The scanning rules as written: positions from 1, every search from the front (memmem: the
// leftmost occurrence), drop the front. Quadratic and obviously right: the reference the scanner is
// held to. It views the reply it is given, which must outlive it. Built without fuzzing
// instrumentation, so it neither steers the fuzzer nor slows it.
class ScannerModel {
 public:
  void Assign(std::string_view reply) { text_ = reply; }
  std::string_view Text() const { return text_; }

  std::size_t Find(std::string_view key) const;
  bool Present(std::string_view key) const { return Find(key) > 1; }
  std::string ExtractValue(std::string_view start, std::string_view end);

 private:
  void Drop(std::ptrdiff_t n);

  std::string_view text_;
};

}  // namespace zorvane::fuzz

#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace zorvane::bench {

// The reply scan done the obvious way, as the baseline the product's scanner is compared with:
// every search starts at the front of the text and every value taken erases the front, moving
// the rest of the text down. Reading n bytes with k values costs in the order of k x n.
class LiteralScanner {
 public:
  explicit LiteralScanner(std::string reply) : text_(std::move(reply)) {}

  bool Present(std::string_view key) const { return Find(key) > 1; }
  std::string ExtractValue(std::string_view start, std::string_view end);
  const std::string& Text() const { return text_; }

 private:
  std::size_t Find(std::string_view key) const;  // 1-based, 0 when none
  void Drop(std::ptrdiff_t n);

  std::string text_;
};

}  // namespace zorvane::bench

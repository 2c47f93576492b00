#include "ScannerModel.h"

#include <string.h>

namespace zorvane::testing {

std::size_t ScannerModel::Find(std::string_view key) const {
  if (key.empty() || text_.size() < key.size()) return 0;
  const void* at = memmem(text_.data(), text_.size(), key.data(), key.size());
  return at == nullptr ? 0
                       : static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) + 1;
}

std::string ScannerModel::ExtractValue(std::string_view start, std::string_view end) {
  const auto startLength = static_cast<std::ptrdiff_t>(start.size());
  const auto endLength = static_cast<std::ptrdiff_t>(end.size());
  Drop(static_cast<std::ptrdiff_t>(Find(start)) + startLength - 1);
  const auto q = static_cast<std::ptrdiff_t>(Find(end));
  std::string_view raw;
  if (q - 1 > 0) raw = text_.substr(0, static_cast<std::size_t>(q - 1));
  Drop(q + endLength);
  std::size_t first = 0;
  std::size_t last = raw.size();
  while (first < last && static_cast<unsigned char>(raw[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(raw[last - 1]) <= 0x20) --last;
  return std::string(raw.substr(first, last - first));
}

void ScannerModel::Drop(std::ptrdiff_t n) {
  if (n <= 0) return;
  const auto count = static_cast<std::size_t>(n);
  text_.remove_prefix(count < text_.size() ? count : text_.size());
}

}  // namespace zorvane::testing

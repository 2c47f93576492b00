#include "StringList.h"

#include <algorithm>
#include <cstdint>

namespace zorvane {

StringList::StringList(std::initializer_list<std::string_view> values) {
  for (std::string_view value : values) push_back(value);
}

void StringList::push_back(std::string_view value) {
  if (value.empty()) {
    entries_.push_back({});
    return;
  }
  const auto& copy = owners_.emplace_back(std::make_shared<const std::string>(value));
  entries_.push_back(*copy);
}

void StringList::push_back(const std::shared_ptr<const std::string>& reply,
                           std::string_view value) {
  const auto at = reinterpret_cast<std::uintptr_t>(value.data());
  const auto first = reinterpret_cast<std::uintptr_t>(reply ? reply->data() : nullptr);
  if (reply == nullptr || at < first || at - first > reply->size() ||
      value.size() > reply->size() - (at - first)) {
    push_back(value);
    return;
  }
  if (owners_.empty() || owners_.back() != reply) owners_.push_back(reply);
  entries_.push_back(value);
}

void StringList::clear() {
  entries_.clear();
  owners_.clear();
}

bool operator==(const StringList& a, const StringList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace zorvane

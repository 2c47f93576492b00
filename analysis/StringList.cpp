/*
 * Stores texts as views, with shared strings beside them that keep the viewed bytes alive.
 */
#include "StringList.h"

#include <algorithm>

namespace zorvane {

StringList::StringList(std::initializer_list<std::string_view> values) {
  for (std::string_view value : values) push_back(value);
}

void StringList::push_back(std::string_view value) {
  if (value.empty()) {
    entries_.push_back({});
    return;
  }
  // The view points into a string on the heap, so it survives owners_ growing and moving its
  // pointers.
  const auto& copy = owners_.emplace_back(std::make_shared<const std::string>(value));
  entries_.push_back(*copy);
}

void StringList::clear() {
  entries_.clear();
  owners_.clear();
}

bool operator==(const StringList& a, const StringList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace zorvane

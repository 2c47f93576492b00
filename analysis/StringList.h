#pragma once
// The ordered list of 8-bit texts that a run fills with picture addresses.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

// An ordered list of 8-bit texts: appends at the end, keeps duplicates and empty entries.
// Entries read back as views. A value that lies inside a shared reply is kept as a view into
// that reply (the list holds the reply), so that a run copies no picture address: copying a
// million of them into fresh memory costs several times a pass over the reply.
class StringList {
  using Entry = std::string_view;

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    const_iterator() = default;
    std::string_view operator*() const { return *at_; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }

   private:
    friend class StringList;
    explicit const_iterator(std::vector<Entry>::const_iterator at) : at_(at) {}
    std::vector<Entry>::const_iterator at_;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  using size_type = std::size_t;

  StringList() = default;
  StringList(std::initializer_list<std::string_view> values);

  void push_back(std::string_view value);  // copies the bytes

  // Holds reply, so that KeepView may keep views into it.
  void KeepReply(const std::shared_ptr<const std::string>& reply) {
    if (reply != nullptr && (owners_.empty() || owners_.back() != reply)) owners_.push_back(reply);
  }
  // Room for `more` further entries without moving the ones held. A large table's room is only
  // address space until entries are written into it.
  void Reserve(std::size_t more) { entries_.reserve(entries_.size() + more); }
  // value lies in a reply given to KeepReply since the last clear.
  void KeepView(std::string_view value) { entries_.push_back(value); }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear();  // drops the entries and the replies they point into; keeps the table's room
  std::string_view operator[](std::size_t i) const { return entries_[i]; }
  const_iterator begin() const { return const_iterator(entries_.begin()); }
  const_iterator end() const { return const_iterator(entries_.end()); }

  friend bool operator==(const StringList& a, const StringList& b);

 private:
  std::vector<Entry> entries_;
  // What the entries point into: shared replies, and one text per copied value.
  std::vector<std::shared_ptr<const std::string>> owners_;
};

}  // namespace zorvane

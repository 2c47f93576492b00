#pragma once
// The API below is fixed (other code is written against it); the implementation is free.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

class StringList;

// The unread rest of the current play-data reply, 8-bit text exactly as received.
// It only ever shrinks at the front. Positions count bytes from 1; 0 is "not found".
class ReplyText {
 public:
  void Assign(std::string reply);  // the whole reply
  void Clear();                    // empty
  std::string_view View() const;   // the unread rest
  // The whole reply, shared: views into View() stay valid for as long as this is held, even
  // after the reply has been replaced or cleared.
  const std::shared_ptr<const std::string>& Share() const { return reply_; }
  std::size_t Length() const;
  bool Empty() const;
  std::size_t Find(std::string_view key);  // leftmost occurrence, 1-based; 0 when none
  void Drop(std::ptrdiff_t n);             // removes the first n bytes (n <= 0: nothing)
  // while (Find(key) > 1) take the value between start and end into `into`, as ExtractValue
  // does; start must begin with key.
  void TakeEvery(std::string_view key, std::string_view start, std::string_view end,
                 StringList& into);

 private:
  // Where a key was last searched for: the index in buffer_ of its leftmost occurrence at or
  // after the front of that time, or npos when it did not occur up to the end. Because the text
  // only shrinks at the front, this stays the answer until the front passes it, so a scan of a
  // whole reply searches each byte a bounded number of times, however broken the reply is (as
  // long as no more than kRememberedKeys keys are in use; a run uses six).
  struct Remembered {
    std::string key;
    std::uint32_t tag = 0;   // a quick first test of key equality
    std::size_t anchor = 0;  // which byte of the key memchr looks for
    std::size_t at = 0;
    bool known = false;  // searched since the current reply was assigned
    // Another remembered key that is the longest proper prefix of this one, or -1: this key
    // cannot occur before that one's occurrence, nor at all when that one is absent.
    int prefix = -1;
  };
  static constexpr int kRememberedKeys = 8;

  bool StillValid(const Remembered& entry) const;
  Remembered& Add(std::string_view key, std::uint32_t tag);

  std::shared_ptr<const std::string> reply_;  // never changed once assigned: only front_ moves
  std::string_view buffer_;                   // *reply_, or empty
  std::size_t front_ = 0;                     // index in buffer_ of the first unread byte
  Remembered remembered_[kRememberedKeys];
  int rememberedCount_ = 0;
  int nextToReplace_ = 0;
};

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
  // Keeps a view when value lies inside *reply, a copy otherwise.
  void push_back(const std::shared_ptr<const std::string>& reply, std::string_view value);

  // Holds reply, so that KeepView may keep views into it.
  void KeepReply(const std::shared_ptr<const std::string>& reply) {
    if (reply != nullptr && (owners_.empty() || owners_.back() != reply)) owners_.push_back(reply);
  }
  // value lies in a reply given to KeepReply since the last clear.
  void KeepView(std::string_view value) { entries_.push_back(value); }
  void KeepViews(const std::string_view* values, std::size_t count) {
    entries_.insert(entries_.end(), values, values + count);
  }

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

extern ReplyText ResponseText;                   // one per process
extern std::unique_ptr<StringList> PictureList;  // lives from FormCreate to FormClose

// The text primitives.
std::string_view Prefix(std::string_view text, std::ptrdiff_t n);
std::string_view Trim(std::string_view text);

// True when key occurs in ResponseText at a position greater than 1.
bool Present(std::string_view key);

// Takes the next value between start and end marker out of ResponseText.
std::string ExtractValue(std::string_view start, std::string_view end);
// The same, as a view into the current reply (valid while ResponseText.Share() is held).
std::string_view ExtractValueView(std::string_view start, std::string_view end);

// while (Present(markers.presenceKey)) into.push_back(ExtractValue(markers.start, markers.end)),
// in one pass, with views into the reply instead of copies.
struct Markers;
void ExtractEveryValue(const Markers& markers, StringList& into);

// Whether ExtractEveryValue may use AVX2 where the processor has it (it does unless told
// otherwise); returns the previous setting. The result is the same either way: tests run both.
bool UseWideScan(bool on);

// The markers of the play-data reply.
struct Markers {
  std::string_view presenceKey;
  std::string_view start;
  std::string_view end;
};
inline constexpr Markers kSongMarkers{"song=", "song=\"", "\" >"};
inline constexpr Markers kPictureMarkers{"path=", "path=\"", "\" />"};

}  // namespace zorvane

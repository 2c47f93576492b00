#pragma once
// The unread rest of the current play-data reply, and where its keys were last found.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zorvane {

// The unread rest of the current play-data reply, 8-bit text exactly as received.
// It only ever shrinks at the front. Positions count bytes from 1; 0 is "not found".
class UnreadReply {
 public:
  void Assign(std::string reply);  // the whole reply
  void Clear();                    // empty
  std::string_view View() const;   // the unread rest
  // The whole reply, shared: views into View() stay valid for as long as this is held, even
  // after the reply has been replaced or cleared.
  const std::shared_ptr<const std::string>& Share() const { return reply_; }
  std::size_t Length() const;
  std::size_t Find(std::string_view key);  // leftmost occurrence, 1-based; 0 when none
  void Drop(std::ptrdiff_t n);             // removes the first n bytes (n <= 0: nothing)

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

}  // namespace zorvane

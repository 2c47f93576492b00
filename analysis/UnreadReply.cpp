/*
 * Searches the rest of a reply by moving an index forward over text that stays put, and remembers
 * where up to eight keys were found. Find looks a key up, has Add enter it if new, and searches
 * only when StillValid rejects the remembered place; Assign and Clear forget them all.
 */
#include "UnreadReply.h"

#include <algorithm>

#include "MarkerSearch.h"

namespace zorvane {

using scan::kNone;

void UnreadReply::Assign(std::string reply) {
  reply_ = std::make_shared<const std::string>(std::move(reply));
  buffer_ = *reply_;
  front_ = 0;
  rememberedCount_ = 0;
  nextToReplace_ = 0;
}

void UnreadReply::Clear() {
  reply_.reset();  // a large reply's memory goes now (or with the last list holding it)
  buffer_ = {};
  front_ = 0;
  rememberedCount_ = 0;
  nextToReplace_ = 0;
}

std::string_view UnreadReply::View() const { return buffer_.substr(front_); }

std::size_t UnreadReply::Length() const { return buffer_.size() - front_; }

void UnreadReply::Drop(std::ptrdiff_t n) {
  if (n <= 0) return;
  // The cap keeps front_ at or below the buffer's size, which Length's subtraction and View's
  // substr rely on.
  front_ += std::min(static_cast<std::size_t>(n), Length());
}

bool UnreadReply::StillValid(const Remembered& entry) const {
  return entry.known && (entry.at == kNone || entry.at >= front_);
}

// The lookup is written out here, not in a helper: Find runs three times per value taken, and
// the calls cost more than the lookup does.
std::size_t UnreadReply::Find(std::string_view key) {
  if (key.empty() || key.size() > Length()) return 0;

  const std::uint32_t tag = scan::TagOf(key);
  Remembered* entry = nullptr;
  for (int i = 0; i < rememberedCount_; ++i) {
    Remembered& candidate = remembered_[i];
    if (candidate.tag == tag && candidate.key.size() == key.size() &&
        scan::SameBytes(candidate.key.data(), key.data(), key.size())) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) entry = &Add(key, tag);

  if (!StillValid(*entry)) {
    std::size_t from = front_;
    // With "song=" remembered at 40, the longer "song=\"" cannot start earlier, so its search
    // begins at 40; an absent prefix settles it with no search.
    if (entry->prefix >= 0 && StillValid(remembered_[entry->prefix])) {
      from = remembered_[entry->prefix].at;
    }
    entry->at = from == kNone ? kNone : scan::SearchFrom(buffer_, key, entry->anchor, from);
    entry->known = true;
  }
  // From index to 1-based position: front_ 10 and at 14 give 5.
  return entry->at == kNone ? 0 : entry->at - front_ + 1;
}

UnreadReply::Remembered& UnreadReply::Add(std::string_view key, std::uint32_t tag) {
  int slot;
  if (rememberedCount_ < kRememberedKeys) {
    slot = rememberedCount_++;
  } else {
    slot = nextToReplace_;
    nextToReplace_ = (nextToReplace_ + 1) % kRememberedKeys;
    // The slot is about to hold another key; a link left to it would start a search at an
    // unrelated place and could skip a match.
    for (int i = 0; i < rememberedCount_; ++i) {
      if (remembered_[i].prefix == slot) remembered_[i].prefix = -1;
    }
  }
  Remembered& entry = remembered_[slot];
  entry.key.assign(key);
  entry.tag = tag;
  entry.anchor = scan::AnchorOf(key);
  entry.known = false;
  entry.prefix = -1;
  for (int i = 0; i < rememberedCount_; ++i) {
    if (i == slot) continue;
    Remembered& other = remembered_[i];
    if (other.key.size() < key.size() && key.starts_with(other.key) &&
        (entry.prefix < 0 || other.key.size() > remembered_[entry.prefix].key.size())) {
      entry.prefix = i;
    }
    // The new key may in turn be the longest prefix of an older one, so the link forms whichever
    // of the two arrives first.
    if (key.size() < other.key.size() && std::string_view(other.key).starts_with(key) &&
        (other.prefix < 0 || key.size() > remembered_[other.prefix].key.size())) {
      other.prefix = slot;
    }
  }
  return entry;
}

}  // namespace zorvane

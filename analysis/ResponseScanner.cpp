#include "ResponseScanner.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace zorvane {

ReplyText ResponseText;
std::unique_ptr<StringList> PictureList;

namespace {

constexpr std::size_t kNone = std::string::npos;

// How often a byte turns up in a play-data reply (markup full of addresses), roughly: the search
// hands the rarest byte of a key to memchr, so that few candidates need a full compare.
constexpr std::array<unsigned char, 256> MakeCommonness() {
  std::array<unsigned char, 256> table{};
  for (auto& c : table) c = 10;  // control bytes and bytes of 0x80 and above
  for (int c = '!'; c <= '~'; ++c) table[c] = 30;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = 45;
  for (int c = '0'; c <= '9'; ++c) table[c] = 70;
  // Lower-case letters by their frequency in English words and host names.
  const char* byFrequency = "etaoinsrhldcumfpgwybvkxjqz";
  for (int i = 0; byFrequency[i] != '\0'; ++i) {
    table[static_cast<unsigned char>(byFrequency[i])] = static_cast<unsigned char>(80 - i);
  }
  table['='] = 40;
  table['<'] = 40;
  table['>'] = 40;
  table['"'] = 85;
  table['.'] = 90;
  table['/'] = 90;
  table[' '] = 100;
  return table;
}
constexpr auto kCommonness = MakeCommonness();

std::size_t AnchorOf(std::string_view key) {
  std::size_t anchor = 0;
  for (std::size_t i = 1; i < key.size(); ++i) {
    if (kCommonness[static_cast<unsigned char>(key[i])] <
        kCommonness[static_cast<unsigned char>(key[anchor])]) {
      anchor = i;
    }
  }
  return anchor;
}

std::uint32_t Load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Keys are a few bytes long: two overlapping word loads beat a call to memcmp.
bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n >= 4 && n <= 8) {
    return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
  }
  return std::memcmp(a, b, n) == 0;
}

// Length, first and last byte in one word: tells most different keys apart in one compare.
std::uint32_t TagOf(std::string_view key) {
  return static_cast<std::uint32_t>(key.size() & 0xffff) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(key.front())) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(key.back())) << 24;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

void ReplyText::Assign(std::string reply) {
  buffer_ = std::move(reply);
  front_ = 0;
  rememberedCount_ = 0;
  nextToReplace_ = 0;
}

void ReplyText::Clear() {
  std::string().swap(buffer_);  // a large reply's memory goes now, not at the next run
  front_ = 0;
  rememberedCount_ = 0;
  nextToReplace_ = 0;
}

std::string_view ReplyText::View() const { return std::string_view(buffer_).substr(front_); }

std::size_t ReplyText::Length() const { return buffer_.size() - front_; }

bool ReplyText::Empty() const { return Length() == 0; }

void ReplyText::Drop(std::ptrdiff_t n) {
  if (n <= 0) return;
  front_ += std::min(static_cast<std::size_t>(n), Length());
}

bool ReplyText::StillValid(const Remembered& entry) const {
  return entry.known && (entry.at == kNone || entry.at >= front_);
}

// The lookup is written out here, not in a helper: Find runs three times per value taken, and
// the calls cost more than the lookup does.
std::size_t ReplyText::Find(std::string_view key) {
  if (key.empty() || key.size() > Length()) return 0;

  const std::uint32_t tag = TagOf(key);
  Remembered* entry = nullptr;
  for (int i = 0; i < rememberedCount_; ++i) {
    Remembered& candidate = remembered_[i];
    if (candidate.tag == tag && candidate.key.size() == key.size() &&
        SameBytes(candidate.key.data(), key.data(), key.size())) {
      entry = &candidate;
      break;
    }
  }
  if (entry == nullptr) entry = &Add(key, tag);

  if (!StillValid(*entry)) {
    std::size_t from = front_;
    if (entry->prefix >= 0 && StillValid(remembered_[entry->prefix])) {
      from = remembered_[entry->prefix].at;
    }
    entry->at = from == kNone ? kNone : Search(key, entry->anchor, from);
    entry->known = true;
  }
  return entry->at == kNone ? 0 : entry->at - front_ + 1;
}

std::size_t ReplyText::Search(std::string_view key, std::size_t anchor, std::size_t from) const {
  const std::size_t size = buffer_.size();
  if (from > size || size - from < key.size()) return kNone;
  const char* const base = buffer_.data();
  // The usual case: the presence key was just found where the marker starts.
  if (SameBytes(base + from, key.data(), key.size())) return from;

  const char anchorByte = key[anchor];
  // The anchor byte of a match lies in [from + anchor, size - key.size() + anchor].
  const char* cursor = base + from + anchor + 1;
  const char* const limit = base + (size - key.size() + anchor + 1);
  while (cursor < limit) {
    const void* hit = std::memchr(cursor, anchorByte, static_cast<std::size_t>(limit - cursor));
    if (hit == nullptr) return kNone;
    const char* candidate = static_cast<const char*>(hit) - anchor;
    if (SameBytes(candidate, key.data(), key.size())) {
      return static_cast<std::size_t>(candidate - base);
    }
    cursor = static_cast<const char*>(hit) + 1;
  }
  return kNone;
}

ReplyText::Remembered& ReplyText::Add(std::string_view key, std::uint32_t tag) {
  int slot;
  if (rememberedCount_ < kRememberedKeys) {
    slot = rememberedCount_++;
  } else {
    slot = nextToReplace_;
    nextToReplace_ = (nextToReplace_ + 1) % kRememberedKeys;
    for (int i = 0; i < rememberedCount_; ++i) {
      if (remembered_[i].prefix == slot) remembered_[i].prefix = -1;
    }
  }
  Remembered& entry = remembered_[slot];
  entry.key.assign(key);
  entry.tag = tag;
  entry.anchor = AnchorOf(key);
  entry.known = false;
  entry.prefix = -1;
  for (int i = 0; i < rememberedCount_; ++i) {
    if (i == slot) continue;
    Remembered& other = remembered_[i];
    if (other.key.size() < key.size() && key.starts_with(other.key) &&
        (entry.prefix < 0 || other.key.size() > remembered_[entry.prefix].key.size())) {
      entry.prefix = i;
    }
    if (key.size() < other.key.size() && std::string_view(other.key).starts_with(key) &&
        (other.prefix < 0 || key.size() > remembered_[other.prefix].key.size())) {
      other.prefix = slot;
    }
  }
  return entry;
}

std::string_view Prefix(std::string_view text, std::ptrdiff_t n) {
  if (n <= 0) return {};
  return text.substr(0, static_cast<std::size_t>(n));
}

std::string_view Trim(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool Present(std::string_view key) { return ResponseText.Find(key) > 1; }

std::string ExtractValue(std::string_view start, std::string_view end) {
  const auto startLength = static_cast<std::ptrdiff_t>(start.size());
  const auto endLength = static_cast<std::ptrdiff_t>(end.size());

  const auto p = static_cast<std::ptrdiff_t>(ResponseText.Find(start));
  // Not found (p = 0) still drops length(S) - 1 bytes: the system has always read it this way.
  ResponseText.Drop(p + startLength - 1);
  const auto q = static_cast<std::ptrdiff_t>(ResponseText.Find(end));
  std::string value(Trim(Prefix(ResponseText.View(), q - 1)));
  // One byte past the end marker goes with it (q + length(E), not q + length(E) - 1).
  ResponseText.Drop(q + endLength);
  return value;
}

}  // namespace zorvane

#include "ResponseScanner.h"

#include <algorithm>
#include <array>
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
  return entry.at == kNone || entry.at >= front_;
}

std::size_t ReplyText::Find(std::string_view key) {
  if (key.empty() || key.size() > Length()) return 0;

  std::size_t from = front_;
  for (std::size_t i = 0; i < rememberedCount_; ++i) {
    const Remembered& entry = remembered_[i];
    if (!StillValid(entry) || !key.starts_with(entry.key)) continue;
    if (entry.key.size() == key.size()) {
      return entry.at == kNone ? 0 : entry.at - front_ + 1;
    }
    // A remembered prefix of the key: the key cannot start before the prefix's occurrence.
    if (entry.at == kNone) {
      from = kNone;
      break;
    }
    from = std::max(from, entry.at);
  }

  const std::size_t at = from == kNone ? kNone : Search(key, from);
  Remember(key, at);
  return at == kNone ? 0 : at - front_ + 1;
}

std::size_t ReplyText::Search(std::string_view key, std::size_t from) const {
  const std::size_t size = buffer_.size();
  if (from > size || size - from < key.size()) return kNone;

  const std::size_t anchor = AnchorOf(key);
  const char anchorByte = key[anchor];
  const char* const base = buffer_.data();
  // The anchor byte of a match lies in [from + anchor, size - key.size() + anchor].
  const char* cursor = base + from + anchor;
  const char* const limit = base + (size - key.size() + anchor + 1);
  while (cursor < limit) {
    const void* hit = std::memchr(cursor, anchorByte, static_cast<std::size_t>(limit - cursor));
    if (hit == nullptr) return kNone;
    const char* candidate = static_cast<const char*>(hit) - anchor;
    if (std::memcmp(candidate, key.data(), key.size()) == 0) {
      return static_cast<std::size_t>(candidate - base);
    }
    cursor = static_cast<const char*>(hit) + 1;
  }
  return kNone;
}

void ReplyText::Remember(std::string_view key, std::size_t at) {
  for (std::size_t i = 0; i < rememberedCount_; ++i) {
    if (remembered_[i].key == key) {
      remembered_[i].at = at;
      return;
    }
  }
  std::size_t slot;
  if (rememberedCount_ < kRememberedKeys) {
    slot = rememberedCount_++;
  } else {
    slot = nextToReplace_;
    nextToReplace_ = (nextToReplace_ + 1) % kRememberedKeys;
  }
  remembered_[slot].key.assign(key);
  remembered_[slot].at = at;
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

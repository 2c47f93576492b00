#include "ResponseScanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZORVANE_SCAN_AVX2 1
#endif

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

// A marker prepared for many searches in one text: its anchor byte, the last place where it
// can start, and for four to eight bytes the two overlapping words that SameBytes compares.
struct Marker {
  Marker(std::string_view text, std::string_view bytes)
      : key(bytes),
        anchor(AnchorOf(bytes)),
        fits(bytes.size() <= text.size()),
        last(fits ? text.size() - bytes.size() : 0),
        words(bytes.size() >= 4 && bytes.size() <= 8),
        head(words ? Load32(bytes.data()) : 0),
        tail(words ? Load32(bytes.data() + bytes.size() - 4) : 0) {}
  [[gnu::always_inline]] bool At(const char* p) const {
    if (words) return Words(p);
    return std::memcmp(p, key.data(), key.size()) == 0;
  }
  // At, for a marker of four to eight bytes.
  [[gnu::always_inline]] bool Words(const char* p) const {
    return ((Load32(p) ^ head) | (Load32(p + key.size() - 4) ^ tail)) == 0;
  }
  std::string_view key;
  std::size_t anchor;
  bool fits;
  std::size_t last;
  bool words;
  std::uint32_t head;
  std::uint32_t tail;
};

// The leftmost occurrence of key in text at or after `from`, through memchr on its anchor byte.
std::size_t SearchFrom(std::string_view text, std::string_view key, std::size_t anchor,
                       std::size_t from) {
  const std::size_t size = text.size();
  if (from > size || size - from < key.size()) return kNone;
  const char* const base = text.data();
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

// Finds two bytes from a position on, 64 bytes at a time: the places of each byte in the current
// block are kept as bits, so that the many short searches of a scan cost a shift each, not a
// call to memchr, and one pass of loads serves both bytes. A scan asks for positions that only
// move forward; a position behind the block is answered too, by loading its block again.
class TwoByteCursor {
 public:
  TwoByteCursor(std::string_view text, char first, char second)
      : text_(text), bytes_{first, second} {}

  // The first position at or after `from` that holds byte `which` (0 or 1), or kNone.
  [[gnu::always_inline]] std::size_t Next(int which, std::size_t from) {
    while (from < text_.size()) {
      const std::size_t block = from & ~std::size_t{63};
      if (block != block_) Load(block);
      const std::uint64_t bits = bits_[which] & (~std::uint64_t{0} << (from & 63));
      if (bits != 0) return block + static_cast<std::size_t>(std::countr_zero(bits));
      from = block + 64;
    }
    return kNone;
  }

  // The leftmost occurrence of key at or after `from`, found through byte `which`, its anchor.
  [[gnu::always_inline]] std::size_t Search(int which, const Marker& key, std::size_t from) {
    if (!key.fits || from > key.last) return kNone;
    std::size_t at = from + key.anchor;
    for (;;) {
      const std::size_t hit = Next(which, at);
      if (hit == kNone || hit - key.anchor > key.last) return kNone;
      if (key.At(text_.data() + hit - key.anchor)) return hit - key.anchor;
      at = hit + 1;
    }
  }

 private:
  void Load(std::size_t block) {
    block_ = block;
    const char* p = text_.data() + block;
    const std::size_t n = std::min<std::size_t>(64, text_.size() - block);
#if defined(__SSE2__)
    if (n == 64) {
      const __m128i first = _mm_set1_epi8(bytes_[0]);
      const __m128i second = _mm_set1_epi8(bytes_[1]);
      std::uint64_t bits0 = 0;
      std::uint64_t bits1 = 0;
      for (int i = 0; i < 4; ++i) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        bits0 |= static_cast<std::uint64_t>(
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, first))))
                 << (16 * i);
        bits1 |= static_cast<std::uint64_t>(
                     static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, second))))
                 << (16 * i);
      }
      bits_[0] = bits0;
      bits_[1] = bits1;
      return;
    }
#endif
    bits_[0] = bits_[1] = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (p[i] == bytes_[0]) bits_[0] |= std::uint64_t{1} << i;
      if (p[i] == bytes_[1]) bits_[1] |= std::uint64_t{1} << i;
    }
  }

  std::string_view text_;
  char bytes_[2];
  std::size_t block_ = kNone;
  std::uint64_t bits_[2] = {0, 0};
};

}  // namespace

void ReplyText::Assign(std::string reply) {
  reply_ = std::make_shared<const std::string>(std::move(reply));
  buffer_ = *reply_;
  front_ = 0;
  rememberedCount_ = 0;
  nextToReplace_ = 0;
}

void ReplyText::Clear() {
  reply_.reset();  // a large reply's memory goes now (or with the last list holding it)
  buffer_ = {};
  front_ = 0;
  rememberedCount_ = 0;
  nextToReplace_ = 0;
}

std::string_view ReplyText::View() const { return buffer_.substr(front_); }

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
    entry->at = from == kNone ? kNone : SearchFrom(buffer_, key, entry->anchor, from);
    entry->known = true;
  }
  return entry->at == kNone ? 0 : entry->at - front_ + 1;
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

namespace {

// Where a marker may start: its first byte there and its last byte where it would end. Few
// places in a reply pass this test without holding the marker.
struct Ends {
  explicit Ends(std::string_view marker)
      : first(marker.front()), last(marker.back()), lastAt(marker.size() - 1) {}
  char first;
  char last;
  std::size_t lastAt;
};

// The places in a block of 64 bytes where either of two markers may start, as bits; reads
// p[0, 64 + the larger lastAt). With the instructions every x86-64 has, and with AVX2 where
// the processor has it (see TakeWellFormed).
struct Sse2Blocks {
  [[gnu::always_inline]] static std::uint64_t Candidates(const char* p, const Ends& a,
                                                         const Ends& b) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i aFirst = _mm_set1_epi8(a.first);
    const __m128i aLast = _mm_set1_epi8(a.last);
    const __m128i bFirst = _mm_set1_epi8(b.first);
    const __m128i bLast = _mm_set1_epi8(b.last);
    for (int i = 0; i < 4; ++i) {
      const char* q = p + 16 * i;
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const __m128i aEnd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + a.lastAt));
      const __m128i bEnd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + b.lastAt));
      const __m128i either =
          _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(here, aFirst), _mm_cmpeq_epi8(aEnd, aLast)),
                       _mm_and_si128(_mm_cmpeq_epi8(here, bFirst), _mm_cmpeq_epi8(bEnd, bLast)));
      bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(either)))
              << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) {
      if ((p[i] == a.first && p[i + a.lastAt] == a.last) ||
          (p[i] == b.first && p[i + b.lastAt] == b.last)) {
        bits |= std::uint64_t{1} << i;
      }
    }
#endif
    return bits;
  }

  // Appends block + the place of each set bit to out; returns how many. Writes four entries
  // whatever the count (out must have room for them), meant to take no branch on it in most
  // blocks; see Avx2Blocks::List for what the compiler may make of it.
  [[gnu::always_inline]] static std::size_t List(std::uint32_t block, std::uint64_t bits,
                                                 std::uint32_t* out) {
    const auto n = static_cast<std::size_t>(std::popcount(bits));
    for (int k = 0; k < 4; ++k) {
      out[k] = block + static_cast<std::uint32_t>(std::countr_zero(bits));
      bits &= bits - 1;
    }
    for (std::size_t k = 4; k < n; ++k) {
      out[k] = block + static_cast<std::uint32_t>(std::countr_zero(bits));
      bits &= bits - 1;
    }
    return n;
  }
};

#if defined(ZORVANE_SCAN_AVX2)
struct Avx2Blocks {
  [[gnu::target("avx2")]] static std::uint64_t Candidates(const char* p, const Ends& a,
                                                          const Ends& b) {
    const __m256i aFirst = _mm256_set1_epi8(a.first);
    const __m256i aLast = _mm256_set1_epi8(a.last);
    const __m256i bFirst = _mm256_set1_epi8(b.first);
    const __m256i bLast = _mm256_set1_epi8(b.last);
    std::uint64_t bits = 0;
    for (int i = 0; i < 2; ++i) {
      const char* q = p + 32 * i;
      const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
      const __m256i aEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + a.lastAt));
      const __m256i bEnd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + b.lastAt));
      const __m256i either = _mm256_or_si256(
          _mm256_and_si256(_mm256_cmpeq_epi8(here, aFirst), _mm256_cmpeq_epi8(aEnd, aLast)),
          _mm256_and_si256(_mm256_cmpeq_epi8(here, bFirst), _mm256_cmpeq_epi8(bEnd, bLast)));
      bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(either)))
              << (32 * i);
    }
    return bits;
  }

  // As Sse2Blocks::List. The instructions are named, not left to the compiler, which would
  // otherwise branch out of the four writes as soon as the bits run out.
  [[gnu::target("bmi,popcnt")]] static std::size_t List(std::uint32_t block, std::uint64_t bits,
                                                        std::uint32_t* out) {
    const auto n = static_cast<std::size_t>(_mm_popcnt_u64(bits));
    for (int k = 0; k < 4; ++k) {
      out[k] = block + static_cast<std::uint32_t>(_tzcnt_u64(bits));
      bits = _blsr_u64(bits);
    }
    for (std::size_t k = 4; k < n; ++k) {
      out[k] = block + static_cast<std::uint32_t>(_tzcnt_u64(bits));
      bits = _blsr_u64(bits);
    }
    return n;
  }
};
#endif

// The picture loop of a well-formed reply, as the general loop below would run it, in far
// fewer steps. A window of the text at a time, the places where the key or the end marker may
// start are listed (branch-free), then walked in order: the key is taken at the first listed
// place, at or after the front, where the whole key stands, which is its leftmost occurrence;
// the same for the end marker. At the first thing a well-formed reply does not hold (a start
// marker that does not begin at its key, an end marker that never comes) it stops and leaves
// the rest to the general loop. Returns true when the loop is over (the key is absent or at
// the very first byte).
template <typename Blocks>
[[gnu::always_inline]] inline bool TakeWellFormedWith(std::string_view text,
                                                      const Marker& keyMarker,
                                                      const Marker& startMarker,
                                                      const Marker& endMarker,
                                                      std::size_t& frontInOut, StringList& into) {
  // Everything the loop reads, in locals: the list's stores could otherwise alias them.
  const std::size_t size = text.size();
  const char* const base = text.data();
  const Marker key = keyMarker;
  const Marker start = startMarker;
  const Marker end = endMarker;
  const Ends keyEnds(key.key);
  const Ends endEnds(end.key);
  const std::size_t startSize = start.key.size();
  const std::size_t endSize = end.key.size();
  // A block is read up to this far past its end.
  const std::size_t overhang = std::max(keyEnds.lastAt, endEnds.lastAt);

  constexpr std::size_t kWindow = 4096;  // a multiple of 64
  std::uint32_t places[kWindow + 4];
  constexpr std::size_t kHeld = 256;  // values taken, handed to the list in batches
  std::string_view held[kHeld];
  std::size_t heldCount = 0;

  std::size_t front = frontInOut;
  bool wantEnd = false;  // the key and start marker are taken; the end marker is next
  bool over = false;     // the key is absent, or at the very first byte
  for (std::size_t window = front & ~std::size_t{63}; window < size; window += kWindow) {
    const std::size_t windowSize = std::min(kWindow, size - window);
    std::size_t count = 0;
    for (std::size_t block = 0; block < windowSize; block += 64) {
      const char* const p = base + window + block;
      const std::size_t left = size - window - block;
      std::uint64_t bits;
      if (left >= 64 + overhang) {
        bits = Blocks::Candidates(p, keyEnds, endEnds);
      } else {  // the end of the text: read from a copy padded with zeros
        char padded[128] = {};
        std::memcpy(padded, p, left);
        bits = Blocks::Candidates(padded, keyEnds, endEnds);
      }
      count += Blocks::List(static_cast<std::uint32_t>(block), bits, places + count);
    }

    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t candidate = window + places[i];
      if (candidate < front) continue;
      if (!wantEnd) {
        // The start marker begins with the key: where it stands, so does the key.
        if (candidate <= start.last && start.Words(base + candidate)) {
          if (candidate == front) {
            over = true;
            break;
          }
          front = candidate + startSize;
          wantEnd = true;
          continue;
        }
        if (candidate > key.last || !key.Words(base + candidate)) continue;
        // The key without the start marker: the general loop takes it from here.
        into.KeepViews(held, heldCount);
        frontInOut = front;
        return false;
      }
      if (candidate > end.last || !end.Words(base + candidate)) continue;
      // Mostly nothing to trim; the bytes before and at the front are in the text either way.
      std::string_view value(base + front, candidate - front);
      if (candidate == front || IsBlank(base[front]) || IsBlank(base[candidate - 1])) {
        value = Trim(value);
      }
      held[heldCount++] = value;
      if (heldCount == kHeld) {
        into.KeepViews(held, heldCount);
        heldCount = 0;
      }
      front = std::min(size, candidate + endSize + 1);
      wantEnd = false;
    }
    if (over) break;
  }
  into.KeepViews(held, heldCount);
  if (!wantEnd) {  // the key is absent from here on, or at the front
    frontInOut = front;
    return true;
  }
  // No end marker: as the general loop does it; from here on it takes over.
  into.push_back(std::string_view());
  frontInOut = std::min(size, front + endSize);
  return false;
}

bool TakeWellFormedSse2(std::string_view text, const Marker& key, const Marker& start,
                        const Marker& end, std::size_t& front, StringList& into) {
  return TakeWellFormedWith<Sse2Blocks>(text, key, start, end, front, into);
}

#if defined(ZORVANE_SCAN_AVX2)
[[gnu::target("avx2,bmi,popcnt")]] bool TakeWellFormedAvx2(std::string_view text,
                                                             const Marker& key,
                                                             const Marker& start,
                                                             const Marker& end,
                                                             std::size_t& front,
                                                             StringList& into) {
  return TakeWellFormedWith<Avx2Blocks>(text, key, start, end, front, into);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("popcnt");
  return has;
}
#endif

bool wideScan = true;  // AVX2 where the processor has it

bool TakeWellFormed(std::string_view text, const Marker& key, const Marker& start,
                    const Marker& end, std::size_t& front, StringList& into) {
  if (!key.fits || !start.fits || !end.fits || !key.words || !start.words || !end.words) {
    return false;
  }
#if defined(ZORVANE_SCAN_AVX2)
  if (wideScan && HasAvx2()) return TakeWellFormedAvx2(text, key, start, end, front, into);
#endif
  return TakeWellFormedSse2(text, key, start, end, front, into);
}

// The picture loop on any reply: each marker is searched for from the front, and its place is
// kept for as long as it is not behind the front.
void TakeAny(std::string_view text, const Marker& keyKey, const Marker& startKey,
             const Marker& endKey, std::size_t& frontInOut, StringList& into) {
  const std::size_t size = text.size();
  const char* const base = text.data();
  std::string_view start = startKey.key;
  std::string_view end = endKey.key;
  TwoByteCursor cursor(text, keyKey.key[keyKey.anchor], end[endKey.anchor]);
  // Each marker's leftmost occurrence at or after an earlier front, kNone when there was none to
  // the end: still the answer while it is not behind the front (the same rule as the table).
  constexpr std::size_t kUnknown = kNone - 1;  // not searched yet; no position is this large
  std::size_t keyAt = kUnknown;
  std::size_t startAt = kUnknown;
  std::size_t endAt = kUnknown;
  std::size_t front = frontInOut;
  for (;;) {
    if (keyAt < front || keyAt == kUnknown) keyAt = cursor.Search(0, keyKey, front);
    if (keyAt == kNone || keyAt == front) break;  // absent, or at the very first byte

    // start begins with key, so it cannot occur before key does; mostly it is right there.
    if (startAt < front || startAt == kUnknown) {
      startAt = startKey.fits && keyAt <= startKey.last && startKey.At(base + keyAt)
                    ? keyAt
                    : SearchFrom(text, start, startKey.anchor, keyAt);
    }
    front = startAt == kNone ? std::min(size, front + start.size() - 1) : startAt + start.size();

    if (endAt < front || endAt == kUnknown) endAt = cursor.Search(1, endKey, front);
    if (endAt == kNone) {
      into.push_back(std::string_view());
      front = std::min(size, front + end.size());
    } else {
      into.KeepView(Trim(std::string_view(base + front, endAt - front)));
      front = std::min(size, endAt + end.size() + 1);
    }
  }
  frontInOut = front;
}

}  // namespace

void ReplyText::TakeEvery(std::string_view key, std::string_view start, std::string_view end,
                          StringList& into) {
  const Marker keyKey(buffer_, key);
  const Marker startKey(buffer_, start);
  const Marker endKey(buffer_, end);
  std::size_t front = front_;
  if (!TakeWellFormed(buffer_, keyKey, startKey, endKey, front, into)) {
    TakeAny(buffer_, keyKey, startKey, endKey, front, into);
  }
  front_ = front;
}

bool UseWideScan(bool on) {
  const bool before = wideScan;
  wideScan = on;
  return before;
}

void ExtractEveryValue(const Markers& markers, StringList& into) {
  if (!markers.presenceKey.empty() && !markers.end.empty() &&
      markers.start.starts_with(markers.presenceKey)) {
    into.KeepReply(ResponseText.Share());
    ResponseText.TakeEvery(markers.presenceKey, markers.start, markers.end, into);
    return;
  }
  const auto& reply = ResponseText.Share();
  while (Present(markers.presenceKey)) {
    into.push_back(reply, ExtractValueView(markers.start, markers.end));
  }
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

std::string_view ExtractValueView(std::string_view start, std::string_view end) {
  const auto startLength = static_cast<std::ptrdiff_t>(start.size());
  const auto endLength = static_cast<std::ptrdiff_t>(end.size());

  const auto p = static_cast<std::ptrdiff_t>(ResponseText.Find(start));
  // Not found (p = 0) still drops length(S) - 1 bytes: the system has always read it this way.
  ResponseText.Drop(p + startLength - 1);
  const auto q = static_cast<std::ptrdiff_t>(ResponseText.Find(end));
  const std::string_view value = Trim(Prefix(ResponseText.View(), q - 1));
  // One byte past the end marker goes with it (q + length(E), not q + length(E) - 1).
  ResponseText.Drop(q + endLength);
  return value;
}

std::string ExtractValue(std::string_view start, std::string_view end) {
  return std::string(ExtractValueView(start, end));
}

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

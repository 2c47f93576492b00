#include "MemoLines.h"

#include <QFontMetricsF>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) && !defined(ZORVANE_NO_SSE2)
#include <emmintrin.h>
#endif

#include "AnsiText.h"

namespace zorvane {

namespace {

// The most the index can address: its places are 32-bit. A run's text stays far below (its
// reply is within the request's kReplyLimitBytes); anything past this is not shown.
constexpr std::size_t kMostBytes = std::numeric_limits<std::uint32_t>::max();

// Marks of a block of bytes that may be CR, LF, a tab or beyond ASCII, in memory order: every
// such byte is marked; ByteOf gives a mark's byte. Without SSE2 (or with ZORVANE_NO_SSE2, as the
// results pane's tests build it a second time) eight bytes at a time, where a byte above a marked
// one may be marked too (a borrow): a byte is looked at again before it counts.
#if defined(__SSE2__) && !defined(ZORVANE_NO_SSE2)
constexpr std::size_t kBlock = 16;
std::uint64_t Marks(const char* block) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
  const __m128i tabs = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t'));
  // A byte beyond ASCII has its top bit set already.
  const int marks = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(breaks, tabs), bytes));
  return static_cast<std::uint32_t>(marks);
}
std::size_t ByteOf(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks));
}
#else
constexpr std::size_t kBlock = 8;
std::uint64_t Marks(const char* block) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  auto zeros = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t word = 0;
  std::memcpy(&word, block, sizeof word);
  const std::uint64_t marks = (word & kHighs) | zeros(word ^ (kOnes * '\r')) |
                              zeros(word ^ (kOnes * '\n')) | zeros(word ^ (kOnes * '\t'));
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(marks);
  return marks;
}
std::size_t ByteOf(std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}
#endif

bool AllAscii(std::string_view bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
}

}  // namespace

QString MemoLines::Shown(std::string_view bytes) {
  // CR and LF bytes are never part of a double-byte character, so decoding first is safe. The
  // line breaks are then folded in place: the shown text is never longer than the decoded one.
  QString shown = AllAscii(bytes)
                      ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                      : FromAnsi(bytes);
  QChar* out = shown.data();
  const QChar* in = out;
  const QChar* const end = in + shown.size();
  for (; in < end; ++in) {
    if (*in == u'\r' && in + 1 < end && in[1] == u'\n') {
      *out++ = u'\n';
      ++in;
    } else if (*in != u'\r' && *in != u'\n') {
      *out++ = *in;
    }
  }
  shown.truncate(out - shown.constData());
  return shown;
}

void MemoLines::Assign(std::size_t size) {
  size_ = std::min(size, kMostBytes);
  if (size_ > 0) MeasureAscii();
  starts_.clear();
  widest_ = 0;
  long_ = {};
  IndexFrom(0, 0);
}

void MemoLines::Extend(std::size_t size) {
  const Start last = starts_.back();
  starts_.pop_back();
  size_ = std::min(size, kMostBytes);
  if (size_ > 0) MeasureAscii();
  if (long_.line >= LineCount()) long_ = {};
  IndexFrom(last.bytes, last.chars);
}

void MemoLines::SetFont(const QFont& font) {
  font_ = font;
  longFont_ = font;
  longFont_.setKerning(false);
  longFont_.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
  asciiMeasured_ = false;
  advances_.clear();
  Assign(size_);
}

void MemoLines::MeasureAscii() {
  if (asciiMeasured_) return;
  asciiMeasured_ = true;
  const QFontMetricsF metrics(font_);
  widestAscii_ = 0;
  for (char16_t c = 0; c < 128; ++c) {
    asciiAdvance_[c] = std::llround(metrics.horizontalAdvance(QChar(c)) * kUnit);
    widestAscii_ = std::max(widestAscii_, asciiAdvance_[c]);
    plainAdvance_[c] = c == u'\r' || c == u'\n' ? 0 : asciiAdvance_[c];
  }
}

int MemoLines::LineOf(qsizetype position) const {
  const auto after = std::upper_bound(
      starts_.begin(), starts_.end(), position,
      [](qsizetype p, const Start& start) { return p < static_cast<qsizetype>(start.chars); });
  return std::max(0, static_cast<int>(after - starts_.begin()) - 1);
}

qsizetype MemoLines::LineEnd(int line) const {
  return line + 1 < LineCount() ? LineStart(line + 1) - 1 : Length();
}

std::size_t MemoLines::ByteEnd(int line) const {
  return line + 1 < LineCount() ? ByteStart(line + 1) - 2 : size_;
}

QString MemoLines::LineText(int line) const {
  if (IsLong(line)) return LongLine(line).text;
  return Shown(std::string_view(text_).substr(ByteStart(line), ByteEnd(line) - ByteStart(line)));
}

QString MemoLines::LinePart(int line, qsizetype from, qsizetype to) const {
  if (IsLong(line)) return LongLine(line).text.mid(from, to - from);
  return LineText(line).mid(from, to - from);
}

QString MemoLines::Text(qsizetype from, qsizetype to) const {
  from = std::clamp<qsizetype>(from, 0, Length());
  to = std::clamp<qsizetype>(to, from, Length());
  const int first = LineOf(from);
  const int last = LineOf(to);
  const std::string_view bytes =
      std::string_view(text_).substr(ByteStart(first), ByteEnd(last) - ByteStart(first));
  return Shown(bytes).mid(from - LineStart(first), to - from);
}

// One pass over the bytes, a block at a time: most blocks hold no CR, LF, tab or byte beyond ASCII
// and are passed over whole; a line ends at a LF with a CR before it.
void MemoLines::IndexFrom(std::size_t from, qsizetype chars) {
  // Room for the most lines there can be (each but the first after its CR LF), up to 8 M lines
  // at once, taken in steps that at least double: a large table's room is only address space
  // until it is written.
  constexpr std::size_t kMostAtOnce = std::size_t{8} << 20;
  const std::size_t most = starts_.size() + std::min((size_ - from) / 2 + 1, kMostAtOnce);
  if (most > starts_.capacity()) starts_.reserve(std::max(most, 2 * starts_.capacity()));
  const char* const base = text_.data();
  std::size_t start = from;  // the current line's first byte
  qsizetype dropped = 0;     // its lone CR and LF bytes so far
  bool special = false;      // it holds a tab or a byte beyond ASCII
  starts_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(chars)});
  char tail[kBlock];  // the last bytes, when they make no whole block
  for (std::size_t i = from; i < size_; i += kBlock) {
    const char* block = base + i;
    if (size_ - i < kBlock) {
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, block, size_ - i);
      block = tail;
    }
    // Only the bytes that may be unusual, in order.
    for (std::uint64_t marks = Marks(block); marks != 0; marks &= marks - 1) {
      const std::size_t at = i + ByteOf(marks);
      if (at >= size_) break;
      const char c = base[at];
      if (c == '\n' && at > start && base[at - 1] == '\r') {
        chars += MeasureLine(start, at - 1, dropped - 1, special) + 1;  // its CR was counted lone
        start = at + 1;
        dropped = 0;
        special = false;
        starts_.push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(chars)});
      } else if (c == '\r' || c == '\n') {
        ++dropped;
      } else if (c == '\t' || (c & 0x80) != 0) {
        special = true;
      }
    }
  }
  lastLength_ = MeasureLine(start, size_, dropped, special);
}

// A line's shown characters. Its width is the sum of their advances (no kerning, so a font that
// kerns may come out a pixel or two wider than drawn; only the horizontal scroll range depends
// on it), measured only where it may be the widest line (a tab may reach past the widest
// character); a line with bytes beyond ASCII is decoded first.
qsizetype MemoLines::MeasureLine(std::size_t from, std::size_t to, qsizetype dropped,
                                 bool special) {
  const auto length = static_cast<qsizetype>(to - from);
  if (!special) {
    if (length * std::max(widestAscii_, qint64{1}) > widest_)
      widest_ = std::max(widest_, PlainWidth(from, to));
    return length - dropped;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  qint64 width = 0;
  for (std::size_t i = from; i < to; ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x80) return MeasureShownLine(from, to);
    if (c == '\t') {
      width = Step(width, QLatin1Char('\t'));
    } else if (c != '\r' && c != '\n') {
      width += asciiAdvance_[c];
    }
  }
  widest_ = std::max(widest_, width);
  return length - dropped;
}

qsizetype MemoLines::MeasureShownLine(std::size_t from, std::size_t to) {
  const QString shown = Shown(std::string_view(text_).substr(from, to - from));
  widest_ = std::max(widest_, Width(shown));
  return shown.size();
}

// The sum of the advances of text[from, to), all ASCII without a tab, its CR and LF bytes
// counting nothing: four sums at once, so that the additions need not wait for each other.
qint64 MemoLines::PlainWidth(std::size_t from, std::size_t to) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
  qint64 sums[4] = {};
  std::size_t i = from;
  for (; i + 4 <= to; i += 4) {
    for (int k = 0; k < 4; ++k) sums[k] += plainAdvance_[bytes[i + k] & 0x7F];
  }
  for (; i < to; ++i) sums[0] += plainAdvance_[bytes[i] & 0x7F];
  return sums[0] + sums[1] + sums[2] + sums[3];
}

qint64 MemoLines::Advance(QChar c) const {
  return c.unicode() < 128 ? asciiAdvance_[c.unicode()] : MeasuredAdvance(c);
}

qint64 MemoLines::MeasuredAdvance(QChar c) const {
  const auto known = advances_.constFind(c.unicode());
  if (known != advances_.constEnd()) return *known;
  const qint64 advance = std::llround(QFontMetricsF(font_).horizontalAdvance(c) * kUnit);
  advances_.insert(c.unicode(), advance);
  return advance;
}

qint64 MemoLines::Step(qint64 x, QChar c) const {
  if (c == u'\t') {
    const auto stop = static_cast<qint64>(kTabStop) * kUnit;
    return (x / stop + 1) * stop;
  }
  return x + Advance(c);
}

qint64 MemoLines::Width(QStringView text) const {
  qint64 x = 0;
  for (const QChar c : text) x = Step(x, c);
  return x;
}

const MemoLines::LongLineCache& MemoLines::LongLine(int line) const {
  if (long_.line == line) return long_;
  long_.line = line;
  long_.text =
      Shown(std::string_view(text_).substr(ByteStart(line), ByteEnd(line) - ByteStart(line)));
  long_.chunkX.clear();
  qint64 x = 0;
  const QChar* chars = long_.text.constData();
  for (qsizetype i = 0; i < long_.text.size(); ++i) {
    if (i % kChunk == 0) long_.chunkX.push_back(x);
    x = Step(x, chars[i]);
  }
  long_.chunkX.push_back(x);  // the end, when the length is a multiple of kChunk
  return long_;
}

qreal MemoLines::AdvanceTo(int line, qsizetype column) const {
  const LongLineCache& cached = LongLine(line);
  column = std::clamp<qsizetype>(column, 0, cached.text.size());
  const qsizetype chunk = column / kChunk;
  qint64 x = cached.chunkX[static_cast<std::size_t>(chunk)];
  for (qsizetype i = chunk * kChunk; i < column; ++i) x = Step(x, cached.text[i]);
  return static_cast<qreal>(x) / kUnit;
}

qsizetype MemoLines::ColumnAt(int line, qreal x) const {
  const LongLineCache& cached = LongLine(line);
  const auto target = static_cast<qint64>(std::floor(x * kUnit));
  const auto after = std::upper_bound(cached.chunkX.begin(), cached.chunkX.end() - 1, target);
  const qsizetype chunk = std::max<qsizetype>(0, (after - cached.chunkX.begin()) - 1);
  qint64 at = cached.chunkX[static_cast<std::size_t>(chunk)];
  qsizetype column = chunk * kChunk;
  while (column < cached.text.size()) {
    const qint64 next = Step(at, cached.text[column]);
    if (next > target) break;
    at = next;
    ++column;
  }
  return column;
}

}  // namespace zorvane

#include "AnsiText.h"

#include <iconv.h>

#include <QByteArrayView>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "Failure.h"

namespace zorvane {

namespace {

// Code page 936 is glibc's GBK (iconv's "CP936": the euro sign at 0x80 included) with what
// Windows adds to it: U+F8F5 at 0xFF, and GBK's user-defined and unassigned cells mapped to
// private use, in runs of consecutive cells of one row (trail bytes 0x40 to 0xFE, 0x7F left
// out), as Windows' table (ICU's windows-936-2000) has them.
constexpr char kCodePage936[] = "CP936";
constexpr char16_t kByteFF = u'\uF8F5';
constexpr char16_t kReplacement = u'\uFFFD';
constexpr std::ptrdiff_t kPieceUnits = 256;

struct PrivateRun {
  std::uint16_t first;  // lead byte * 256 + trail byte
  std::uint16_t last;
  char16_t firstChar;
};

constexpr PrivateRun kPrivateRuns[] = {
    {0xA140, 0xA1A0, 0xE4C6}, {0xA240, 0xA2A0, 0xE526}, {0xA2AB, 0xA2B0, 0xE766},
    {0xA2E3, 0xA2E4, 0xE76C}, {0xA2EF, 0xA2F0, 0xE76E}, {0xA2FD, 0xA2FE, 0xE770},
    {0xA340, 0xA3A0, 0xE586}, {0xA440, 0xA4A0, 0xE5E6}, {0xA4F4, 0xA4FE, 0xE772},
    {0xA540, 0xA5A0, 0xE646}, {0xA5F7, 0xA5FE, 0xE77D}, {0xA640, 0xA6A0, 0xE6A6},
    {0xA6B9, 0xA6C0, 0xE785}, {0xA6D9, 0xA6DF, 0xE78D}, {0xA6EC, 0xA6ED, 0xE794},
    {0xA6F3, 0xA6F3, 0xE796}, {0xA6F6, 0xA6FE, 0xE797}, {0xA740, 0xA7A0, 0xE706},
    {0xA7C2, 0xA7D0, 0xE7A0}, {0xA7F2, 0xA7FE, 0xE7AF}, {0xA896, 0xA8A0, 0xE7BC},
    {0xA8BC, 0xA8BC, 0xE7C7}, {0xA8BF, 0xA8BF, 0xE7C8}, {0xA8C1, 0xA8C4, 0xE7C9},
    {0xA8EA, 0xA8FE, 0xE7CD}, {0xA958, 0xA958, 0xE7E2}, {0xA95B, 0xA95B, 0xE7E3},
    {0xA95D, 0xA95F, 0xE7E4}, {0xA989, 0xA995, 0xE7E7}, {0xA997, 0xA9A3, 0xE7F4},
    {0xA9F0, 0xA9FE, 0xE801}, {0xAAA1, 0xAAFE, 0xE000}, {0xABA1, 0xABFE, 0xE05E},
    {0xACA1, 0xACFE, 0xE0BC}, {0xADA1, 0xADFE, 0xE11A}, {0xAEA1, 0xAEFE, 0xE178},
    {0xAFA1, 0xAFFE, 0xE1D6}, {0xD7FA, 0xD7FE, 0xE810}, {0xF8A1, 0xF8FE, 0xE234},
    {0xF9A1, 0xF9FE, 0xE292}, {0xFAA1, 0xFAFE, 0xE2F0}, {0xFBA1, 0xFBFE, 0xE34E},
    {0xFCA1, 0xFCFE, 0xE3AC}, {0xFDA1, 0xFDFE, 0xE40A}, {0xFE50, 0xFEA0, 0xE815},
    {0xFEA1, 0xFEFE, 0xE468},
};

// QString's units as iconv names them: UCS-2 (the C library's own, no module to load); the
// surrogates, which it refuses, are handled here.
const char* Utf16() {
  return QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UCS-2LE" : "UCS-2BE";
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts until the input ends or a sequence glibc does not take (errno tells which).
  bool Convert(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
    char* input = const_cast<char*>(in);
    const bool done = iconv(cd_, &input, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    in = input;
    return done;
  }

 private:
  iconv_t cd_;
};

bool IsLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool IsTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }
// A cell's place in its row (trail bytes without 0x7F).
int Column(unsigned char trail) { return trail - 0x40 - (trail > 0x7F ? 1 : 0); }

// The character of a double-byte cell glibc does not map: private use, or U+FFFD.
char16_t PrivateChar(unsigned char lead, unsigned char trail) {
  const unsigned code = lead * 256u + trail;
  for (const PrivateRun& run : kPrivateRuns) {
    if (code >= run.first && code <= run.last) {
      return static_cast<char16_t>(run.firstChar + Column(trail) - Column(run.first & 0xFF));
    }
  }
  return kReplacement;
}

// The cell of a private-use character, or 0.
std::uint16_t PrivateCell(char16_t c) {
  for (const PrivateRun& run : kPrivateRuns) {
    const int column = Column(run.first & 0xFF) + (c - run.firstChar);
    if (c >= run.firstChar && column <= Column(run.last & 0xFF)) {
      const int trail = 0x40 + column + (column >= 0x3F ? 1 : 0);
      return static_cast<std::uint16_t>((run.first & 0xFF00) | trail);
    }
  }
  return 0;
}

// Unicode's default-ignorable characters, as ICU lists them: without a cell of their own they are
// left out (an invisible character is no '?'), as is a high surrogate that ends the text.
bool Ignorable(char32_t c) {
  constexpr std::pair<char32_t, char32_t> kRanges[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x200B, 0x200F},   {0x202A, 0x202E},
      {0x2060, 0x206F},   {0x3164, 0x3164}, {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  return std::any_of(std::begin(kRanges), std::end(kRanges),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// At a sequence glibc stopped at: its character and its length. A lead byte whose next byte is
// no trail byte (or that ends the text) stands alone; the next byte starts the next character.
std::pair<char16_t, std::size_t> Outside(const unsigned char* in, std::size_t left) {
  if (in[0] == 0xFF) return {kByteFF, 1};
  if (IsLead(in[0]) && left >= 2 && IsTrail(in[1])) return {PrivateChar(in[0], in[1]), 2};
  return {kReplacement, 1};
}

// A character glibc refused (at, with left units to the end): its bytes written at out, none for
// an ignorable one; the units it takes.
std::size_t EncodeOutside(const char16_t* at, std::size_t left, char*& out) {
  if (QChar::isHighSurrogate(at[0]) && left >= 2 && QChar::isLowSurrogate(at[1])) {
    if (!Ignorable(QChar::surrogateToUcs4(at[0], at[1]))) *out++ = '?';
    return 2;
  }
  const std::uint16_t cell = PrivateCell(at[0]);
  if (at[0] == kByteFF) {
    *out++ = '\xFF';
  } else if (cell != 0) {
    *out++ = static_cast<char>(cell >> 8);
    *out++ = static_cast<char>(cell & 0xFF);
  } else if (!Ignorable(at[0]) && !(QChar::isHighSurrogate(at[0]) && left == 1)) {
    *out++ = '?';
  }
  return 1;
}

}  // namespace

QString FromAnsi(std::string_view text) {
  // Every character of the code page is one UTF-16 unit, of one or two bytes.
  QString decoded(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  char* const begin = reinterpret_cast<char*>(decoded.data());
  char* out = begin;
  std::size_t outLeft = text.size() * sizeof(char16_t);
  const char* in = text.data();
  std::size_t inLeft = text.size();
  Converter converter(Utf16(), kCodePage936);
  while (inLeft > 0 && !(converter.valid() && converter.Convert(in, inLeft, out, outLeft))) {
    const auto [c, length] = Outside(reinterpret_cast<const unsigned char*>(in), inLeft);
    std::copy_n(reinterpret_cast<const char*>(&c), sizeof c, out);
    out += sizeof c;
    outLeft -= sizeof c;
    in += length;
    inLeft -= length;
  }
  decoded.resize(static_cast<qsizetype>((out - begin) / sizeof(char16_t)));
  return decoded;
}

std::string ToAnsi(const QString& text) {
  // At most two bytes a UTF-16 unit.
  std::string bytes(static_cast<std::size_t>(text.size()) * 2, '\0');
  char* out = bytes.data();
  std::size_t outLeft = bytes.size();
  const char16_t* at = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = at + text.size();
  Converter converter(kCodePage936, Utf16());
  while (at < end) {
    // glibc converts a piece again up to each character it refuses: pieces of a bounded length
    // keep a text of many such characters from taking time by the square of its length.
    const char16_t* pieceEnd = at + std::min<std::ptrdiff_t>(end - at, kPieceUnits);
    if (pieceEnd < end && QChar::isHighSurrogate(pieceEnd[-1])) ++pieceEnd;
    const char* in = reinterpret_cast<const char*>(at);
    std::size_t inLeft = static_cast<std::size_t>(pieceEnd - at) * sizeof(char16_t);
    while (inLeft > 0 && !(converter.valid() && converter.Convert(in, inLeft, out, outLeft))) {
      const auto* refused = reinterpret_cast<const char16_t*>(in);
      const std::size_t units = EncodeOutside(refused, inLeft / sizeof(char16_t), out);
      in += units * sizeof(char16_t);
      inLeft -= units * sizeof(char16_t);
      outLeft = bytes.size() - static_cast<std::size_t>(out - bytes.data());
    }
    at = pieceEnd;
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

void RequireAnsiCodec() {
  if (!Converter(Utf16(), kCodePage936).valid() || !Converter(kCodePage936, Utf16()).valid()) {
    throw Failure("No codec for code page 936 (GBK): the C library's iconv has no CP936");
  }
}

}  // namespace zorvane

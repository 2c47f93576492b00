#pragma once
// The results pane's line index over its 8-bit text: where each line starts, in bytes and in
// shown characters, and how wide the widest line is in the pane's font. The pane keeps its text
// once, as the bytes it was given; lines are decoded only when they are shown, measured or
// copied. Positions count shown characters as Qt's text views do, a line break one. A line ends
// at CR LF; a lone CR or LF is not shown.
//
// A line of more than kLongLine characters is laid out in parts (only what is in view): its
// places come from the sum of its characters' advances, kept for every kChunk-th character, and
// its decoded text is kept while it is the one asked for.

#include <QFont>
#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorvane {

class MemoLines {
 public:
  static constexpr qreal kTabStop = 80;  // as in Qt's text views
  static constexpr qsizetype kLongLine = 2048;
  static constexpr qsizetype kChunk = 1024;

  // text is the pane's 8-bit text: it outlives the index and changes only past what the index
  // has taken, or before an Assign.
  explicit MemoLines(const std::string& text) : text_(text) {}

  // Takes text[0, size) afresh.
  void Assign(std::size_t size);
  // Takes text up to size, going on from the start of the last line, which may join what comes.
  void Extend(std::size_t size);
  // The font the widths are measured in; re-measures every line.
  void SetFont(const QFont& font);
  // Measures the font's ASCII characters, once a font: done when the index first takes text, or
  // earlier through this. Not at SetFont: the control characters, which no face of the window's
  // font has, would load every fallback face while an empty pane is made.
  void MeasureAscii();

  // How an 8-bit text is shown: decoded, CR LF as a line break, lone CR and LF left out.
  static QString Shown(std::string_view bytes);

  qsizetype Length() const { return LineStart(LineCount() - 1) + LastLineLength(); }
  int LineCount() const { return static_cast<int>(starts_.size()); }
  int LineOf(qsizetype position) const;
  qsizetype LineStart(int line) const { return starts_[static_cast<std::size_t>(line)].chars; }
  qsizetype LineEnd(int line) const;  // before its line break
  qsizetype LineLength(int line) const { return LineEnd(line) - LineStart(line); }
  bool IsLong(int line) const { return LineLength(line) > kLongLine; }
  QString LineText(int line) const;
  // Columns [from, to) of line.
  QString LinePart(int line, qsizetype from, qsizetype to) const;
  // The shown text from position from to position to.
  QString Text(qsizetype from, qsizetype to) const;
  // The widest line's width in pixels.
  qreal Widest() const { return static_cast<qreal>(widest_) / kUnit; }

  // For a long line: where a column starts, in pixels from the line's start, and the column
  // whose start is the last at or before x.
  qreal AdvanceTo(int line, qsizetype column) const;
  qsizetype ColumnAt(int line, qreal x) const;
  // The font a long line is laid out in: no kerning or shaping, so that Qt places its glyphs
  // where the sum of their advances does.
  const QFont& LongLineFont() const { return longFont_; }

 private:
  static constexpr qint64 kUnit = 64;  // widths are kept in 1/64 pixel

  struct Start {
    std::uint32_t bytes;
    std::uint32_t chars;
  };
  // The decoded text of the long line last asked for, and the place of every kChunk-th column.
  struct LongLineCache {
    int line = -1;
    QString text;
    std::vector<qint64> chunkX;
  };

  std::size_t ByteStart(int line) const { return starts_[static_cast<std::size_t>(line)].bytes; }
  std::size_t ByteEnd(int line) const;  // before its CR LF
  qsizetype LastLineLength() const { return lastLength_; }
  void IndexFrom(std::size_t from, qsizetype chars);
  // Measures the line text[from, to) that has `dropped` lone CR and LF bytes, and `special` when
  // it holds a tab or a byte beyond ASCII; returns its shown characters.
  qsizetype MeasureLine(std::size_t from, std::size_t to, qsizetype dropped, bool special);
  // A line beyond ASCII, measured as shown. Out of line, like MeasuredAdvance: its string would
  // make the stack protector check every line.
  [[gnu::noinline]] qsizetype MeasureShownLine(std::size_t from, std::size_t to);
  qint64 PlainWidth(std::size_t from, std::size_t to) const;
  qint64 Advance(QChar c) const;
  // Out of line: its locals make the stack protector check every call, which the ASCII path
  // that each character of a long line takes would pay as well.
  [[gnu::noinline]] qint64 MeasuredAdvance(QChar c) const;  // of a character beyond ASCII
  qint64 Step(qint64 x, QChar c) const;                     // x after c
  qint64 Width(QStringView text) const;
  const LongLineCache& LongLine(int line) const;

  const std::string& text_;
  std::size_t size_ = 0;           // what the index has taken
  std::vector<Start> starts_{{}};  // every line's start
  qsizetype lastLength_ = 0;       // the last line's characters
  qint64 widest_ = 0;
  QFont font_;
  QFont longFont_;
  bool asciiMeasured_ = false;  // asciiAdvance_, widestAscii_ and plainAdvance_ are font_'s
  qint64 asciiAdvance_[128] = {};
  qint64 widestAscii_ = 0;
  qint64 plainAdvance_[128] = {};             // asciiAdvance_ with CR and LF at 0
  mutable QHash<char16_t, qint64> advances_;  // of the other characters met, in font_
  mutable LongLineCache long_;
};

}  // namespace zorvane

#include "MemoLines.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace zorvane {

void MemoLines::Assign(QString shown) {
  text_ = std::move(shown);
  starts_.assign(1, 0);
  widest_ = 0;
  IndexFrom(0);
}

void MemoLines::Append(const QString& shown) {
  const qsizetype from = starts_.back();
  starts_.pop_back();
  text_ += shown;
  starts_.push_back(from);
  IndexFrom(from);
}

void MemoLines::SetFont(const QFont& font) {
  font_ = font;
  asciiAdvances_.clear();
  Assign(std::move(text_));
}

int MemoLines::LineOf(qsizetype position) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  return static_cast<int>(after - starts_.begin()) - 1;
}

qsizetype MemoLines::LineEnd(int line) const {
  return line + 1 < LineCount() ? LineStart(line + 1) - 1 : text_.size();
}

QString MemoLines::LineText(int line) const {
  const qsizetype start = LineStart(line);
  return text_.mid(start, LineEnd(line) - start);
}

void MemoLines::IndexFrom(qsizetype from) {
  if (asciiAdvances_.empty()) {
    const QFontMetricsF metrics(font_);
    asciiAdvances_.resize(128);
    for (char16_t c = 0; c < 128; ++c) asciiAdvances_[c] = metrics.horizontalAdvance(QChar(c));
  }
  // One pass: the line breaks, and each line's width as the sum of its characters' advances (no
  // kerning, so a font that kerns may come out a pixel or two wider than drawn; only the
  // horizontal scroll range depends on it). A line with other characters than ASCII is measured
  // by Qt's own shaping from the first of them on.
  const qsizetype size = text_.size();
  const QChar* text = text_.constData();
  qsizetype shaped = -1;  // where the part for Qt's shaping starts in this line
  qreal width = 0;
  for (qsizetype i = from; i <= size; ++i) {
    const char16_t c = i < size ? text[i].unicode() : u'\n';
    if (c == u'\n') {
      if (shaped >= 0) {
        width += QFontMetricsF(font_).horizontalAdvance(
            QStringView(text_).sliced(shaped, i - shaped).toString());
      }
      widest_ = std::max(widest_, width);
      if (i == size) break;
      starts_.push_back(i + 1);
      shaped = -1;
      width = 0;
    } else if (shaped >= 0) {
      continue;
    } else if (c == u'\t') {
      width = (std::floor(width / kTabStop) + 1) * kTabStop;
    } else if (c < 128) {
      width += asciiAdvances_[c];
    } else {
      shaped = i;
    }
  }
}

}  // namespace zorvane

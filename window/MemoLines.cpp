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
  const qsizetype size = text_.size();
  const QChar* text = text_.constData();
  qsizetype start = from;
  for (qsizetype i = from; i < size; ++i) {
    if (text[i] != u'\n') continue;
    widest_ = std::max(widest_, Width(start, i));
    start = i + 1;
    starts_.push_back(start);
  }
  widest_ = std::max(widest_, Width(start, size));
}

// The sum of the characters' advances: no kerning, so a font that kerns may come out a pixel or
// two wider than drawn. Only the horizontal scroll range depends on it.
qreal MemoLines::Width(qsizetype start, qsizetype end) {
  if (asciiAdvances_.empty()) {
    const QFontMetricsF metrics(font_);
    asciiAdvances_.resize(128);
    for (char16_t c = 0; c < 128; ++c) asciiAdvances_[c] = metrics.horizontalAdvance(QChar(c));
  }
  qreal width = 0;
  const QChar* text = text_.constData();
  for (qsizetype i = start; i < end; ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\t') {
      width = (std::floor(width / kTabStop) + 1) * kTabStop;
    } else if (c < 128) {
      width += asciiAdvances_[c];
    } else {
      // The rest of the line through Qt's own shaping.
      return width + QFontMetricsF(font_).horizontalAdvance(
                         QStringView(text_).sliced(i, end - i).toString());
    }
  }
  return width;
}

}  // namespace zorvane

#pragma once
// The results pane's shown text with an index of its lines: where each line starts, and how wide
// the widest is in the pane's font, so that the pane can lay out and paint only what is in view.
// Positions count characters as Qt's text views do, a line break one.

#include <QFont>
#include <QString>
#include <vector>

namespace zorvane {

class MemoLines {
 public:
  const QString& Text() const { return text_; }
  // Replaces the whole text.
  void Assign(QString shown);
  // Appends to the end (the last line goes on with what is appended).
  void Append(const QString& shown);
  // The font the widths are measured in; re-measures every line.
  void SetFont(const QFont& font);

  int LineCount() const { return static_cast<int>(starts_.size()); }
  int LineOf(qsizetype position) const;
  qsizetype LineStart(int line) const { return starts_[static_cast<std::size_t>(line)]; }
  qsizetype LineEnd(int line) const;  // before its line break
  QString LineText(int line) const;
  // The widest line's width in pixels.
  qreal Widest() const { return widest_; }

  static constexpr qreal kTabStop = 80;  // as in Qt's text views

 private:
  // Takes the lines of text_ from the line starting at from into the index.
  void IndexFrom(qsizetype from);

  QString text_;
  std::vector<qsizetype> starts_{0};
  qreal widest_ = 0;
  QFont font_;
  std::vector<qreal> asciiAdvances_;  // per character below 128, for font_
};

}  // namespace zorvane

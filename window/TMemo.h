#pragma once
// The results pane's control, Memo1: a read-only multi-line pane whose text is 8-bit text (code
// page 936) and is shown decoded. The name is the VCL's multi-line edit class, which Memo1 was in
// the original Windows program, kept with the window's names (Unit1.h); it is no text edit here
// but a scroll view (QAbstractScrollArea) that keeps its own lines. As in Windows' multi-line edit
// control, CR LF is a line break and a lone CR or LF is not shown and breaks no line; what the user
// copies is the shown text.
//
// The pane keeps its lines itself and lays out and paints only the lines in view, so a run that
// lists 10^5 pictures costs a line index, not a laid-out document.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <algorithm>
#include <string>
#include <string_view>

#include "MemoLines.h"

namespace zorvane {

class TMemo : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);
  ~TMemo() override;

  // The pane's 8-bit text, exactly as it was set and appended.
  const std::string& Text() const { return text_; }
  // Replaces the whole text; nothing reaches the pane when it already holds exactly text.
  void SetText(std::string_view text);
  // Appends text and a line break (CR LF) at the end and shows the end (at the end of the batch,
  // while one is open).
  void AppendLine(std::string_view text);
  // Takes room for this many more bytes of text at once; changes nothing that is shown.
  void Reserve(std::size_t more);
  // Measures the font's ASCII characters, and draws text off screen in the pane's font, at each
  // quarter pixel a glyph may start on, so that neither (the glyphs' first rasterizing, FreeType's,
  // is a third of a first small run's work) is left to the first text the pane is given.
  void PrepareGlyphs(const QString& text);

  // While a batch is open, appended text is kept and reaches the pane in one step, scrolled to
  // the end, when the outermost batch closes. A run opens one: it blocks the event loop, so the
  // pane is not drawn before it ends, and one index update and scroll per line would be wasted.
  class Batch {
   public:
    explicit Batch(TMemo& memo) : memo_(memo) { ++memo_.batches_; }
    ~Batch() {
      if (--memo_.batches_ == 0 && memo_.pending_) memo_.ShowAppended();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    TMemo& memo_;
  };

  // The shown text, LF between lines, in the terms of Qt's text views (a position counts
  // characters, the line break one; the document has one character more than the text, for its
  // end), so that the pane reads like the QPlainTextEdit it stands in for. Decoded when asked
  // for: the pane keeps only the bytes.
  QString toPlainText() const { return lines_.Text(0, lines_.Length()); }
  // The shown text from position from to position to.
  QString TextRange(qsizetype from, qsizetype to) const { return lines_.Text(from, to); }
  // The shown text's length in characters.
  qsizetype Length() const { return lines_.Length(); }
  // The line position is on, and where a line starts and ends (before its line break).
  int LineOf(qsizetype position) const { return lines_.LineOf(position); }
  qsizetype LineStart(int line) const { return lines_.LineStart(line); }
  qsizetype LineEnd(int line) const { return lines_.LineEnd(line); }
  class Cursor {
   public:
    Cursor(qsizetype anchor, qsizetype position) : anchor_(anchor), position_(position) {}
    int anchor() const { return static_cast<int>(anchor_); }
    int position() const { return static_cast<int>(position_); }
    bool hasSelection() const { return anchor_ != position_; }

   private:
    qsizetype anchor_;
    qsizetype position_;
  };
  Cursor textCursor() const { return {anchor_, caret_}; }
  QString selectedText() const;
  // The caret's rectangle in viewport coordinates.
  QRect cursorRect() const;
  // The rectangle of the character at position (width 0: as wide as it is), viewport coordinates.
  QRect PositionRect(qsizetype position, int width = 0) const;
  // The position nearest to a point of the viewport.
  qsizetype PositionAt(const QPoint& point) const;
  // Selects from anchor to position (the caret), and shows the caret.
  void Select(qsizetype anchor, qsizetype position);
  // Steps the lines by pixels instead of the font's line height (0, at first: by the font's), so
  // that a font whose Latin face has a taller line than the Chinese face it is laid out for shows
  // as many lines as that face's cell gives.
  void SetLineStep(int pixels) {
    lineStep_ = std::max(0, pixels);
    UpdateScrollBars();
    viewport()->update();
  }

 public slots:
  void selectAll();
  void copy() const;

 signals:
  // The shown text changed.
  void textChanged();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void MakeRoom(std::size_t more);
  // Appends text as it stands (the program appends whole lines; tests, any bytes).
  void Append(std::string_view text);
  void Appended();
  void ShowAppended();
  void ShowEnd();

  // A line laid out for painting or finding places in it: the whole line when it is short; of a
  // long one only columns [first, last), placed where the sum of the advances before them ends,
  // so that the work does not grow with the line's length.
  struct LinePart {
    int line = 0;
    qsizetype first = 0;
    qsizetype last = 0;
    qreal x = 0;  // where column first starts, in pixels from the line's start
    QTextLayout layout;
  };
  // Lays out line, of a long line about columns [from, to).
  void LayOut(LinePart& part, int line, qsizetype from, qsizetype to) const;
  // Where column starts, in pixels from the line's start.
  qreal XOf(const LinePart& part, qsizetype column) const;
  // Lays out line, of a long line the part in view.
  void LayOutInView(LinePart& part, int line) const;
  // The part of the selection [from, to) on part's line, in viewport coordinates; empty if none.
  QRect SelectionRect(const LinePart& part, qsizetype from, qsizetype to) const;

  // The step from one line to the next.
  int LineHeight() const { return lineStep_ > 0 ? lineStep_ : std::max(1, fontMetrics().height()); }
  int LinesInView() const;
  QPointF LineOrigin(int line) const;  // viewport coordinates of a line's top left
  void MoveCaret(qsizetype position, bool keepAnchor);
  // Tells assistive technology where the caret and the selection are.
  void ReportCaret();
  void EnsureCaretVisible();
  void UpdateScrollBars();
  void SetSelectionClipboard() const;
  // Paints again what a change of focus changes.
  void ShowFocusChange();

  std::string text_;
  std::size_t shownUpTo_ = 0;  // the part of text_ the pane shows; the rest waits for a batch
  int batches_ = 0;
  bool pending_ = false;  // appended inside a batch, not yet shown

  MemoLines lines_{text_};  // what the pane shows: the index of text_[0, shownUpTo_)
  int lineStep_ = 0;        // 0: the font's line height

  qsizetype anchor_ = 0;
  qsizetype caret_ = 0;
  qsizetype reportedFrom_ = 0;  // the selection assistive technology was last told of
  qsizetype reportedTo_ = 0;
  bool selecting_ = false;  // a mouse button is down inside the pane
  QPoint dragPoint_;        // where the mouse is while selecting_
  QBasicTimer dragScroll_;  // runs while the mouse is held outside the view
  // Lines laid out for the last paint: kept for the tests, which show by it that painting costs
  // the lines in view, not the text's.
  int laidOut_ = 0;

  // What the tests reach (window/testing/TMemoForTests.h; defined there, in a target that no
  // product target links).
  friend int LinesLaidOut(const TMemo& memo);
  friend int CharacterCount(const TMemo& memo);
  friend int BlockCount(const TMemo& memo);
  friend void AppendText(TMemo& memo, std::string_view text);
};

}  // namespace zorvane

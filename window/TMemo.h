#pragma once
// The results pane's control: a read-only multi-line pane whose text is 8-bit text (code page
// 936) and is shown decoded. As in the system's multi-line edit, CR LF is a line break and a lone
// CR or LF is not shown and breaks no line; what the user copies is the shown text.

#include <QPlainTextEdit>
#include <QString>
#include <string>
#include <string_view>

namespace zorvane {

class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The pane's 8-bit text, exactly as it was set and appended.
  const std::string& Text() const { return text_; }
  // Replaces the whole text; nothing reaches the pane when it already holds exactly text.
  void SetText(std::string_view text);
  // Appends text at the end and shows the end (at the end of the batch, while one is open).
  void Append(std::string_view text);

  // While a batch is open, appended text is kept and reaches the pane in one step, scrolled to
  // the end, when the outermost batch closes. A run opens one: it blocks the event loop, so the
  // pane is not drawn before it ends, and one relayout and scroll per line would be wasted.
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

  // How an 8-bit text is shown: decoded, CR LF as a line break, lone CR and LF left out.
  static QString Shown(std::string_view text);

 private:
  void ShowAppended();

  std::string text_;
  std::size_t shownUpTo_ = 0;  // the part of text_ the pane holds; the rest waits for a batch
  int batches_ = 0;
  bool pending_ = false;  // appended inside a batch, not yet shown
};

}  // namespace zorvane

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
  // Appends text at the end and shows the end.
  void Append(std::string_view text);

  // How an 8-bit text is shown: decoded, CR LF as a line break, lone CR and LF left out.
  static QString Shown(std::string_view text);

 private:
  std::string text_;
};

}  // namespace zorvane

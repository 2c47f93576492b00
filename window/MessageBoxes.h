#pragma once
// The program's message boxes: notices, the standard error report and the start-up failure
// report. Texts from outside the program are always shown as plain text, and every box copies
// its caption and text to the clipboard on Ctrl+C.

#include <QMessageBox>
#include <QString>
#include <string>

class QKeyEvent;
class QShowEvent;
class QWidget;

namespace zorvane {

// What the original Windows program got from the system's message box: one OK button, a text that
// is never read as markup, and Ctrl+C copying the box as text. A text too tall for the screen
// scrolls inside the box, which stays on the screen with its button; Ctrl+C still copies it whole.
class SystemMessageBox : public QMessageBox {
  Q_OBJECT

 public:
  SystemMessageBox(Icon icon, const QString& caption, const QString& text,
                   QWidget* parent = nullptr);

  // What Ctrl+C puts on the clipboard: caption, text and button between separator lines.
  QString CopyText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FitScreen();
};

// A failure's text as the reports show it: a full stop is appended when the text is not empty and
// its last character's code is above that of ".".
QString WithFullStop(const QString& text);

// Notice: caption "提示", information icon, modal for owner; returns when the user has closed it.
// message is 8-bit text.
void ShowNotice(QWidget* owner, const std::string& message);

// Standard error report: captioned with the program's title ("Zorvane"), critical icon, modal for
// the whole application. text is the failure's 8-bit text.
void ShowErrorReport(const std::string& text);

// Start-up failure report: "Application Error", critical icon; names the failure's kind.
void ShowStartupFailureReport(const QString& kind, const std::string& text);

}  // namespace zorvane

#pragma once
// What assistive technology reads of the results pane: a read-only multi-line text with its
// caret and selection, as Qt gives for its own plain-text view.

#include <QAccessibleWidget>

namespace zorvane {

class TMemo;

// Makes assistive technology read every results pane through MemoAccessible (its factory goes to
// QAccessible once, however often this is called). The application calls it at start-up.
void InstallMemoAccessible();

class MemoAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit MemoAccessible(TMemo* memo);

  // The factory for QAccessible::installFactory.
  static QAccessibleInterface* Create(const QString& className, QObject* object);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text kind) const override;

  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  int characterCount() const override;
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

 private:
  TMemo* memo() const;
};

}  // namespace zorvane

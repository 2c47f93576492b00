/*
 * Presents a TMemo to assistive technology as read-only text of several lines. Qt reaches it
 * through the installed factory, which makes an adapter for a memo, and then asks interface_cast
 * for the text interface. Nothing is cached: queries read the memo as it is at that moment, and
 * requests that move the caret or the selection go through its Select. Offsets are positions in
 * the memo's text, and an end offset lies one past the last character.
 */
#include "MemoAccessible.h"

#include <algorithm>

#include "TMemo.h"

namespace zorvane {

MemoAccessible::MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

QAccessibleInterface* MemoAccessible::Create(const QString& className, QObject* object) {
  // Null tells Qt that this factory does not serve the class.
  if (className != QLatin1String(TMemo::staticMetaObject.className())) return nullptr;
  auto* memo = qobject_cast<TMemo*>(object);
  return memo != nullptr ? new MemoAccessible(memo) : nullptr;
}

void InstallMemoAccessible() {
  // The comma expression installs the factory while the static is initialised, so repeated calls
  // install it once.
  static const bool installed = (QAccessible::installFactory(&MemoAccessible::Create), true);
  (void)installed;
}

// The cast holds because the constructor accepts nothing but a TMemo.
TMemo* MemoAccessible::memo() const { return static_cast<TMemo*>(widget()); }

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the pointer turns into void*, since the text interface may lie at a
  // different address within the object.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.readOnly = true;
  state.multiLine = true;
  state.selectableText = true;
  return state;
}

QString MemoAccessible::text(QAccessible::Text kind) const {
  if (kind == QAccessible::Value) return memo()->toPlainText();
  return QAccessibleWidget::text(kind);
}

void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  const TMemo::Cursor cursor = memo()->textCursor();
  *startOffset = *endOffset = 0;
  // The anchor lies after the caret when the user selected backwards: anchor 9 and caret 4 report
  // 4 to 9. With no selection, or an index other than 0, both offsets stay 0.
  if (selectionIndex != 0 || !cursor.hasSelection()) return;
  *startOffset = std::min(cursor.anchor(), cursor.position());
  *endOffset = std::max(cursor.anchor(), cursor.position());
}

int MemoAccessible::selectionCount() const { return memo()->textCursor().hasSelection() ? 1 : 0; }

void MemoAccessible::addSelection(int startOffset, int endOffset) {
  // The memo has a single selection, so adding one replaces it.
  setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex != 0) return;
  // Collapses the selection at the caret, which therefore does not move.
  const int caret = memo()->textCursor().position();
  memo()->Select(caret, caret);
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex == 0) memo()->Select(startOffset, endOffset);
}

int MemoAccessible::cursorPosition() const { return memo()->textCursor().position(); }

void MemoAccessible::setCursorPosition(int position) { memo()->Select(position, position); }

QString MemoAccessible::text(int startOffset, int endOffset) const {
  return memo()->TextRange(startOffset, endOffset);
}

int MemoAccessible::characterCount() const { return static_cast<int>(memo()->Length()); }

QRect MemoAccessible::characterRect(int offset) const {
  const QRect rect = memo()->PositionRect(offset);
  // The memo gives viewport coordinates, while accessibility clients expect screen coordinates.
  return QRect(memo()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
  const QPoint local = memo()->viewport()->mapFromGlobal(point);
  // A point outside the visible area has no offset, even if the memo could name a nearest
  // position.
  if (!memo()->viewport()->rect().contains(local)) return -1;
  return static_cast<int>(memo()->PositionAt(local));
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
  // Works through Select, so the range also becomes the selection.
  memo()->Select(startIndex, endIndex);
}

QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  // Runs as Qt's own text views report them: a line is one run and its line break another, the
  // end reads as the last character, and an offset outside the text has none. Screen readers
  // build the line they speak from the runs; an empty run loses a line's last character.
  const TMemo& pane = *memo();
  const qsizetype length = pane.Length();
  // -2 stands for the caret and -1 for the end of the text. In an empty memo the end becomes -1
  // again, which the range test below rejects.
  qsizetype at = offset == -2 ? pane.textCursor().position() : offset;
  if (at == -1 || at == length) at = length - 1;
  if (at < 0 || at >= length) {
    *startOffset = *endOffset = -1;
    return {};
  }
  const int line = pane.LineOf(at);
  const qsizetype lineEnd = pane.LineEnd(line);
  // In "ab", line break, "cd", offset 1 gives the run 0 to 2, offset 2 is the break and gives 2 to
  // 3, and offset 5, the end, is read as 4 and gives 3 to 5.
  const qsizetype start = at < lineEnd ? pane.LineStart(line) : lineEnd;
  *startOffset = static_cast<int>(start);
  *endOffset = static_cast<int>(at < lineEnd ? lineEnd : lineEnd + 1);
  // No attributes are named; the answer lies in the two offsets.
  return {};
}

}  // namespace zorvane

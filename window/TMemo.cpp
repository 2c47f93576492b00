#include "TMemo.h"

#include <QScrollBar>
#include <QTextCursor>

#include "AnsiText.h"

namespace zorvane {

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setFocusPolicy(Qt::StrongFocus);
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setUndoRedoEnabled(false);
}

QString TMemo::Shown(std::string_view text) {
  // CR and LF bytes are never part of a double-byte character, so decoding first is safe.
  const QString decoded = FromAnsi(text);
  QString shown;
  shown.reserve(decoded.size());
  const qsizetype size = decoded.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = decoded.at(i);
    if (c == u'\r' && i + 1 < size && decoded.at(i + 1) == u'\n') {
      shown += QLatin1Char('\n');
      ++i;
    } else if (c != u'\r' && c != u'\n') {
      shown += c;
    }
  }
  return shown;
}

void TMemo::SetText(std::string_view text) {
  if (text == text_ && shownUpTo_ == text_.size()) return;
  text_ = text;
  shownUpTo_ = text_.size();
  pending_ = false;
  setPlainText(Shown(text_));
}

void TMemo::Append(std::string_view text) {
  text_ += text;
  if (batches_ > 0) {
    pending_ = true;
    return;
  }
  ShowAppended();
}

void TMemo::ShowAppended() {
  pending_ = false;
  // Only after an LF can the new part not join what stands before it (a CR waiting for its LF,
  // a lead byte waiting for its trail byte); otherwise the whole text is shown afresh.
  const bool joins = shownUpTo_ > 0 && text_[shownUpTo_ - 1] != '\n';
  const std::string_view appended = std::string_view(text_).substr(shownUpTo_);
  shownUpTo_ = text_.size();
  if (joins) {
    setPlainText(Shown(text_));
  } else {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(Shown(appended));
  }
  // Show the end, as the system's edit does after a replacement at the caret.
  moveCursor(QTextCursor::End);
  ensureCursorVisible();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace zorvane

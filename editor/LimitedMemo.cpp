/*
 * Keystrokes and pasted text are each checked against the room left before they are inserted; text
 * set by code passes through neither check.
 */
#include "editor/LimitedMemo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <algorithm>

namespace tavix {

TLimitedMemo::TLimitedMemo(int maxLength, bool wantReturns, QWidget* parent)
    : QPlainTextEdit(parent), max_length_(maxLength), want_returns_(wantReturns) {}

int TLimitedMemo::Room() const {
  const QTextCursor cursor = textCursor();
  const int length = static_cast<int>(toPlainText().size());
  // The selection will be replaced, so it frees its length: with a limit of 10, 8 characters and 3
  // selected, 10 - (8 - 3) leaves 5.
  return max_length_ - (length - (cursor.selectionEnd() - cursor.selectionStart()));
}

void TLimitedMemo::keyPressEvent(QKeyEvent* event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (isReturn && !want_returns_) {
    event->ignore();
    return;
  }
  const QString text = event->text();
  // Keys without printable text, such as arrows and Backspace, still work when the memo is full.
  const bool inserts = isReturn || (!text.isEmpty() && text.at(0).isPrint());
  if (inserts && Room() < 1) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TLimitedMemo::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  QString text = source->text();
  // Pairs go first; otherwise the next step would turn each into two breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (!want_returns_) text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.truncate(std::max(0, Room()));
  textCursor().insertText(text);
}

}  // namespace tavix

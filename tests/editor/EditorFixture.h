#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include "editor/ObjEdit.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {

// A surface with fixed metrics and a message recorder, and the real editor on it.
class EditorFixture : public SurfaceFixture {
 protected:
  EditorFixture() {
    editor.SetSurface(&surface);
    editor.show();
  }

  void Open(TEntity* entity, int page = TObjectEditor::pgEntities) {
    editor.ShowEntity(entity);
    editor.ShowPage(page);
  }

  // Replaces the whole text of a name box by typing, one keystroke at a time.
  static void RetypeName(QComboBox* box, const QString& text) {
    box->lineEdit()->selectAll();
    QTest::keyClick(box->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(box->lineEdit(), text);
  }

  // Retypes the name and ends the edit with Enter, which renames the page's object.
  static void EnterName(QComboBox* box, const QString& text) {
    RetypeName(box, text);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
  }

  // Puts the caret at the end of line `line` of a memo.
  static void CaretToEndOfLine(QPlainTextEdit* memo, int line) {
    QTextCursor cursor(memo->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    memo->setTextCursor(cursor);
  }

  // Selects the whole of line `line` (without its break) and deletes it by a keystroke.
  static void BlankLine(QPlainTextEdit* memo, int line) {
    QTextCursor cursor(memo->document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    memo->setTextCursor(cursor);
    QTest::keyClick(memo, Qt::Key_Delete);
  }

  static void CaretToEnd(QPlainTextEdit* memo) {
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    memo->setTextCursor(cursor);
  }

  static QStringList MemoLinesOf(const QPlainTextEdit* memo) {
    return memo->toPlainText().split(QLatin1Char('\n'));
  }

  TObjectEditor editor;
};

}  // namespace tavix::test

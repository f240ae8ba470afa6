/*
 * Opening a cell editor records the line edit and its cell, so that a later lookup by column and
 * grid row finds it while it is still open.
 */
#include "editor/GridEditDelegate.h"

#include <QLineEdit>

namespace tavix {

QWidget* TGridEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  (void)option;
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  editor_ = editor;
  edited_ = index;
  const int column = index.column();
  const int row = index.row() + 1;
  connect(editor, &QLineEdit::textEdited, editor, [this, column, row](const QString& text) {
    if (OnSetEditText) OnSetEditText(column, row, text);
  });
  return editor;
}

QLineEdit* TGridEditDelegate::EditorAt(int column, int row) const {
  // The QPointer becomes null once the editor is destroyed, so a closed editor is not returned.
  if (!editor_ || !edited_.isValid()) return nullptr;
  return edited_.column() == column && edited_.row() + 1 == row ? editor_.data() : nullptr;
}

}  // namespace tavix

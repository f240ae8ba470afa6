#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QLineEdit;

namespace tavix {

// Cell editing for the Tables grid: reports the editor's text at every keystroke, as
// (column, grid row, text) with row 0 being the heading row, and lets the handler put
// another text into the open editor.
class TGridEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

  // The open editor when it edits (column, grid row), else nullptr.
  QLineEdit* EditorAt(int column, int row) const;

  std::function<void(int column, int row, const QString& text)> OnSetEditText;

 private:
  mutable QPointer<QLineEdit> editor_;
  mutable QPersistentModelIndex edited_;
};

}  // namespace tavix

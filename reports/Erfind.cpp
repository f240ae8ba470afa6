/*
 * Lists a surface's objects by type and lets the user pick one to delete. DeleteItemClick calls
 * PrepareForDelete first, which supplies the surface and resets the choice; the handlers then keep
 * list and OK button in step until OKBtnClick stores the type and row. That row number is the
 * index passed to DeleteFoundObject, so the list must keep the order ObjectListTexts gives.
 */
#include "reports/Erfind.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "reports/FindList.h"
#include "surface/DrawingSurface.h"

namespace tavix {

TFindDlg::TFindDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("FindDlg");
  setWindowTitle("Tavix - Find Object");
  auto* label = new QLabel("Object Type", this);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(false);
  for (const char* type : kObjectTypes) ComboBox1->addItem(type);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  CancelBtn->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(label, 0, 0);
  grid->addWidget(ComboBox1, 0, 1);
  grid->addWidget(ListBox1, 1, 0, 1, 2);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 2, 2, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);

  // FormCreate
  ComboBox1->setCurrentIndex(0);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TFindDlg::ComboBox1Change);
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TFindDlg::ListBox1Click);
  connect(OKBtn, &QPushButton::clicked, this, &TFindDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TFindDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  OKBtn->setFocus();
}

// The signal is blocked and the handler called directly, so the list is filled exactly once, even
// when the type was already at index 0 and no change would be signalled.
void TFindDlg::PrepareForDelete(TDrawingSurface& surface) {
  surface_ = &surface;
  {
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(0);
  }
  ComboBox1Change();
  ObjectType = ComboBox1->currentText();
  ObjectIndex = -1;
  OKBtn->setEnabled(false);
}

void TFindDlg::ComboBox1Change() {
  // Until PrepareForDelete has run there is no surface to list.
  if (!surface_) return;
  ListBox1->clear();
  for (const std::string& text : ObjectListTexts(*surface_, ComboBox1->currentIndex()))
    ListBox1->addItem(QString::fromStdString(text));
  ListBox1->setCurrentRow(-1);
  ListBox1->clearSelection();
}

// This only enables OK. If a change of type then clears the selection, OK stays enabled,
// OKBtnClick stores -1, and DeleteItemClick deletes nothing.
void TFindDlg::ListBox1Click() {
  if (!ListBox1->selectedItems().isEmpty()) OKBtn->setEnabled(true);
}

void TFindDlg::OKBtnClick() {
  ObjectType = ComboBox1->currentText();
  const auto selected = ListBox1->selectedItems();
  // Rows count from 0, so the third entry gives 2; -1 means no selection.
  ObjectIndex =
      selected.isEmpty() ? std::int16_t{-1} : static_cast<std::int16_t>(ListBox1->row(selected.first()));
  accept();
}

bool DeleteItemClick(TFindDlg& dialog, TDrawingSurface& surface) {
  dialog.setWindowTitle("Tavix - Delete Object");
  dialog.PrepareForDelete(surface);
  if (dialog.exec() != QDialog::Accepted) return false;
  if (dialog.ObjectIndex == -1) return false;
  return DeleteFoundObject(surface, dialog.ObjectType.toStdString(), dialog.ObjectIndex);
}

}  // namespace tavix

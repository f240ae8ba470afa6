/*
 * Builds a two-list picker dialog and moves entity names between its lists. LoadFilter fills both
 * lists from a name list and an earlier selection, the four arrow buttons shift items through
 * Move, and SelectedObjects reads the right-hand list back. The list widgets themselves hold the
 * state, so a caller loads them before showing the dialog and reads them only after it was
 * accepted. Both lists stay ordered because LoadFilter and Move insert through AddSorted.
 */
#include "dbtools/ErFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbtools/DdlSelection.h"

namespace tavix {

namespace {

QToolButton* ImageButton(QWidget* parent, const char* name, const char* hint, QStyle::StandardPixmap icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setIcon(parent->style()->standardIcon(icon));
  return b;
}

// The widget's own sorting stays off. The order comes from AddSorted alone, so an item inserted
// another way would break it.
QListWidget* SortedList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

// Names that differ only in case fall back to a case-sensitive comparison, so "Order" comes before
// "order" in a fixed order. Identical names give false both ways.
bool Before(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : a < b;
}

}  // namespace

// Scans from the end, which is quick when names arrive already sorted, and puts a duplicate after
// its equal. With "Customer" and "Order" listed, "invoice" passes "Order", stops at "Customer" and
// goes in at index 1.
void AddSorted(QListWidget* list, const QString& text) {
  int at = list->count();
  while (at > 0 && Before(text, list->item(at - 1)->text())) --at;
  list->insertItem(at, text);
}

TFilterDlg::TFilterDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("FilterDlg");
  setWindowTitle("Tavix - Objects Filter");
  AvailableListBox = SortedList(this, "AvailableListBox");
  SelectedListBox = SortedList(this, "SelectedListBox");
  AddAllButton = ImageButton(this, "AddAllButton", "Add All", QStyle::SP_MediaSeekForward);
  AddSelectedButton = ImageButton(this, "AddSelectedButton", "Add Selected", QStyle::SP_ArrowRight);
  ClearSelectedButton = ImageButton(this, "ClearSelectedButton", "Clear Selected", QStyle::SP_ArrowLeft);
  ClearAllButton = ImageButton(this, "ClearAllButton", "Clear All", QStyle::SP_MediaSeekBackward);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  HelpBtn = new QPushButton("&Help", this);
  HelpBtn->setObjectName("HelpBtn");
  HelpBtn->hide();

  auto* available = new QVBoxLayout;
  available->addWidget(new QLabel("Available Objects", this));
  available->addWidget(AvailableListBox);
  auto* buttons = new QVBoxLayout;
  buttons->addStretch();
  for (QToolButton* b : {AddAllButton, AddSelectedButton, ClearSelectedButton, ClearAllButton})
    buttons->addWidget(b);
  buttons->addStretch();
  auto* selected = new QVBoxLayout;
  selected->addWidget(new QLabel("Selected Objects", this));
  selected->addWidget(SelectedListBox);
  auto* panel = new QVBoxLayout;
  panel->addWidget(OKBtn);
  panel->addWidget(CancelBtn);
  panel->addWidget(HelpBtn);
  panel->addStretch();
  auto* row = new QHBoxLayout(this);
  row->addLayout(available);
  row->addLayout(buttons);
  row->addLayout(selected);
  row->addLayout(panel);
  // Ties the dialog to its layout's size hint, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(AddAllButton, &QToolButton::clicked, this, &TFilterDlg::AddAllButtonClick);
  connect(AddSelectedButton, &QToolButton::clicked, this, &TFilterDlg::AddSelectedButtonClick);
  connect(ClearSelectedButton, &QToolButton::clicked, this, &TFilterDlg::ClearSelectedButtonClick);
  connect(ClearAllButton, &QToolButton::clicked, this, &TFilterDlg::ClearAllButtonClick);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this, &TFilterDlg::HelpBtnClick);
}

void TFilterDlg::LoadFilter(const std::vector<std::string>& entityNames,
                            const std::vector<std::string>& selection) {
  const TFilterLists lists = LoadFilterLists(entityNames, selection);
  AvailableListBox->clear();
  SelectedListBox->clear();
  for (const auto& n : lists.Available) AddSorted(AvailableListBox, QString::fromStdString(n));
  for (const auto& n : lists.Selected) AddSorted(SelectedListBox, QString::fromStdString(n));
}

std::vector<std::string> TFilterDlg::SelectedObjects() const {
  std::vector<std::string> out;
  for (int i = 0; i < SelectedListBox->count(); ++i)
    out.push_back(SelectedListBox->item(i)->text().toStdString());
  return out;
}

void TFilterDlg::Move(QListWidget* from, QListWidget* to, bool all) {
  // Counting down keeps the indexes still to be visited valid, since taking item i shifts only the
  // items after it.
  for (int i = from->count() - 1; i >= 0; --i) {
    if (!all && !from->item(i)->isSelected()) continue;
    AddSorted(to, from->item(i)->text());
    // takeItem hands ownership to the caller, so the item is deleted here, after its text has been
    // copied to the other list.
    delete from->takeItem(i);
  }
}

void TFilterDlg::AddAllButtonClick() { Move(AvailableListBox, SelectedListBox, true); }
void TFilterDlg::AddSelectedButtonClick() { Move(AvailableListBox, SelectedListBox, false); }
void TFilterDlg::ClearSelectedButtonClick() { Move(SelectedListBox, AvailableListBox, false); }
void TFilterDlg::ClearAllButtonClick() { Move(SelectedListBox, AvailableListBox, true); }

void TFilterDlg::HelpBtnClick() {
  // Calling an empty std::function would throw, so without a handler the click does nothing.
  if (OnHelp) OnHelp(100);
}

}  // namespace tavix

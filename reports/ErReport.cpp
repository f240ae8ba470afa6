/*
 * Shows the entity report options and, on OK, asks for a file and writes the report to it. The
 * constructor builds the boxes first and connects them afterwards, since the connections need the
 * widgets to exist. From then on the widgets themselves hold the choices: the section handlers
 * enable or disable dependent boxes, and Options reads the states into the structure that
 * WriteEntityReport takes. The diagram is borrowed through SetDiagram and must outlive its use
 * here.
 */
#include "reports/ErReport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/MessageService.h"

namespace tavix {

namespace {
// The parent owns the box, so the raw pointers kept in the dialog need no delete.
QCheckBox* Box(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}
}  // namespace

TReportDlg::TReportDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ReportDlg");
  setWindowTitle("Tavix - Entity Report");
  QGroupBox* content = BuildContent();
  QGroupBox* format = BuildFormat();
  QLayout* buttons = BuildButtons();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(content);
  layout->addWidget(format);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // toggled also fires when code changes a box, unlike clicked, so the dependent boxes follow
  // setChecked too. No first call is needed: the section boxes start checked and their dependents
  // start enabled.
  connect(PrimaryKeyCheckBox, &QCheckBox::toggled, this, &TReportDlg::PrimaryKeyCheckBoxClick);
  connect(AttributeCheckBox, &QCheckBox::toggled, this, &TReportDlg::AttributeCheckBoxClick);
  connect(RelationCheckBox, &QCheckBox::toggled, this, &TReportDlg::RelationCheckBoxClick);
  connect(OKBtn, &QPushButton::clicked, this, &TReportDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The default asks with a fresh file dialog on each call, and the unique_ptr frees it on return.
  // Cancelling gives an empty string, which OKBtnClick takes as nothing to write.
  ChooseSaveFile = [this] {
    const auto dialog = SaveDialog();
    return dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty()
               ? dialog->selectedFiles().first()
               : QString();
  };
}

QGroupBox* TReportDlg::BuildContent() {
  auto* content = new QGroupBox("Content", this);
  TableNameCheckBox = Box(content, "TableNameCheckBox", "Table Name", false);
  EntityDescCheckBox = Box(content, "EntityDescCheckBox", "Description", false);
  PrimaryKeyCheckBox = Box(content, "PrimaryKeyCheckBox", "Primary Key", true);
  PKColNameCheckBox = Box(content, "PKColNameCheckBox", "Column Name", false);
  PKNullCheckBox = Box(content, "PKNullCheckBox", "Nullability", false);
  PKDescCheckBox = Box(content, "PKDescCheckBox", "Description", false);
  AttributeCheckBox = Box(content, "AttributeCheckBox", "Attributes", true);
  AttrColNameCheckBox = Box(content, "AttrColNameCheckBox", "Column Name", false);
  AttrNullCheckBox = Box(content, "AttrNullCheckBox", "Nullability", false);
  AttrDescCheckBox = Box(content, "AttrDescCheckBox", "Description", false);
  RelationCheckBox = Box(content, "RelationCheckBox", "Relations", true);
  RelDescCheckBox = Box(content, "RelDescCheckBox", "Description", false);

  // Two columns; dependent boxes indented beneath the box they depend on.
  auto* grid = new QGridLayout(content);
  // Columns 0 and 3 serve as the 16-pixel indents of the two halves, and column 2 is the gap
  // between them.
  grid->setColumnMinimumWidth(0, 16);
  grid->setColumnMinimumWidth(2, 24);
  grid->setColumnMinimumWidth(3, 16);
  // A section box spans its indent column and the next one; a dependent box skips the indent.
  // PKColNameCheckBox, given column 0, lands in column 1, and AttrColNameCheckBox, given column 3,
  // lands in column 4.
  const auto place = [grid](QCheckBox* box, int row, int column, bool dependent) {
    grid->addWidget(box, row, column + (dependent ? 1 : 0), 1, dependent ? 1 : 2);
  };
  place(TableNameCheckBox, 0, 0, false);
  place(EntityDescCheckBox, 1, 0, false);
  place(PrimaryKeyCheckBox, 2, 0, false);
  place(PKColNameCheckBox, 3, 0, true);
  place(PKNullCheckBox, 4, 0, true);
  place(PKDescCheckBox, 5, 0, true);
  place(AttributeCheckBox, 0, 3, false);
  place(AttrColNameCheckBox, 1, 3, true);
  place(AttrNullCheckBox, 2, 3, true);
  place(AttrDescCheckBox, 3, 3, true);
  place(RelationCheckBox, 4, 3, false);
  place(RelDescCheckBox, 5, 3, true);
  return content;
}

// The two radio buttons exclude each other because they share the group box as parent.
QGroupBox* TReportDlg::BuildFormat() {
  auto* format = new QGroupBox("Format", this);
  RadioButton1 = new QRadioButton("Labelled", format);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton("Tabular", format);
  RadioButton2->setObjectName("RadioButton2");
  auto* formatLayout = new QHBoxLayout(format);
  formatLayout->addWidget(RadioButton1);
  formatLayout->addWidget(RadioButton2);
  formatLayout->addStretch();
  return format;
}

// The layout comes back without a parent; addLayout in the constructor takes ownership of it.
QLayout* TReportDlg::BuildButtons() {
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  // Without this, Cancel would become the default button on getting the focus, and Enter would
  // then press it instead of OK.
  CancelBtn->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  return buttons;
}

// The dialog has both a QObject parent and a unique_ptr. The unique_ptr deletes it first, which
// also takes it off the parent's child list, so it is not deleted twice.
std::unique_ptr<QFileDialog> TReportDlg::SaveDialog() {
  auto dialog = std::make_unique<QFileDialog>(this, "Tavix - Save Entity Report As", QString(),
                                              "Text Files (*.TXT);;All Files (*.*)");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  return dialog;
}

void TReportDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  OKBtn->setFocus();
}

// A disabled box keeps its checked state; only enabling follows the section box.
void TReportDlg::PrimaryKeyCheckBoxClick() {
  const bool on = PrimaryKeyCheckBox->isChecked();
  for (QCheckBox* box : {PKColNameCheckBox, PKNullCheckBox, PKDescCheckBox}) box->setEnabled(on);
}

void TReportDlg::AttributeCheckBoxClick() {
  const bool on = AttributeCheckBox->isChecked();
  for (QCheckBox* box : {AttrColNameCheckBox, AttrNullCheckBox, AttrDescCheckBox}) box->setEnabled(on);
}

void TReportDlg::RelationCheckBoxClick() { RelDescCheckBox->setEnabled(RelationCheckBox->isChecked()); }

// States of disabled boxes are copied as well: PKColName can be true while PrimaryKey is false.
// That does no harm, because the report tests the section's flag before it uses the flags that
// depend on it.
TEntityReportOptions TReportDlg::Options() const {
  TEntityReportOptions o;
  o.TableName = TableNameCheckBox->isChecked();
  o.EntityDesc = EntityDescCheckBox->isChecked();
  o.PrimaryKey = PrimaryKeyCheckBox->isChecked();
  o.PKColName = PKColNameCheckBox->isChecked();
  o.PKNull = PKNullCheckBox->isChecked();
  o.PKDesc = PKDescCheckBox->isChecked();
  o.Attributes = AttributeCheckBox->isChecked();
  o.AttrColName = AttrColNameCheckBox->isChecked();
  o.AttrNull = AttrNullCheckBox->isChecked();
  o.AttrDesc = AttrDescCheckBox->isChecked();
  o.Relations = RelationCheckBox->isChecked();
  o.RelDesc = RelDescCheckBox->isChecked();
  o.Tabular = RadioButton2->isChecked();
  return o;
}

// The dialog closes as accepted on every path. A cancelled file choice, an empty ChooseSaveFile or
// an unset diagram writes nothing, and a failed write shows its message before the dialog closes.
void TReportDlg::OKBtnClick() {
  const QString fileName = ChooseSaveFile ? ChooseSaveFile() : QString();
  if (!fileName.isEmpty() && diagram_) {
    if (const TResult written = WriteEntityReport(fileName.toStdString(), *diagram_, Options());
        written.Failed())
      Messages().Error(written.Message());
  }
  accept();
}

}  // namespace tavix

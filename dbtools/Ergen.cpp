/*
 * Collects the options for generating an application and starts the generator. PrepareGenDlg must
 * supply the diagram before the dialog is of use; the filter button then edits SelectedForms
 * through the shared filter dialog. The first OK click moves from the options to the destination
 * folder, and the second calls Build, which gathers the controls into TAppOptions, passes them on
 * with the selection and folder, and lists the resulting progress lines. Option values and the
 * selection survive between showings, while the page and the button caption start over.
 */
#include "dbtools/Ergen.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "dbtools/AppGen.h"
#include "dbtools/DdlDirectoryList.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/ErFilter.h"
#include "platform/MessageService.h"
#include "model/Diagram.h"

namespace tavix {

namespace {

// Hands both buttons back through the reference parameters. Sharing the group box as parent makes
// them exclude each other, and the first is the default, so testing one button is enough to know
// the choice.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* caption, QRadioButton*& first,
                      const char* firstText, QRadioButton*& second, const char* secondText) {
  auto* group = new QGroupBox(caption, parent);
  group->setObjectName(name);
  first = new QRadioButton(firstText, group);
  second = new QRadioButton(secondText, group);
  first->setChecked(true);
  auto* box = new QVBoxLayout(group);
  box->addWidget(first);
  box->addWidget(second);
  return group;
}

}  // namespace

TGenDlg::TGenDlg(TFilterDlg& filter, QWidget* parent) : QDialog(parent), filter_(filter) {
  setObjectName("GenDlg");
  setWindowTitle("Tavix - Build Application");
  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName("Notebook1");
  // The order of these three pages matters: OKBtnClick, FormActivate and Build address them by
  // index, 0 for options, 1 for destination and 2 for progress.
  Notebook1->addWidget(OptionsPage());
  Notebook1->addWidget(DestinationPage());
  ProgressText = new QPlainTextEdit(this);
  ProgressText->setObjectName("ProgressText");
  ProgressText->setReadOnly(true);
  Notebook1->addWidget(ProgressText);

  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch();
  auto* row = new QHBoxLayout(this);
  row->addWidget(Notebook1);
  row->addLayout(buttons);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(OKBtn, &QPushButton::clicked, this, &TGenDlg::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(FilterButton, &QPushButton::clicked, this, &TGenDlg::FilterButtonClick);
  // Comes last because it fills controls that the page functions above create.
  FormCreate();
}

QWidget* TGenDlg::OptionsPage() {
  auto* page = new QGroupBox(this);
  page->setObjectName("Options");
  RadioGroup1 = RadioGroup(page, "RadioGroup1", "Form Style", MdiFrameButton, "MDI Frame", NormalFrameButton,
                           "Normal Frame");
  RadioGroup2 =
      RadioGroup(page, "RadioGroup2", "Presentation", StandardButton, "Standard", GridButton, "Grid");
  Edit2 = new QLineEdit("Pilot", page);
  Edit2->setObjectName("Edit2");
  // Limits typing to eight characters; the preset "Pilot" has five.
  Edit2->setMaxLength(8);
  Edit1 = new QLineEdit(page);
  Edit1->setObjectName("Edit1");
  TargetServerComboBox = new QComboBox(page);
  TargetServerComboBox->setObjectName("TargetServerComboBox");
  TargetServerComboBox->setEditable(false);
  // Created without a caption; UpdateFilterButton sets one from the size of the selection.
  FilterButton = new QPushButton(page);
  FilterButton->setObjectName("FilterButton");
  auto* form = new QFormLayout;
  form->addRow("Application Name", Edit2);
  form->addRow("Database Name", Edit1);
  form->addRow("Target", TargetServerComboBox);
  form->addRow("Filter", FilterButton);
  auto* groups = new QHBoxLayout;
  groups->addWidget(RadioGroup1);
  groups->addWidget(RadioGroup2);
  auto* box = new QVBoxLayout(page);
  box->addLayout(groups);
  box->addLayout(form);
  return page;
}

QWidget* TGenDlg::DestinationPage() {
  auto* page = new QWidget(this);
  page->setObjectName("Destination");
  DriveComboBox1 = new TDriveComboBox(page);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DirectoryListBox1 = new TDirectoryListBox(page);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  auto* drive = new QLabel("Application D&rive", page);
  drive->setBuddy(DriveComboBox1);
  auto* dir = new QLabel("Application &Directory", page);
  dir->setBuddy(DirectoryListBox1);
  auto* box = new QVBoxLayout(page);
  box->addWidget(drive);
  box->addWidget(DriveComboBox1);
  box->addWidget(dir);
  box->addWidget(DirectoryListBox1);
  // The drive box and the folder list follow each other. textActivated is sent only when the user
  // picks an entry, so a drive set from code does not come back and change the folder.
  connect(DriveComboBox1, &QComboBox::textActivated, DirectoryListBox1, &TDirectoryListBox::SetDirectory);
  connect(DirectoryListBox1, &TDirectoryListBox::DirectoryChanged, DriveComboBox1,
          &TDriveComboBox::SelectDriveOf);
  // The list had its starting folder before the connection above existed, so the drive is matched
  // to it once by hand.
  DriveComboBox1->SelectDriveOf(DirectoryListBox1->Directory());
  return page;
}

void TGenDlg::FormCreate() {
  SelectedForms.clear();
  TargetServerComboBox->addItem("delphi");
  TargetServerComboBox->setCurrentIndex(0);
  Edit1->setText(QDir::currentPath());
}

void TGenDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Leaves the edits, radio buttons and SelectedForms alone, so the user's last choices are there
// when the dialog opens again.
void TGenDlg::FormActivate() {
  Notebook1->setCurrentIndex(0);
  OKBtn->setText("OK");
  OKBtn->setFocus();
}

void TGenDlg::PrepareGenDlg(TDiagram& diagram) {
  // The second argument tells whether this is the first diagram given to the dialog, so it has to
  // be worked out before diagram_ is set below. The diagram is kept by pointer and must outlive
  // the dialog's use of it.
  PrepareSelection(SelectedForms, diagram_ == nullptr, diagram.Entities);
  diagram_ = &diagram;
  UpdateFilterButton();
}

// Has to run after each change to SelectedForms or the diagram, because it also decides whether OK
// is enabled. Without a diagram the total counts as zero.
void TGenDlg::UpdateFilterButton() {
  const std::size_t n = diagram_ != nullptr ? diagram_->Entities.Count() : 0;
  const TFilterButtonState state = FilterButtonState(SelectedForms.size(), n, "All Forms");
  FilterButton->setText(QString::fromStdString(state.Caption));
  OKBtn->setEnabled(state.OkEnabled);
}

void TGenDlg::FilterButtonClick() {
  if (diagram_ == nullptr) return;
  // The filter dialog is shared with other dialogs, so its lists are loaded afresh each time.
  // Cancelling leaves SelectedForms as it was.
  filter_.LoadFilter(ListTexts(diagram_->Entities), SelectedForms);
  if (filter_.exec() == QDialog::Accepted) SelectedForms = filter_.SelectedObjects();
  UpdateFilterButton();
}

void TGenDlg::OKBtnClick() {
  if (Notebook1->currentIndex() == 0) {
    Notebook1->setCurrentIndex(1);
    OKBtn->setText("Build");
    return;
  }
  // The dialog closes whether or not the build succeeded; Build has already shown the error
  // message by then.
  Build();
  accept();
}

void TGenDlg::Build() {
  if (diagram_ == nullptr) return;
  TAppOptions options;
  options.Style = MdiFrameButton->isChecked() ? TFormStyle::MdiFrame : TFormStyle::NormalFrame;
  options.Presentation = StandardButton->isChecked() ? TPresentation::Standard : TPresentation::Grid;
  options.ApplicationName = Edit2->text().toStdString();
  options.DatabaseName = Edit1->text().toStdString();
  Notebook1->setCurrentIndex(2);
  ProgressText->clear();
  const TResultOf<TAppBuild> result =
      BuildApplication(*diagram_, options, SelectedForms, DirectoryListBox1->Directory().toStdString());
  // The lines are copied before the failure check, so any progress the result carries is listed
  // ahead of the error message.
  for (const auto& line : result.Value().Progress)
    ProgressText->appendPlainText(QString::fromStdString(line));
  if (result.Failed()) Messages().Error(result.Message());
}

}  // namespace tavix

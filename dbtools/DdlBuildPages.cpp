/*
 * Fills the options and destination pages of the build dialog and carries out the build they
 * describe. BuildDatabase picks the path by target: an SQL target gets a script that is written to
 * a file and then, where possible, run on the database; any other target gets table files in the
 * chosen folder. Both paths read the dialog's surface and SelectedTables, log to the progress page
 * and return an outcome text. Running a script happens on a worker thread, while widgets are
 * touched only before and after it.
 */
#include "dbtools/DdlBuildPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <optional>

#include "dbtools/DatabaseConfig.h"
#include "dbtools/DdlDirectoryList.h"
#include "dbtools/DdlFiles.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DdlSelection.h"
#include "dbtools/ErFilter.h"
#include "dbtools/Erbuild.h"
#include "diagramfile/OutputFile.h"
#include "platform/MessageService.h"
#include "platform/qt/BackgroundWork.h"

namespace tavix {

namespace {

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(name);
  box->setChecked(checked);
  return box;
}

QGroupBox* Group(QWidget* parent, const char* caption, std::initializer_list<QWidget*> controls) {
  auto* group = new QGroupBox(caption, parent);
  auto* box = new QVBoxLayout(group);
  for (QWidget* c : controls) {
    // The controls were made as children of the page; the group takes them over here.
    c->setParent(group);
    box->addWidget(c);
  }
  return group;
}

// BuildDatabase recognizes success by the prefix "Build complete", so texts for a failed or
// cancelled build must not begin with it.
const char* const kBuildFailed = "Build failed: see the lines above.";
const char* const kBuildCancelled = "Build cancelled.";

}  // namespace

// The dialog owns this object as its QObject parent, but the filter dialog is only referenced and
// must outlive it. The pages come before FormCreate, which fills their controls, and the callback
// is set once everything exists.
TBuildDatabasePages::TBuildDatabasePages(TBuildDlg& dialog, TFilterDlg& filter)
    : QObject(&dialog), dialog_(dialog), filter_(filter) {
  MakeOptionsPage();
  MakeDestinationPage();
  FormCreate();
  dialog_.BuildPages = this;
  dialog_.OnBuildDatabase = [this] { BuildDatabase(); };
}

void TBuildDatabasePages::MakeOptionsPage() {
  QWidget* page = dialog_.OptionsPage;
  CreateTableCheckBox = CheckBox(page, "CreateTableCheckBox", "Create Table", true);
  DropTableCheckBox = CheckBox(page, "DropTableCheckBox", "Drop Table", false);
  PrimaryKeyCheckBox = CheckBox(page, "PrimaryKeyCheckBox", "On Primary Key", true);
  ForeignKeyCheckBox = CheckBox(page, "ForeignKeyCheckBox", "On Foreign Key", true);
  CreateDomainCheckBox = CheckBox(page, "CreateDomainCheckBox", "Create Domain", true);
  CreateTriggerCheckBox = CheckBox(page, "CreateTriggerCheckBox", "Create Trigger", false);
  TargetServerComboBox = new QComboBox(page);
  TargetServerComboBox->setObjectName("TargetServerComboBox");
  TargetServerComboBox->setEditable(false);
  FilterButton = new QPushButton(page);
  FilterButton->setObjectName("FilterButton");

  auto* frame = new QGroupBox(page);
  auto* grid = new QGridLayout(frame);
  grid->addWidget(Group(frame, "Table", {CreateTableCheckBox, DropTableCheckBox}), 0, 0);
  grid->addWidget(Group(frame, "Index", {PrimaryKeyCheckBox, ForeignKeyCheckBox}), 0, 1);
  grid->addWidget(Group(frame, "Other", {CreateDomainCheckBox, CreateTriggerCheckBox}), 0, 2);
  grid->addWidget(Group(frame, "Target", {TargetServerComboBox}), 1, 0, 1, 2);
  grid->addWidget(Group(frame, "Filter", {FilterButton}), 1, 2);
  CreateTriggerCheckBox->hide();
  auto* box = new QVBoxLayout(page);
  box->addWidget(frame);

  // FormCreate adds the targets after this connection, so the first item already triggers the
  // handler; the check box it changes must exist by then.
  connect(TargetServerComboBox, &QComboBox::currentIndexChanged, this,
          &TBuildDatabasePages::TargetServerComboBoxChange);
  connect(FilterButton, &QPushButton::clicked, this, &TBuildDatabasePages::FilterButtonClick);
}

void TBuildDatabasePages::MakeDestinationPage() {
  QWidget* page = dialog_.DestinationPage;
  DriveComboBox1 = new TDriveComboBox(page);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DirectoryListBox1 = new TDirectoryListBox(page);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  Edit1 = new QLineEdit(page);
  Edit1->setObjectName("Edit1");
  Edit1->setReadOnly(true);
  auto* drive = new QLabel("Database D&rive", page);
  drive->setBuddy(DriveComboBox1);
  auto* dir = new QLabel("Database &Directory", page);
  dir->setBuddy(DirectoryListBox1);
  auto* box = new QVBoxLayout(page);
  box->addWidget(drive);
  box->addWidget(DriveComboBox1);
  box->addWidget(dir);
  box->addWidget(DirectoryListBox1);
  box->addWidget(new QLabel("Database", page));
  box->addWidget(Edit1);
  // textActivated is emitted only when the user picks an entry, so a drive selected by code does
  // not set the directory back.
  connect(DriveComboBox1, &QComboBox::textActivated, DirectoryListBox1, &TDirectoryListBox::SetDirectory);
  connect(DirectoryListBox1, &TDirectoryListBox::DirectoryChanged, this,
          &TBuildDatabasePages::DirectoryListBox1Change);
  // No change signal has arrived yet, so the drive is matched to the starting directory by hand.
  DriveComboBox1->SelectDriveOf(DirectoryListBox1->Directory());
}

void TBuildDatabasePages::FormCreate() {
  dialog_.SelectedTables.clear();
  for (const auto& t : BuildTargets()) TargetServerComboBox->addItem(t.Name);
  TargetServerComboBox->setCurrentText(TargetInfo(TBuildTarget::InterBase4).Name);
  CreateDomainCheckBox->setEnabled(true);
  Edit1->setText(QDir::currentPath());
}

void TBuildDatabasePages::DirectoryListBox1Change() {
  Edit1->setText(DirectoryListBox1->Directory());
  DriveComboBox1->SelectDriveOf(DirectoryListBox1->Directory());
}

void TBuildDatabasePages::TargetServerComboBoxChange() {
  // Only the enabled state changes: the check mark survives a switch to a target without domains
  // and counts again after switching back.
  CreateDomainCheckBox->setEnabled(TargetInfo(Target()).CreateDomain);
}

TBuildTarget TBuildDatabasePages::Target() const {
  // A text that names no target, such as that of an empty list, falls back to the default
  // FormCreate selects.
  return FindTarget(TargetServerComboBox->currentText().toStdString()).value_or(TBuildTarget::InterBase4);
}

TBuildOptions TBuildDatabasePages::Options() const {
  TBuildOptions o;
  o.CreateTable = CreateTableCheckBox->isChecked();
  o.DropTable = DropTableCheckBox->isChecked();
  o.PrimaryKeyIndex = PrimaryKeyCheckBox->isChecked();
  o.ForeignKeyIndex = ForeignKeyCheckBox->isChecked();
  // A disabled box can still be checked, so both states are needed to keep domains out for a
  // target that has none.
  o.CreateDomain = CreateDomainCheckBox->isChecked() && CreateDomainCheckBox->isEnabled();
  return o;
}

void TBuildDatabasePages::UpdateFilterButton() {
  const TDrawingSurface* surface = dialog_.Surface();
  // Without a surface the entity count is 0, and FilterButtonState decides the caption and the OK
  // button from that.
  const std::size_t n = surface != nullptr ? surface->Entities.Count() : 0;
  const TFilterButtonState state = FilterButtonState(dialog_.SelectedTables.size(), n, "All Tables");
  FilterButton->setText(QString::fromStdString(state.Caption));
  dialog_.OKBtn->setEnabled(state.OkEnabled);
}

void TBuildDatabasePages::FilterButtonClick() {
  if (dialog_.Surface() == nullptr) return;
  filter_.LoadFilter(ListTexts(dialog_.Surface()->Entities), dialog_.SelectedTables);
  // Cancel leaves the earlier selection as it was.
  if (filter_.exec() == QDialog::Accepted) dialog_.SelectedTables = filter_.SelectedObjects();
  UpdateFilterButton();
}

void TBuildDatabasePages::Say(const std::string& line) {
  dialog_.ProgressText->appendPlainText(QString::fromStdString(line));
}

bool TBuildDatabasePages::BuildDatabase() {
  if (dialog_.Surface() == nullptr) return false;
  dialog_.Notebook1->setCurrentIndex(TBuildDlg::pgProgress);
  dialog_.ProgressText->clear();
  Say(std::string("Building ") + TargetInfo(Target()).Name + " tables of " +
      std::to_string(dialog_.SelectedTables.size()) + " entities.");
  const std::string outcome =
      TargetInfo(Target()).Sql ? BuildScript(dialog_.Edit2->text().toStdString()) : BuildFiles();
  Say(outcome);
  // A script that was written but not run also counts as success, since its outcome text has the
  // same prefix.
  return outcome.starts_with("Build complete");
}

// The script file is written before any database is touched, so it remains for the user when the
// connection or the run fails or is cancelled. Each way out returns the outcome line, which
// BuildDatabase logs.
std::string TBuildDatabasePages::BuildScript(const std::string& database) {
  const TDrawingSurface& surface = *dialog_.Surface();
  // Generated once on this thread; the file and the run both use this same script, and the worker
  // only reads it.
  const TDdlScript script = GenerateScript(surface, Target(), Options(), dialog_.SelectedTables);
  for (const auto& note : script.Notes) Say(note);
  const std::string path = (std::filesystem::path(Edit1->text().toStdString()) /
                            (ScriptFileName(database, surface.DiagramName) + ".sql"))
                               .string();
  if (const TResult written = WriteOutputFile(path, script.Text()); written.Failed()) {
    Say(written.Message());
    Messages().Error(written.Message());
    return kBuildFailed;
  }
  Say("Script written: " + path);
  // For failures whose text is not yet in the log: it goes to the progress page and a message box,
  // and the caller returns the general failure line.
  const auto fail = [this](const std::string& message) -> std::string {
    Say(message);
    Messages().Error(message);
    return kBuildFailed;
  };
  const TResultOf<std::string> made = CreateMissingSqliteDatabase(Target(), database, dialog_.Session());
  if (made.Failed()) return fail(made.Message());
  // An empty value means there is nothing to report.
  if (!made.Value().empty()) Say(made.Value());
  const std::string why = WhyNotRun(Target(), database, dialog_.Session());
  // An empty reason means the script can run; otherwise the build ends here with the file as its
  // result.
  if (!why.empty()) {
    Say("The script was not run: " + why);
    return "Build complete: the script was written but not run.";
  }
  // Connecting and running go to a worker thread: a server that is slow, or stops
  // answering, leaves the window answering, and Cancel ends the build (rolled back).
  std::optional<TResultOf<IDatabase*>> opened;
  // How far the worker got shows in which optionals are set: neither, only opened, or both. The
  // worker fills these locals by reference, so RunInBackground must not return before the work has
  // ended.
  std::optional<TRunResult> run;
  std::vector<std::string> lines;  // the run's progress, shown once it is over
  RunInBackground(&dialog_, dialog_.windowTitle(),
                  QString("Building %1").arg(QString::fromStdString(database)),
                  [&](const TCancelFlag& cancel, TWorkProgress& progress) {
                    {
                      // The session's flag covers just the connect and is cleared at the end of
                      // this block; the scope below then sets the flag on the database itself for
                      // its statements.
                      const TSessionCancelScope connecting(dialog_.Session(), &cancel);
                      opened.emplace(dialog_.Session().OpenDatabase(database));
                    }
                    if (opened->Failed() || IsCancelled(&cancel)) return;
                    // The database stays open in the session after this run, so its pointer to the
                    // run's flag has to be cleared on every way out.
                    const TCancelScope scope(*opened->Value(), &cancel);
                    TDatabaseExecutor executor(*opened->Value());
                    run.emplace(RunScript(
                        executor, script,
                        [&](const std::string& line) {
                          // Lines are collected because Say writes to a widget, which Qt allows
                          // only on the GUI thread.
                          lines.push_back(line);
                          // The count includes the line just added: with 10 statements, the second
                          // line reports 2 of 10.
                          progress.Report(lines.size(), script.Statements.size(), line);
                        },
                        &cancel));
                  });
  // Shown whatever the result, so a failed or cancelled run still tells how far it came.
  for (const auto& line : lines) Say(line);
  // A cancel during the connect arrives as an ordinary failure and is told apart only by its text;
  // it gets no message box.
  if (opened && opened->Failed())
    return opened->Message() == kCancelledText ? kBuildCancelled : fail(opened->Message());
  // No run: the worker saw the cancel between connecting and running.
  if (!run || (run->Failed() && run->Message() == kCancelledText)) return kBuildCancelled;
  if (run->Failed()) {
    Messages().Error(run->Message());
    return kBuildFailed;
  }
  return "Build complete: the script was applied to " + database + ".";
}

std::string TBuildDatabasePages::BuildFiles() {
  // Checked first, so Drop Table alone does nothing here. The outcome still counts as a complete
  // build.
  if (!CreateTableCheckBox->isChecked()) {
    Say("Create Table is not checked: no table files were built.");
    return "Build complete: nothing to build.";
  }
  const TResultOf<TFileBuild> build =
      BuildTableFiles(*dialog_.Surface(), Target(), dialog_.SelectedTables, Edit1->text().toStdString(),
                      DropTableCheckBox->isChecked());
  // A failed build carries its progress too, so these lines are logged before the failure is
  // looked at.
  for (const auto& line : build.Value().Progress) Say(line);
  if (build.Failed()) {
    Messages().Error(build.Message());
    return kBuildFailed;
  }
  return "Build complete: " + std::to_string(build.Value().Files.size()) + " table files written in " +
         Edit1->text().toStdString() + ".";
}

}  // namespace tavix

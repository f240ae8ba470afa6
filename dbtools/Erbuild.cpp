/*
 * Drives one dialog through two jobs, with ReEngineer picking between reading a database and
 * building one. PrepareBuildDlg has to run first: it stores the surface, without which a read
 * returns false at once. Showing the dialog calls FormActivate, which resets the page, captions
 * and flags. From there OKBtnClick moves the work on by mode, current page and built_. A read
 * leaves its result in Read for the caller, while a build is handed to OnBuildDatabase.
 */
#include "dbtools/Erbuild.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <optional>

#include "dbtools/DdlBuildPages.h"
#include "dbtools/ReverseEngineer.h"
#include "platform/MessageService.h"
#include "platform/TextRules.h"
#include "platform/qt/BackgroundWork.h"

namespace tavix {

namespace {

QWidget* NamedPage(const char* name, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(name);
  return page;
}

}  // namespace

TBuildDlg::TBuildDlg(TDbSession& session, QWidget* parent)
    : QDialog(parent), Table1(session), session_(session) {
  setObjectName("BuildDlg");
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  Notebook1 = new QStackedWidget(this);
  Notebook1->setObjectName("Notebook1");
  OptionsPage = NamedPage("Options", Notebook1);
  DestinationPage = NamedPage("Destination", Notebook1);
  // Pages go in by the order of TPage, since setCurrentIndex is given those values: Options 0,
  // Destination 1, Progress 2, Databases 3.
  Notebook1->addWidget(OptionsPage);
  Notebook1->addWidget(DestinationPage);
  Notebook1->addWidget(MakeProgressPage());
  Notebook1->addWidget(MakeDatabasesPage());

  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton("Cancel", this);
  CancelBtn->setObjectName("CancelBtn");
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Notebook1, 1);
  layout->addLayout(buttons);
}

QWidget* TBuildDlg::MakeProgressPage() {
  QWidget* page = NamedPage("Progress", Notebook1);
  ProgressText = new QPlainTextEdit(page);
  ProgressText->setObjectName("ProgressText");
  ProgressText->setReadOnly(true);
  ProgressBar = new QProgressBar(page);
  ProgressBar->setObjectName("ProgressBar");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(ProgressText);
  layout->addWidget(ProgressBar);
  return page;
}

QWidget* TBuildDlg::MakeDatabasesPage() {
  QWidget* page = NamedPage("Databases", Notebook1);
  ListBox1 = new QListWidget(page);
  ListBox1->setObjectName("ListBox1");
  Edit2 = new QLineEdit(page);
  Edit2->setObjectName("Edit2");
  connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ListBox1Click(item); });
  auto* layout = new QVBoxLayout(page);
  auto* listLabel = new QLabel("Database Directory", page);
  listLabel->setBuddy(ListBox1);
  auto* nameLabel = new QLabel("Database", page);
  nameLabel->setBuddy(Edit2);
  layout->addWidget(listLabel);
  layout->addWidget(ListBox1);
  layout->addWidget(nameLabel);
  layout->addWidget(Edit2);
  // What the configuration file held that was ignored (a password line, an unknown key).
  ConfigNotes = new QLabel(page);
  ConfigNotes->setObjectName("ConfigNotes");
  ConfigNotes->setWordWrap(true);
  ConfigNotes->setTextFormat(Qt::PlainText);
  ConfigNotes->hide();
  layout->addWidget(ConfigNotes);
  GridBox = new QCheckBox("Place the tables on a fixed grid", page);
  GridBox->setObjectName("GridBox");
  layout->addWidget(GridBox);
  return page;
}

void TBuildDlg::PrepareBuildDlg(TDrawingSurface& surface) {
  const auto& entities = surface.Entities;
  // A null surface_ marks the first preparation, when every entity is selected. Later calls only
  // drop names, even if they pass another surface.
  if (!surface_) {
    SelectedTables.clear();
    for (std::size_t i = 0; i < entities.Count(); ++i)
      SelectedTables.push_back(entities.Text(static_cast<std::ptrdiff_t>(i)));
  } else {
    // Going from the last index down, an erase shifts only names already checked. With A, B, C and
    // B gone from the model, 2 keeps C, 1 erases B and 0 still finds A.
    for (auto i = SelectedTables.size(); i-- > 0;) {
      bool present = false;
      for (std::size_t k = 0; k < entities.Count() && !present; ++k)
        present = SameText(entities.Text(static_cast<std::ptrdiff_t>(k)), SelectedTables[i]);
      if (!present) SelectedTables.erase(SelectedTables.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  surface_ = &surface;
  if (ReEngineer)
    OKBtn->setEnabled(true);
  else if (BuildPages)
    BuildPages->UpdateFilterButton();
}

void TBuildDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Puts back what an earlier run changed: a finished build leaves built_ set, Cancel disabled and
// OK reading Close. The text in Edit2 is kept. GridBox sits on the Databases page, which both
// modes use, so it is hidden for a build.
void TBuildDlg::FormActivate() {
  if (ReEngineer) {
    setWindowTitle("Tavix - Build Information Model");
    FillDatabaseList();
    Notebook1->setCurrentIndex(pgDatabases);
  } else {
    setWindowTitle("Tavix - Build Database");
    Notebook1->setCurrentIndex(pgOptions);
  }
  GridBox->setVisible(ReEngineer);
  ProgressText->clear();
  ProgressBar->reset();
  built_ = false;
  CancelBtn->setEnabled(true);
  OKBtn->setText("OK");
  OKBtn->setFocus();
}

// Runs on each showing for a read and on each step from Options for a build, so the list is
// emptied first to avoid double entries.
void TBuildDlg::FillDatabaseList() {
  ListBox1->clear();
  for (const auto& name : session_.ListDatabaseNames()) ListBox1->addItem(QString::fromStdString(name));
  QStringList notes;
  for (const auto& warning : session_.Config().Warnings) notes << QString::fromStdString(warning);
  ConfigNotes->setText(notes.join('\n'));
  ConfigNotes->setVisible(!notes.isEmpty());
}

void TBuildDlg::ListBox1Click(QListWidgetItem* item) {
  if (item) Edit2->setText(item->text());
}

// A build takes three presses: the first goes from Options to Databases and renames the button
// Build, the second runs OnBuildDatabase and shows Progress, the third finds built_ set and
// closes. A read takes one press, and accepting does not mean it worked: after a failure the
// caller finds Read null.
void TBuildDlg::OKBtnClick() {
  if (ReEngineer) {
    // A failure has been shown and closes the dialog as a run does; a cancel is a Cancel.
    if (RunReverseEngineer() || !cancelled_)
      accept();
    else
      reject();
    return;
  }
  if (Notebook1->currentIndex() == pgOptions) {
    FillDatabaseList();
    Notebook1->setCurrentIndex(pgDatabases);
    OKBtn->setText("Build");
    return;
  }
  if (built_ || !OnBuildDatabase) {
    accept();
    return;
  }
  // The dialog stays on the Progress page with the build's notes and its outcome until
  // the user closes it; there is nothing left to cancel.
  OnBuildDatabase();
  built_ = true;
  Notebook1->setCurrentIndex(pgProgress);
  CancelBtn->setEnabled(false);
  OKBtn->setText("Close");
  OKBtn->setEnabled(true);
  OKBtn->setFocus();
}

TReversePlacement TBuildDlg::Placement() const {
  return GridBox->isChecked() ? TReversePlacement::Grid : TReversePlacement::Arranged;
}

bool TBuildDlg::RunReverseEngineer() {
  // Cleared before any early return, so a failed or cancelled run can't leave the result of an
  // earlier one behind.
  Read.reset();
  if (!surface_) return false;
  const std::string database = Edit2->text().toStdString();
  // Empty until the work fills it, which tells a run that never got that far from one that
  // returned an error. The lambda writes to it by reference, so RunInBackground must not return
  // while the work is still running.
  std::optional<TResultOf<std::unique_ptr<TReverseRead>>> read;
  const bool finished =
      RunInBackground(this, windowTitle(), QString("Reading %1").arg(QString::fromStdString(database)),
                      [&](const TCancelFlag& cancel, TWorkProgress& progress) {
                        read.emplace(ReadForReverse(
                            database, session_,
                            [&](std::size_t done, std::size_t total, const std::string& table) {
                              // The table being read is number done + 1: with done 2 and total 10
                              // the text starts "Table 3 of 10". An empty table name gives an
                              // empty text.
                              progress.Report(done, total,
                                              table.empty() ? std::string()
                                                            : "Table " + std::to_string(done + 1) + " of " +
                                                                  std::to_string(total) + ": " + table);
                            },
                            &cancel));
                      });
  // Cancelled: the user asked for it, so there is nothing to say.
  cancelled_ = !finished || !read || (read->Failed() && read->Message() == kCancelledText);
  if (cancelled_) return false;
  if (read->Failed()) {
    Messages().Error(read->Message());
    return false;
  }
  Read = std::move(read->Value());
  return true;
}

}  // namespace tavix

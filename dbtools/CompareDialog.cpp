/*
 * Compares a live database with the open diagram behind a modal dialog and turns the difference
 * into a migration script. Compare reads the database, diffs it against the surface's schema and
 * stores the result in script_ and database_; Copy, Save and Apply work from those two, not from
 * the input fields. PrepareCompareDlg has to come first, since it supplies the surface that
 * Compare needs. ShowScript must follow a change of script_, because it sets the script text and
 * the enabled buttons from it. Apply runs the script and then calls Compare again to see what is
 * left.
 */
#include "dbtools/CompareDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "dbtools/DatabaseSchema.h"
#include "dbtools/DbSession.h"
#include "dbtools/DbWindowCommands.h"
#include "dbtools/DdlRun.h"
#include "dbtools/DiffOutput.h"
#include "dbtools/Erbuild.h"
#include "dbtools/ReverseRead.h"
#include "dbtools/SchemaDiff.h"
#include "diagramfile/OutputFile.h"
#include "platform/MessageService.h"
#include "platform/qt/BackgroundWork.h"
#include "platform/qt/QtCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Long statements scroll sideways instead of wrapping, so a line on screen is a line of the text.
// The style hint lets Qt pick another fixed-pitch font where none is called "monospace".
QPlainTextEdit* ReadOnlyText(const char* name, QWidget* parent) {
  auto* text = Named(new QPlainTextEdit(parent), name);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont fixed("monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  text->setFont(fixed);
  return text;
}

}  // namespace

TCompareDlg::TCompareDlg(TDbSession& session, QWidget* parent) : QDialog(parent), session_(session) {
  // CompareWithDatabaseCommand finds the dialog again by this name; with a different one here it
  // would create another dialog at each call.
  setObjectName("CompareDlg");
  setWindowTitle("Tavix - Compare with Database");
  DatabaseList = Named(new QListWidget(this), "DatabaseList");
  DatabaseList->setMaximumHeight(72);
  DatabaseEdit = Named(new QLineEdit(this), "DatabaseEdit");
  DatabaseEdit->setPlaceholderText("A configured name, an SQLite file or an address");
  RenamesEdit = Named(new QLineEdit(this), "RenamesEdit");
  RenamesEdit->setPlaceholderText("Old=New, Table.old=new");
  AllowDropBox = Named(new QCheckBox("Write destructive steps (dropping tables and columns, narrowing types)", this),
                       "AllowDropBox");
  CompareBtn = Named(new QPushButton("&Compare", this), "CompareBtn");
  CompareBtn->setDefault(true);
  DifferencesList = Named(new QListWidget(this), "DifferencesList");
  ScriptText = ReadOnlyText("ScriptText", this);
  ProgressText = ReadOnlyText("ProgressText", this);
  ProgressText->setMaximumHeight(110);
  CopyBtn = Named(new QPushButton("Co&py", this), "CopyBtn");
  SaveBtn = Named(new QPushButton("&Save\u2026", this), "SaveBtn");
  ApplyBtn = Named(new QPushButton("&Apply", this), "ApplyBtn");
  CloseBtn = Named(new QPushButton("Close", this), "CloseBtn");

  auto* form = new QGridLayout;
  auto* database = new QLabel("&Database:", this);
  database->setBuddy(DatabaseEdit);
  form->addWidget(database, 0, 0, Qt::AlignTop);
  auto* choice = new QVBoxLayout;
  choice->addWidget(DatabaseList);
  choice->addWidget(DatabaseEdit);
  form->addLayout(choice, 0, 1);
  auto* renames = new QLabel("&Renames:", this);
  renames->setBuddy(RenamesEdit);
  form->addWidget(renames, 1, 0);
  form->addWidget(RenamesEdit, 1, 1);
  form->addWidget(AllowDropBox, 2, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(form, 1);
  top->addWidget(CompareBtn, 0, Qt::AlignTop);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CopyBtn);
  buttons->addWidget(SaveBtn);
  buttons->addWidget(ApplyBtn);
  buttons->addStretch();
  buttons->addWidget(CloseBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(new QLabel("Differences (the database to the model):", this));
  layout->addWidget(DifferencesList, 1);
  layout->addWidget(new QLabel("Migration script:", this));
  layout->addWidget(ScriptText, 2);
  layout->addWidget(ProgressText);
  layout->addLayout(buttons);
  resize(720, 640);

  connect(DatabaseList, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { DatabaseEdit->setText(item->text()); });
  connect(CompareBtn, &QPushButton::clicked, this, [this] { Compare(); });
  // The box decides what WriteMigration puts in the script, so a toggle repeats the whole
  // comparison, database read included. Without a script there is nothing to bring up to date.
  connect(AllowDropBox, &QCheckBox::toggled, this, [this] {
    if (script_) Compare();
  });
  connect(CopyBtn, &QPushButton::clicked, this, [this] { Copy(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { Save(); });
  connect(ApplyBtn, &QPushButton::clicked, this, [this] { Apply(); });
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
  AskSavePath = [this](const std::string& proposed) -> std::optional<std::string> {
    const QString path = QFileDialog::getSaveFileName(this, "Save Migration Script", QString::fromStdString(proposed),
                                                      "SQL scripts (*.sql);;All files (*)");
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
  };
  ShowScript();
}

void TCompareDlg::PrepareCompareDlg(TDrawingSurface& surface) {
  surface_ = &surface;
  DatabaseList->clear();
  for (const auto& name : session_.ListDatabaseNames()) DatabaseList->addItem(QString::fromStdString(name));
  // The dialog is reused, so results of an earlier showing are dropped here. The database name,
  // the renames and the check box keep what the user left in them.
  script_.reset();
  DifferencesList->clear();
  ProgressText->clear();
  ShowScript();
}

void TCompareDlg::Say(const std::string& line) { ProgressText->appendPlainText(QString::fromStdString(line)); }

void TCompareDlg::Fail(const std::string& message) {
  Say(message);
  Messages().Error(message);
}

void TCompareDlg::ShowScript() {
  ScriptText->setPlainText(script_ ? QString::fromStdString(script_->Text()) : QString());
  // An empty script can still be copied and saved, but there is nothing in it to apply.
  const bool any = script_ && !script_->Empty();
  CopyBtn->setEnabled(script_.has_value());
  SaveBtn->setEnabled(script_.has_value());
  ApplyBtn->setEnabled(any);
}

bool TCompareDlg::Compare() {
  if (surface_ == nullptr) return false;
  // Dropping the old script first means that each early return below leaves no script and the
  // three script buttons disabled, so nothing written for another database can be applied.
  script_.reset();
  DifferencesList->clear();
  ShowScript();
  const std::string name = DatabaseEdit->text().trimmed().toStdString();
  if (name.empty()) {
    Fail("No database was chosen.");
    return false;
  }
  TCompareOptions options;
  // Splitting at commas and white space turns "A=B, T.x=y" into "A=B" and "T.x=y". A pair is
  // therefore written without spaces: "A = B" would arrive as three parts.
  for (const QString& part : RenamesEdit->text().split(QRegularExpression("[,\\s]+"), Qt::SkipEmptyParts))
    if (!options.Renames.Add(part.toStdString())) {
      Fail("A rename is Old=New or Table.old=new, not \"" + part.toStdString() + "\".");
      return false;
    }
  options.Target = TargetOfDatabase(name, session_);
  if (!options.Target) {
    // Opened only to choose the message: a failure to open explains itself, while a database that
    // opens is of a kind no migration is written for.
    const TResultOf<IDatabase*> opened = session_.OpenDatabase(name);
    Fail(opened.Failed() ? opened.Message()
                         : "Database \"" + name + "\" is not an SQLite, PostgreSQL or MySQL database.");
    return false;
  }
  // The database is read into memory on a worker thread (a slow or silent server leaves
  // the window answering, and Cancel stops it), then onto a surface of its own that is
  // never shown.
  std::optional<TResultOf<std::unique_ptr<TReverseRead>>> read;
  // The work captures locals by reference and its result is looked at right after the call, so
  // this relies on RunInBackground returning only once the work has ended.
  RunInBackground(this, windowTitle(), QString("Reading %1").arg(QString::fromStdString(name)),
                  [&](const TCancelFlag& cancel, TWorkProgress& progress) {
                    read.emplace(ReadForReverse(
                        name, session_,
                        [&](std::size_t done, std::size_t total, const std::string& table) {
                          progress.Report(done, total, table);
                        },
                        &cancel));
                  });
  if (!read || (read->Failed() && read->Message() == kCancelledText)) {
    Say("The comparison was cancelled.");
    return false;
  }
  if (read->Failed()) {
    Fail(read->Message());
    return false;
  }
  // The canvas is declared before the surface that points to it, so it is destroyed after it. Both
  // go when the lambda returns; only the schema result is kept.
  TResultOf<TDatabaseSchema> live = [&] {
    TQtMeasureCanvas canvas;
    TDrawingSurface scratch;
    scratch.SetMeasureCanvas(&canvas);
    return ReadDatabaseSchema(name, read->Value()->Session(), scratch);
  }();
  if (live.Failed()) {
    Fail(live.Message());
    return false;
  }
  for (const auto& line : live.Value().Summary.ForeignKeysLeftOut) Say(line);
  if (!live.Value().Summary.Extensions.empty()) Say(live.Value().Summary.ExtensionsLine());
  // The database's side comes first and the model's second, which gives the diff its direction.
  // The schema is moved out of live, so it must not be read below this point.
  const TSchemaDiff diff =
      CompareSchemas(std::move(live.Value().Schema), SchemaOf(*surface_, options.Target), options);
  for (const auto& line : DiffLines(diff)) DifferencesList->addItem(QString::fromStdString(line));
  TMigrationOptions migration;
  migration.AllowDrop = AllowDropBox->isChecked();
  script_ = WriteMigration(diff, *options.Target, migration);
  // Set together with script_, so Save and Apply keep to the database that was compared even when
  // the edit field has been changed since.
  database_ = name;
  for (const auto& note : script_->Notes) Say(note);
  if (!script_->LeftOut.empty())
    Say(std::to_string(script_->LeftOut.size()) +
        " destructive statements are left out of the script; check \"Write destructive steps\" to write them.");
  // The count is the number of rows listed; an empty diff is told apart first, since it too may
  // have a row, the "No differences." that Apply looks for.
  Say(diff.Empty() ? "Compared with " + name + ": no differences."
                   : "Compared with " + name + ": " + std::to_string(DifferencesList->count()) + " differences.");
  ShowScript();
  return true;
}

void TCompareDlg::Copy() {
  if (script_) QApplication::clipboard()->setText(QString::fromStdString(script_->Text()));
}

bool TCompareDlg::Save() {
  if (!script_ || !AskSavePath) return false;
  const auto path = AskSavePath(ScriptFileName(database_, surface_ != nullptr ? surface_->DiagramName : "") +
                                "-migration.sql");
  if (!path) return false;
  if (const TResult written = WriteOutputFile(*path, script_->Text()); written.Failed()) {
    Fail(written.Message());
    return false;
  }
  Say("Script written: " + *path);
  return true;
}

bool TCompareDlg::Apply() {
  if (!script_ || script_->Empty()) return false;
  if (Messages().Question("Apply the migration script to " + database_ + "?") != TMessageAnswer::Yes) return false;
  Say("Applying the migration script to " + database_ + ".");
  const TResultOf<IDatabase*> opened = session_.OpenDatabase(database_);
  if (opened.Failed()) {
    Fail(opened.Message());
    return false;
  }
  TDatabaseExecutor executor(*opened.Value());
  const TRunResult run = RunMigration(executor, *script_, [this](const std::string& line) { Say(line); });
  if (run.Failed()) {
    Say("Migration failed: " + run.Message());
    Messages().Error(run.Message());
    return false;
  }
  Say("Migration complete: " + std::to_string(run.Value()) + " statements applied to " + database_ + ".");
  // Compare appends its own lines to the progress text. The text is saved before and put back
  // after, so the log goes from the run's outcome straight to the verdict below.
  const std::string applied = ProgressText->toPlainText().toStdString();
  Compare();
  ProgressText->setPlainText(QString::fromStdString(applied));
  Say(DifferencesList->count() == 1 && DifferencesList->item(0)->text() == "No differences."
          ? "The database now matches the model."
          : "Differences remain: " + std::to_string(DifferencesList->count()) + ".");
  return true;
}

void CompareWithDatabaseCommand(QWidget& window, TDrawingSurface& surface,
                                std::function<std::optional<std::string>(const std::string& proposed)> askSavePath) {
  // Only the window's own children are searched, so each window gets its own dialog, which it owns
  // as its parent.
  auto* dlg = window.findChild<TCompareDlg*>("CompareDlg", Qt::FindDirectChildrenOnly);
  if (dlg == nullptr) dlg = new TCompareDlg(BuildDialogOf(window).Session(), &window);
  // The dialog outlives this call, so a function given here stays in use for later calls that give
  // none.
  if (askSavePath) dlg->AskSavePath = std::move(askSavePath);
  dlg->PrepareCompareDlg(surface);
  dlg->exec();
}

}  // namespace tavix

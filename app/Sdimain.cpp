#include "app/Sdimain.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QChildEvent>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/AboutBox.h"
#include "app/AppDialogs.h"
#include "app/DiagramDocument.h"
#include "app/ExportDlg.h"
#include "app/Glyphs.h"
#include "app/HelpWindow.h"
#include "app/Recovery.h"
#include "app/ScriptImportCommand.h"
#include "arrange/Arrange.h"
#include "dbtools/CompareDialog.h"
#include "diagramfile/DiagramHistory.h"
#include "dbtools/DbWindowCommands.h"
#include "dbtools/DdlWindowCommands.h"
#include "dbtools/SchemaCheck.h"
#include "editor/ObjEdit.h"
#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/SurfaceWidget.h"
#include "reports/WindowCommands.h"

namespace tavix {

// The one objects editor of the run: a window of its own owned by the main window, made
// once (at start-up, or when a window made without the other forms first needs it) and
// only hidden when closed, so its current objects last.
TObjectEditor& ObjectEditorOf(QWidget& main) {
  // The parent link is the only record of the editor kept here: the next call finds it among the
  // window's direct children, so one made with another parent would not be found.
  if (auto* editor = main.findChild<TObjectEditor*>(QString(), Qt::FindDirectChildrenOnly)) return *editor;
  auto* editor = new TObjectEditor(&main);
  // Ctrl+S and the other commands of the main window work while the editor has the focus.
  if (auto* form = qobject_cast<TSDIAppForm*>(&main)) form->ShareShortcutsWith(*editor);
  return *editor;
}

namespace {

void ShowModeless(QWidget& window) {
  // show() does nothing for a window that is already visible, so an editor lying behind others
  // also has to be raised and activated.
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace

TSDIAppForm::TSDIAppForm(IAppDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), surface_(std::make_unique<TDrawingSurface>()) {
  setObjectName("SDIAppForm");
  setWindowIcon(ProgramIcon());
  if (!dialogs) {
    own_dialogs_ = std::make_unique<TQtAppDialogs>(this);
    dialogs = own_dialogs_.get();
  }
  dialogs_ = dialogs;
  document_ = std::make_unique<TDiagramDocument>(*surface_, *dialogs_);

  BuildSpeedPanel();
  BuildMainMenu();
  BuildPopupMenus();

  // An 8 by 10 inch page at the screen's resolution.
  const int dpi = logicalDpiY();
  measure_ = std::make_unique<TQtMeasureCanvas>(dpi);
  surface_->SetMeasureCanvas(measure_.get());
  surface_->SetSize(8 * dpi, 10 * dpi);

  ScrollBox1 = new QScrollArea;
  ScrollBox1->setObjectName("ScrollBox1");
  // The page is white; what lies beyond it is grey, so its edges, where drags stop, show.
  ScrollBox1->setBackgroundRole(QPalette::Dark);
  QPalette palette = ScrollBox1->palette();
  palette.setColor(QPalette::Dark, QColor(168, 168, 168));
  ScrollBox1->setPalette(palette);
  ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  surface_widget_ = new TSurfaceWidget(*surface_);
  surface_widget_->setObjectName("Surface");
  ScrollBox1->setWidget(surface_widget_);

  StatusBar = new QLabel;
  StatusBar->setObjectName("StatusBar");
  StatusBar->setFixedHeight(22);
  StatusBar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  StatusBar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  StatusBar->setIndent(4);

  auto* client = new QWidget;
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(SpeedPanel);
  layout->addWidget(ScrollBox1, 1);
  layout->addWidget(StatusBar);
  setCentralWidget(client);

  AttachSurfaceEvents();
  AttachHistory();
  AttachKeys();
  AttachFiles();
  notices_ = surface_->Notices.Subscribe([this](const TChangeNotice& notice) { SurfaceChange(notice); });
  document_->OnCaptionChange = [this](const std::string& caption) { ShowCaption(caption); };
  document_->OnDiskChange = [this](const std::string& text) { ShowHint(QString::fromStdString(text)); };
  recovery_ = std::make_unique<TRecovery>(*document_, *surface_, TRecovery::DefaultFolder(),
                                          TRecovery::IntervalSetting());
  // Said where it does not stop the work under way; the window's next hint replaces it.
  recovery_->OnWriteFailed = [this](const std::string& message) { ShowHint(QString::fromStdString(message)); };
  document_->OnModifiedChange = [this](bool modified) {
    setWindowModified(modified);
    recovery_->ModifiedChange(modified);
  };
  surface_->DiagramName = TDiagramDocument::kNewDiagramName;
  ShowCaption(document_->Caption());
}

TSDIAppForm::~TSDIAppForm() {
  // The focus moves while the window's widgets go, after this form's own parts are gone.
  disconnect(focus_watch_);
  // The widget hooks the surface; it goes first, no longer watched: the events of its
  // going must not reach a filter that asks the half-destroyed scroll box for its parts.
  surface_widget_->removeEventFilter(this);
  view_port_->removeEventFilter(this);
  // Deletes the panel, the scroll box and the surface widget while surface_ still exists. Left to
  // the base class, they would go only after this form's members, the surface among them, were
  // destroyed.
  delete takeCentralWidget();
  surface_widget_ = nullptr;
  view_port_ = nullptr;
  ScrollBox1 = nullptr;
}

const std::string& TSDIAppForm::FileName() const { return document_->FileName(); }

// An unknown name gives null, as it does in Button, so callers have to check.
QAction* TSDIAppForm::Item(const std::string& name) const {
  const auto it = items_.find(name);
  return it == items_.end() ? nullptr : it->second;
}

QToolButton* TSDIAppForm::Button(const std::string& name) const {
  const auto it = buttons_.find(name);
  return it == buttons_.end() ? nullptr : it->second;
}

// The names must be the keys the buttons were stored under in buttons_. A name that matches none
// gives null, and DrawingToolChange then leaves the check mark where it was.
QToolButton* TSDIAppForm::ToolButton(TDrawingTool tool) const {
  switch (tool) {
    case dtPointer:
      return Button("PointerBtn");
    case dtEntity:
      return Button("EntityBtn");
    case dtRelationOneToMany:
      return Button("RelationManyBtn");
    case dtRelationOneToOne:
      return Button("RelationOneBtn");
    case dtLabel:
      return Button("TextBtn");
  }
  return nullptr;
}

// Made on first use and then kept, so the page and the keyword are still there next time; as a
// child of the form it is deleted with it.
THelpWindow& TSDIAppForm::Help() {
  if (!help_) help_ = new THelpWindow(this);
  return *help_;
}

void TSDIAppForm::AttachSurfaceEvents() {
  TDrawingSurface& s = *surface_;
  s.OnDrawingToolChange = [this](TDrawingSurface&) { DrawingToolChange(); };
  s.OnDrawingSurfaceRMBClick = [this](TDrawingSurface&) { PopupAt(DrawingSurfacePopupMenu); };
  s.OnEntityRMBClick = [this](TEntity& e) {
    // Stored before the menu opens, because popup() returns at once and the chosen item's handler
    // runs later with no argument of its own.
    ClickedEntity = &e;
    PopupAt(EntityPopupMenu);
  };
  s.OnEntityDblClick = [this](TEntity& e) { OpenEntityPage(e); };
  s.OnRelationRMBClick = [this](TRelation& r) {
    ClickedRelation = &r;
    PopupAt(RelationPopupMenu);
  };
  s.OnRelationDblClick = [this](TRelation& r) { OpenRelationPage(r); };
  s.OnLabelDblClick = [this](TTextLabel& l) { OpenTextPage(l); };
}

void TSDIAppForm::DrawingToolChange() {
  // setChecked does not emit clicked, so marking the button does not count as a press of it.
  if (QToolButton* button = ToolButton(surface_->ActiveDrawingTool())) button->setChecked(true);
}

void TSDIAppForm::PopupAt(QMenu* menu) {
  // popup() wants screen coordinates, which is how the surface records the mouse position.
  menu->popup(QPoint(surface_->MousePositionX, surface_->MousePositionY));
}

void TSDIAppForm::ShowHint(const QString& hint) { StatusBar->setText(hint); }

// Qt shows "*" in the place of "[*]" while the window is modified; a "[*]" of the file's
// own name is doubled, which Qt shows as it is.
void TSDIAppForm::ShowCaption(const std::string& caption) {
  // A caption "a[*]b" becomes "a[*][*]b[*]": the doubled mark is shown as text and only the last
  // one follows the modified flag.
  setWindowTitle(QString::fromUtf8(caption).replace("[*]", "[*][*]") + "[*]");
}

bool TSDIAppForm::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
    // The tip is used up here; passed on, QMainWindow would look to a status bar of its own
    // instead of this label.
    return true;
  }
  // At this event the child is fully constructed and its real type can be asked for, which is not
  // yet so when ChildAdded arrives.
  if (event->type() == QEvent::ChildPolished) WatchEditor(static_cast<QChildEvent*>(event)->child());
  return QMainWindow::event(event);
}

bool TSDIAppForm::FormCloseQuery() {
  EndEditorNameEdit();
  return document_->CloseQuery();
}

void TSDIAppForm::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery()) {
    // Saved, or let go by the user's No: nothing is left to recover.
    recovery_->RemoveCopy();
    event->accept();
  } else {
    // Ignoring the event keeps the window open, and the recovery copy with it.
    event->ignore();
  }
}

// No button is touched here: DrawingToolChange moves the check mark when the surface reports its
// new tool, so menu and tool bar agree whichever was used.
void TSDIAppForm::SetTool(TDrawingTool tool) { surface_->SetDrawingTool(tool); }

void TSDIAppForm::SetMode(TEntityDisplayMode mode) {
  ViewChange([this, mode] { surface_->SetEntityDisplayMode(mode); });
}

void TSDIAppForm::NotAvailable(const std::string& command) {
  Messages().Information(command + " is not available yet.");
}

// Without this, a pop-up item chosen after its object went would follow a dangling pointer. The
// objects are compared by address only, and notices of other kinds leave both pointers alone.
void TSDIAppForm::SurfaceChange(const TChangeNotice& notice) {
  if (notice.Kind != TChangeKind::Removing) return;
  if (notice.Entity && notice.Entity == ClickedEntity) ClickedEntity = nullptr;
  if (notice.Relation && notice.Relation == ClickedRelation) ClickedRelation = nullptr;
}

// ---- File menu --------------------------------------------------------------------------

void TSDIAppForm::NewitemClick() { document_->New(); }

void TSDIAppForm::OpenItemClick() { document_->Open(); }

void TSDIAppForm::MergeItemClick() {
  Step("Merge", [this] { document_->Merge(); });
}

void TSDIAppForm::ImportSqlItemClick() {
  SetTool(dtPointer);
  Step("Import SQL Script", [this] { ImportScriptCommand(*this, *document_, *dialogs_, *surface_); });
}

void TSDIAppForm::EndEditorNameEdit() {
  if (auto* editor = findChild<TObjectEditor*>(QString(), Qt::FindDirectChildrenOnly)) editor->EndNameEdit();
}

void TSDIAppForm::SaveItemClick() {
  EndEditorNameEdit();
  history_->Begin(EditorStepName());
  document_->Save();
}

void TSDIAppForm::SaveAsItemClick() {
  EndEditorNameEdit();
  history_->Begin(EditorStepName());
  document_->SaveAs();
}

void TSDIAppForm::ExportItemClick() { ExportCommand(*this, *surface_, *dialogs_, document_->FileName()); }

void TSDIAppForm::PrintItemClick() { PrintCommand(*this, *surface_, dialogs_->CurrentPrinter()); }

void TSDIAppForm::PrintSetupItemClick() { dialogs_->PrinterSetup(); }

// close() leads to closeEvent, so Exit asks the same question as the window's own close button and
// can be refused in the same way.
void TSDIAppForm::ExitItemClick() { close(); }

// ---- Edit menu --------------------------------------------------------------------------

void TSDIAppForm::AddDomainItemClick() {
  SetTool(dtPointer);
  TDomain* domain = nullptr;
  // The lambda hands the new domain out through the captured variable. The editor is opened only
  // after the step has returned, so what the user types there is not part of "Add Domain".
  Step("Add Domain", [&] { domain = surface_->AddDomain(std::make_unique<TDomain>()); });
  TObjectEditor& editor = ObjectEditorOf(*this);
  editor.SetSurface(surface_.get());
  editor.ShowDomain(domain);
  editor.ShowPage(TObjectEditor::pgDomains);
  ShowModeless(editor);
}

void TSDIAppForm::AddEntityItemClick() { SetTool(dtEntity); }

void TSDIAppForm::OneToManyItemClick() { SetTool(dtRelationOneToMany); }

void TSDIAppForm::OneToOneItemClick() { SetTool(dtRelationOneToOne); }

void TSDIAppForm::AddTextItemClick() { SetTool(dtLabel); }

void TSDIAppForm::DeleteCurrentItemClick() {
  // Goes straight to the surface's selection, while DeleteItemClick leaves the work to
  // DeleteCommand, which also gets this window.
  Step("Delete Selection", [this] { surface_->DeleteSelected(); });
}

void TSDIAppForm::DeleteItemClick() {
  Step("Delete", [this] { DeleteCommand(*this, *surface_); });
}

void TSDIAppForm::PointerItemClick() { SetTool(dtPointer); }

void TSDIAppForm::PointerBtnClick() { SetTool(dtPointer); }

void TSDIAppForm::SelectAllItemClick() {
  // Only entities are selected by this loop; relations and text labels are not touched.
  for (const auto& entry : surface_->Entities) entry.Object->SetSelected(true);
}

void TSDIAppForm::ZoomInItemClick() {
  // 5/4 here and 4/5 in ZoomOutItemClick are inverse ratios, so one step in and one out cancel,
  // apart from any rounding: 100 becomes 125, then 100 again. Change them together.
  ViewChange([this] { surface_->ZoomBy(5, 4); });
}

void TSDIAppForm::ZoomOutItemClick() {
  ViewChange([this] { surface_->ZoomBy(4, 5); });
}

// ---- Options menu -----------------------------------------------------------------------

void TSDIAppForm::AttributesItemClick() { SetMode(emAttributes); }

void TSDIAppForm::PrimaryKeyItemClick() { SetMode(emPrimaryKey); }

void TSDIAppForm::SchemaItemClick() { SetMode(emSchema); }

// Chooses the display that shows names; it neither adds nor edits an entity.
void TSDIAppForm::EntityItemClick() { SetMode(emName); }

void TSDIAppForm::DiagramSetupItemClick() {
  Step("Diagram Setup", [this] { DiagramSetupCommand(*this, *surface_, measure_.get()); });
}

void TSDIAppForm::FontItemClick() {
  ViewChange([this] {
    // A cancelled dialog gives no font, and the diagram keeps the one it has.
    if (const auto font = dialogs_->ChooseFont(surface_->Font())) surface_->SetDiagramFont(*font);
  });
}

// The selected entities when some are selected (the others stay where they are), else
// the whole diagram.
void TSDIAppForm::ArrangeItemClick() {
  Step("Arrange", [this] {
    TArrangeOptions options;
    options.SelectionOnly = true;
    ArrangeDiagram(*surface_, options);
    // One notice stands for the whole new layout. TRecovery listens to these notices to learn that
    // its copy is out of date; the call after it asks for the repaint.
    surface_->Notices.Notify(ChangeOfDiagram());
    surface_->InvalidateAll();
  });
}

// ---- Report and Build menus ---------------------------------------------------------------

void TSDIAppForm::EntityListReportItemClick() { EntityListReportCommand(*this, *surface_); }

void TSDIAppForm::ConsistencyCheckItemClick() {
  // The types the program itself writes are no findings.
  const TTypeKnowledge knowledge = TypeKnowledge({});
  ConsistencyCheckCommand(*this, *surface_, dialogs_->CurrentPrinter(), &knowledge);
}

void TSDIAppForm::DatabaseBuildItemClick() { DatabaseBuildCommand(*this, *surface_); }

void TSDIAppForm::FormsBuildItemClick() { FormsBuildCommand(*this, *surface_); }

// Nothing changes until the database's tables are read: a run that is cancelled or fails
// leaves the open diagram as it was, as Import SQL Script does.
void TSDIAppForm::ReEngineerItemClick() {
  std::optional<TReEngineerRead> read = ReEngineerCommand(*this, *surface_);
  if (!read) return;
  if (!document_->New()) return;
  Step("Reverse Engineer", [&] {
    const TResultOf<TReverseSummary> built = ReverseEngineerRead(*read->Read, *surface_, read->Placement);
    if (built.Failed()) Messages().Error(built.Message());
  });
}

void TSDIAppForm::CompareItemClick() {
  // The compare command asks for the script's file name through this callback, so the question
  // goes through dialogs_ like the window's other file questions.
  CompareWithDatabaseCommand(*this, *surface_, [this](const std::string& proposed) {
    return dialogs_->SaveFileName("Save Migration Script", "SQL scripts (*.sql)|*.sql|All files (*.*)|*.*", proposed);
  });
}

// ---- Help menu --------------------------------------------------------------------------

void TSDIAppForm::ContentItemClick() { Help().ShowContents(); }

void TSDIAppForm::SearchItemClick() { Help().ShowSearch(QString()); }

void TSDIAppForm::AboutItemClick() {
  if (!about_box_) about_box_ = new TAboutBox(this);
  // exec() holds the main window until the box is closed, unlike the help window, which stays open
  // beside the work.
  about_box_->exec();
}

// ---- pop-up menus -----------------------------------------------------------------------

void TSDIAppForm::AddDomain2Click() { AddDomainItemClick(); }

// Add Entity Here: the new box's corner goes where the right click was; the click was
// recorded in screen coordinates, so scrolling the diagram does not move the box.
void TSDIAppForm::AddEntity2Click() {
  SetTool(dtPointer);
  Step("Add Entity", [this] {
    auto entity = std::make_unique<TEntity>(surface_.get());
    // The surface's coordinates are worked out now, from the screen position and the present
    // scroll offset.
    const TPoint at = surface_->ScreenToClient(TPoint{surface_->MousePositionX, surface_->MousePositionY});
    // Only the corner is changed; width and height are those the entity was made with.
    entity->SetBounds(at.X, at.Y, entity->Width(), entity->Height());
    ClickedEntity = surface_->AddEntity(std::move(entity));  // laid out as it is added
    // `entity` is empty after the move, so the pointer returned by AddEntity is the one to use.
    // Keeping it in ClickedEntity also carries it out of the step, for the editor page opened
    // below.
    ClickedEntity->Invalidate();
  });
  if (ClickedEntity) OpenEntityPage(*ClickedEntity);
}

// Only picks the one-to-many tool; the relation is still to be drawn, and ClickedEntity plays no
// part in it.
void TSDIAppForm::AddRelation2Click() { OneToManyItemClick(); }

void TSDIAppForm::EditDomain1Click() {
  SetTool(dtPointer);
  TObjectEditor& editor = ObjectEditorOf(*this);
  editor.SetSurface(surface_.get());
  // No domain is named, so the page keeps the editor's current one.
  editor.ShowPage(TObjectEditor::pgDomains);
  ShowModeless(editor);
}

void TSDIAppForm::EditEntity1Click() {
  SetTool(dtPointer);
  // The pointer is null when the entity was removed after the right click; the command then does
  // no more than return to the pointer tool.
  if (ClickedEntity) OpenEntityPage(*ClickedEntity);
}

void TSDIAppForm::EditTable1Click() {
  SetTool(dtPointer);
  if (ClickedEntity) OpenTablePage(*ClickedEntity);
}

void TSDIAppForm::EditRelation1Click() {
  SetTool(dtPointer);
  if (ClickedRelation) OpenRelationPage(*ClickedRelation);
}

// ---- objects editor pages ---------------------------------------------------------------

void TSDIAppForm::OpenEntityPage(TEntity& entity) {
  TObjectEditor& editor = ObjectEditorOf(*this);
  // The four Open...Page methods keep the same order: the surface first, then an object that lives
  // on it, then the page, and the window last, so it comes forward with its contents already
  // chosen.
  editor.SetSurface(surface_.get());
  editor.ShowEntity(&entity);
  editor.ShowPage(TObjectEditor::pgEntities);
  ShowModeless(editor);
}

void TSDIAppForm::OpenTablePage(TEntity& entity) {
  TObjectEditor& editor = ObjectEditorOf(*this);
  editor.SetSurface(surface_.get());
  // Tables have no object of their own here: the entity is made current as in OpenEntityPage, and
  // only the page differs.
  editor.ShowEntity(&entity);
  editor.ShowPage(TObjectEditor::pgTables);
  ShowModeless(editor);
}

void TSDIAppForm::OpenRelationPage(TRelation& relation) {
  TObjectEditor& editor = ObjectEditorOf(*this);
  editor.SetSurface(surface_.get());
  // Reached from a double click, which passes the relation itself, and from EditRelation1Click,
  // which has checked ClickedRelation for null.
  editor.ShowRelation(&relation);
  editor.ShowPage(TObjectEditor::pgRelations);
  ShowModeless(editor);
}

void TSDIAppForm::OpenTextPage(TTextLabel& label) {
  TObjectEditor& editor = ObjectEditorOf(*this);
  editor.SetSurface(surface_.get());
  editor.ShowLabel(&label);
  editor.ShowPage(TObjectEditor::pgText);
  ShowModeless(editor);
}

}  // namespace tavix

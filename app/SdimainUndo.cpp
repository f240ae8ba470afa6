// The main window's undo and redo: where a user's step begins and ends, what it is called,
// and the Edit menu items and tool buttons that take it back or do it again.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QToolButton>

#include "app/DiagramDocument.h"
#include "app/Sdimain.h"
#include "diagramfile/DiagramHistory.h"
#include "editor/ObjEdit.h"
#include "platform/qt/SurfaceWidget.h"

namespace tavix {

namespace {

TObjectEditor* EditorOf(const QWidget& main) {
  return main.findChild<TObjectEditor*>(QString(), Qt::FindDirectChildrenOnly);
}

// Counts a command as under way for as long as it runs, however it ends.
class TUnderWay {
 public:
  explicit TUnderWay(int& count) : count_(count) { ++count_; }
  ~TUnderWay() { --count_; }
  TUnderWay(const TUnderWay&) = delete;
  TUnderWay& operator=(const TUnderWay&) = delete;

 private:
  int& count_;
};

}  // namespace

void TSDIAppForm::AttachHistory() {
  history_ = std::make_unique<TDiagramHistory>(*surface_);
  history_->OnChange = [this] { HistoryChange(); };
  // Another diagram: what was done to the last one cannot be undone on this one.
  // A diagram that opens modified (a recovery copy, a file read in part) is not its file
  // at any step: undo never clears the flag then.
  document_->OnReplaced = [this] {
    history_->Reset();
    if (document_->Modified()) history_->MarkUnsaved();
  };
  // The diagram equals its file here: undo and redo coming back to this step clear the
  // modified flag.
  document_->OnSaved = [this](const std::string&) { history_->MarkSaved(); };
  connect(surface_widget_, &TSurfaceWidget::MouseStepBegins, this, &TSDIAppForm::MouseStepBegins);
  connect(surface_widget_, &TSurfaceWidget::MouseStepEnds, this, &TSDIAppForm::MouseStepEnds);
  // The objects editor writes every keystroke into the model; an edit of one field is one
  // step, recorded when the focus leaves the field.
  focus_watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
    const TObjectEditor* editor = EditorOf(*this);
    if (mouse_step_.Open || commands_under_way_ || !editor || !old || !editor->isAncestorOf(old)) return;
    history_->Commit(EditorStepName());
  });
  HistoryChange();
}

void TSDIAppForm::WatchEditor(QObject* child) {
  if (auto* editor = qobject_cast<TObjectEditor*>(child)) editor->installEventFilter(this);
}

bool TSDIAppForm::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == surface_widget_ || watched == view_port_) && ViewEvent(event))
    return true;
  if (event->type() == QEvent::Hide && history_ && !mouse_step_.Open && !commands_under_way_ &&
      qobject_cast<TObjectEditor*>(watched))
    history_->Commit(EditorStepName());
  return QMainWindow::eventFilter(watched, event);
}

std::string TSDIAppForm::EditorStepName() const {
  const TObjectEditor* editor = EditorOf(*this);
  if (!editor) return "Edit";
  switch (editor->PageIndex()) {
    case TObjectEditor::pgEntities:
      return "Edit Entity";
    case TObjectEditor::pgRelations:
      return "Edit Relation";
    case TObjectEditor::pgTables:
      return "Edit Table";
    case TObjectEditor::pgDomains:
      return "Edit Domain";
    case TObjectEditor::pgText:
      return "Edit Text";
    default:
      return "Edit";
  }
}

void TSDIAppForm::Step(const std::string& name, const std::function<void()>& command) {
  history_->Begin(EditorStepName());
  {
    TUnderWay underWay(commands_under_way_);
    command();
  }
  history_->Commit(name);
}

void TSDIAppForm::ViewChange(const std::function<void()>& change) {
  history_->Begin(EditorStepName());
  {
    TUnderWay underWay(commands_under_way_);
    change();
  }
  history_->Rebase();
}

void TSDIAppForm::MouseStepBegins(TGraphicControl* control) {
  history_->Begin(EditorStepName());
  mouse_step_.Open = true;
  mouse_step_.Tool = surface_->ActiveDrawingTool();
  mouse_step_.Kind = TMouseStep::None;
  if (dynamic_cast<TEntity*>(control))
    mouse_step_.Kind = TMouseStep::Entity;
  else if (dynamic_cast<TRelationSegment*>(control))
    mouse_step_.Kind = TMouseStep::Segment;
  else if (dynamic_cast<TTextLabel*>(control))
    mouse_step_.Kind = TMouseStep::Label;
}

void TSDIAppForm::MouseStepEnds() {
  if (!mouse_step_.Open) return;
  mouse_step_.Open = false;
  std::string name = "Edit";
  switch (mouse_step_.Kind) {
    case TMouseStep::None:
      name = mouse_step_.Tool == dtLabel ? "Place Text" : "Place Entity";
      break;
    case TMouseStep::Entity:
      if (mouse_step_.Tool == dtRelationOneToMany || mouse_step_.Tool == dtRelationOneToOne) {
        name = "Add Relation";
      } else {
        std::size_t moved = 0;
        for (const auto& entry : surface_->Entities) moved += entry.Object->Selected() ? 1 : 0;
        name = moved == 1 ? "Move Entity" : "Move " + std::to_string(moved) + " Entities";
      }
      break;
    case TMouseStep::Segment:
      name = "Slide Relation";
      break;
    case TMouseStep::Label:
      name = "Move Text";
      break;
  }
  history_->Commit(name);
}

// Typing not yet recorded is a step first, so that Undo takes it back. The objects editor
// lets go of what a reading of the diagram deletes; it is shown the objects at the same
// places again.
void TSDIAppForm::GoInHistory(bool back) {
  if (mouse_step_.Open) return;
  history_->Begin(EditorStepName());
  TObjectEditor* editor = EditorOf(*this);
  struct TShown {
    std::ptrdiff_t entity = -1, relation = -1, domain = -1, label = -1;
  } shown;
  if (editor) {
    if (editor->CurrentEntity) shown.entity = surface_->Entities.IndexOfObject(editor->CurrentEntity);
    if (editor->CurrentRelation) shown.relation = surface_->Relations.IndexOfObject(editor->CurrentRelation);
    if (editor->CurrentDomain) shown.domain = surface_->Domains.IndexOfObject(editor->CurrentDomain);
    if (editor->CurrentLabel) shown.label = surface_->Labels.IndexOfObject(editor->CurrentLabel);
  }
  if (!(back ? history_->Undo() : history_->Redo())) return;
  // After the step's notices, which set the flag.
  document_->SetModified(!history_->AtSaved());
  if (!editor) return;
  auto again = [](const auto& list, std::ptrdiff_t at, auto* current) {
    return !current && at >= 0 && at < static_cast<std::ptrdiff_t>(list.Count()) ? list.Object(at) : nullptr;
  };
  if (auto* e = again(surface_->Entities, shown.entity, editor->CurrentEntity)) editor->ShowEntity(e);
  if (auto* r = again(surface_->Relations, shown.relation, editor->CurrentRelation)) editor->ShowRelation(r);
  if (auto* d = again(surface_->Domains, shown.domain, editor->CurrentDomain)) editor->ShowDomain(d);
  if (auto* l = again(surface_->Labels, shown.label, editor->CurrentLabel)) editor->ShowLabel(l);
  editor->RefreshPage();
}

void TSDIAppForm::UndoItemClick() { GoInHistory(true); }

void TSDIAppForm::RedoItemClick() { GoInHistory(false); }

void TSDIAppForm::HistoryChange() {
  auto show = [this](const char* item, const char* button, const char* caption, const std::string& name,
                     bool enabled) {
    const QString what = QString::fromUtf8(name);
    if (QAction* action = Item(item)) {
      action->setText(what.isEmpty() ? caption : QString(caption) + ' ' + what);
      action->setEnabled(enabled);
    }
    if (QToolButton* b = Button(button)) {
      const QString plain = QString(caption).remove('&');
      b->setToolTip(what.isEmpty() ? plain : plain + ' ' + what);
      b->setEnabled(enabled);
    }
  };
  show("UndoItem", "UndoBtn", "&Undo", history_->UndoName(), history_->CanUndo());
  show("RedoItem", "RedoBtn", "&Redo", history_->RedoName(), history_->CanRedo());
}

}  // namespace tavix

#pragma once

#include <QMainWindow>
#include <QPoint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "surface/DrawingSurface.h"

class QAbstractButton;
class QAction;
class QButtonGroup;
class QFrame;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace tavix {

class IAppDialogs;
class TAboutBox;
class TDiagramDocument;
class TDiagramHistory;
class THelpWindow;
class TQtMeasureCanvas;
class TSurfaceWidget;
class TObjectEditor;
class TRecovery;

// The main window: the one drawing surface in a scroll box, the tool bar, the status line,
// the main menu, the three pop-up menus and the commands behind them.
class TSDIAppForm : public QMainWindow {
  Q_OBJECT

 public:
  // `dialogs` null: the Qt common dialogs. Tests pass scripted ones; the window does not
  // own them.
  explicit TSDIAppForm(IAppDialogs* dialogs = nullptr, QWidget* parent = nullptr);
  ~TSDIAppForm() override;

  TDrawingSurface& Surface() const { return *surface_; }
  TSurfaceWidget& SurfaceWidget() const { return *surface_widget_; }
  TDiagramDocument& Document() const { return *document_; }
  // The recovery copies of this window's diagram.
  TRecovery& Recovery() const { return *recovery_; }
  // The undo and redo steps of the diagram shown.
  TDiagramHistory& History() const { return *history_; }
  const std::string& FileName() const;
  THelpWindow& Help();
  // The about box made at start-up; without one the window makes its own when asked.
  void SetAboutBox(TAboutBox* box) { about_box_ = box; }

  // Set by a right press on an entity or a relation; the edit commands read them. Each is
  // let go as the object is about to be deleted.
  TEntity* ClickedEntity = nullptr;
  TRelation* ClickedRelation = nullptr;

  QFrame* SpeedPanel = nullptr;
  QLabel* StatusBar = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QMenu* DrawingSurfacePopupMenu = nullptr;
  QMenu* EntityPopupMenu = nullptr;
  QMenu* RelationPopupMenu = nullptr;
  QButtonGroup* ToolGroup = nullptr;
  // File | Recent Files: the diagrams opened or saved last, from the settings.
  QMenu* RecentFilesMenu = nullptr;

  // Menu items and tool buttons by their names ("OpenItem", "PointerBtn", ...).
  QAction* Item(const std::string& name) const;
  QToolButton* Button(const std::string& name) const;
  // The tool button that stands for a drawing tool.
  QToolButton* ToolButton(TDrawingTool tool) const;

  // ---- command handlers, shared by menu items and tool buttons
  void NewitemClick();
  void OpenItemClick();
  void MergeItemClick();
  void ImportSqlItemClick();
  void SaveItemClick();
  void SaveAsItemClick();
  void ExportItemClick();
  void PrintItemClick();
  void PrintSetupItemClick();
  void ExitItemClick();
  void UndoItemClick();
  void RedoItemClick();
  void AddDomainItemClick();
  void AddEntityItemClick();
  void OneToManyItemClick();
  void OneToOneItemClick();
  void AddTextItemClick();
  void DeleteCurrentItemClick();
  void DeleteItemClick();
  void PointerItemClick();
  void PointerBtnClick();
  void SelectAllItemClick();
  void ZoomInItemClick();
  void ZoomOutItemClick();
  void AttributesItemClick();
  void PrimaryKeyItemClick();
  void SchemaItemClick();
  void EntityItemClick();
  void DiagramSetupItemClick();
  void FontItemClick();
  void ArrangeItemClick();
  void EntityListReportItemClick();
  void ConsistencyCheckItemClick();
  void DatabaseBuildItemClick();
  void FormsBuildItemClick();
  void ReEngineerItemClick();
  void CompareItemClick();
  void ContentItemClick();
  void SearchItemClick();
  void AboutItemClick();
  void AddDomain2Click();
  void AddEntity2Click();
  void AddRelation2Click();
  void EditDomain1Click();
  void EditEntity1Click();
  void EditTable1Click();
  void EditRelation1Click();

  // ---- the objects editor's pages, opened by double clicks and by placing objects
  void OpenEntityPage(TEntity& entity);
  void OpenTablePage(TEntity& entity);
  void OpenRelationPage(TRelation& relation);
  void OpenTextPage(TTextLabel& label);

  // The close query: false keeps the window open.
  bool FormCloseQuery();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // A diagram file dropped on the window opens, as Open does.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildSpeedPanel();
  void BuildMainMenu();
  void BuildPopupMenus();
  void AttachSurfaceEvents();
  QAction* AddItem(QMenu* menu, const char* name, const char* caption, const char* hint,
                   void (TSDIAppForm::*handler)(), const char* shortcut = nullptr);
  QToolButton* AddButton(const char* name, int x, int glyph, const char* hint, void (TSDIAppForm::*handler)(),
                         bool tool);
  void ShowHint(const QString& hint);
  void ShowCaption(const std::string& caption);
  void DrawingToolChange();
  void PopupAt(QMenu* menu);
  void SetTool(TDrawingTool tool);
  void SetMode(TEntityDisplayMode mode);
  // The box of a command whose dialog or page comes with a later part of the program.
  void NotAvailable(const std::string& command);
  void SurfaceChange(const TChangeNotice& notice);
  // A name still being typed in the objects editor is taken before the diagram is saved
  // or asked about.
  void EndEditorNameEdit();

  // ---- recent files and dropped files (SdimainFiles.cpp)
  void AttachFiles();
  void FillRecentFiles();
  void OpenRecentFile(const QString& path);

  // ---- standard keys and mouse habits (SdimainKeys.cpp)
 public:
  // Lets the window's commands that no text field uses reach it from `window` too.
  void ShareShortcutsWith(QWidget& window);

 private:
  void AttachKeys();
  void EscapeClick();
  void Nudge(int dx, int dy);
  // Ctrl+wheel and the middle button on the surface; true when the event was taken.
  bool ViewEvent(QEvent* event);

  // ---- undo and redo (SdimainUndo.cpp)
  void AttachHistory();
  // Runs a command that changes the diagram as one undo step named `name`.
  void Step(const std::string& name, const std::function<void()>& command);
  // Runs a change of a view (zoom, font, display mode): no step, though it may change
  // the file text (routes follow box sizes, positions round at a zoom).
  void ViewChange(const std::function<void()>& change);
  // What the objects editor changes as it is typed into, named by its page.
  std::string EditorStepName() const;
  // The objects editor, once it is made, is watched: its hiding ends the edit of a field.
  void WatchEditor(QObject* child);
  void MouseStepBegins(TGraphicControl* control);
  void MouseStepEnds();
  void GoInHistory(bool back);
  void HistoryChange();

  std::unique_ptr<TDrawingSurface> surface_;
  std::unique_ptr<TQtMeasureCanvas> measure_;
  std::unique_ptr<IAppDialogs> own_dialogs_;
  IAppDialogs* dialogs_;
  std::unique_ptr<TDiagramDocument> document_;
  std::unique_ptr<TDiagramHistory> history_;
  // The mouse step under way between the press of a first button and the release of the last.
  struct TMouseStep {
    bool Open = false;
    TDrawingTool Tool = dtPointer;
    enum { None, Entity, Segment, Label } Kind = None;
  } mouse_step_;
  // Commands under way as steps: the objects editor's losing the focus while one runs ends
  // no edit of its own.
  int commands_under_way_ = 0;
  // A middle-button pan: where it began, on the screen, and the scroll box's position then.
  struct TPan {
    bool Active = false;
    QPoint From;
    QPoint Scroll;
  } pan_;
  int wheel_ = 0;  // wheel turns not yet a whole zoom step, in eighths of a degree
  TSurfaceWidget* surface_widget_ = nullptr;
  // The scroll box's viewport, whose wheel and middle-button events the window takes.
  QWidget* view_port_ = nullptr;
  // The application's focus changes, which end an edit step of the objects editor.
  QMetaObject::Connection focus_watch_;
  THelpWindow* help_ = nullptr;
  TAboutBox* about_box_ = nullptr;
  std::map<std::string, QAction*> items_;
  std::map<std::string, QToolButton*> buttons_;
  TChangeNotices::TSubscription notices_;
  // Goes before the document and the surface it watches.
  std::unique_ptr<TRecovery> recovery_;
};

// The objects editor of a main window (made on first call).
TObjectEditor& ObjectEditorOf(QWidget& main);

}  // namespace tavix

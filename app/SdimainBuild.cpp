// The main window's controls: tool bar, main menu and pop-up menus.
#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "app/Glyphs.h"
#include "app/Sdimain.h"

namespace tavix {

// Builds the window's controls: a tool bar, a main menu and three pop-up menus. Tables and calls
// of names, captions, hints and member-function pointers go through two helpers, which make the
// action or button, connect it to a handler of this window and file it by name in items_ or
// buttons_. Many commands have both a menu item and a button, which meet only in the handler they
// share. Names are keys of those maps, so a repeated name would replace the earlier entry while
// its control stayed on screen. Both panel and tool group must exist before a button is added.
QAction* TSDIAppForm::AddItem(QMenu* menu, const char* name, const char* caption, const char* hint,
                              void (TSDIAppForm::*handler)(), const char* shortcut) {
  auto* action = new QAction(QString::fromUtf8(caption), this);
  action->setObjectName(name);
  if (hint) action->setStatusTip(QString::fromUtf8(hint));
  if (shortcut) action->setShortcut(QKeySequence(QString::fromUtf8(shortcut)));
  if (handler) connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  menu->addAction(action);
  items_[name] = action;
  return action;
}

// `hint` is "tool-tip|status line".
QToolButton* TSDIAppForm::AddButton(const char* name, int x, int glyph, const char* hint,
                                    void (TSDIAppForm::*handler)(), bool tool) {
  auto* button = new QToolButton(SpeedPanel);
  button->setObjectName(name);
  button->setGeometry(x, 2, 25, 25);
  button->setIcon(GlyphIcon(static_cast<TGlyph>(glyph)));
  button->setIconSize(QSize(20, 20));
  button->setAutoRaise(true);
  // Splits the hint at its first bar: "Open|Open a file" has it at index 4, so the tool-tip is
  // "Open" and the status line "Open a file". Without a bar the index is -1; left(-1) and mid(0)
  // then both give the whole text.
  const QString text = QString::fromUtf8(hint);
  const qsizetype bar = text.indexOf('|');
  button->setToolTip(text.left(bar));
  button->setStatusTip(text.mid(bar + 1));
  // A click must not take the keyboard focus from the widget that has it.
  button->setFocusPolicy(Qt::NoFocus);
  // Only drawing tools stay pressed and join the group, where checking one releases the previous
  // one. The other buttons are one-shot commands and hold no state.
  if (tool) {
    button->setCheckable(true);
    ToolGroup->addButton(button);
  }
  // Connected to clicked, not toggled: checking a button from code moves the mark without running
  // its handler. The lambda also drops the checked flag, since handlers take no arguments.
  connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
  buttons_[name] = button;
  return button;
}

// Makes the panel and the exclusive group first, because AddButton parents each button to the one
// and adds tools to the other. Places are fixed coordinates without a layout, so a new button
// needs a free x of its own.
void TSDIAppForm::BuildSpeedPanel() {
  SpeedPanel = new QFrame;
  SpeedPanel->setObjectName("SpeedPanel");
  // Buttons start at y 2 and are 25 high, so they end at 27 and leave 3 pixels below.
  SpeedPanel->setFixedHeight(30);
  SpeedPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  ToolGroup = new QButtonGroup(this);
  ToolGroup->setExclusive(true);
  using G = TGlyph;
  // One button of the bar, its fields in the order of AddButton's parameters. The glyph is typed
  // here and passed as an int, because the window's header does not declare TGlyph.
  struct Row {
    const char* name;
    int x;
    TGlyph glyph;
    const char* hint;
    void (TSDIAppForm::*handler)();
    bool tool;
  };
  // Within a run x grows by 24 while a button is 25 wide, so neighbours share one pixel column: 8
  // + 25 = 33, and the next starts at 32. Larger steps make the gaps between runs, as from 56 to
  // 91.
  const Row rows[] = {
      {"OpenBtn", 8, G::Open, "Open|Open a file", &TSDIAppForm::OpenItemClick, false},
      {"SaveBtn", 32, G::Save, "Save|Save current file", &TSDIAppForm::SaveItemClick, false},
      {"PrintBtn", 56, G::Print, "Print|Print diagram", &TSDIAppForm::PrintItemClick, false},
      {"ExitBtn", 91, G::Exit, "Exit|Exit application", &TSDIAppForm::ExitItemClick, false},
      {"PointerBtn", 144, G::Pointer, "Pointer Tool|Cancel selected drawing tool",
       &TSDIAppForm::PointerBtnClick, true},
      {"EntityBtn", 168, G::Entity, "Entity Tool|Add a new entity", &TSDIAppForm::AddEntityItemClick, true},
      {"RelationManyBtn", 192, G::RelationMany, "One to Many Relation Tool|Add a new one to many relation",
       &TSDIAppForm::OneToManyItemClick, true},
      {"RelationOneBtn", 216, G::RelationOne, "One to One Relation Tool|Add a new one to one relation",
       &TSDIAppForm::OneToOneItemClick, true},
      {"TextBtn", 240, G::Text, "Text Tool|Add a new text label", &TSDIAppForm::AddTextItemClick, true},
      {"DeleteBtn", 272, G::Delete, "Delete selected objects|Delete an object",
       &TSDIAppForm::DeleteCurrentItemClick, false},
      {"ZoomOutBtn", 304, G::ZoomOut, "Zoom Out|Zoom out the diagram", &TSDIAppForm::ZoomOutItemClick, false},
      {"ZoomInBtn", 328, G::ZoomIn, "Zoom In|Zoom in the diagram", &TSDIAppForm::ZoomInItemClick, false},
      {"UndoBtn", 360, G::Undo, "Undo|Undo the last change", &TSDIAppForm::UndoItemClick, false},
      {"RedoBtn", 384, G::Redo, "Redo|Redo the change undone last", &TSDIAppForm::RedoItemClick, false},
  };
  for (const Row& r : rows) AddButton(r.name, r.x, static_cast<int>(r.glyph), r.hint, r.handler, r.tool);
  // An exclusive group starts with nothing checked, so the pointer is marked here. The name must
  // match its row above: operator[] would add a null entry for an unknown one, and the call would
  // go through it.
  buttons_["PointerBtn"]->setChecked(true);
}

// Must run before AttachFiles, which looks up the "FileMenu" object made here and puts the Recent
// Files submenu in front of the separator named "N1". Renaming either breaks that: without the
// menu there is nothing to insert into, and without the separator the submenu lands at the end.
void TSDIAppForm::BuildMainMenu() {
  using F = TSDIAppForm;
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu("&File");
  file->setObjectName("FileMenu");
  AddItem(file, "Newitem", "&New", "Create a new diagram", &F::NewitemClick, "Ctrl+N");
  AddItem(file, "OpenItem", "&Open...", "Open a file", &F::OpenItemClick, "Ctrl+O");
  AddItem(file, "MergeItem", "&Merge...", "Merge a file to current diagram", &F::MergeItemClick, "Ctrl+M");
  AddItem(file, "ImportSqlItem", "&Import SQL Script\u2026", "Build a new diagram from an SQL script",
          &F::ImportSqlItemClick);
  AddItem(file, "SaveItem", "&Save...", "Save current file", &F::SaveItemClick, "Ctrl+S");
  AddItem(file, "SaveAsItem", "Save &As...", "Save to a new file", &F::SaveAsItemClick);
  AddItem(file, "ExportItem", "&Export…", "Export the diagram as a PNG, SVG or PDF file", &F::ExportItemClick);
  file->addSeparator()->setObjectName("N1");
  AddItem(file, "PrintItem", "&Print", "Print diagram", &F::PrintItemClick, "Ctrl+P");
  AddItem(file, "PrintSetupItem", "P&rint Setup", "Setup Printer Options", &F::PrintSetupItemClick);
  file->addSeparator()->setObjectName("N2");
  // Alt+X does not collide with the menu bar, whose own Alt letters are F, E, O, R, B and H.
  AddItem(file, "ExitItem", "E&xit", "Exit application", &F::ExitItemClick, "Alt+X");

  QMenu* edit = bar->addMenu("&Edit");
  edit->setObjectName("EditMenu");
  AddItem(edit, "UndoItem", "&Undo", "Undo the last change", &F::UndoItemClick, "Ctrl+Z");
  // setShortcuts replaces the single key that AddItem has set, so the list has to repeat
  // Ctrl+Shift+Z beside Ctrl+Y. The first of the list is the one the menu shows.
  AddItem(edit, "RedoItem", "&Redo", "Redo the change undone last", &F::RedoItemClick, "Ctrl+Shift+Z")
      ->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
  edit->addSeparator()->setObjectName("N7");
  AddItem(edit, "AddDomainItem", "Add D&omain", "Add a new domain", &F::AddDomainItemClick);
  AddItem(edit, "AddEntityItem", "Add &Entity", "Add a new entity", &F::AddEntityItemClick);
  QMenu* relation = edit->addMenu("Add &Relation");
  relation->setObjectName("AddRelationMenu");
  // A submenu does not pass through AddItem, so its own action is entered by hand to be found by
  // name like the items.
  items_["AddRelationMenu"] = relation->menuAction();
  AddItem(relation, "OneToManyItem", "OneTo&Many", "Add a new one to many relation", &F::OneToManyItemClick);
  AddItem(relation, "OneToOneItem", "OneTo&One", "Add a new one to one relation", &F::OneToOneItemClick);
  AddItem(edit, "AddTextItem", "Add &Text", "Add a new Text label", &F::AddTextItemClick);
  edit->addSeparator()->setObjectName("N5");
  AddItem(edit, "DeleteCurrentItem", "Delete &Current", "Delete selected object", &F::DeleteCurrentItemClick);
  AddItem(edit, "DeleteItem", "&Delete", "Delete an object", &F::DeleteItemClick);
  // Has a handler apart from that of the pointer button, unlike the other drawing tools, whose
  // menu item and button call the same one.
  AddItem(edit, "PointerItem", "&Pointer", "Clear selected tool", &F::PointerItemClick);
  AddItem(edit, "SelectAllItem", "Select &All", "Select all entities", &F::SelectAllItemClick);
  edit->addSeparator()->setObjectName("N4");
  AddItem(edit, "ZoomInItem", "Zoom &In", "Zoom in the diagram", &F::ZoomInItemClick);
  AddItem(edit, "ZoomOutItem", "Zoom &Out", "Zoom out the diagram", &F::ZoomOutItemClick);

  QMenu* options = bar->addMenu("&Options");
  options->setObjectName("OptionsMenu");
  QMenu* mode = options->addMenu("Display &Mode");
  mode->setObjectName("DisplayModeMenu");
  items_["DisplayModeMenu"] = mode->menuAction();
  AddItem(mode, "AttributesItem", "&Attributes", "Display entity attributes only", &F::AttributesItemClick);
  AddItem(mode, "PrimaryKeyItem", "&PrimaryKey", "Display entity primary key only", &F::PrimaryKeyItemClick);
  AddItem(mode, "SchemaItem", "&Schema", "Display database schema", &F::SchemaItemClick);
  AddItem(mode, "EntityItem", "&Entity", "Display entity name only", &F::EntityItemClick);
  AddItem(options, "DiagramSetupItem", "Diagram &Setup", "Setup diagram parameters",
          &F::DiagramSetupItemClick);
  AddItem(options, "FontItem", "&Font", "Set up diagram fonts", &F::FontItemClick);
  AddItem(options, "ArrangeItem", "A&rrange", "Arrange the diagram, or only the selected entities",
          &F::ArrangeItemClick);

  QMenu* report = bar->addMenu("&Report");
  report->setObjectName("ReportMenu");
  AddItem(report, "EntityListReportItem", "&Entity List", "Generate entity report",
          &F::EntityListReportItemClick);
  AddItem(report, "ConsistencyCheckItem", "&Consistency Check", "Generate consistency check report",
          &F::ConsistencyCheckItemClick);

  QMenu* build = bar->addMenu("&Build");
  build->setObjectName("BuildMenu");
  AddItem(build, "DatabaseBuildItem", "&Database", "Create Database from Model", &F::DatabaseBuildItemClick);
  AddItem(build, "FormsBuildItem", "&Forms", "Create Application Forms from Model", &F::FormsBuildItemClick);
  build->addSeparator()->setObjectName("N6");
  AddItem(build, "ReEngineerItem", "&ReEngineer", "Reverse Engineer an Existing Database",
          &F::ReEngineerItemClick);
  AddItem(build, "CompareItem", "&Compare with Database\u2026", "Compare the Model with a Database and Migrate It",
          &F::CompareItemClick);

  QMenu* help = bar->addMenu("&Help");
  help->setObjectName("HelpMenu");
  AddItem(help, "ContentItem", "&Content", "Show Help Content", &F::ContentItemClick);
  AddItem(help, "SearchItem", "&Search", "Search Help on a Topic", &F::SearchItemClick);
  // A null hint leaves the action without a status tip.
  AddItem(help, "AboutItem", "&About Tavix", nullptr, &F::AboutItemClick);
}

// These menus belong to the window but hang on no menu bar; they are shown on request. Their items
// share items_ with the main menu, so names such as "AddEntity2" have to differ from
// "AddEntityItem", and they lead to handlers of their own.
void TSDIAppForm::BuildPopupMenus() {
  using F = TSDIAppForm;
  DrawingSurfacePopupMenu = new QMenu(this);
  DrawingSurfacePopupMenu->setObjectName("DrawingSurfacePopupMenu");
  AddItem(DrawingSurfacePopupMenu, "AddDomain2", "Add Domain", nullptr, &F::AddDomain2Click);
  AddItem(DrawingSurfacePopupMenu, "AddEntity2", "Add Entity", nullptr, &F::AddEntity2Click);
  AddItem(DrawingSurfacePopupMenu, "AddRelation2", "Add Relation", nullptr, &F::AddRelation2Click);
  AddItem(DrawingSurfacePopupMenu, "EditDomain1", "Edit Domain", nullptr, &F::EditDomain1Click);

  EntityPopupMenu = new QMenu(this);
  EntityPopupMenu->setObjectName("EntityPopupMenu");
  // The handler gets no argument from the menu: the entity meant is the one the right press left
  // in ClickedEntity.
  AddItem(EntityPopupMenu, "EditEntity1", "Edit Entity", nullptr, &F::EditEntity1Click);
  AddItem(EntityPopupMenu, "EditTable1", "Edit Table", nullptr, &F::EditTable1Click);

  RelationPopupMenu = new QMenu(this);
  RelationPopupMenu->setObjectName("RelationPopupMenu");
  AddItem(RelationPopupMenu, "EditRelation1", "Edit Relation", nullptr, &F::EditRelation1Click);
}

}  // namespace tavix

#include "editor/ObjEdit.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <unordered_set>
#include <utility>
#include <vector>

#include "surface/DrawingSurface.h"

namespace tavix {

// A tool window: it stays above the main window it belongs to instead of falling behind it
// on every click there.
TObjectEditor::TObjectEditor(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("ObjectEditor"));
  setWindowTitle(QStringLiteral("Tavix - Objects Editor"));
  Notebook = new QStackedWidget(this);
  Notebook->addWidget(BuildEntitiesPage());
  Notebook->addWidget(BuildRelationsPage());
  Notebook->addWidget(BuildTablesPage());
  Notebook->addWidget(BuildDomainsPage());
  Notebook->addWidget(BuildTextPage());

  // FormCreate: one tab per notebook page, in page order.
  TabSet = new QTabBar(this);
  TabSet->setShape(QTabBar::RoundedSouth);
  TabSet->setExpanding(false);
  TabSet->setDrawBase(true);
  for (int i = 0; i < Notebook->count(); ++i) TabSet->addTab(Notebook->widget(i)->windowTitle());
  // Any change of tab by the user (mouse or keyboard); ShowPage changes it silently.
  connect(TabSet, &QTabBar::currentChanged, this, [this](int index) {
    if (index >= 0) TabSetClick(index);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Notebook, 1);
  layout->addWidget(TabSet);

  EnableEntityFields(false);
  EnableRelationFields(false);
  EnableTableFields(false);
  EnableDomainFields(false);
  EnableTextFields(false);

  resize(435, 300);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// The name boxes end their edit as the window closes on its way out, when the surface
// may be gone already: nothing is current any more.
TObjectEditor::~TObjectEditor() {
  notices_.Reset();
  surface_ = nullptr;
}

void TObjectEditor::SetSurface(TDrawingSurface* surface) {
  if (surface == surface_) return;
  notices_.Reset();
  CurrentDomain = nullptr;
  CurrentEntity = nullptr;
  CurrentRelation = nullptr;
  CurrentLabel = nullptr;
  PageLoaded = false;
  surface_ = surface;
  if (surface_)
    notices_ = surface_->Notices.Subscribe([this](const TChangeNotice& notice) { SurfaceChange(notice); });
}

// A current object about to be deleted is let go at once, and its fields are emptied, so
// no keystroke that follows reaches it (nor an object that is later made at its address).
// A relation added to or deleted from the current entity changes its copies: the page
// shows them again once the command is done (a deleted relation's copies go after its
// notice), before any keystroke that follows.
void TObjectEditor::SurfaceChange(const TChangeNotice& notice) {
  if (notice.Relation && notice.Kind != TChangeKind::Changed && CurrentEntity &&
      notice.Relation->Child == CurrentEntity)
    RefreshEntityPagesLater();
  // A change made elsewhere (a key dropped or renamed up a chain of relations, a box
  // deleted whose key the entity carried, an undo) can change the shown entity's
  // attributes inside one step, which is told as a change of the diagram: rows and memo
  // lines stand for attributes by their place, so the pages show them again before the
  // next keystroke lands on another attribute.
  const bool diagram = !notice.Entity && !notice.Relation && !notice.Domain && !notice.Label;
  if (notice.Kind == TChangeKind::Changed && CurrentEntity && (diagram || notice.Entity == CurrentEntity))
    RefreshEntityPagesLater(true);
  if (notice.Kind != TChangeKind::Removing) return;
  if (notice.Entity && notice.Entity == CurrentEntity) {
    CurrentEntity = nullptr;
    EmptyEntityPages();
  } else if (notice.Relation && notice.Relation == CurrentRelation) {
    CurrentRelation = nullptr;
    EmptyRelationPage();
  } else if (notice.Domain && notice.Domain == CurrentDomain) {
    CurrentDomain = nullptr;
    EmptyDomainPage();
  } else if (notice.Label && notice.Label == CurrentLabel) {
    CurrentLabel = nullptr;
    EmptyTextPage();
  }
}

void TObjectEditor::RefreshEntityPagesLater(bool onlyIfStale) {
  if (!onlyIfStale) refresh_always_ = true;
  if (refresh_pending_) return;
  refresh_pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        refresh_pending_ = false;
        const bool always = std::exchange(refresh_always_, false);
        if ((PageIndex() == pgEntities || PageIndex() == pgTables) && (always || ShownNamesStale()))
          RefreshPage();
      },
      Qt::QueuedConnection);
}

namespace {

// Keys, then a line break (no name holds one), then the other attributes.
std::vector<std::string> AttributeNamesOf(const TEntity& entity) {
  std::vector<std::string> names;
  for (const auto& entry : entity.PrimaryKey()) names.push_back(entry.Object->Name());
  names.emplace_back(1, '\n');
  for (const auto& entry : entity.Attributes()) names.push_back(entry.Object->Name());
  return names;
}

}  // namespace

void TObjectEditor::RecordShownNames(const TEntity& entity) { shown_names_ = AttributeNamesOf(entity); }

bool TObjectEditor::ShownNamesStale() const {
  const TEntity* entity = ValidEntity();
  return entity && AttributeNamesOf(*entity) != shown_names_;
}

void TObjectEditor::Announce(const TChangeNotice& notice) {
  if (surface_) surface_->Notices.Notify(notice);
}

void TObjectEditor::ShowDomain(TDomain* domain) {
  CurrentDomain = domain;
  RefreshPage();
}

void TObjectEditor::ShowEntity(TEntity* entity) {
  CurrentEntity = entity;
  RefreshPage();
}

void TObjectEditor::ShowRelation(TRelation* relation) {
  CurrentRelation = relation;
  RefreshPage();
}

void TObjectEditor::ShowLabel(TTextLabel* label) {
  CurrentLabel = label;
  RefreshPage();
}

void TObjectEditor::ShowPage(int index) {
  {
    const QSignalBlocker block(TabSet);
    TabSet->setCurrentIndex(index);
  }
  Notebook->setCurrentIndex(index);
  RefreshPage();
}

int TObjectEditor::PageIndex() const { return Notebook->currentIndex(); }

// A box commits only what was typed in it since its last fill: the others do nothing.
void TObjectEditor::EndNameEdit() {
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5})
    emit box->lineEdit()->editingFinished();
}

void TObjectEditor::TabSetClick(int index) {
  Notebook->setCurrentIndex(index);
  RefreshPage();
}

void TObjectEditor::RefreshPage() {
  PageLoaded = false;
  switch (PageIndex()) {
    case pgEntities:
      RefreshEntitiesPage();
      break;
    case pgRelations:
      RefreshRelationsPage();
      break;
    case pgTables:
      RefreshTablesPage();
      break;
    case pgDomains:
      RefreshDomainsPage();
      break;
    case pgText:
      RefreshTextPage();
      break;
    default:
      break;
  }
}

void TObjectEditor::RepaintEntity(TEntity& entity) {
  // The surface lays the box out (and re-routes its relations when the size changed) on
  // the change notice of its model operation or of this page.
  entity.Invalidate();
}

// A key change is carried into every child, and on from a child whose key holds the copies.
void TObjectEditor::RepaintDependents(TEntity& entity) {
  if (!surface_) return;
  std::unordered_set<const TEntity*> repainted{&entity};
  std::unordered_set<const TEntity*> followed{&entity};
  std::vector<TEntity*> parents{&entity};
  while (!parents.empty()) {
    TEntity* parent = parents.back();
    parents.pop_back();
    for (TRelation* r : surface_->RelationsFrom(*parent)) {
      if (!r->Child) continue;
      if (repainted.insert(r->Child).second) RepaintEntity(*r->Child);
      if (r->RelateToPrimaryKey() && followed.insert(r->Child).second) parents.push_back(r->Child);
    }
  }
}

}  // namespace tavix

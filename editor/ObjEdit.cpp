#include "editor/ObjEdit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "surface/DrawingSurface.h"

namespace tavix {

TObjectEditor::TObjectEditor(QWidget* parent) : QWidget(parent, Qt::Window) {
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

  resize(435, 300);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TObjectEditor::~TObjectEditor() = default;

TDomain* TObjectEditor::ValidDomain() const {
  return Surface && CurrentDomain && Surface->Domains.Contains(CurrentDomain) ? CurrentDomain : nullptr;
}

TEntity* TObjectEditor::ValidEntity() const {
  return Surface && CurrentEntity && Surface->Entities.Contains(CurrentEntity) ? CurrentEntity : nullptr;
}

TRelation* TObjectEditor::ValidRelation() const {
  return Surface && CurrentRelation && Surface->Relations.Contains(CurrentRelation) ? CurrentRelation
                                                                                    : nullptr;
}

TTextLabel* TObjectEditor::ValidLabel() const {
  return Surface && CurrentLabel && Surface->Labels.Contains(CurrentLabel) ? CurrentLabel : nullptr;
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
  // The box's size follows its attributes and names; laying it out again also re-routes
  // its relations when the size changed.
  if (Surface) Surface->LayoutEntity(entity);
  entity.Invalidate();
}

}  // namespace tavix

// The Relations page: name, entities, cardinality, migration target and description of
// the current relation.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "editor/NameBox.h"
#include "editor/ObjEdit.h"
#include "editor/PageLayout.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

QLineEdit* ReadOnlyField() {
  auto* edit = new QLineEdit;
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
  edit->setFixedWidth(121);
  return edit;
}

// Button ids follow the order of the captions, starting at 0. The change handlers and
// RefreshRelationsPage rely on those numbers: in "Relate to Child's", PrimaryKey is 0 and
// Attributes is 1, so reordering the captions changes what a click writes.
QGroupBox* RadioGroup(const char* caption, std::initializer_list<const char*> items, bool columns,
                      QButtonGroup* group) {
  auto* box = new QGroupBox(QString::fromUtf8(caption));
  QBoxLayout* layout = columns ? static_cast<QBoxLayout*>(new QHBoxLayout(box)) : new QVBoxLayout(box);
  layout->setSpacing(2);
  int id = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(QString::fromUtf8(item));
    group->addButton(button, id++);
    layout->addWidget(button);
  }
  return box;
}

}  // namespace

QWidget* TObjectEditor::BuildRelationsPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Relations"));
  auto* layout = PageColumnLayout(page);

  ComboBox4 = new QComboBox;
  SetUpNameBox(
      ComboBox4, 145, [this] { ComboBox4Change(); }, [this] { ComboBox4Select(); },
      [this] { ShowItemOf(ComboBox4, ValidRelation()); });
  layout->addWidget(TopBand({Caption("Relation Name"), ComboBox4}));

  ParentEntity = ReadOnlyField();
  ChildEntity = ReadOnlyField();
  auto* fields = new QFormLayout;
  fields->setContentsMargins(0, 0, 0, 0);
  fields->setLabelAlignment(Qt::AlignLeft);
  fields->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
  fields->addRow(Caption("Parent Entity"), ParentEntity);
  fields->addRow(Caption("Child Entity"), ChildEntity);

  // A button group is no widget: it only ties buttons to ids and keeps one of them checked. It
  // belongs to the editor, while the buttons belong to the group boxes on the page.
  RelationTypeRadioGroup = new QButtonGroup(this);
  RelateToRadioGroup = new QButtonGroup(this);
  auto* left = new QVBoxLayout;
  left->setSpacing(8);
  left->addLayout(fields);
  left->addWidget(
      RadioGroup("Relate Parent to", {"Zero or One", "Zero or One or More"}, false, RelationTypeRadioGroup));
  left->addWidget(RadioGroup("Relate to Child's", {"PrimaryKey", "Attributes"}, true, RelateToRadioGroup));
  left->addStretch(1);

  RelationDesc = NewMemo(true);
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(Caption("Description", Qt::AlignHCenter));
  right->addWidget(RelationDesc, 1);

  layout->addLayout(Columns(left, 215, kSideMargin, right), 1);

  // idClicked comes from a click, not from setChecked, so filling the page does not trigger these
  // two handlers. textChanged below also fires on setPlainText and clear, which is why
  // RelationDescChange depends on PageLoaded.
  connect(RelationTypeRadioGroup, &QButtonGroup::idClicked, this,
          [this](int item) { RelationTypeRadioGroupChange(item); });
  connect(RelateToRadioGroup, &QButtonGroup::idClicked, this,
          [this](int item) { RelatetoRadioGroupChange(item); });
  connect(RelationDesc, &QPlainTextEdit::textChanged, this, [this] { RelationDescChange(); });
  return page;
}

void TObjectEditor::EnableRelationFields(bool enabled) {
  // QButtonGroup has no enabled state of its own, so each button is set singly.
  for (QButtonGroup* group : {RelationTypeRadioGroup, RelateToRadioGroup})
    for (QAbstractButton* button : group->buttons()) button->setEnabled(enabled);
  RelationDesc->setEnabled(enabled);
}

void TObjectEditor::EmptyRelationPage() {
  // PageLoaded is shared by all five pages, so it drops only when this page is the shown one;
  // otherwise edits on the visible page would be ignored. It must drop before the memo is cleared,
  // because clearing fires RelationDescChange.
  if (PageIndex() == pgRelations) PageLoaded = false;
  EnableRelationFields(false);
  ParentEntity->clear();
  ChildEntity->clear();
  RelationDesc->clear();
  ComboBox4->setCurrentIndex(-1);
  ComboBox4->clearEditText();
}

// RefreshPage has set PageLoaded to false before this runs. Without a current relation the names
// are still listed for picking, but the fields are disabled and PageLoaded stays false.
void TObjectEditor::RefreshRelationsPage() {
  if (surface_) LoadNameBox(ComboBox4, surface_->Relations);
  TRelation* relation = ValidRelation();
  EnableRelationFields(relation != nullptr);
  if (!relation) return;
  SelectItemByText(ComboBox4, relation->RelationName());
  ParentEntity->setText(relation->Parent ? ToQ(relation->Parent->EntityName()) : QString());
  ChildEntity->setText(relation->Child ? ToQ(relation->Child->EntityName()) : QString());
  // Several stored values share a button: up to 1 checks the first, 2 and 3 the second. A stored 3
  // therefore shows as "Zero or One or More" and is left as it is until the user clicks a button.
  const int cardinality = static_cast<int>(relation->Cardinality);
  if (cardinality <= 1) {
    RelationTypeRadioGroup->button(0)->setChecked(true);
  } else if (cardinality <= 3) {
    RelationTypeRadioGroup->button(1)->setChecked(true);
  }
  RelateToRadioGroup->button(relation->RelateToPrimaryKey() ? 0 : 1)->setChecked(true);
  RelationDesc->setPlainText(LinesToQ(relation->Description));
  // Set last, so the textChanged fired by setPlainText above is not taken for typing and written
  // back.
  PageLoaded = true;
}

void TObjectEditor::RelationTypeRadioGroupChange(int item) {
  if (!PageLoaded) return;
  TRelation* relation = ValidRelation();
  if (!relation) return;
  if (item == 0) relation->Cardinality = TCardinality::ZeroOrOne;
  if (item == 1) relation->Cardinality = TCardinality::ZeroOrMore;
  Announce(ChangeOf(relation));
}

void TObjectEditor::RelatetoRadioGroupChange(int item) {
  if (!PageLoaded) return;
  TRelation* relation = ValidRelation();
  if (!relation) return;
  if (item == 0) relation->SetRelateToPrimaryKey(true);
  if (item == 1) relation->SetRelateToPrimaryKey(false);
  // The child holds the copies of the parent's key, so its box is the one whose contents move.
  if (relation->Child) RepaintEntity(*relation->Child);
  Announce(ChangeOf(relation));
  // Shows the stored state again when the model refused the change.
  RefreshPage();
}

void TObjectEditor::RelationDescChange() {
  if (!PageLoaded) return;
  if (TRelation* relation = ValidRelation()) {
    // The whole memo is stored again on each change. The memo itself is not reset to what
    // CutDescription returns, so the caret stays put while typing.
    relation->Description = CutDescription(LinesOf(RelationDesc->toPlainText()));
    Announce(ChangeOf(relation));
  }
}

void TObjectEditor::ComboBox4Change() {
  // Its destructor runs on every return path, after the box has been refilled, and puts the caret
  // back, at most at the end of the new text.
  const TCaretKeeper caret(ComboBox4);
  TRelation* relation = ValidRelation();
  if (!relation) return;
  const std::string text = FromQ(ComboBox4->currentText());
  // Find can return the current relation for text that differs from its stored name. Nothing is
  // renamed then, and the stored spelling is shown again.
  if (TRelation* named = surface_->Relations.Find(text)) {
    // As for entities: an edit that ends on another relation's name goes to it.
    if (named != relation)
      ShowRelation(named);
    else if (text != relation->RelationName())
      ShowItemOf(ComboBox4, relation);
    return;
  }
  surface_->RenameRelation(surface_->Relations.IndexOfObject(relation), text);
  LoadNameBox(ComboBox4, surface_->Relations);
  // Reloading replaced the field's text. If no item now carries the typed name, the text is put
  // back with nothing selected; setting it from code does not count as typing, so it is not
  // committed again when the focus leaves.
  if (SelectItemByText(ComboBox4, text) < 0) ComboBox4->setEditText(ToQ(text));
}

void TObjectEditor::ComboBox4Select() {
  // Only a surface is needed, not a current relation: a pick is also how the page gets its first
  // one.
  if (!surface_) return;
  if (TRelation* named = surface_->Relations.Find(FromQ(ComboBox4->currentText()))) ShowRelation(named);
}

}  // namespace tavix

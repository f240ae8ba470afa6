// The Entities page: names, key and non-key attributes and descriptions of the current entity.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "editor/AttributeLines.h"
#include "editor/NameBox.h"
#include "editor/ObjEdit.h"
#include "editor/PageLayout.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

TAttribute* FindAttribute(const TEntity& entity, const std::string& name) {
  if (TAttribute* a = entity.PrimaryKey().Find(name)) return a;
  return entity.Attributes().Find(name);
}

QString NamesOf(const TAttributeList& list) {
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry.Object->Name());
  return LinesToQ(names);
}

// Removes line `index` and one adjacent line break from a memo.
void RemoveMemoLine(QPlainTextEdit* memo, std::size_t index) {
  const QTextBlock block = memo->document()->findBlockByNumber(static_cast<int>(index));
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  if (block.next().isValid()) {
    cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
  } else if (block.previous().isValid()) {
    cursor.setPosition(block.previous().position() + block.previous().length() - 1);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
  } else {
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
}

}  // namespace

QWidget* TObjectEditor::BuildEntitiesPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Entities"));
  auto* layout = PageColumnLayout(page);

  ComboBox1 = new QComboBox;
  SetUpNameBox(ComboBox1, 145, [this] { ComboBox1Change(); });
  TableName = new QLineEdit;
  TableName->setMaximumWidth(121);
  TableName->setMinimumWidth(100);
  TableName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  layout->addWidget(TopBand({Caption("Entity Name"), ComboBox1, Caption("Table Name"), TableName}));

  Memo1 = NewMemo();
  Memo1->setFixedHeight(67);
  Memo2 = NewMemo();
  auto* left = new QVBoxLayout;
  left->setSpacing(2);
  left->addWidget(Caption("Key Attributes", Qt::AlignHCenter));
  left->addWidget(Memo1);
  left->addWidget(Caption("Non-key Attributes", Qt::AlignHCenter));
  left->addWidget(Memo2, 1);

  EntityDesc = NewMemo(true);
  ComboBox6 = new QComboBox;
  ComboBox6->setEditable(false);
  // Panel24: the attribute box takes the whole width of its panel.
  Panel24 = new QWidget;
  auto* panel = new QHBoxLayout(Panel24);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(ComboBox6);
  EntityAttrDesc = NewMemo(true);
  EntityAttrDesc->setFixedHeight(67);
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(Caption("Description", Qt::AlignHCenter));
  right->addWidget(EntityDesc, 1);
  right->addWidget(Caption("Description of Attribute", Qt::AlignHCenter));
  right->addWidget(Panel24);
  right->addWidget(EntityAttrDesc);

  layout->addLayout(Columns(left, 177, 15, right), 1);

  connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { Memo1Change(); });
  connect(Memo2, &QPlainTextEdit::textChanged, this, [this] { Memo2Change(); });
  connect(EntityDesc, &QPlainTextEdit::textChanged, this, [this] { EntityDescChange(); });
  connect(EntityAttrDesc, &QPlainTextEdit::textChanged, this, [this] { EntityAttrDescChange(); });
  connect(ComboBox6, &QComboBox::activated, this, [this](int) { ComboBox6Change(); });
  connect(TableName, &QLineEdit::textChanged, this, [this](const QString&) { TableNameChange(); });
  return page;
}

void TObjectEditor::RefreshEntitiesPage() {
  if (Surface) LoadNameBox(ComboBox1, Surface->Entities);
  if (!CurrentEntity) return;
  TEntity* entity = ValidEntity();
  if (!entity) {
    Memo1->clear();
    Memo2->clear();
    EntityDesc->clear();
    ComboBox6->clear();
    EntityAttrDesc->clear();
    TableName->clear();
    return;
  }
  SelectItemByText(ComboBox1, entity->EntityName());
  Memo1->setPlainText(NamesOf(entity->PrimaryKey()));
  Memo2->setPlainText(NamesOf(entity->Attributes()));
  EntityDesc->setPlainText(LinesToQ(entity->Description));
  TableName->setText(ToQ(entity->TableName()));
  FillAttributeList();
  PageLoaded = true;
}

void TObjectEditor::FillAttributeList() {
  const TEntity* entity = ValidEntity();
  if (!entity) return;
  const int position = ComboBox6->currentIndex();
  ComboBox6->clear();
  for (const auto& entry : entity->PrimaryKey()) ComboBox6->addItem(ToQ(entry.Object->Name()));
  for (const auto& entry : entity->Attributes()) ComboBox6->addItem(ToQ(entry.Object->Name()));
  // A position that no longer exists leaves the box without a selection, silently.
  if (position >= ComboBox6->count()) return;
  ComboBox6->setCurrentIndex(position);
  ComboBox6Change();
}

void TObjectEditor::ComboBox6Change() {
  const bool loaded = PageLoaded;
  PageLoaded = false;
  EntityAttrDesc->clear();
  if (const TEntity* entity = ValidEntity())
    if (const TAttribute* a = FindAttribute(*entity, FromQ(ComboBox6->currentText())))
      EntityAttrDesc->setPlainText(LinesToQ(a->Description));
  PageLoaded = loaded;
}

void TObjectEditor::MemoChange(QPlainTextEdit* memo, bool isKey) {
  if (!PageLoaded) return;
  TEntity* entity = ValidEntity();
  if (!entity) return;
  PageLoaded = false;
  const std::vector<std::size_t> removed = ApplyAttributeLines(*entity, isKey, LinesOf(memo->toPlainText()));
  for (const std::size_t line : removed) RemoveMemoLine(memo, line);
  RepaintEntity(*entity);
  FillAttributeList();
  PageLoaded = true;
}

void TObjectEditor::Memo1Change() { MemoChange(Memo1, true); }

void TObjectEditor::Memo2Change() { MemoChange(Memo2, false); }

void TObjectEditor::EntityDescChange() {
  if (!PageLoaded) return;
  if (TEntity* entity = ValidEntity())
    entity->Description = CutDescription(LinesOf(EntityDesc->toPlainText()));
}

void TObjectEditor::EntityAttrDescChange() {
  if (!PageLoaded) return;
  const TEntity* entity = ValidEntity();
  if (!entity) return;
  if (TAttribute* a = FindAttribute(*entity, FromQ(ComboBox6->currentText())))
    a->Description = CutDescription(LinesOf(EntityAttrDesc->toPlainText()));
}

void TObjectEditor::TableNameChange() {
  if (!PageLoaded) return;
  TEntity* entity = ValidEntity();
  if (!entity) return;
  entity->SetTableName(FromQ(TableName->text()));
  RepaintEntity(*entity);
}

void TObjectEditor::ComboBox1Change() {
  const TCaretKeeper caret(ComboBox1);
  const std::string text = FromQ(ComboBox1->currentText());
  if (Surface) {
    if (TEntity* named = Surface->Entities.Find(text)) {
      ShowEntity(named);
      return;
    }
  }
  // No current entity (or it was deleted): there is nothing to rename.
  TEntity* entity = ValidEntity();
  if (!entity) return;
  Surface->RenameEntity(Surface->Entities.IndexOfObject(entity), text);
  RepaintEntity(*entity);
  LoadNameBox(ComboBox1, Surface->Entities);
  if (SelectItemByText(ComboBox1, text) < 0) ComboBox1->setEditText(ToQ(text));
  PageLoaded = false;
  TableName->setText(ToQ(entity->TableName()));
  PageLoaded = true;
}

}  // namespace tavix

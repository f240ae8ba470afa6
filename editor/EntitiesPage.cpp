// The Entities page: names, key and non-key attributes and descriptions of the current entity.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "editor/AttributeLines.h"
#include "editor/NameBox.h"
#include "editor/ObjEdit.h"
#include "editor/PageLayout.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// The key is searched first, so a name standing in both lists would lead to the key attribute.
TAttribute* FindAttribute(const TEntity& entity, const std::string& name) {
  if (TAttribute* a = entity.PrimaryKey().Find(name)) return a;
  return entity.Attributes().Find(name);
}

QString NamesOf(const TAttributeList& list) {
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry.Object->Name());
  return LinesToQ(names);
}

// The caret of a memo as a line and a column, put back after the memo's text was changed
// under it (at the same column, or the end of a shorter line).
class TMemoCaret {
 public:
  // The position is read here, in the constructor, so the object has to be made before the memo's
  // text is changed; afterwards the line and column would be those of the new text.
  explicit TMemoCaret(QPlainTextEdit* memo)
      : memo_(memo), line_(memo->textCursor().blockNumber()), column_(memo->textCursor().positionInBlock()) {}
  void Restore() const {
    QTextBlock block = memo_->document()->findBlockByNumber(line_);
    if (!block.isValid()) block = memo_->document()->lastBlock();
    QTextCursor cursor(block);
    // A block's length counts its closing separator, so length() - 1 is the column after the last
    // character. For a line "NAME" the length is 5, and a saved column of 7 is cut back to 4,
    // behind the E. Without this limit the caret could land in a later line.
    cursor.setPosition(block.position() + std::min(column_, block.length() - 1));
    memo_->setTextCursor(cursor);
  }

 private:
  QPlainTextEdit* memo_;
  int line_;
  int column_;
};

// `index` counts the memo's lines from 0, empty ones included; an index past the end is ignored.
// Only the line's text is selected and overwritten, not its break, so with a one-line `text` the
// other lines keep their indexes and several repairs can be made one after the other.
void ReplaceMemoLine(QPlainTextEdit* memo, std::size_t index, const std::string& text) {
  const QTextBlock block = memo->document()->findBlockByNumber(static_cast<int>(index));
  if (!block.isValid()) return;
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(ToQ(text));
}

// Whether the memo's non-empty lines name the list's attributes exactly, in order.
bool MemoShows(const QPlainTextEdit* memo, const TAttributeList& list) {
  std::vector<std::string> shown;
  for (std::string& line : LinesOf(memo->toPlainText()))
    if (!line.empty()) shown.push_back(std::move(line));
  // The counts must agree before the loop reads the list by the memo's indexes. The comparison
  // that follows is exact, so a name that differs only in letter case counts as not shown.
  if (shown.size() != list.Count()) return false;
  for (std::size_t i = 0; i < shown.size(); ++i)
    if (shown[i] != list.Object(static_cast<std::ptrdiff_t>(i))->Name()) return false;
  return true;
}

}  // namespace

QWidget* TObjectEditor::BuildEntitiesPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Entities"));
  auto* layout = PageColumnLayout(page);

  ComboBox1 = new QComboBox;
  SetUpNameBox(
      ComboBox1, 145, [this] { ComboBox1Change(); }, [this] { ComboBox1Select(); },
      [this] { ShowItemOf(ComboBox1, ValidEntity()); });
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
  // `activated` fires when the user picks an item, not when the program sets the index.
  // FillAttributeList therefore calls ComboBox6Change itself after it has restored the selection.
  connect(ComboBox6, &QComboBox::activated, this, [this](int) { ComboBox6Change(); });
  connect(TableName, &QLineEdit::textChanged, this, [this](const QString&) { TableNameChange(); });
  return page;
}

void TObjectEditor::EnableEntityFields(bool enabled) {
  for (QWidget* field :
       std::initializer_list<QWidget*>{TableName, Memo1, Memo2, EntityDesc, ComboBox6, EntityAttrDesc})
    field->setEnabled(enabled);
}

void TObjectEditor::EmptyEntityPages() {
  // The Entities and the Tables page both show the current entity and are emptied together, so the
  // flag goes down when either is selected. It has to happen before the clearing, since an emptied
  // memo passed to MemoChange would be taken as a removal of the entity's attributes.
  if (PageIndex() == pgEntities || PageIndex() == pgTables) PageLoaded = false;
  EnableEntityFields(false);
  Memo1->clear();
  Memo2->clear();
  EntityDesc->clear();
  ComboBox6->clear();
  EntityAttrDesc->clear();
  TableName->clear();
  ComboBox1->setCurrentIndex(-1);
  ComboBox1->clearEditText();
  ComboBox3->setCurrentIndex(-1);
  ComboBox3->clearEditText();
  ClearGrid();
  EnableTableFields(false);
}

void TObjectEditor::RefreshEntitiesPage() {
  if (surface_) LoadNameBox(ComboBox1, surface_->Entities);
  TEntity* entity = ValidEntity();
  EnableEntityFields(entity != nullptr);
  if (!entity) return;
  SelectItemByText(ComboBox1, entity->EntityName());
  Memo1->setPlainText(NamesOf(entity->PrimaryKey()));
  Memo2->setPlainText(NamesOf(entity->Attributes()));
  EntityDesc->setPlainText(LinesToQ(entity->Description));
  TableName->setText(ToQ(entity->TableName()));
  // This ends in ComboBox6Change, which puts PageLoaded back as it found it, so the flag is still
  // raised only by the last line, after all fields are filled.
  FillAttributeList();
  RecordShownNames(*entity);
  PageLoaded = true;
}

void TObjectEditor::FillAttributeList() {
  const TEntity* entity = ValidEntity();
  if (!entity) return;
  // The selection is kept by position, not by name, so an attribute that was just renamed in a
  // memo stays selected. With key A, B and non-key C, D, position 3 is D; once X is inserted
  // before C, position 3 is C.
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
  // Called both for a pick by the user, with the flag up, and while a page is being filled, with
  // the flag down, so the old value is restored and not simply set to true. With the flag up,
  // clear() would run EntityAttrDescChange and wipe the description of the attribute just chosen.
  const bool loaded = PageLoaded;
  PageLoaded = false;
  EntityAttrDesc->clear();
  if (const TEntity* entity = ValidEntity())
    if (const TAttribute* a = FindAttribute(*entity, FromQ(ComboBox6->currentText())))
      EntityAttrDesc->setPlainText(LinesToQ(a->Description));
  PageLoaded = loaded;
}

// The model is changed first and then decides what the memos must show. The edited memo is
// rewritten only where ApplyAttributeLines asks for it, so ordinary typing leaves its caret and
// its emptied lines alone.
void TObjectEditor::MemoChange(QPlainTextEdit* memo, bool isKey) {
  if (!PageLoaded) return;
  TEntity* entity = ValidEntity();
  if (!entity) return;
  // The rewriting of memos below fires textChanged again. With the flag down those nested calls
  // return at once; otherwise a half-repaired memo would be applied to the entity.
  PageLoaded = false;
  const TLineRepair repair = ApplyAttributeLines(*entity, isKey, LinesOf(memo->toPlainText()));
  const TAttributeList& list = isKey ? entity->PrimaryKey() : entity->Attributes();
  if (repair.Reload) {
    // setPlainText sends the caret to the start and resets the undo history, so the whole text is
    // replaced only when a copy's line is gone. NamesOf gives one line per attribute, so emptied
    // lines disappear here as well.
    const TMemoCaret caret(memo);
    memo->setPlainText(NamesOf(list));
    caret.Restore();
  } else if (!repair.Restore.empty()) {
    const TMemoCaret caret(memo);
    for (const auto& [line, text] : repair.Restore) ReplaceMemoLine(memo, line, text);
    caret.Restore();
  }
  // A key carried into the entity itself (a relation from the entity to itself) changes the
  // other list: the other memo shows the model again.
  QPlainTextEdit* other = isKey ? Memo2 : Memo1;
  const TAttributeList& otherList = isKey ? entity->Attributes() : entity->PrimaryKey();
  // Compared first, because setting the text would lose the other memo's caret and the emptied
  // lines the user left in it. Such lines do not count as a difference.
  if (!MemoShows(other, otherList)) other->setPlainText(NamesOf(otherList));
  RepaintEntity(*entity);
  // Relations carry only key attributes into other entities, so a change of the non-key list needs
  // no repaint beyond the entity itself.
  if (isKey) RepaintDependents(*entity);
  FillAttributeList();
  RecordShownNames(*entity);
  PageLoaded = true;
  Announce(ChangeOf(entity));
}

void TObjectEditor::Memo1Change() { MemoChange(Memo1, true); }

void TObjectEditor::Memo2Change() { MemoChange(Memo2, false); }

void TObjectEditor::EntityDescChange() {
  if (!PageLoaded) return;
  if (TEntity* entity = ValidEntity()) {
    entity->Description = CutDescription(LinesOf(EntityDesc->toPlainText()));
    Announce(ChangeOf(entity));
  }
}

void TObjectEditor::EntityAttrDescChange() {
  if (!PageLoaded) return;
  TEntity* entity = ValidEntity();
  if (!entity) return;
  // The attribute is looked up by the name in the box. That works after a rename because
  // MemoChange refills the box with the model's names each time.
  if (TAttribute* a = FindAttribute(*entity, FromQ(ComboBox6->currentText()))) {
    a->Description = CutDescription(LinesOf(EntityAttrDesc->toPlainText()));
    Announce(ChangeOf(entity));
  }
}

void TObjectEditor::TableNameChange() {
  if (!PageLoaded) return;
  TEntity* entity = ValidEntity();
  if (!entity) return;
  entity->SetTableName(FromQ(TableName->text()));
  RepaintEntity(*entity);
  Announce(ChangeOf(entity));
}

void TObjectEditor::ComboBox1Change() {
  const TCaretKeeper caret(ComboBox1);
  TEntity* entity = ValidEntity();
  // No current entity: there is nothing to rename.
  if (!entity) return;
  const std::string text = FromQ(ComboBox1->currentText());
  if (TEntity* named = surface_->Entities.Find(text)) {
    // An edit that ends on another entity's name goes to that entity and renames nothing;
    // its own name in another letter case shows the stored name again.
    if (named != entity)
      ShowEntity(named);
    else if (text != entity->EntityName())
      ShowItemOf(ComboBox1, entity);
    return;
  }
  surface_->RenameEntity(surface_->Entities.IndexOfObject(entity), text);
  RepaintEntity(*entity);
  LoadNameBox(ComboBox1, surface_->Entities);
  if (SelectItemByText(ComboBox1, text) < 0) ComboBox1->setEditText(ToQ(text));
  // The table name is shown afresh after the rename. The flag is down meanwhile, because setText
  // would otherwise reach TableNameChange, which would store the shown name on the entity as if
  // the user had typed it.
  PageLoaded = false;
  TableName->setText(ToQ(entity->TableName()));
  PageLoaded = true;
}

void TObjectEditor::ComboBox1Select() {
  if (!surface_) return;
  if (TEntity* named = surface_->Entities.Find(FromQ(ComboBox1->currentText()))) ShowEntity(named);
}

}  // namespace tavix

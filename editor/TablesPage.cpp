// The Tables page: the current entity as a table, one grid row per attribute.
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "editor/GridEditDelegate.h"
#include "editor/NameBox.h"
#include "editor/ObjEdit.h"
#include "editor/PageLayout.h"
#include "platform/TextRules.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

// Base widths in column order, 371 in total. Index 1, Column Name, is the one FitColumns shrinks.
constexpr int kColumnWidths[] = {72, 169, 76, 54};

QTableWidgetItem* NewCell(const QString& text, bool editable) {
  auto* item = new QTableWidgetItem(text);
  if (!editable) {
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setBackground(QPalette().button());
  }
  return item;
}

// The columns' widths, widened where a heading would be cut; the Column Name column gives
// up what the others took so the row still fits the grid.
void FitColumns(QTableWidget* grid) {
  // If the Attribute heading needs 80 and Allow Nulls 60, with Column Type fitting, taken is 8 + 6
  // = 14 and Column Name gets 169 - 14 = 155. It never goes below 100, so once the others take
  // more than 69 the row outgrows its base width.
  int taken = 0;
  for (int c = 0; c < 4; ++c) {
    if (c == 1) continue;
    const int width = std::max(kColumnWidths[c], grid->horizontalHeader()->sectionSizeHint(c));
    grid->setColumnWidth(c, width);
    taken += width - kColumnWidths[c];
  }
  grid->setColumnWidth(1, std::max(100, kColumnWidths[1] - taken));
}

}  // namespace

QWidget* TObjectEditor::BuildTablesPage() {
  auto* page = new QWidget;
  page->setWindowTitle(QStringLiteral("Tables"));
  auto* layout = PageColumnLayout(page);

  ComboBox3 = new QComboBox;
  SetUpNameBox(
      ComboBox3, 145, [this] { ComboBox3Change(); }, [this] { ComboBox3Select(); },
      [this] { ShowItemOf(ComboBox3, ValidEntity()); });
  layout->addWidget(TopBand({Caption("Table Name"), ComboBox3}));

  StringGrid1 = new QTableWidget(100, 4);
  StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Attribute"), QStringLiteral("Column Name"),
                                          QStringLiteral("Column Type"), QStringLiteral("Allow Nulls")});
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setDefaultSectionSize(20);
  StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  StringGrid1->horizontalHeader()->setHighlightSections(false);
  // Must follow the heading labels, since the size hints are measured from them.
  FitColumns(StringGrid1);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StringGrid1->setShowGrid(true);
  StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
  StringGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  // setItemDelegate does not take ownership; the grid owns the delegate as its parent, and
  // grid_delegate_ is only a borrowed pointer.
  grid_delegate_ = new TGridEditDelegate(StringGrid1);
  grid_delegate_->OnSetEditText = [this](int column, int row, const QString& text) {
    StringGrid1SetEditText(column, row, text);
  };
  StringGrid1->setItemDelegate(grid_delegate_);
  // Every starting cell gets an item so that the Attribute column is read-only. Rows that
  // setRowCount adds later have no items, and SetCell makes them on first use.
  for (int r = 0; r < StringGrid1->rowCount(); ++r)
    for (int c = 0; c < 4; ++c) StringGrid1->setItem(r, c, NewCell(QString(), c != 0));

  auto* body = new QVBoxLayout;
  body->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
  body->addWidget(StringGrid1);
  layout->addLayout(body, 1);
  return page;
}

// Grid rows count the heading row as row 0, so attribute rows begin at 1.
void TObjectEditor::SetCell(int column, int row, const QString& text) {
  if (row < 1 || row > StringGrid1->rowCount()) return;
  // The widget has its headings apart from its rows, so row 1 here is its row 0.
  QTableWidgetItem* item = StringGrid1->item(row - 1, column);
  if (!item) {
    item = NewCell(QString(), column != 0);
    StringGrid1->setItem(row - 1, column, item);
  }
  item->setText(text);
  // An open cell editor holds its own text over the cell, so it is updated too. Equal text is
  // skipped because setText would move the caret to the end and drop the undo history.
  if (QLineEdit* editor = grid_delegate_->EditorAt(column, row); editor && editor->text() != text)
    editor->setText(text);
}

void TObjectEditor::ClearGrid() {
  StringGrid1->setRowCount(1);
  for (int c = 0; c < 3; ++c) SetCell(c, 1, QString());
}

namespace {

// The first entity whose table name is `text` ignoring case, or nullptr.
TEntity* EntityWithTableName(const TDrawingSurface& surface, const std::string& text) {
  for (const auto& entry : surface.Entities)
    if (SameText(entry.Object->TableName(), text)) return entry.Object;
  return nullptr;
}

}  // namespace

void TObjectEditor::LoadTableNames() {
  std::vector<TNameItem> items;
  // The box lists table names, not the names the entity list is keyed by, so LoadNameBox cannot be
  // used. The entity goes along as item data for SelectItemByObject.
  if (surface_)
    for (const auto& entry : surface_->Entities) items.push_back({entry.Object->TableName(), entry.Object});
  LoadNameItems(ComboBox3, std::move(items));
}

void TObjectEditor::EnableTableFields(bool enabled) { StringGrid1->setEnabled(enabled); }

void TObjectEditor::RefreshTablesPage() {
  ComboBox3->clear();
  ComboBox3->clearEditText();
  LoadTableNames();
  const TEntity* entity = ValidEntity();
  EnableTableFields(entity != nullptr);
  if (!entity) return;
  // Selecting by object finds the right entity even if two tables carry the same name.
  SelectItemByObject(ComboBox3, entity);
  const auto keys = static_cast<int>(entity->PrimaryKey().Count());
  const auto others = static_cast<int>(entity->Attributes().Count());
  // An entity without attributes still shows one row. Text entered there matches no attribute in
  // StringGrid1SetEditText, so none is written.
  if (keys + others == 0) {
    ClearGrid();
  } else {
    StringGrid1->setRowCount(keys + others);
  }
  // Keys fill the first rows and the other attributes follow: with 2 keys and 3 others, rows 1 to
  // 2 and 3 to 5. StringGrid1SetEditText and ShowCopiedTypes count rows the same way, so the order
  // must change in all three together.
  int row = 1;
  auto fill = [&](const TAttributeList& list, bool isKey) {
    for (const auto& entry : list) {
      const TAttribute& a = *entry.Object;
      SetCell(0, row, ToQ(a.Name()));
      SetCell(1, row, ToQ(a.ColumnName()));
      SetCell(2, row, ToQ(a.ColumnType()));
      SetCell(3, row, TakesNulls(a, isKey) ? QStringLiteral("Yes") : QStringLiteral("No"));
      ++row;
    }
  };
  fill(entity->PrimaryKey(), true);
  fill(entity->Attributes(), false);
  // Lets ShownNamesStale tell later whether the rows still stand for the same attributes.
  RecordShownNames(*entity);
  PageLoaded = true;
}

void TObjectEditor::StringGrid1SetEditText(int column, int row, const QString& text) {
  if (!PageLoaded) return;
  TEntity* entity = ValidEntity();
  if (!entity) return;
  const auto keys = static_cast<int>(entity->PrimaryKey().Count());
  const auto others = static_cast<int>(entity->Attributes().Count());
  const bool isKey = row >= 1 && row <= keys;
  if (isKey || (row > keys && row <= keys + others)) {
    // With 2 keys and 3 others, row 4 gives 4 - 2 - 1 = 1, the second non-key attribute. The range
    // check above keeps the position inside its list.
    const int position = isKey ? row - 1 : row - keys - 1;
    TAttribute& a = *(isKey ? entity->PrimaryKey() : entity->Attributes()).Object(position);
    if (column == 1) {
      a.SetColumnName(FromQ(text));
    } else if (column == 2) {
      if (a.IsForeignKey) {
        // The type of a foreign-key column is not edited here: the typed text is replaced by the
        // one in the model.
        SetCell(column, row, ToQ(a.ColumnType()));
      } else {
        entity->ChangeColumnType(isKey, position, FromQ(text));
        if (isKey) {
          // Carried into the copies: those of the entity itself (a relation from it to
          // itself) show the new type in their rows, and the children's boxes repaint.
          ShowCopiedTypes(*entity, row);
          RepaintDependents(*entity);
        }
      }
    } else if (column == 3) {
      if (isKey) {
        // A key takes no nulls unless it was read so from a database; "No" ends that.
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive)) a.NullableKey = false;
        // The cell is rewritten from the model after every edit, so "Y" typed on a key that takes
        // no nulls turns back into "No". Empty text leaves the flag alone.
        SetCell(column, row, a.NullableKey ? QStringLiteral("Yes") : QStringLiteral("No"));
      } else if (text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive)) {
        // The first letter decides: "y" becomes "Yes", any other text becomes "No", and empty text
        // changes nothing, so a cell can be emptied before retyping.
        SetCell(column, row, QStringLiteral("Yes"));
        a.AllowNulls = true;
      } else if (!text.isEmpty()) {
        SetCell(column, row, QStringLiteral("No"));
        a.AllowNulls = false;
      }
    }
  }
  RepaintEntity(*entity);
  // The editor hears its own notices. For a change of the shown entity, SurfaceChange asks for a
  // refill only if attribute names differ from those shown, and a column edit here does not set
  // them.
  Announce(ChangeOf(entity));
}

// Runs after the model has the new type. If row 1 is the edited key and row 3 its foreign-key copy
// in the same entity, row 3 is rewritten and row 1 left to the user's typing.
void TObjectEditor::ShowCopiedTypes(const TEntity& entity, int editedRow) {
  int row = 1;
  for (const TAttributeList* list : {&entity.PrimaryKey(), &entity.Attributes()}) {
    for (const auto& entry : *list) {
      if (row != editedRow && entry.Object->IsForeignKey) SetCell(2, row, ToQ(entry.Object->ColumnType()));
      ++row;
    }
  }
}

void TObjectEditor::ComboBox3Change() {
  const TCaretKeeper caret(ComboBox3);
  TEntity* entity = ValidEntity();
  if (!entity) return;
  const std::string text = FromQ(ComboBox3->currentText());
  // The match ignores case, so typing "ORDERS" over the entity's own "Orders" finds that entity:
  // the stored spelling comes back and a change of case alone renames nothing.
  if (TEntity* named = EntityWithTableName(*surface_, text)) {
    // As for entity names: an edit that ends on another table's name goes to it.
    if (named != entity)
      ShowEntity(named);
    else if (text != entity->TableName())
      ShowItemOf(ComboBox3, entity);
    return;
  }
  entity->SetTableName(text);
  RepaintEntity(*entity);
  // The list is rebuilt because the new name may sort elsewhere. The entity is then found by
  // object, which works whatever text its item now has.
  LoadTableNames();
  SelectItemByObject(ComboBox3, entity);
  Announce(ChangeOf(entity));
}

void TObjectEditor::ComboBox3Select() {
  if (!surface_) return;
  // CurrentEntity is shared, so a pick here also changes what the Entities page shows when its tab
  // is next opened.
  if (TEntity* named = EntityWithTableName(*surface_, FromQ(ComboBox3->currentText()))) ShowEntity(named);
}

}  // namespace tavix

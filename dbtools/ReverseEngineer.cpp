#include "dbtools/ReverseEngineer.h"

#include <memory>

#include "arrange/Arrange.h"

namespace tavix {

const std::array<const char*, 17> FieldTypeNames = {
    "Unknown", "VarChar", "SmallInt", "Integer", "Integer", "Boolean", "Float", "Money", "Decimal(20,4)",
    "Date",    "Time",    "DateTime", "Byte",    "Byte",    "Blob",    "Text",  "Blob"};

std::string FieldTypeName(TFieldKind kind, std::uint16_t size) {
  const auto k = static_cast<std::size_t>(kind);
  if (k >= FieldTypeNames.size()) return FieldTypeNames[ftUnknown];
  std::string name = FieldTypeNames[k];
  if (kind == ftString || kind == ftVarBytes) name += "(" + std::to_string(size) + ")";
  return name;
}

namespace {

std::string EntityNameOf(const std::string& table, bool sqlBased) {
  if (sqlBased) return table;
  return table.substr(0, table.find('.'));
}

void ReadFields(TDbTable& table, TEntity& entity) {
  std::ptrdiff_t keys = 0;
  std::ptrdiff_t others = 0;
  for (std::size_t f = 0; f < table.FieldCount(); ++f) {
    const TFieldDef& field = table.Field(f);
    const bool isKey = field.InKey;
    const std::ptrdiff_t position = isKey ? keys++ : others++;
    TAttribute* a = isKey ? entity.InsertKeyAttribute(position, field.Name)
                          : entity.InsertNonKeyAttribute(position, field.Name);
    entity.ChangeColumnType(isKey, position, FieldTypeName(field.Kind, field.Size));
    a->AllowNulls = false;
  }
}

// Arranges what the run built when it ends, also when a database error ends it, on the
// page as it was before: the grid's rows would have made it as tall as they are.
class TArrangeAtEnd {
 public:
  TArrangeAtEnd(TDrawingSurface& surface, bool active)
      : surface_(surface), active_(active), width_(surface.Width()), height_(surface.Height()) {}
  ~TArrangeAtEnd() {
    if (!active_) return;
    surface_.SetSize(width_, height_);
    ArrangeDiagram(surface_);
  }
  TArrangeAtEnd(const TArrangeAtEnd&) = delete;
  TArrangeAtEnd& operator=(const TArrangeAtEnd&) = delete;

 private:
  TDrawingSurface& surface_;
  bool active_;
  int width_;
  int height_;
};

}  // namespace

void ReverseEngineer(const std::string& database, TDbSession& session, TDbTable& table,
                     TDrawingSurface& surface, const TReverseProgress& progress,
                     TReversePlacement placement) {
  const TArrangeAtEnd arrange(surface, placement == TReversePlacement::Arranged);
  const auto tables = session.ListTableNames(database, "*.*", true, false);
  table.Close();
  table.SetDatabaseName(database);
  const bool sqlBased = session.IsSqlBased(database);
  // Wider than the 16-bit coordinates of the grid, so a long run cannot wrap to negative.
  int top = 20;
  int left = 20;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (progress) progress(i, tables.size(), tables[i]);
    table.SetTableName(tables[i]);
    auto created = std::make_unique<TEntity>(&surface);
    created->SetBounds(left, top, created->Width(), created->Height());
    TEntity* entity = surface.AddEntity(std::move(created));
    const std::string name = EntityNameOf(tables[i], sqlBased);
    // The new entity is the last entry; on the empty diagram of a run that is position i.
    const auto position = static_cast<std::ptrdiff_t>(surface.Entities.Count()) - 1;
    surface.RenameEntity(position, name);
    // After a successful rename the table name already follows the entity name (blanks as
    // '_'); asking again would find the entity itself and report it as a duplicate.
    if (surface.Entities.IndexOf(name) != position) entity->SetTableName(name);
    table.Open();
    ReadFields(table, *entity);
    table.Close();
    left += 100;
    if (left >= surface.Width() - 80) {
      top += 160;
      left = 20;
    }
  }
  if (progress) progress(tables.size(), tables.size(), {});
  if (placement == TReversePlacement::Grid && top + 80 > surface.Height())
    surface.SetSize(surface.Width(), top + 80);
}

}  // namespace tavix

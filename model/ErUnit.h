#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/GraphicControl.h"
#include "platform/NameList.h"

namespace tavix {

class TAttribute;
class TDiagram;
class TEntity;
class TRelation;
class TRelationSegment;

using TDescription = std::vector<std::string>;

// How many children a parent may have, shown by the child's end mark (a circle: zero
// allowed; a fork: more than one). Files store the value, so the numbers are fixed.
enum class TCardinality : std::uint8_t { One = 0, ZeroOrOne = 1, OneOrMore = 2, ZeroOrMore = 3 };

// What one end of a relation strip shows; "start" is the strip's top or left end. Stored
// in the order circle, fork, both, each at the start then at the end.
enum class TEndMark : std::uint8_t {
  None = 0,
  CircleAtStart = 1,
  CircleAtEnd = 2,
  ForkAtStart = 3,
  ForkAtEnd = 4,
  BothAtStart = 5,
  BothAtEnd = 6,
};

// Description lines hold up to 255 bytes each, like every other text.
TDescription CutDescription(const TDescription& lines);

// A named data type the user documents; nothing in the model refers to it.
class TDomain {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  const std::string& DataType() const { return data_type_; }
  void SetDataType(const std::string& text);
  const std::string& ValidationRule() const { return validation_rule_; }
  void SetValidationRule(const std::string& text);

  TDescription Description;

 private:
  std::string name_;
  std::string data_type_ = "Char(10)";
  std::string validation_rule_;
};

// One column of an entity.
class TAttribute {
 public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  const std::string& ColumnName() const { return column_name_; }
  // Takes the text only when it is a valid identifier; otherwise keeps the old value silently.
  void SetColumnName(const std::string& text);
  // The column name derived from a name: blanks become '_', then SetColumnName.
  void DeriveColumnName(const std::string& name);
  // No column name of its own: the build names the column by the attribute's name, quoted
  // as the target needs (reverse engineering, for a database column that is no identifier).
  void ClearColumnName() { column_name_.clear(); }
  const std::string& ColumnType() const { return column_type_; }
  void SetColumnType(const std::string& text);

  bool AllowNulls = true;
  // A key column that takes nulls in the database it was read from (SQLite allows them);
  // a key attribute otherwise allows none, whatever AllowNulls says.
  bool NullableKey = false;
  // Set only on the copies relations make; never cleared.
  bool IsForeignKey = false;
  TDescription Description;

  // The foreign-key copy: name, type and column name of the source; nulls allowed,
  // no description.
  static std::unique_ptr<TAttribute> MakeForeignKeyCopy(const TAttribute& source);

 private:
  std::string name_;
  std::string column_name_;
  std::string column_type_ = "Char(10)";
};

// Whether the column of `attribute` takes nulls, as a key attribute (`key`) or not.
inline bool TakesNulls(const TAttribute& attribute, bool key) {
  return key ? attribute.NullableKey : attribute.AllowNulls;
}

using TAttributeList = TNameList<TAttribute>;

// An entity box: the model side of a table. Its two attribute lists own the attributes,
// foreign-key copies included. The diagram it is made for owns it once it is added.
class TEntity : public TGraphicControl {
 public:
  explicit TEntity(TDiagram* owner);
  ~TEntity() override;

  TDiagram* Owner() const { return owner_; }

  // The operations that can refuse (a duplicate name, a foreign-key copy, a cycle of primary
  // relations) return false when they refused and changed nothing.
  const std::string& EntityName() const { return entity_name_; }
  bool SetEntityName(const std::string& name);
  const std::string& TableName() const { return table_name_; }
  bool SetTableName(const std::string& name);
  // Unchecked assignment of both names: by the diagram when it gives a default, and by
  // reverse engineering, which gives a table its real name (blanks and quotes kept) once
  // the entity's rename to that name has passed the duplicate check.
  void SetDefaultNames(const std::string& name);

  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  TColor PenColor() const { return selected_ ? clRed : clBlack; }

  const TAttributeList& PrimaryKey() const { return primary_key_; }
  const TAttributeList& Attributes() const { return attributes_; }

  TAttribute* AddKeyAttribute(const std::string& name, std::unique_ptr<TAttribute> attribute);
  TAttribute* InsertKeyAttribute(std::ptrdiff_t position, const std::string& name);
  void RenameKeyAttribute(std::ptrdiff_t position, const std::string& name);
  // Takes the attribute out of the key (its copies go) and hands it to the caller.
  std::unique_ptr<TAttribute> UnlinkKeyAttribute(std::ptrdiff_t position);
  bool DeleteKeyAttribute(std::ptrdiff_t position);

  TAttribute* AddNonKeyAttribute(const std::string& name, std::unique_ptr<TAttribute> attribute);
  TAttribute* InsertNonKeyAttribute(std::ptrdiff_t position, const std::string& name);
  void RenameNonKeyAttribute(std::ptrdiff_t position, const std::string& name);
  std::unique_ptr<TAttribute> UnlinkNonKeyAttribute(std::ptrdiff_t position);
  bool DeleteNonKeyAttribute(std::ptrdiff_t position);

  void SetColumnType(bool isKey, std::ptrdiff_t position, const std::string& type);
  bool ChangeColumnType(bool isKey, std::ptrdiff_t position, const std::string& type);

  // For the file reader, which restores what the file says about the copies: the text of
  // a list entry, and an entry moved to another position (those between shift by one).
  void SetListText(bool isKey, std::ptrdiff_t position, const std::string& text);
  void MoveAttribute(bool isKey, std::ptrdiff_t from, std::ptrdiff_t to);

  void Paint(TCanvas& canvas) override;

  TDescription Description;
  // Set while the box is dragged; a dragged box is not drawn.
  bool Dragging = false;

 private:
  // Tells the diagram that what the box shows changed (its size may follow).
  void Announce();

  TDiagram* owner_;
  std::string entity_name_;
  std::string table_name_;
  bool selected_ = false;
  TAttributeList primary_key_;
  TAttributeList attributes_;
};

// One of the three 9-pixel strips that draw a relation's line.
class TRelationSegment : public TGraphicControl {
 public:
  explicit TRelationSegment(TRelation& relation) : relation_(relation) {}
  TRelation& Relation() const { return relation_; }
  void Paint(TCanvas& canvas) override;

  bool Dragging = false;
  TEndMark EndMark = TEndMark::None;
  // True: runs top to bottom; false: left to right.
  bool Vertical = false;

 private:
  TRelation& relation_;
};

// The label that shows a relation's name beside its line.
class TRelationNameLabel : public TTextLabel {
 public:
  explicit TRelationNameLabel(TRelation& relation) : relation_(relation) {}
  TRelation& Relation() const { return relation_; }

 private:
  TRelation& relation_;
};

// A relation from Parent to Child that carries the parent's key into the child.
class TRelation {
 public:
  explicit TRelation(TDiagram* owner);
  ~TRelation();
  TRelation(const TRelation&) = delete;
  TRelation& operator=(const TRelation&) = delete;

  TDiagram* Owner() const { return owner_; }

  const std::string& RelationName() const { return relation_name_; }
  void SetRelationName(const std::string& name);

  TRelationNameLabel& NameLabel() { return *name_label_; }
  TRelationSegment& ParentSegment() { return *segments_[0]; }
  TRelationSegment& MiddleSegment() { return *segments_[1]; }
  TRelationSegment& ChildSegment() { return *segments_[2]; }
  const std::array<std::unique_ptr<TRelationSegment>, 3>& Segments() const { return segments_; }

  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  TColor PenColor() const { return selected_ ? clRed : clBlack; }

  TEntity* Parent = nullptr;
  TEntity* Child = nullptr;
  // The tools make ZeroOrOne ("Zero or One") and ZeroOrMore ("Zero or One or More").
  TCardinality Cardinality = TCardinality::One;

  // (parent key name, its copy in the child), one per parent key attribute. The child's
  // attribute list owns each copy; this list only refers to it.
  const TAttributeList& ForeignKeys() const { return foreign_keys_; }
  // The parent key attribute each entry was made from (same positions as ForeignKeys).
  TAttribute* ForeignKeySource(std::ptrdiff_t position) const;
  // Position of the entry made from `source`, or -1.
  std::ptrdiff_t ForeignKeyEntryOf(const TAttribute* source) const;

  bool RelateToPrimaryKey() const { return relate_to_primary_key_; }
  bool SetRelateToPrimaryKey(bool value);
  // For a relation not yet added to its diagram (a file record): sets the field without
  // moving copies, when the check of CanBePrimaryRelation allows it. Returns whether it did.
  bool PresetRelateToPrimaryKey(bool value);
  static bool CanBePrimaryRelation(const TEntity* parent, const TEntity* child, const TDiagram& diagram);

  // Model step of adding the relation to the diagram (it is already in Relations).
  void MigrateParentKeys();
  // Model step of deleting: the child frees every copy, last entry first.
  void RemoveForeignKeys();

  // Carrying steps, called by the parent's key attribute operations.
  void CarryNewKey(TAttribute& source);
  void CarryRename(const TAttribute& source, const std::string& newName);
  void CarryColumnType(const TAttribute& source, const std::string& type);
  void CarryRemoval(const TAttribute& source);

  // True: hide the strips (a drag shows a rubber band); false: route again and show them.
  void SetDetached(bool detached);

  TSmallPoint RoutePoint1;
  TSmallPoint RoutePoint2;
  TSmallPoint RoutePoint3;
  // Set while a box or strip of the relation is dragged: strips hidden, rubber band shown.
  bool Detached = false;
  TDescription Description;

 private:
  void AddCopy(TAttribute& source);
  void DropEntry(std::ptrdiff_t position);
  std::unique_ptr<TAttribute> UnlinkCopy(TAttribute* copy);

  friend class TDiagram;
  // Rises with every relation linked to the diagram: Relations is sorted by it.
  std::uint64_t order_ = 0;
  TDiagram* owner_;
  std::string relation_name_;
  bool selected_ = false;
  bool relate_to_primary_key_ = false;
  TAttributeList foreign_keys_;
  std::vector<TAttribute*> sources_;
  std::unique_ptr<TRelationNameLabel> name_label_;
  std::array<std::unique_ptr<TRelationSegment>, 3> segments_;
};

}  // namespace tavix

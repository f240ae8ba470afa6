/*
 * Writes and reads the records of domains, attributes, entities and relations, line by line. Each
 * ReadRecord takes the fields in the very order in which its WriteRecord puts them, so the two
 * must change together. LineField and NameField keep text from breaking that line structure, and
 * counts written ahead of the lists tell the reader how far to go. On the way out, TFullSize
 * converts positions to 100% zoom with a ratio fixed in its constructor; on the way in, positions
 * are taken as they stand.
 */
#include "diagramfile/ErRecords.h"

#include <algorithm>
#include <memory>

#include "model/Diagram.h"
#include "platform/Rounding.h"

namespace tavix {

namespace {

// A comma-joined line holds up to four fields of up to 255 bytes each; it is read whole
// and each field is cut to 255 on its own, so that a long name does not cost the fields
// after it.
constexpr std::size_t kJoinedLine = 4 * (kMaxText + 1);

const char* Bool(bool value) { return value ? "TRUE" : "FALSE"; }

// Adds no escaping: callers pass every field but the last through NameField or Bool, so that only
// the last can hold a comma.
std::string Join(std::initializer_list<std::string_view> fields) {
  std::string out;
  bool first = true;
  for (std::string_view f : fields) {
    if (!first) out.push_back(',');
    out.append(f);
    first = false;
  }
  return out;
}

// Cuts the first field off `rest` at its first comma. Without a comma the field is empty
// and the rest stays whole.
std::string CutField(std::string& rest) {
  const auto comma = rest.find(',');
  if (comma == std::string::npos) return {};
  std::string field = rest.substr(0, comma);
  rest.erase(0, comma + 1);
  return field;
}

std::string Of(const char* kind, std::string_view name) {
  return std::string(kind) + " \"" + std::string(name) + "\"";
}

void WriteDescription(TTextFileWriter& file, const TDescription& description, const std::string& owner) {
  file.Integers({FileCount(description.size())}, "the description line count of " + owner);
  for (const auto& line : description) file.Line(LineField(line));
}

// Must use the same test as the loops in the entity's WriteRecord, since the reader expects
// exactly as many attribute records as this counts.
int Unrelated(const TAttributeList& list) {
  int n = 0;
  for (const auto& entry : list)
    if (!entry.Object->IsForeignKey) ++n;
  return n;
}

void ReadAttributes(TTextFileReader& file, TEntity& entity, int count, bool key) {
  for (int i = 0; i < count && !file.AtEnd(); ++i) {
    auto attribute = std::make_unique<TAttribute>();
    ReadRecord(file, *attribute);
    // Copied first, because the attribute itself is given away in the same call that needs its
    // name.
    const std::string name = attribute->Name();
    if (key)
      entity.AddKeyAttribute(name, std::move(attribute));
    else
      entity.AddNonKeyAttribute(name, std::move(attribute));
  }
}

}  // namespace

namespace {

// The farthest right and bottom edges of boxes and labels: one at left 200 and 80 wide gives at
// least 280. Route points are not counted.
TPoint ModelExtent(const TDiagram& diagram) {
  TPoint extent;
  const auto widen = [&extent](const TGraphicControl& c) {
    extent.X = std::max(extent.X, c.Left() + c.Width());
    extent.Y = std::max(extent.Y, c.Top() + c.Height());
  };
  for (const auto& entry : diagram.Entities) widen(*entry.Object);
  for (const auto& entry : diagram.Labels) widen(*entry.Object);
  return extent;
}

}  // namespace

// The same numbers as TDrawingSurface::ZoomBy(S, Z) with S the font size and Z the size
// shown, including its refusal of a surface 32767 pixels wide or high.
TFullSize::TFullSize(const TDiagram& diagram) : diagram_(diagram) {
  const TDiagramView* view = diagram.View();
  if (!view) {
    // Without a view scaled_ stays false, so positions and route points pass through unchanged.
    const auto& stated = diagram.StatedExtent();
    extent_ = stated ? *stated : ModelExtent(diagram);
    return;
  }
  extent_ = view->ShownExtent();
  const double zoom = view->ShownZoom();
  const int s = diagram.Font().Size;
  // The font size as shown, in whole units, is what the view is scaled by: size 10 at zoom 1.5
  // gives z 15 and target 10, so a left edge at 300 goes back to 200. At zoom 1.04 z is again 10
  // and nothing is scaled.
  const int z = RoundHalfEven(s * zoom);
  if (z == s || z <= 0 || s <= 0) return;
  const int target = std::max(3, RoundHalfEven(s * zoom * s / z));
  const long long w = static_cast<long long>(extent_.X) * target / z;
  const long long h = static_cast<long long>(extent_.Y) * target / z;
  // Leaves before the ratio is stored, so that edges, route points and extent all stay unscaled
  // together.
  if (w >= 32767 || h >= 32767) return;
  scaled_ = true;
  target_ = target;
  current_ = z;
}

int TFullSize::Edge(int value) const { return scaled_ ? MulDiv(value, target_, current_) : value; }

std::array<TSmallPoint, 3> TFullSize::RoutePoints(const TRelation& relation) const {
  std::array<TSmallPoint, 3> points{relation.RoutePoint1, relation.RoutePoint2, relation.RoutePoint3};
  // Unscaled points are returned as stored, without being routed again.
  if (!scaled_) return points;
  for (TSmallPoint& p : points)
    for (std::int16_t* v : {&p.X, &p.Y}) *v = WrapInt16(static_cast<std::int32_t>(*v) * target_ / current_);
  const auto box = [this](const TGraphicControl& c) {
    // Right and bottom are scaled as edges, not as a width and height, so that two boxes sharing
    // an edge still share it after rounding.
    return TRect{Edge(c.Left()), Edge(c.Top()), Edge(c.Left() + c.Width()), Edge(c.Top() + c.Height())};
  };
  // Scaled only where a view shows the diagram.
  return diagram_.View()->RoutedPoints(box(*relation.Parent), box(*relation.Child), points);
}

// Drops the fraction, as the constructor does when it tests the extent, while Edge leaves rounding
// to MulDiv: 7 at 10 / 15 gives 4.
int TFullSize::Scaled(int value) const {
  return scaled_ ? static_cast<int>(static_cast<long long>(value) * target_ / current_) : value;
}

TPoint TFullSize::Extent() const { return {Scaled(extent_.X), Scaled(extent_.Y)}; }

// Replaces character for character, so the length stays and a CR LF becomes two blanks.
std::string LineField(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

// The change is not undone on reading: "A,B" comes back as "A;B". Relations still find their
// entities, since both sides are written through here.
std::string NameField(std::string_view text) {
  std::string out = LineField(text);
  for (char& c : out)
    if (c == ',') c = ';';
  return out;
}

void WriteRecord(TTextFileWriter& file, const TDomain& domain) {
  // The data type comes last in its line and may therefore keep its commas.
  file.Line(Join({NameField(domain.Name()), LineField(domain.DataType())}));
  file.Line(LineField(domain.ValidationRule()));
  WriteDescription(file, domain.Description, Of("domain", domain.Name()));
}

void WriteRecord(TTextFileWriter& file, const TAttribute& attribute) {
  file.Line(Join({NameField(attribute.Name()), NameField(attribute.ColumnName()), Bool(attribute.AllowNulls),
                  LineField(attribute.ColumnType())}));
  WriteDescription(file, attribute.Description, Of("attribute", attribute.Name()));
}

void WriteRecord(TTextFileWriter& file, const TEntity& entity, const TFullSize& size) {
  file.Line(NameField(entity.EntityName()));
  file.Line(LineField(entity.TableName()));
  const int k = Unrelated(entity.PrimaryKey());
  const int a = Unrelated(entity.Attributes());
  // The description count shares this line with the position and the attribute counts, so the
  // description lines follow without a count of their own.
  file.Integers(
      {size.Edge(entity.Left()), size.Edge(entity.Top()), FileCount(entity.Description.size()), k, a},
      "a position or count of " + Of("entity", entity.EntityName()));
  for (const auto& line : entity.Description) file.Line(LineField(line));
  for (const auto& entry : entity.PrimaryKey())
    if (!entry.Object->IsForeignKey) WriteRecord(file, *entry.Object);
  for (const auto& entry : entity.Attributes())
    if (!entry.Object->IsForeignKey) WriteRecord(file, *entry.Object);
}

// Parent and Child must both be set, as their names are written without a check.
void WriteRecord(TTextFileWriter& file, const TRelation& relation, const TFullSize& size) {
  file.Line(Join({NameField(relation.RelationName()), NameField(relation.Parent->EntityName()),
                  NameField(relation.Child->EntityName()), Bool(relation.RelateToPrimaryKey())}));
  const auto [p1, p2, p3] = size.RoutePoints(relation);
  const std::string owner = Of("relation", relation.RelationName());
  file.Integers({static_cast<int>(relation.Cardinality) + 1, p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y},
                "a route point of " + owner);
  WriteDescription(file, relation.Description, owner);
}

void ReadDescription(TTextFileReader& file, TDescription& description) {
  const int n = file.ReadInteger();
  // Leaves the line of the count, so that the first ReadLine gets the first description line. A
  // count of zero or less adds nothing.
  file.SkipLine();
  for (int i = 0; i < n && !file.AtEnd(); ++i) description.push_back(file.ReadLine());
}

void ReadRecord(TTextFileReader& file, TDomain& domain) {
  std::string line = file.ReadLine(kJoinedLine);
  domain.SetName(CutField(line));
  // What CutField leaves is the data type; a line without a comma gives an empty name and goes
  // here whole.
  domain.SetDataType(line);
  domain.SetValidationRule(file.ReadLine());
  ReadDescription(file, domain.Description);
}

void ReadRecord(TTextFileReader& file, TAttribute& attribute) {
  std::string line = file.ReadLine(kJoinedLine);
  attribute.SetName(CutField(line));
  attribute.SetColumnName(CutField(line));
  attribute.AllowNulls = SameText(CutField(line), "TRUE");
  // From "Price,PRICE,FALSE,DECIMAL(10,2)" three fields have been cut, and the type keeps its own
  // comma.
  attribute.SetColumnType(line);
  ReadDescription(file, attribute.Description);
}

std::string ReadRecord(TTextFileReader& file, TEntity& entity) {
  std::string name = file.ReadLine();
  entity.SetEntityName(name);
  entity.SetTableName(file.ReadLine());
  const int x = file.ReadInteger();
  const int y = file.ReadInteger();
  const int d = file.ReadInteger();
  const int k = file.ReadInteger();
  const int a = file.ReadInteger();
  file.SkipLine();
  // The file holds only left and top, so the entity keeps the width and height it has.
  entity.SetBounds(x, y, entity.Width(), entity.Height());
  for (int i = 0; i < d && !file.AtEnd(); ++i) entity.Description.push_back(file.ReadLine());
  ReadAttributes(file, entity, k, true);
  ReadAttributes(file, entity, a, false);
  return name;
}

std::string ReadRecord(TTextFileReader& file, TRelation& relation, const TNameList<TEntity>& entities,
                       const TNameList<TEntity>& otherEntities, bool& primary) {
  std::string line = file.ReadLine(kJoinedLine);
  std::string name = CutField(line);
  relation.SetRelationName(name);
  const auto find = [&](const std::string& field) {
    // The joined line is read with a longer limit than one name, so the field is cut before the
    // lookup.
    const std::string entityName = CutText(field);
    TEntity* found = entities.Find(entityName);
    return found ? found : otherEntities.Find(entityName);
  };
  relation.Parent = find(CutField(line));
  relation.Child = find(CutField(line));
  // At this point the relation already has its name and perhaps one of its two ends, so it is left
  // half filled.
  if (!relation.Parent || !relation.Child) throw TFileFormatError("relation entity not found");
  primary = SameText(line, "TRUE");
  // Written as 1 to 4; other values are taken as the nearest of these.
  const int cardinality = file.ReadInteger() - 1;
  // The value is already lowered by one: a 0 in the file becomes -1 and then 0, a 9 becomes 8 and
  // then 3.
  relation.Cardinality = static_cast<TCardinality>(std::clamp(cardinality, 0, 3));
  for (TSmallPoint* p : {&relation.RoutePoint1, &relation.RoutePoint2, &relation.RoutePoint3}) {
    p->X = file.ReadInteger();
    p->Y = file.ReadInteger();
  }
  file.SkipLine();
  ReadDescription(file, relation.Description);
  return name;
}

}  // namespace tavix

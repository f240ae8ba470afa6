#include "diagramfile/ErRecords.h"

#include <algorithm>
#include <memory>

namespace tavix {

namespace {

// A comma-joined line holds up to four fields of up to 255 bytes each; it is read whole
// and each field is cut to 255 on its own, so that a long name does not cost the fields
// after it.
constexpr std::size_t kJoinedLine = 4 * (kMaxText + 1);

const char* Bool(bool value) { return value ? "TRUE" : "FALSE"; }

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

void WriteDescription(TTextFileWriter& file, const TDescription& description) {
  file.Integers({static_cast<int>(description.size())});
  for (const auto& line : description) file.Line(LineField(line));
}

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
    TAttribute* a = attribute.release();
    if (key)
      entity.AddKeyAttribute(a->Name(), a);
    else
      entity.AddNonKeyAttribute(a->Name(), a);
  }
}

}  // namespace

std::string LineField(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

std::string NameField(std::string_view text) {
  std::string out = LineField(text);
  for (char& c : out)
    if (c == ',') c = ';';
  return out;
}

void WriteRecord(TTextFileWriter& file, const TDomain& domain) {
  file.Line(Join({NameField(domain.Name()), LineField(domain.DataType())}));
  file.Line(LineField(domain.ValidationRule()));
  WriteDescription(file, domain.Description);
}

void WriteRecord(TTextFileWriter& file, const TAttribute& attribute) {
  file.Line(Join({NameField(attribute.Name()), NameField(attribute.ColumnName()), Bool(attribute.AllowNulls),
                  LineField(attribute.ColumnType())}));
  WriteDescription(file, attribute.Description);
}

void WriteRecord(TTextFileWriter& file, const TEntity& entity) {
  file.Line(NameField(entity.EntityName()));
  file.Line(LineField(entity.TableName()));
  const int k = Unrelated(entity.PrimaryKey());
  const int a = Unrelated(entity.Attributes());
  file.Integers({entity.Left(), entity.Top(), static_cast<int>(entity.Description.size()), k, a});
  for (const auto& line : entity.Description) file.Line(LineField(line));
  for (const auto& entry : entity.PrimaryKey())
    if (!entry.Object->IsForeignKey) WriteRecord(file, *entry.Object);
  for (const auto& entry : entity.Attributes())
    if (!entry.Object->IsForeignKey) WriteRecord(file, *entry.Object);
}

void WriteRecord(TTextFileWriter& file, const TRelation& relation) {
  file.Line(Join({NameField(relation.RelationName()), NameField(relation.Parent->EntityName()),
                  NameField(relation.Child->EntityName()), Bool(relation.RelateToPrimaryKey())}));
  file.Integers({relation.Cardinality + 1, relation.RoutePoint1.X, relation.RoutePoint1.Y,
                 relation.RoutePoint2.X, relation.RoutePoint2.Y, relation.RoutePoint3.X,
                 relation.RoutePoint3.Y});
  WriteDescription(file, relation.Description);
}

void ReadDescription(TTextFileReader& file, TDescription& description) {
  const int n = file.ReadInteger();
  file.SkipLine();
  for (int i = 0; i < n && !file.AtEnd(); ++i) description.push_back(file.ReadLine());
}

void ReadRecord(TTextFileReader& file, TDomain& domain) {
  std::string line = file.ReadLine(kJoinedLine);
  domain.SetName(CutField(line));
  domain.SetDataType(line);
  domain.SetValidationRule(file.ReadLine());
  ReadDescription(file, domain.Description);
}

void ReadRecord(TTextFileReader& file, TAttribute& attribute) {
  std::string line = file.ReadLine(kJoinedLine);
  attribute.SetName(CutField(line));
  attribute.SetColumnName(CutField(line));
  attribute.AllowNulls = SameText(CutField(line), "TRUE");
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
  entity.SetBounds(x, y, entity.Width(), entity.Height());
  for (int i = 0; i < d && !file.AtEnd(); ++i) entity.Description.push_back(file.ReadLine());
  ReadAttributes(file, entity, k, true);
  ReadAttributes(file, entity, a, false);
  return name;
}

std::string ReadRecord(TTextFileReader& file, TRelation& relation, const TNameList<TEntity>& entities,
                       bool& primary) {
  std::string line = file.ReadLine(kJoinedLine);
  std::string name = CutField(line);
  relation.SetRelationName(name);
  const std::string parent = CutField(line);
  const std::string child = CutField(line);
  relation.Parent = entities.Find(CutText(parent));
  relation.Child = entities.Find(CutText(child));
  if (!relation.Parent || !relation.Child) throw TFileFormatError("relation entity not found");
  primary = SameText(line, "TRUE");
  // Written as 1 to 4; other values are taken as the nearest of these.
  const int cardinality = file.ReadInteger() - 1;
  relation.Cardinality = static_cast<std::uint8_t>(std::clamp(cardinality, 0, 3));
  for (TSmallPoint* p : {&relation.RoutePoint1, &relation.RoutePoint2, &relation.RoutePoint3}) {
    p->X = file.ReadInteger();
    p->Y = file.ReadInteger();
  }
  file.SkipLine();
  ReadDescription(file, relation.Description);
  return name;
}

}  // namespace tavix

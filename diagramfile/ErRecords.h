#pragma once

#include <array>
#include <string>
#include <string_view>

#include "diagramfile/TextFile.h"
#include "model/ErUnit.h"

namespace tavix {

// The line structure cannot carry a line break inside a one-line field, nor a comma inside
// a field that is not the last of its comma-joined line. The writer stores line breaks as
// blanks and, in names (domain, entity, relation and attribute names, which appear in such
// lines), commas as semicolons, the same way wherever a name appears, so that the file
// reads back whole. Fields without these characters are written as they are.
// The line that opens the section of key attributes whose columns take nulls, after the
// labels.
inline constexpr std::string_view kNullableKeysSection = "[Nullable Keys]";

std::string LineField(std::string_view text);
std::string NameField(std::string_view text);

class TDiagram;

// The diagram's positions and sizes as they are at 100% zoom: what the zoom operation
// would make of them on the way there, worked out without changing the view, so that a
// save does not move anything by rounding there and back. A diagram with no view is at
// 100%, as large as the file it was read from states (StatedExtent), or, read from none,
// as large as its boxes and labels need.
class TFullSize {
 public:
  explicit TFullSize(const TDiagram& diagram);
  // A control's left or top edge.
  int Edge(int value) const;
  // A relation's three route points: scaled, then routed between the scaled boxes.
  std::array<TSmallPoint, 3> RoutePoints(const TRelation& relation) const;
  // The diagram's width and height.
  TPoint Extent() const;

 private:
  int Scaled(int value) const;

  const TDiagram& diagram_;
  TPoint extent_;
  bool scaled_ = false;
  int target_ = 1;
  int current_ = 1;
};

void WriteRecord(TTextFileWriter& file, const TDomain& domain);
void WriteRecord(TTextFileWriter& file, const TAttribute& attribute);
void WriteRecord(TTextFileWriter& file, const TEntity& entity, const TFullSize& size);
void WriteRecord(TTextFileWriter& file, const TRelation& relation, const TFullSize& size);

// Description lines: the count, then the lines; a count past the end of the file stops
// at the end.
void ReadDescription(TTextFileReader& file, TDescription& description);

void ReadRecord(TTextFileReader& file, TDomain& domain);
// Replaces name, column name (when valid), nulls and type; appends the description.
void ReadRecord(TTextFileReader& file, TAttribute& attribute);
// The entity is owned by its diagram but not yet added to it. Returns the name the file
// gives it (the entity keeps an empty one when the name is taken).
std::string ReadRecord(TTextFileReader& file, TEntity& entity);
// Parent and child are the first entities of `entities` (those of the file being read,
// under the names the file gives them) with the names given, or else of `otherEntities`
// (the diagram merged into); throws TFileFormatError when either is missing. `primary` receives the relate-to choice, which
// the caller applies once it has checked it. Returns the name the file gives it.
std::string ReadRecord(TTextFileReader& file, TRelation& relation, const TNameList<TEntity>& entities,
                       const TNameList<TEntity>& otherEntities, bool& primary);

}  // namespace tavix

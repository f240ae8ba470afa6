#include <memory>

#include "diagramfile/ErFile.h"
#include "diagramfile/ErRecords.h"
#include "diagramfile/MigrationGuard.h"
#include "platform/MessageService.h"
#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

const char* const kNotADiagram = "Input file is not a TAVIX diagram. Please select another file.";
const char* const kCorrupted = "Input file is corrupted. Please save the diagram content to another file.";

// Copies allowed per byte of file: a file states every copy in its foreign-key section,
// at ten bytes at least, so this leaves room for copies carried into a diagram merged into.
constexpr std::size_t kCopiesPerByte = 4;
constexpr std::size_t kCopiesSlack = 10000;

void ReadHeaderValues(TTextFileReader& file, TDrawingSurface& surface) {
  surface.DiagramName = file.ReadLine();
  surface.DiagramComment = file.ReadLine();
  file.ReadReal();
  file.SkipLine();
  const int width = file.ReadInteger();
  const int height = file.ReadInteger();
  file.SkipLine();
  surface.SetSize(width, height);
  TFont font = surface.Font();
  font.Name = file.ReadLine();
  font.Size = file.ReadInteger();
  file.SkipLine();
  surface.SetDiagramFont(font);
}

// A record count; the records that a count promises past the end of the file are not
// made up from nothing.
int ReadCount(TTextFileReader& file) {
  const int n = file.ReadInteger();
  file.SkipLine();
  return n;
}

void ReadObjects(TTextFileReader& file, TDrawingSurface& surface, TMigrationGuard& guard) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto domain = std::make_unique<TDomain>();
    ReadRecord(file, *domain);
    surface.AddDomain(std::move(domain));
  }
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto entity = std::make_unique<TEntity>(&surface);
    ReadRecord(file, *entity);
    surface.AddEntity(std::move(entity));
  }
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto relation = std::make_unique<TRelation>(&surface);
    bool primary = false;
    ReadRecord(file, *relation, surface.Entities, primary);
    guard.Admit(*relation, primary);
    if (primary && !relation->PresetRelateToPrimaryKey(true))
      throw TFileFormatError("not a primary relation");
    surface.AddRelation(std::move(relation));
  }
}

void ReadForeignKeys(TTextFileReader& file, TDrawingSurface& surface) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    TRelation* r = surface.Relations.Find(file.ReadLine());
    if (!r) throw TFileFormatError("relation not found");
    const auto keys = static_cast<std::ptrdiff_t>(r->Parent->PrimaryKey().Count());
    for (std::ptrdiff_t j = 0; j < keys; ++j) {
      TAttribute* copy = r->ForeignKeys().Find(file.ReadLine());
      if (!copy) throw TFileFormatError("foreign key not found");
      ReadRecord(file, *copy);
      const bool key = r->RelateToPrimaryKey();
      const TAttributeList& list = key ? r->Child->PrimaryKey() : r->Child->Attributes();
      const std::ptrdiff_t at = list.IndexOfObject(copy);
      if (at >= 0) r->Child->SetListText(key, at, copy->Name());
    }
  }
}

void ReadListOrder(TTextFileReader& file, TEntity& entity, bool key) {
  const TAttributeList& list = key ? entity.PrimaryKey() : entity.Attributes();
  const auto count = static_cast<std::ptrdiff_t>(list.Count());
  for (std::ptrdiff_t j = 0; j < count; ++j) {
    const std::ptrdiff_t at = list.IndexOf(file.ReadLine());
    if (at < 0) throw TFileFormatError("attribute not found");
    entity.MoveAttribute(key, at, j);
  }
}

void ReadOrder(TTextFileReader& file, TDrawingSurface& surface) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    TEntity* e = surface.Entities.Find(file.ReadLine());
    if (!e) throw TFileFormatError("entity not found");
    ReadListOrder(file, *e, true);
    ReadListOrder(file, *e, false);
  }
}

void ReadLabels(TTextFileReader& file, TDrawingSurface& surface) {
  for (int i = 0, n = ReadCount(file); i < n && !file.AtEnd(); ++i) {
    auto label = std::make_unique<TTextLabel>();
    const int left = file.ReadInteger();
    const int top = file.ReadInteger();
    file.SkipLine();
    label->SetBounds(left, top, label->Width(), label->Height());
    std::string caption;
    for (int j = 0, lines = ReadCount(file); j < lines && !file.AtEnd(); ++j) {
      caption += file.ReadLine();
      caption += "\r\n";
      if (caption.size() > kMaxText) break;
    }
    label->SetCaption(CutText(caption));
    surface.AddLabel(std::move(label));
  }
}

// Step 13: every box laid out, every relation routed and drawn as unselected.
void Finish(TDrawingSurface& surface) {
  for (const auto& entry : surface.Entities) surface.LayoutEntity(*entry.Object);
  for (const auto& entry : surface.Relations) {
    TRelation& r = *entry.Object;
    r.SetSelected(true);
    r.SetSelected(false);
    r.SetDetached(false);
  }
  surface.InvalidateAll();
}

}  // namespace

void BringToFullSize(TDrawingSurface& surface) {
  const int s = surface.Font().Size;
  const int z = RoundHalfEven(s * surface.Zoom);
  if (z != s && z > 0) surface.ZoomBy(s, z);
}

TReadOutcome ReadDiagram(std::string_view content, TDrawingSurface& surface) {
  BringToFullSize(surface);
  TTextFileReader file(content);
  const std::string header = file.ReadLine(10);
  if (header != "V1.01-KT" && header != "V1.00-KT") {
    Messages().Error(kNotADiagram);
    return TReadOutcome::NotADiagram;
  }
  TReadOutcome outcome = TReadOutcome::Read;
  try {
    TMigrationGuard guard(surface.Relations, content.size() * kCopiesPerByte + kCopiesSlack);
    ReadHeaderValues(file, surface);
    ReadObjects(file, surface, guard);
    ReadForeignKeys(file, surface);
    if (header == "V1.01-KT") ReadOrder(file, surface);
    ReadLabels(file, surface);
  } catch (const TFileFormatError&) {
    Messages().Error(kCorrupted);
    outcome = TReadOutcome::Corrupted;
  }
  Finish(surface);
  return outcome;
}

}  // namespace tavix

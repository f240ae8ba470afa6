// Writes a generated schema (the tests' and benchmarks' generator) to an .ERD file, on a
// grid, for trying the arrangement by hand and for the pictures in docs/.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "arrange/SchemaGenerator.h"
#include "diagramfile/ErFile.h"
#include "platform/RecordingCanvas.h"

int main(int argc, char* argv[]) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: make_schema ENTITIES OUT.ERD [SEED]\n");
    return 2;
  }
  tavix::TRecordingCanvas canvas;
  tavix::TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  surface.SetSize(768, 960);
  surface.DiagramName = "Generated schema";
  const int entities = std::atoi(argv[1]);
  tavix::test::TSchemaGenerator(argc == 4 ? static_cast<std::uint32_t>(std::atoi(argv[3])) : 1)
      .Generate(surface, entities);
  // On the reverse-engineering grid of a new page; the arrangement does not depend on
  // where the boxes start.
  int i = 0;
  for (const auto& e : surface.Entities) {
    e.Object->SetBounds(20 + (i % 7) * 100, 20 + (i / 7) * 160, e.Object->Width(), e.Object->Height());
    ++i;
  }
  for (const auto& r : surface.Relations) r.Object->SetDetached(false);
  // The page stays the new diagram's; tavix-cli arrange grows it to what it lays out.
  const tavix::TResult saved = tavix::SaveDiagramFile(surface, argv[2], false);
  if (!saved.Ok()) std::fprintf(stderr, "%s\n", saved.Message().c_str());
  return saved.Ok() ? 0 : 1;
}

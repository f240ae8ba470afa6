// The schema script of a fan of primary relations: entity i (i >= 2) is the child of the
// two entities before it through primary relations, so its key holds its own "Id" and a
// copy of every key column of both parents, all of the same few names. The table's column
// names are made unique by suffixes; that must stay near linear in the number of columns.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "dbtools/DdlScript.h"
#include "dbtools/DdlSelection.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

struct Fan {
  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  std::size_t columns = 0;

  explicit Fan(int n) {
    surface.SetMeasureCanvas(&canvas);
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TEntity>(&surface);
      e->SetEntityName("E" + std::to_string(i));
      surface.AddEntity(std::move(e))->InsertKeyAttribute(0, "Id");
    }
    for (int i = 2; i < n; ++i)
      for (int parent : {i - 1, i - 2}) {
        auto r = std::make_unique<TRelation>(&surface);
        r->Parent = surface.Entities.Object(parent);
        r->Child = surface.Entities.Object(i);
        r->Cardinality = TCardinality::ZeroOrMore;
        r->PresetRelateToPrimaryKey(true);
        surface.AddRelation(std::move(r));
      }
    for (const auto& entry : surface.Entities) columns += entry.Object->PrimaryKey().Count();
  }
};

void BM_DdlFan(benchmark::State& state) {
  const Fan fan(static_cast<int>(state.range(0)));
  const std::vector<std::string> all = ListTexts(fan.surface.Entities);
  for (auto _ : state) {
    const TDdlScript script = GenerateScript(fan.surface, TBuildTarget::SQLite, {}, all);
    benchmark::DoNotOptimize(script.Statements.size());
  }
  state.counters["columns"] = static_cast<double>(fan.columns);
}
// Entities of the fan; the key of the last one has about 1.6 times as many columns as
// the one before.
BENCHMARK(BM_DdlFan)->Arg(12)->Arg(16)->Arg(18)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavix

BENCHMARK_MAIN();

// Model work on a large diagram, as the reader and Clear do it: N entities with two key
// attributes each; entity i > 0 is the child of entity (i - 1) / 2, every third relation
// a primary relation. The relations are added from the first child down or from the last
// child up; bottom up, the cycle check of each preset primary relation meets the subtree
// already built below it, and Clear deletes relations from the front of Relations.
// Placed on reverse engineering's grid (seven boxes across, a row every 160 pixels) with
// every relation routed, as a reverse or an import builds it before the arrangement, the
// lines to parents far up the grid cross hundreds of cells; at 30,000 the grid is 685,000
// pixels tall.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

struct Diagram {
  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  TRecordingCanvas canvas;
  TDrawingSurface surface;

  Diagram(int n, bool measured, bool bottomUp = true, bool placed = false) {
    if (measured || placed) surface.SetMeasureCanvas(&canvas);
    surface.SetSize(768, 960);
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TEntity>(&surface);
      e->SetEntityName("Entity " + std::to_string(i));
      if (placed) e->SetBounds(20 + (i % 7) * 100, 20 + (i / 7) * 160, 0, 0);
      TEntity* box = surface.AddEntity(std::move(e));
      box->InsertKeyAttribute(0, "Id");
      box->InsertKeyAttribute(1, "Code");
      box->InsertNonKeyAttribute(0, "Name");
    }
    for (int k = 1; k < n; ++k) {
      const int i = bottomUp ? n - k : k;
      auto r = std::make_unique<TRelation>(&surface);
      r->Parent = surface.Entities.Object((i - 1) / 2);
      r->Child = surface.Entities.Object(i);
      r->Cardinality = TCardinality::ZeroOrMore;
      if (i % 3 == 0) r->PresetRelateToPrimaryKey(true);
      TRelation* added = surface.AddRelation(std::move(r));
      if (placed) added->SetDetached(false);
    }
  }
};

void BM_Build(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto d = std::make_unique<Diagram>(n, state.range(1) != 0, state.range(2) != 0);
    benchmark::DoNotOptimize(d->surface.Relations.Count());
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
// Arguments: entities, measured with a canvas (boxes laid out), bottom up.
BENCHMARK(BM_Build)
    ->Args({2000, 0, 0})
    ->Args({2000, 0, 1})
    ->Args({2000, 1, 1})
    ->Args({16000, 0, 0})
    ->Args({16000, 0, 1})
    ->Args({16000, 1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_Clear(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<Diagram>(n, false, state.range(1) != 0);
    state.ResumeTiming();
    d->surface.Clear();
    benchmark::DoNotOptimize(d->surface.Entities.Count());
  }
}
BENCHMARK(BM_Clear)->ArgsProduct({{2000, 16000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_Destroy(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<Diagram>(n, false);
    state.ResumeTiming();
    d.reset();
  }
}
BENCHMARK(BM_Destroy)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

// Building on the reverse-engineering grid with every line routed, then freeing it all.
void BM_BuildOnGrid(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto d = std::make_unique<Diagram>(n, true, false, true);
    benchmark::DoNotOptimize(d->surface.Relations.Count());
    state.PauseTiming();
    d.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildOnGrid)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_DestroyOnGrid(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto d = std::make_unique<Diagram>(n, true, false, true);
    state.ResumeTiming();
    d.reset();
  }
}
BENCHMARK(BM_DestroyOnGrid)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// One key attribute added to and removed from the root, as the objects editor does it.
void BM_RootKeyAddAndDelete(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)), false);
  TEntity* root = d.surface.Entities.Object(0);
  for (auto _ : state) {
    root->InsertKeyAttribute(2, "Extra");
    root->DeleteKeyAttribute(2);
  }
}
BENCHMARK(BM_RootKeyAddAndDelete)->Arg(2000)->Arg(16000)->Unit(benchmark::kMicrosecond);

// Renaming a key of a leaf: the editor's keystroke on an entity far from the root.
void BM_LeafKeyRename(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Diagram d(n, false);
  TEntity* leaf = d.surface.Entities.Object(n - 1);
  bool flip = false;
  for (auto _ : state) {
    leaf->RenameKeyAttribute(0, flip ? "Id" : "Key");
    flip = !flip;
  }
}
BENCHMARK(BM_LeafKeyRename)->Arg(2000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavix

BENCHMARK_MAIN();

// Arranging generated schemas of 100, 1,000 and 10,000 entities with about one relation
// per entity (the tests' generator): box layout, Graphviz dot per component or the simpler
// layering for large ones, packing and the routing of every relation. Goals: 1,000 under
// 1 s and 10,000 under 10 s.
#include <benchmark/benchmark.h>

#include "arrange/Arrange.h"
#include "arrange/SchemaGenerator.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"

namespace {

using namespace tavix;

void BM_Arrange(benchmark::State& state) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  surface.SetSize(768, 960);
  surface.SetEntityDisplayMode(static_cast<TEntityDisplayMode>(state.range(1)));
  test::TSchemaGenerator(3).Generate(surface, static_cast<int>(state.range(0)));
  TArrangeResult result;
  // The result does not depend on where the boxes were, so each run starts from the last.
  for (auto _ : state) result = ArrangeDiagram(surface);
  if (!result.Arranged) state.SkipWithError("not arranged");
  state.counters["relations"] = static_cast<double>(surface.Relations.Count());
  state.counters["dot"] = result.DotComponents;
  state.counters["layered"] = result.LayeredComponents;
  state.counters["single"] = result.SingleComponents;
  state.counters["reduced"] = result.SpacingReduced;
  state.counters["width"] = surface.Width();
  state.counters["height"] = surface.Height();
}
BENCHMARK(BM_Arrange)
    ->ArgsProduct({{100, 1000, 10000}, {emAttributes, emSchema}})
    ->ArgNames({"entities", "mode"})
    ->Unit(benchmark::kMillisecond);

// One connected component: each entity the child of a random earlier one. From 400
// entities on it goes to the simpler layering instead of dot (dot alone takes about
// 0.35 s for 1,000 such entities, 1.1 s for 2,000 and 13 s for 4,000).
void BM_ArrangeOneComponent(benchmark::State& state) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  surface.SetSize(768, 960);
  std::vector<TEntity*> boxes;
  std::uint32_t seed = 7;
  for (int i = 0; i < state.range(0); ++i) {
    auto e = std::make_unique<TEntity>(&surface);
    e->SetEntityName("Table" + std::to_string(i));
    TEntity* box = surface.AddEntity(std::move(e));
    box->InsertKeyAttribute(0, "Id" + std::to_string(i));
    box->InsertNonKeyAttribute(0, "Name");
    if (i) {
      seed = seed * 1664525u + 1013904223u;
      auto r = std::make_unique<TRelation>(&surface);
      r->Parent = boxes[(seed >> 8) % boxes.size()];
      r->Child = box;
      r->Cardinality = TCardinality::ZeroOrMore;
      surface.AddRelation(std::move(r));
    }
    boxes.push_back(box);
  }
  TArrangeResult result;
  for (auto _ : state) result = ArrangeDiagram(surface);
  if (!result.Arranged) state.SkipWithError("not arranged");
  state.counters["dot"] = result.DotComponents;
  state.counters["layered"] = result.LayeredComponents;
  state.counters["width"] = surface.Width();
  state.counters["height"] = surface.Height();
}
BENCHMARK(BM_ArrangeOneComponent)->Arg(300)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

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

}  // namespace

BENCHMARK_MAIN();

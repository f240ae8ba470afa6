// The undo history on generated schemas: what a step costs to record, to undo and to redo,
// and what it keeps in memory. A one-box move and a merge on 2,000 entities, and a reverse
// run that brings 16,000 entities into an empty diagram.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "arrange/SchemaGenerator.h"
#include "diagramfile/DiagramHistory.h"
#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"

namespace {

using namespace tavix;

// A generated schema on a grid, boxes laid out and lines routed, as a file read leaves it.
struct TDiagram {
  explicit TDiagram(int entities, int perRow = 100) {
    surface.SetMeasureCanvas(&canvas);
    surface.SetSize(32000, 32000);
    test::TSchemaGenerator(3).Generate(surface, entities);
    int i = 0;
    for (const auto& e : surface.Entities) {
      surface.LayoutEntity(*e.Object);
      e.Object->SetBounds(20 + (i % perRow) * 220, 20 + (i / perRow) * 180, e.Object->Width(), e.Object->Height());
      ++i;
    }
    for (const auto& r : surface.Relations) r.Object->SetDetached(false);
  }

  // A move as the mouse makes it: the box and its lines' ends shift, the lines route again.
  void MoveBox(std::ptrdiff_t index, int dx) {
    TEntity& e = *surface.Entities.Object(index);
    e.SetBounds(e.Left() + dx, e.Top(), e.Width(), e.Height());
    for (TRelation* r : surface.RelationsTouching(e)) {
      if (r->Parent == &e) r->RoutePoint1.X = static_cast<std::int16_t>(r->RoutePoint1.X + dx);
      if (r->Child == &e) r->RoutePoint3.X = static_cast<std::int16_t>(r->RoutePoint3.X + dx);
      r->SetDetached(false);
    }
  }

  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  TRecordingCanvas canvas;
  TDrawingSurface surface;
};

std::size_t HeapInUse() { return mallinfo2().uordblks; }

// Recording a one-box move: Begin (which writes the diagram to see whether anything is left
// unrecorded), the move, Commit (which writes it again and compares).
void BM_RecordMove(benchmark::State& state) {
  TDiagram d(static_cast<int>(state.range(0)));
  TDiagramHistory history(d.surface);
  int dx = 1;
  for (auto _ : state) {
    history.Begin();
    d.MoveBox(d.surface.Entities.Count() / 2, dx = -dx);
    history.Commit("Move Entity");
  }
}

void BM_UndoRedoMove(benchmark::State& state) {
  TDiagram d(static_cast<int>(state.range(0)));
  TDiagramHistory history(d.surface);
  history.Begin();
  d.MoveBox(d.surface.Entities.Count() / 2, 40);
  history.Commit("Move Entity");
  for (auto _ : state) {
    history.Undo();
    history.Redo();
  }
}

// 1,000 one-box moves of different boxes: what the steps hold by their own count, and
// what the heap grew by.
void BM_MemoryOfMoves(benchmark::State& state) {
  const int steps = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    TDiagram d(static_cast<int>(state.range(0)));
    TDiagramHistory history(d.surface);
    // A few steps first, so that the buffers every step reuses are there before counting.
    for (int i = 0; i < 10; ++i) {
      history.Begin();
      d.MoveBox(i, 25);
      history.Commit("Move Entity");
    }
    const std::size_t heap = HeapInUse();
    const std::size_t counted = history.StepBytes();
    state.ResumeTiming();
    for (int i = 0; i < steps; ++i) {
      history.Begin();
      d.MoveBox((10 + i * 7) % static_cast<int>(d.surface.Entities.Count()), 25);
      history.Commit("Move Entity");
    }
    state.PauseTiming();
    state.counters["step_bytes"] = static_cast<double>(history.StepBytes() - counted) / steps;
    state.counters["heap_bytes_per_step"] = static_cast<double>(HeapInUse() - heap) / steps;
    state.counters["total_MB_1000_steps"] = static_cast<double>(history.StepBytes()) / (1 << 20);
    state.ResumeTiming();
  }
}

// Merging a 200-entity file into the 2,000-entity diagram: one step of many operations.
void BM_MergeStep(benchmark::State& state) {
  std::string merged;
  {
    TDiagram m(200);
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(m.surface.Entities.Count()); ++i)
      m.surface.RenameEntity(i, "Merged" + std::to_string(i));
    merged = WriteDiagram(m.surface, 35000.5);
  }
  TDiagram d(static_cast<int>(state.range(0)));
  TDiagramHistory history(d.surface);
  std::size_t bytes = 0;
  for (auto _ : state) {
    history.Begin();
    if (ReadDiagram(merged, d.surface).Failed()) state.SkipWithError("not read");
    history.Commit("Merge");
    bytes = history.StepBytes();
    state.PauseTiming();
    history.Undo();
    state.ResumeTiming();
  }
  state.counters["step_bytes"] = static_cast<double>(bytes);
  state.counters["merged_file_bytes"] = static_cast<double>(merged.size());
}

// A reverse run makes a new diagram of every table: from empty to 16,000 entities.
void BM_UndoRedoReverseRun(benchmark::State& state) {
  std::string reversed;
  {
    TDiagram r(static_cast<int>(state.range(0)), 140);
    reversed = WriteDiagram(r.surface, 35000.5);
  }
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&canvas);
  TDiagramHistory history(surface);
  history.Begin();
  if (ReadDiagram(reversed, surface).Failed()) state.SkipWithError("not read");
  history.Commit("Reverse Engineer");
  for (auto _ : state) {
    history.Undo();
    history.Redo();
  }
  state.counters["step_bytes"] = static_cast<double>(history.StepBytes());
  state.counters["entities"] = static_cast<double>(surface.Entities.Count());
}

// One recovery copy, as the window writes it a few seconds after the last change: the
// diagram's text, a new private file beside the copy, synced and renamed over it. Beside
// it, the same diagram through the safe save without a backup, as copies were written
// before they were made private.
std::string ScratchFolder() {
  char name[] = "/tmp/tavix-bench-XXXXXX";
  return ::mkdtemp(name) ? std::string(name) : std::string();
}

void BM_RecoveryCopy(benchmark::State& state) {
  TDiagram d(static_cast<int>(state.range(0)), 140);
  const std::string folder = ScratchFolder();
  const std::string copy = folder + "/1-1-0.ERD";
  for (auto _ : state)
    if (SavePrivateDiagramFile(d.surface, copy).Failed()) state.SkipWithError("not written");
  std::remove(copy.c_str());
  ::rmdir(folder.c_str());
}

void BM_RecoveryCopyThroughSafeSave(benchmark::State& state) {
  TDiagram d(static_cast<int>(state.range(0)), 140);
  const std::string folder = ScratchFolder();
  const std::string copy = folder + "/1-1-0.ERD";
  for (auto _ : state)
    if (SaveDiagramFile(d.surface, copy, false).Failed()) state.SkipWithError("not written");
  std::remove(copy.c_str());
  ::rmdir(folder.c_str());
}

BENCHMARK(BM_RecordMove)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoMove)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOfMoves)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeStep)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoReverseRun)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopy)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyThroughSafeSave)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Reading (with the layout and routing that ends it) and writing generated diagrams of
// 1,000, 2,000, 4,000 and 16,000 entities with about as many relations. The cost should
// grow about as the entity count does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace {

using namespace tavix;

// Entities on a grid, each with a key and three attributes; every entity after the first
// is the child of a relation from an earlier one, every fourth a primary one (so chains
// of primary relations stay short, as in real models), and every eighth has a second
// parent.
void Generate(TDrawingSurface& s, int entities) {
  s.SetSize(32000, 32000);
  for (int i = 0; i < entities; ++i) {
    auto e = std::make_unique<TEntity>(&s);
    e->SetEntityName("Entity " + std::to_string(i));
    e->SetBounds(10 + (i % 150) * 210, 10 + (i / 150) * 150, 0, 0);
    TEntity* added = s.AddEntity(std::move(e));
    added->InsertKeyAttribute(0, "Id" + std::to_string(i));
    for (int a = 0; a < 3; ++a) added->InsertNonKeyAttribute(a, "Attribute " + std::to_string(a));
    added->Description = {"generated"};
  }
  auto relate = [&](int parent, int child, bool primary) {
    auto r = std::make_unique<TRelation>(&s);
    r->Parent = s.Entities.Object(parent);
    r->Child = s.Entities.Object(child);
    r->Cardinality = TCardinality::ZeroOrMore;
    if (primary) r->PresetRelateToPrimaryKey(true);
    s.AddRelation(std::move(r));
  };
  for (int i = 1; i < entities; ++i) {
    const bool primary = i % 4 == 0;
    relate(primary ? i - 1 : (i * 7919) % i, i, primary);
    if (i % 8 == 1 && i > 2) relate((i * 104729) % (i - 1), i, false);
  }
}

std::string GeneratedFile(int entities) {
  TRecordingCanvas canvas;
  TDrawingSurface s;
  s.SetMeasureCanvas(&canvas);
  Generate(s, entities);
  return WriteDiagram(s, 35000.5);
}

void BM_ReadLayoutRoute(benchmark::State& state) {
  const std::string text = GeneratedFile(static_cast<int>(state.range(0)));
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  for (auto _ : state) {
    state.PauseTiming();
    TRecordingCanvas canvas;
    auto s = std::make_unique<TDrawingSurface>();
    s->SetMeasureCanvas(&canvas);
    state.ResumeTiming();
    if (ReadDiagram(text, *s).Value() != TReadOutcome::Read) state.SkipWithError("not read");
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["relations"] = static_cast<double>(state.range(0));
}

void BM_Write(benchmark::State& state) {
  TRecordingCanvas canvas;
  TDrawingSurface s;
  s.SetMeasureCanvas(&canvas);
  Generate(s, static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = WriteDiagram(s, 35000.5);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// A chain of primary relations where every entity has a key of its own and no foreign-key
// section: it asks for n²/2 copies without stating them (32,767 entities: 3.3 MB asking for
// 537 million copies). Reading must refuse it after copies in proportion to the file.
std::string UnstatedChain(int entities) {
  std::string text =
      "V1.01-KT\r\nChain\r\n\r\n 3.50005000000000E+0004\r\n768 960\r\nMS Sans Serif\r\n8\r\n0\r\n" +
      std::to_string(entities) + "\r\n";
  for (int i = 0; i < entities; ++i) {
    const std::string n = std::to_string(i);
    text += "E" + n + "\r\nE" + n + "\r\n0 0 0 1 0\r\nK" + n + ",K" + n + ",TRUE,Char(10)\r\n0\r\n";
  }
  text += std::to_string(entities - 1) + "\r\n";
  for (int i = 1; i < entities; ++i)
    text += "R" + std::to_string(i) + ",E" + std::to_string(i - 1) + ",E" + std::to_string(i) +
            ",TRUE\r\n4 0 0 0 0 0 0\r\n0\r\n";
  return text;
}

void BM_RefuseUnstatedCopies(benchmark::State& state) {
  const std::string text = UnstatedChain(static_cast<int>(state.range(0)));
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  std::size_t copies = 0;
  for (auto _ : state) {
    TRecordingCanvas canvas;
    auto s = std::make_unique<TDrawingSurface>();
    s->SetMeasureCanvas(&canvas);
    if (ReadDiagram(text, *s).Value() != TReadOutcome::Corrupted) state.SkipWithError("not refused");
    copies = 0;
    for (const auto& e : s->Entities) copies += e.Object->PrimaryKey().Count() - 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["copies_made"] = static_cast<double>(copies);
  state.counters["file_bytes"] = static_cast<double>(text.size());
}

}  // namespace

BENCHMARK(BM_RefuseUnstatedCopies)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLayoutRoute)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

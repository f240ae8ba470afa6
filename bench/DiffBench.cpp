// Comparing two models of 10,000 entities (eight columns each, a relation from each entity
// to the one before) that differ in 1% of their columns: types widened and narrowed,
// nullability changed, columns added and dropped. Measured: the comparison of the two
// schemas, the schemas read from the surfaces and compared (what tavix-cli diff does), and
// the PostgreSQL migration written from the differences.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "dbtools/MigrationScript.h"
#include "dbtools/SchemaDiff.h"
#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

// Counts the key as well: the loop in Model adds kColumns - 1 = 7 other columns to each entity.
constexpr int kColumns = 8;

// The canvas is declared before the surface, which keeps a pointer to it, so the surface is
// destroyed first.
struct Model {
  TRecordingCanvas canvas;
  TDrawingSurface surface;
  // Columns altered while building; stays 0 when the constructor's flag is false.
  std::size_t changed = 0;

  // `changed`: every hundredth column is changed, by a kind that goes round.
  Model(int entities, bool changed) {
    surface.SetMeasureCanvas(&canvas);
    // Runs on across entities and leaves the keys out, so 10,000 entities give 70,000 columns, of
    // which 700 are changed.
    int column = 0;
    for (int i = 0; i < entities; ++i) {
      auto owned = std::make_unique<TEntity>(&surface);
      owned->SetEntityName("Table" + std::to_string(i));
      TEntity* e = surface.AddEntity(std::move(owned));
      e->InsertKeyAttribute(0, "Id");
      e->ChangeColumnType(true, 0, "Integer");
      e->PrimaryKey().Object(0)->AllowNulls = false;
      for (int c = 0; c < kColumns - 1; ++c, ++column) {
        // Columns 50, 150, 250, 350 and 450 get kinds 0 to 4, and 550 starts again at 0. Column 50
        // is c = 1 of Table7 (7 * 7 + 1).
        const bool change = changed && column % 100 == 50;
        const int kind = (column / 100) % 5;
        std::string name = "Column" + std::to_string(c);
        std::string type = "VarChar(40)";
        bool nulls = true;
        if (change) {
          // The constructor's parameter hides the member, hence this->.
          ++this->changed;
          if (kind == 0) type = "VarChar(80)";
          if (kind == 1) type = "VarChar(20)";
          if (kind == 2) nulls = false;
          if (kind == 3) name = "Added" + std::to_string(c);  // one dropped, one added
          // The loop header still advances both c and column, so later columns keep the names and
          // numbers they have in the unchanged model.
          if (kind == 4) continue;                            // dropped
        }
        // Appends by the current count, not by c, which is one ahead of the position once a column
        // of this entity has been dropped.
        const auto at = static_cast<std::ptrdiff_t>(e->Attributes().Count());
        e->InsertNonKeyAttribute(at, name)->AllowNulls = nulls;
        e->ChangeColumnType(false, at, type);
      }
      // Related only after the entity's own columns are in; the parent, i - 1, is already
      // complete.
      if (i > 0) {
        auto r = std::make_unique<TRelation>(&surface);
        r->Parent = surface.Entities.Object(i - 1);
        r->Child = e;
        r->Cardinality = TCardinality::ZeroOrMore;
        surface.AddRelation(std::move(r))->SetDetached(false);
      }
    }
  }
};

// The message service and its scope come before the models, so they are in place while both are
// built and until both are destroyed. Both models get the same entity count and names, so they
// differ only by the planned changes.
struct Pair {
  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  Model was, now;
  explicit Pair(int n) : was(n, false), now(n, true) {}
};

// Called after the timed loop, with the diff of the last iteration.
void Counters(benchmark::State& state, const Pair& p, const TSchemaDiff& diff) {
  std::size_t columns = 0;
  for (const auto& t : diff.Tables) columns += t.Columns.size();
  // One more than kColumns per entity, for the column that the relation to the entity before
  // brings.
  state.counters["columns"] = static_cast<double>(p.was.surface.Entities.Count() * (kColumns + 1));
  state.counters["changed"] = static_cast<double>(p.now.changed);
  state.counters["diffs"] = static_cast<double>(columns);
}

void BM_CompareSchemas(benchmark::State& state) {
  const Pair p(static_cast<int>(state.range(0)));
  // Read once, outside the loop, so that only the comparison is timed.
  const TModelSchema was = SchemaOf(p.was.surface), now = SchemaOf(p.now.surface);
  const TCompareOptions options{TBuildTarget::PostgreSQL, {}};
  TSchemaDiff last;
  for (auto _ : state) {
    last = CompareSchemas(was, now, options);
    benchmark::DoNotOptimize(last.Tables.size());
  }
  Counters(state, p, last);
}

void BM_CompareModels(benchmark::State& state) {
  const Pair p(static_cast<int>(state.range(0)));
  const TCompareOptions options{TBuildTarget::PostgreSQL, {}};
  TSchemaDiff last;
  for (auto _ : state) {
    // Both schemas are read again in each iteration, so their cost is part of the time.
    last = CompareSchemas(SchemaOf(p.was.surface), SchemaOf(p.now.surface), options);
    benchmark::DoNotOptimize(last.Tables.size());
  }
  Counters(state, p, last);
}

// The time covers reading, comparing and writing together, including the joining of the script
// into one text.
void BM_CompareAndMigrate(benchmark::State& state) {
  const Pair p(static_cast<int>(state.range(0)));
  const TCompareOptions options{TBuildTarget::PostgreSQL, {}};
  TSchemaDiff last;
  for (auto _ : state) {
    last = CompareSchemas(SchemaOf(p.was.surface), SchemaOf(p.now.surface, TBuildTarget::PostgreSQL), options);
    const TMigrationScript script = WriteMigration(last, TBuildTarget::PostgreSQL, {true, true});
    benchmark::DoNotOptimize(script.Text().size());
  }
  Counters(state, p, last);
}

BENCHMARK(BM_CompareSchemas)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareModels)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareAndMigrate)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavix

BENCHMARK_MAIN();

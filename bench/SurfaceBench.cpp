// Layout, routing and painting of a generated diagram: N entities with three attributes
// each on a grid, and N relations between neighbours, in the attributes view. Runs at
// 2,000, 4,000 and 16,000 entities.
//
// And the window's work on a generated schema of 2,000 and 16,000 entities (the tests'
// generator, on a grid as a file holds it): opening the file, arranging, and undoing the
// arrangement, each headless (window 0) and with the surface shown in a window (window 1,
// the surface's widget in a scroll area on the offscreen platform, every repaint it asked
// for done before the step counts as ended). 16,000 entities in the names view.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "arrange/Arrange.h"
#include "arrange/SchemaGenerator.h"
#include "diagramfile/DiagramHistory.h"
#include "diagramfile/ErFile.h"
#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/SurfaceWidget.h"
#include "surface/DrawingSurface.h"
#include "surface/qt/SurfaceRender.h"

namespace tavix {
namespace {

constexpr int kPitchX = 110;
constexpr int kPitchY = 100;

// Fifty columns, or more once the grid would pass 100 rows, so that 16,000 entities
// (160 x 100 boxes, 17,620 x 10,060 pixels) stay well inside the 16-bit coordinates.
int Columns(int n) { return std::max(50, (n + 99) / 100); }

struct Diagram {
  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  TQtMeasureCanvas measure;
  TDrawingSurface surface;

  explicit Diagram(int n) {
    surface.SetMeasureCanvas(&measure);
    const int columns = Columns(n);
    const int rows = (n + columns - 1) / columns;
    surface.SetSize(columns * kPitchX + 20, rows * kPitchY + 60);
    surface.DiagramName = "Generated";
    std::vector<TEntity*> boxes;
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TEntity>(&surface);
      e->SetEntityName("Entity " + std::to_string(i));
      e->SetBounds(20 + (i % columns) * kPitchX, 20 + (i / columns) * kPitchY, 60, 20);
      TEntity* box = surface.AddEntity(std::move(e));
      box->InsertKeyAttribute(0, "Id" + std::to_string(i));
      box->InsertNonKeyAttribute(0, "Name");
      box->InsertNonKeyAttribute(1, "Created");
      surface.LayoutEntity(*box);
      boxes.push_back(box);
    }
    // Each box relates to its right neighbour, or to the box below at a row's end.
    for (int i = 0; i < n; ++i) {
      const int j = (i % columns == columns - 1 || i + 1 >= n) ? (i + columns) % n : i + 1;
      auto r = std::make_unique<TRelation>(&surface);
      r->Parent = boxes[static_cast<std::size_t>(i)];
      r->Child = boxes[static_cast<std::size_t>(j)];
      r->Cardinality = i % 2 ? TCardinality::ZeroOrOne : TCardinality::ZeroOrMore;
      auto centre = [](const TEntity* b) {
        return TSmallPoint{static_cast<std::int16_t>(b->Left() + b->Width() / 2),
                           static_cast<std::int16_t>(b->Top() + b->Height() / 2)};
      };
      r->RoutePoint1 = centre(r->Parent);
      r->RoutePoint3 = centre(r->Child);
      r->RoutePoint2 = {static_cast<std::int16_t>((r->RoutePoint1.X + r->RoutePoint3.X) / 2),
                        static_cast<std::int16_t>((r->RoutePoint1.Y + r->RoutePoint3.Y) / 2)};
      surface.AddRelation(std::move(r))->SetDetached(false);
    }
  }
};

void BM_Layout(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const auto& entry : d.surface.Entities) d.surface.LayoutEntity(*entry.Object);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Route(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  for (auto _ : state)
    for (const auto& entry : d.surface.Relations) d.surface.RouteRelation(*entry.Object, 0, 0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The whole surface onto an image of its size.
void BM_FullPaint(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  QImage image(d.surface.Width(), d.surface.Height(), QImage::Format_RGB32);
  QPainter painter(&image);
  RenderSurface(d.surface, painter, image.rect());  // warms the font metrics
  for (auto _ : state) {
    RenderSurface(d.surface, painter, image.rect());
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pixels"] = static_cast<double>(image.width()) * image.height();
}

// The same through RenderSurfaceImage, which PNG export uses: bands on worker threads.
void BM_FullPaintBands(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  QImage image(d.surface.Width(), d.surface.Height(), QImage::Format_RGB32);
  RenderSurfaceImage(d.surface, image);  // fills the band caches
  for (auto _ : state) {
    RenderSurfaceImage(d.surface, image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["pixels"] = static_cast<double>(image.width()) * image.height();
}

// Only filling the same image white: the part of a full paint no diagram can avoid.
void BM_FullPaintFillOnly(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  QImage image(d.surface.Width(), d.surface.Height(), QImage::Format_RGB32);
  QPainter painter(&image);
  for (auto _ : state) {
    painter.fillRect(image.rect(), Qt::white);
    benchmark::DoNotOptimize(image.constBits());
  }
}

// One window-sized area in the middle of the diagram, as a scrolled window repaints it.
void BM_WindowRepaint(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  QImage window(800, 600, QImage::Format_RGB32);
  const QRect area((d.surface.Width() - 800) / 2, (d.surface.Height() - 600) / 2, 800, 600);
  QPainter painter(&window);
  painter.translate(-area.topLeft());
  RenderSurface(d.surface, painter, area);
  for (auto _ : state) {
    RenderSurface(d.surface, painter, area);
    benchmark::DoNotOptimize(window.constBits());
  }
}

// The same area on a screen at twice the pixel ratio: four device pixels for each surface
// pixel, text and lines drawn at that resolution.
void BM_WindowRepaint2x(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  QImage window(1600, 1200, QImage::Format_RGB32);
  window.setDevicePixelRatio(2);
  const QRect area((d.surface.Width() - 800) / 2, (d.surface.Height() - 600) / 2, 800, 600);
  QPainter painter(&window);
  painter.translate(-area.topLeft());
  RenderSurface(d.surface, painter, area);
  for (auto _ : state) {
    RenderSurface(d.surface, painter, area);
    benchmark::DoNotOptimize(window.constBits());
  }
}

// Finding the control under the mouse, as every move over the window does.
void BM_HitTest(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  int x = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.surface.ControlAt(x % d.surface.Width(), (x * 7) % d.surface.Height()));
    x += 37;
  }
}

// A generated schema as its file holds it: boxes on a grid, lines routed.
std::string SchemaFile(int n) {
  TRecordingMessageService messages;
  TScopedMessageService scope(messages);
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  surface.SetMeasureCanvas(&measure);
  surface.SetSize(32000, 32000);
  test::TSchemaGenerator(3).Generate(surface, n);
  int i = 0;
  for (const auto& e : surface.Entities) {
    surface.LayoutEntity(*e.Object);
    e.Object->SetBounds(20 + (i % 100) * 220, 20 + (i / 100) * 180, e.Object->Width(), e.Object->Height());
    ++i;
  }
  for (const auto& r : surface.Relations) r.Object->SetDetached(false);
  return WriteDiagram(surface, 35000.5);
}

// The surface with its history, headless or shown in a window.
struct TShown {
  TShown(int n, bool window) : file(SchemaFile(n)) {
    surface.SetMeasureCanvas(&measure);
    // Arranged in the attributes view, 16,000 entities pass what a diagram can hold.
    if (n > 4000) surface.SetEntityDisplayMode(emName);
    if (window) {
      scroll = std::make_unique<QScrollArea>();
      scroll->resize(1200, 800);
      scroll->setWidget(new TSurfaceWidget(surface));
      scroll->show();
      Settle();
    }
  }
  ~TShown() { scroll.reset(); }

  // Until the window has done the repaints asked of it.
  void Settle() {
    if (!scroll) return;
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  void Open() {
    surface.Clear();
    if (ReadDiagram(file, surface).Failed()) std::abort();
    surface.InvalidateAll();
    history.Reset();
    Settle();
  }
  void Arrange() {
    history.Begin();
    arranged = ArrangeDiagram(surface).Arranged;
    surface.InvalidateAll();
    history.Commit("Arrange");
    Settle();
  }
  void Undo() {
    history.Undo();
    surface.InvalidateAll();
    Settle();
  }

  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  std::string file;
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  TDiagramHistory history{surface};
  std::unique_ptr<QScrollArea> scroll;
  bool arranged = false;
};

void Count(benchmark::State& state, const TShown& shown) {
  state.counters["entities"] = static_cast<double>(shown.surface.Entities.Count());
  state.counters["arranged"] = shown.arranged;
  state.counters["width"] = shown.surface.Width();
  state.counters["height"] = shown.surface.Height();
}

void BM_Open(benchmark::State& state) {
  TShown shown(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) shown.Open();
  Count(state, shown);
}

void BM_ArrangeShown(benchmark::State& state) {
  TShown shown(static_cast<int>(state.range(0)), state.range(1) != 0);
  shown.Open();
  for (auto _ : state) {
    shown.Arrange();
    state.PauseTiming();
    shown.Undo();
    state.ResumeTiming();
  }
  Count(state, shown);
}

void BM_UndoArrange(benchmark::State& state) {
  TShown shown(static_cast<int>(state.range(0)), state.range(1) != 0);
  shown.Open();
  for (auto _ : state) {
    state.PauseTiming();
    shown.Arrange();
    state.ResumeTiming();
    shown.Undo();
  }
  Count(state, shown);
}

long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A PNG export at twice the size, as the window's Export makes it, and what of the memory
// it took the process still holds afterwards.
void BM_ExportPng2x(benchmark::State& state) {
  Diagram d(static_cast<int>(state.range(0)));
  QImage warm(800, 600, QImage::Format_RGB32);
  QPainter painter(&warm);
  RenderSurface(d.surface, painter, warm.rect());  // the window has painted once
  const std::string path = "/tmp/tavix-bench-export-" + std::to_string(getpid()) + ".png";
  TRenderOptions options;
  options.Scale = 2;
  const long before = ResidentKb();
  for (auto _ : state)
    if (RenderSurfaceToFile(d.surface, path, options).Failed()) state.SkipWithError("not written");
  state.counters["kept_MB"] = static_cast<double>(ResidentKb() - before) / 1024.0;
  std::remove(path.c_str());
}
BENCHMARK(BM_ExportPng2x)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

// An arrangement of 16,000 entities takes seconds: three runs each.
void ShownCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"entities", "window"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Open)->ArgsProduct({{2000}, {0, 1}})->Apply(ShownCases);
BENCHMARK(BM_Open)->ArgsProduct({{16000}, {0, 1}})->Apply(ShownCases)->Iterations(3);
BENCHMARK(BM_ArrangeShown)->ArgsProduct({{2000}, {0, 1}})->Apply(ShownCases);
BENCHMARK(BM_ArrangeShown)->ArgsProduct({{16000}, {0, 1}})->Apply(ShownCases)->Iterations(3);
BENCHMARK(BM_UndoArrange)->ArgsProduct({{2000}, {0, 1}})->Apply(ShownCases);
BENCHMARK(BM_UndoArrange)->ArgsProduct({{16000}, {0, 1}})->Apply(ShownCases)->Iterations(3);

BENCHMARK(BM_Layout)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Route)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaint)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintBands)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullPaintFillOnly)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRepaint)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowRepaint2x)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTest)->Arg(2000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tavix

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// A box drag over a diagram of 2,000 or 16,000 entities in its window: the time from one
// mouse move to the repainted drag figures (outlines of the dragged boxes, bands of their
// relations), and the release that ends the drag. Runs offscreen; the host widget sits in a
// scroll box as in the main window.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>
#include <memory>

#include "platform/MessageService.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/SurfaceWidget.h"
#include "surface/DrawingSurface.h"

namespace tavix {
namespace {

constexpr int kPitchX = 110;
constexpr int kPitchY = 100;

// Fifty columns, or more once the grid would pass 100 rows, so that 16,000 entities
// (160 x 100 boxes, 17,620 x 10,060 pixels) stay well inside the 16-bit coordinates.
int Columns(int n) { return std::max(50, (n + 99) / 100); }

// Counts the paint events the host widget gets, so a run proves that it repainted.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

TSmallPoint Centre(const TEntity& b) {
  return {static_cast<std::int16_t>(b.Left() + b.Width() / 2),
          static_cast<std::int16_t>(b.Top() + b.Height() / 2)};
}

// `n` boxes with three attributes each on a grid; each relates to its right neighbour.
struct Window {
  TRecordingMessageService messages;
  TScopedMessageService scope{messages};
  TQtMeasureCanvas measure;
  TDrawingSurface surface;
  QScrollArea scroll;
  TSurfaceWidget* host = nullptr;
  PaintCounter counter;
  std::vector<TEntity*> boxes;
  int columns;

  explicit Window(int n) : columns(Columns(n)) {
    surface.SetMeasureCanvas(&measure);
    surface.SetSize(columns * kPitchX + 20, ((n + columns - 1) / columns) * kPitchY + 60);
    for (int i = 0; i < n; ++i) {
      auto e = std::make_unique<TEntity>(&surface);
      e->SetBounds(20 + (i % columns) * kPitchX, 20 + (i / columns) * kPitchY, 60, 20);
      TEntity* box = surface.AddEntity(std::move(e));
      box->InsertKeyAttribute(0, "Id");
      box->InsertNonKeyAttribute(0, "Name");
      box->InsertNonKeyAttribute(1, "Created");
      surface.LayoutEntity(*box);
      boxes.push_back(box);
    }
    for (int i = 0; i + 1 < n; ++i) {
      if (i % columns == columns - 1) continue;
      auto r = std::make_unique<TRelation>(&surface);
      r->Parent = boxes[static_cast<std::size_t>(i)];
      r->Child = boxes[static_cast<std::size_t>(i + 1)];
      r->Cardinality = TCardinality::ZeroOrMore;
      r->RoutePoint1 = Centre(*r->Parent);
      r->RoutePoint3 = Centre(*r->Child);
      r->RoutePoint2 = {static_cast<std::int16_t>((r->RoutePoint1.X + r->RoutePoint3.X) / 2),
                        static_cast<std::int16_t>((r->RoutePoint1.Y + r->RoutePoint3.Y) / 2)};
      surface.AddRelation(std::move(r))->SetDetached(false);
    }
    host = new TSurfaceWidget(surface);
    host->installEventFilter(&counter);
    scroll.setWidget(host);
    scroll.resize(1200, 900);
    scroll.show();
    QApplication::processEvents();
  }

  void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(p), host->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(host, &event);
  }
};

// Arguments: entities, selected boxes. Selects that many boxes in the top left of the
// window (rows of ten) and presses on the first; the drag then moves to and fro by 30 pixels.
void BM_DragMoveToRepaint(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  const int count = static_cast<int>(state.range(1));
  for (int i = 0; i < count; ++i)
    w.boxes[static_cast<std::size_t>((i / 10) * w.columns + i % 10)]->SetSelected(true);
  const QPoint start(w.boxes[0]->Left() + 10, w.boxes[0]->Top() + 5);
  w.Send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  w.Send(QEvent::MouseMove, start + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
  QApplication::processEvents();
  const int paintsBefore = w.counter.paints;
  int step = 0;
  for (auto _ : state) {
    const QPoint to = start + ((++step & 1) ? QPoint(30, 20) : QPoint(5, 5));
    w.Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
  }
  state.counters["paints_per_move"] =
      static_cast<double>(w.counter.paints - paintsBefore) / static_cast<double>(state.iterations());
  state.counters["figures"] = static_cast<double>(w.surface.DragFigures(0, 0).size());
  w.Send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragMoveToRepaint)
    ->ArgsProduct({{2000, 16000}, {1, 10, 50}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The release that ends such a drag of ten boxes: boxes moved, every relation routed
// again, repainted. Argument: entities.
void BM_DragRelease(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  for (int i = 0; i < 10; ++i) w.boxes[static_cast<std::size_t>(i)]->SetSelected(true);
  int step = 0;
  for (auto _ : state) {
    const QPoint at(w.boxes[0]->Left() + 10, w.boxes[0]->Top() + 5);
    const QPoint to = at + ((++step & 1) ? QPoint(20, 10) : QPoint(-20, -10));
    w.Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    w.Send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    w.Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_DragRelease)->Arg(2000)->Arg(16000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavix

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

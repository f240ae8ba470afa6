// A paint that runs out of memory: the failure reaches the caller, or in bands the
// program's handler, which tells it (the CLI says so and exits 1), instead of ending the
// program where it unwinds. Once memory runs
// out, freeing and restoring allocate too, so from the failure on every allocation fails.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <cstdlib>
#include <new>
#include <ostream>

#include "platform/GraphicControl.h"
#include "platform/qt/HostPaint.h"
#include "platform/qt/QtCanvas.h"
#include "surface/DrawingSurface.h"
#include "surface/qt/SurfaceRender.h"

namespace {

std::atomic<bool> memoryGone{false};

}  // namespace

// Every form but the aligned ones is replaced, so that what one form allocates another
// frees (the address sanitizer, which has its own forms, checks that they agree).
void* operator new(std::size_t size) {
  if (memoryGone) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return memoryGone ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return ::operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace tavix {
namespace {

// Runs out of memory while it paints.
class TExhaustingControl : public TGraphicControl {
 public:
  void Paint(TCanvas& canvas) override {
    TFont font;
    font.Bold = true;
    canvas.SetFont(font);
    canvas.SetBrushColor(clBlack);
    canvas.SetPenWidth(3);
    canvas.Ellipse(0, 0, Width(), Height());
    canvas.TextOut(4, 4, "Entity");
    memoryGone = true;
    throw std::bad_alloc();
  }
};

constexpr int kCaught = 3;

struct TPaintCase {
  const char* name;
  void (*paint)(TControlHost& host);
};

// The window's and the vector formats' paint, on this thread.
void PaintOnThisThread(TControlHost& host) {
  QImage image(host.Width(), host.Height(), QImage::Format_RGB32);
  QPainter painter(&image);
  PaintHost(host, painter, QRect(0, 0, host.Width(), host.Height()));
}

// A PNG's paint, in bands on threads of its own, as tavix-cli draws one: the band that ran
// out hands over to the program's handler at once, for Qt's locks may be left held and the
// other bands never end (without it, this case hung now and then).
void PaintInBands(TControlHost& host) {
  QImage image(host.Width(), host.Height(), QImage::Format_RGB32);
  RenderSurfaceImage(static_cast<TDrawingSurface&>(host), image, QRect(), [] { std::_Exit(kCaught); });
}

void PrintTo(const TPaintCase& c, std::ostream* out) { *out << c.name; }

class OutOfMemoryPaint : public ::testing::TestWithParam<TPaintCase> {};

TEST_P(OutOfMemoryPaint, TheFailureReachesTheCaller) {
  EXPECT_EXIT(
      {
        TQtMeasureCanvas measure;
        TDrawingSurface surface;
        surface.SetMeasureCanvas(&measure);
        surface.SetSize(400, 1200);
        TExhaustingControl controls[4];
        for (int i = 0; i < 4; ++i) {
          controls[i].SetBounds(20, 20 + i * 300, 100, 50);
          controls[i].SetParent(&surface);
        }
        try {
          GetParam().paint(surface);
        } catch (const std::bad_alloc&) {
          std::_Exit(kCaught);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(kCaught), "");
}

INSTANTIATE_TEST_SUITE_P(Paints, OutOfMemoryPaint,
                         ::testing::Values(TPaintCase{"OnThisThread", &PaintOnThisThread},
                                           TPaintCase{"InBands", &PaintInBands}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavix

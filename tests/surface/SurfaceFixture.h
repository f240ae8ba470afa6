#pragma once

#include <algorithm>
#include <vector>

#include "model/ModelFixture.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix::test {

// A surface measured with fixed metrics and a message recorder installed.
class SurfaceFixture : public ::testing::Test, public DiagramBuilder {
 protected:
  SurfaceFixture() : DiagramBuilder(surface), scope_(messages) { surface.SetMeasureCanvas(&canvas); }

  // From the call on, keep every repaint request and every control leaving the surface
  // (the surface's destruction reports to them too, so they outlive it).
  void RecordRepaints() {
    surface.OnInvalidate = [this](const TRect& rect) { repaints.push_back(rect); };
  }
  void RecordRemovals() {
    surface.OnControlRemoved = [this](TGraphicControl& control) { removed.push_back(&control); };
  }
  bool Repainted(const TRect& rect) const {
    return std::find(repaints.begin(), repaints.end(), rect) != repaints.end();
  }

  TRecordingMessageService messages;
  TRecordingCanvas canvas;
  std::vector<TRect> repaints;
  std::vector<const TGraphicControl*> removed;
  TDrawingSurface surface;

 private:
  TScopedMessageService scope_;
};

}  // namespace tavix::test

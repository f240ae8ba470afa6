#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageService.h"
#include "platform/RecordingCanvas.h"
#include "surface/DrawingSurface.h"

namespace tavix::test {

// A surface measured with fixed metrics and a message recorder installed.
class SurfaceFixture : public ::testing::Test {
 protected:
  SurfaceFixture() : scope_(messages) { surface.SetMeasureCanvas(&canvas); }

  TEntity* Entity(const std::string& name, int left = 0, int top = 0) {
    auto e = std::make_unique<TEntity>(&surface);
    e->SetEntityName(name);
    e->SetBounds(left, top, e->Width(), e->Height());
    return surface.AddEntity(std::move(e));
  }

  TRelation* Relate(TEntity* parent, TEntity* child, int cardinality = 3) {
    auto r = std::make_unique<TRelation>(&surface);
    r->Parent = parent;
    r->Child = child;
    r->Cardinality = static_cast<TCardinality>(cardinality);
    TRelation* rel = surface.AddRelation(std::move(r));
    rel->SetDetached(false);
    return rel;
  }

  TAttribute* Key(TEntity* e, const std::string& name) {
    return e->InsertKeyAttribute(static_cast<std::ptrdiff_t>(e->PrimaryKey().Count()), name);
  }
  TAttribute* NonKey(TEntity* e, const std::string& name) {
    return e->InsertNonKeyAttribute(static_cast<std::ptrdiff_t>(e->Attributes().Count()), name);
  }

  static std::vector<std::string> Names(const TAttributeList& list) {
    std::vector<std::string> out;
    for (const auto& entry : list) out.push_back(entry.Text);
    return out;
  }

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

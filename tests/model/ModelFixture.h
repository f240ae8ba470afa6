#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/Diagram.h"
#include "platform/MessageService.h"

namespace tavix::test {

// Builds a model in any diagram: entities, relations and attributes made the way the
// window makes them.
class DiagramBuilder {
 protected:
  explicit DiagramBuilder(TDiagram& built) : built_(built) {}

  TDiagram& Built() const { return built_; }

  TEntity* Entity(const std::string& name, int left = 0, int top = 0) {
    auto e = std::make_unique<TEntity>(&built_);
    e->SetEntityName(name);
    e->SetBounds(left, top, e->Width(), e->Height());
    return built_.AddEntity(std::move(e));
  }

  TRelation* Relate(TEntity* parent, TEntity* child, int cardinality = 3) {
    auto r = std::make_unique<TRelation>(&built_);
    r->Parent = parent;
    r->Child = child;
    r->Cardinality = static_cast<TCardinality>(cardinality);
    TRelation* rel = built_.AddRelation(std::move(r));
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

 private:
  TDiagram& built_;
};

// A diagram with no view (nothing lays out, routes or paints) and a message recorder
// installed.
class ModelFixture : public ::testing::Test, public DiagramBuilder {
 protected:
  ModelFixture() : DiagramBuilder(diagram), scope_(messages) {}

  // Puts `control` on a bare host that keeps every repaint request from the call on.
  void RecordRepaints(TGraphicControl& control) {
    control.SetParent(&host);
    host.OnInvalidate = [this](const TRect& rect) { repaints.push_back(rect); };
  }
  bool Repainted(const TRect& rect) const {
    return std::find(repaints.begin(), repaints.end(), rect) != repaints.end();
  }

  TRecordingMessageService messages;
  std::vector<TRect> repaints;
  // Declared before the diagram, so the controls leave it before it goes.
  TControlHost host;
  TDiagram diagram;

 private:
  TScopedMessageService scope_;
};

}  // namespace tavix::test

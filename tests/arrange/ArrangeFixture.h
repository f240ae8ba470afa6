#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "arrange/Arrange.h"
#include "arrange/SchemaGenerator.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {

// What a finished arrangement must never show, found by a sweep over the rectangles
// sorted by their left edge (independent of the layout's own index).
struct TOverlaps {
  std::vector<std::string> boxes;   // pairs of entity boxes that meet
  std::vector<std::string> labels;  // name labels that meet a box
};

class ArrangeFixture : public SurfaceFixture {
 protected:
  ArrangeFixture() { surface.SetSize(768, 960); }

  void Generate(int entities, std::uint32_t seed = 1) { TSchemaGenerator(seed).Generate(surface, entities); }

  // A relation from a box to itself is left out: the model centres its label on the box's
  // right edge, wherever the box is.
  TOverlaps Overlaps() {
    struct TItem {
      TRect rect;
      std::string name;
      const TEntity* box;    // the entity, for a box
      const TEntity* owner;  // for a label: the box of a relation from it to itself
    };
    std::vector<TItem> items;
    for (const auto& e : surface.Entities)
      items.push_back({e.Object->BoundsRect(), e.Text, e.Object, nullptr});
    for (const auto& r : surface.Relations)
      items.push_back({r.Object->NameLabel().BoundsRect(), r.Text, nullptr,
                       r.Object->Parent == r.Object->Child ? r.Object->Parent : nullptr});
    std::sort(items.begin(), items.end(),
              [](const TItem& a, const TItem& b) { return a.rect.Left < b.rect.Left; });
    TOverlaps out;
    for (std::size_t i = 0; i < items.size(); ++i)
      for (std::size_t j = i + 1; j < items.size() && items[j].rect.Left < items[i].rect.Right; ++j) {
        const TItem& a = items[i];
        const TItem& b = items[j];
        if (!a.box && !b.box) continue;  // two labels may meet
        if (a.rect.IsEmpty() || b.rect.IsEmpty() || !a.rect.Intersects(b.rect)) continue;
        if (a.box && b.box) {
          out.boxes.push_back(a.name + " / " + b.name);
        } else {
          const TItem& label = a.box ? b : a;
          const TItem& box = a.box ? a : b;
          if (label.owner != box.box) out.labels.push_back(label.name + " / " + box.name);
        }
      }
    return out;
  }

  // Top-left corners and route points, for comparing two arrangements.
  std::vector<int> Picture() {
    std::vector<int> out;
    for (const auto& e : surface.Entities) {
      out.push_back(e.Object->Left());
      out.push_back(e.Object->Top());
    }
    for (const auto& r : surface.Relations)
      for (const TSmallPoint p : {r.Object->RoutePoint1, r.Object->RoutePoint2, r.Object->RoutePoint3}) {
        out.push_back(p.X);
        out.push_back(p.Y);
      }
    return out;
  }

  TEntity* Find(const std::string& name) { return surface.Entities.Object(surface.Entities.IndexOf(name)); }
};

}  // namespace tavix::test

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "diagramfile/ErFile.h"
#include "surface/SurfaceFixture.h"

namespace tavix::test {

// Noon of 28 October 1995.
inline constexpr double kSaveTime = 35000.5;

// A surface with fixed metrics and a message recorder, plus reading and writing helpers.
class FileFixture : public SurfaceFixture {
 protected:
  std::string Write() { return WriteDiagram(surface, kSaveTime); }

  // A second surface with the same metrics, for reading back into.
  std::unique_ptr<TDrawingSurface> FreshSurface() {
    auto s = std::make_unique<TDrawingSurface>();
    s->SetMeasureCanvas(&canvas);
    return s;
  }

  static std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\r\n";
    return out;
  }

  TDomain* Domain(const std::string& name, const std::string& type) {
    auto d = std::make_unique<TDomain>();
    d->SetName(name);
    d->SetDataType(type);
    return surface.AddDomain(std::move(d));
  }

  TTextLabel* Label(const std::string& caption, int left, int top) {
    auto l = std::make_unique<TTextLabel>();
    l->SetCaption(caption);
    l->SetBounds(left, top, l->Width(), l->Height());
    return surface.AddLabel(std::move(l));
  }
};

}  // namespace tavix::test

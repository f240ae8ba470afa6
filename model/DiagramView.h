#pragma once

#include <array>

#include "platform/Canvas.h"
#include "platform/Geometry.h"

namespace tavix {

class TEntity;
class TRelation;
class TRelationSegment;
class TTextLabel;

// What the objects of a diagram need of whatever shows it: the layout, routing and
// painting of boxes and strips, and the adoption of an object the diagram has just taken
// (made a control of the view). A diagram with no view installed skips all of these, so
// the model works and is tested without one.
class TDiagramView {
 public:
  virtual ~TDiagramView() = default;

  virtual void LayoutEntity(TEntity& entity) = 0;
  virtual void PaintEntity(TEntity& entity, TCanvas& canvas) = 0;
  virtual void PaintSegment(TRelationSegment& segment, TCanvas& canvas) = 0;
  virtual void RouteRelation(TRelation& relation, int dx, int dy) = 0;

  // Called before the object joins its collection (before its default name is given).
  virtual void AdoptEntity(TEntity& entity) = 0;
  virtual void AdoptRelation(TRelation& relation) = 0;
  virtual void AdoptLabel(TTextLabel& label) = 0;
  // The diagram font was set (also to the font it had).
  virtual void DiagramFontChanged() = 0;

  // What a file needs of the view: the zoom it shows the diagram at, its size in pixels at
  // that zoom, and the route points routing gives a relation whose boxes are at `parent`
  // and `child` with route points `points` (client coordinates; changes nothing).
  virtual double ShownZoom() const = 0;
  virtual TPoint ShownExtent() const = 0;
  virtual std::array<TSmallPoint, 3> RoutedPoints(const TRect& parent, const TRect& child,
                                                  std::array<TSmallPoint, 3> points) const = 0;

  // What reading a file needs of the view: the diagram brought to 100% (the zoom files
  // hold positions at) if it is shown at another, the width and height the file states
  // (at 100%) taken as the size it is shown at, and, once the read's batch has ended, the
  // read diagram shown afresh.
  virtual void ShowAtFullSize() = 0;
  virtual void ShowExtent(TPoint extent) = 0;
  virtual void ShowReadDiagram() = 0;
};

}  // namespace tavix

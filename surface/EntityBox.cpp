// Entity boxes: the size a box takes from its text, and how it is drawn.
#include <algorithm>

#include "platform/Rounding.h"
#include "surface/DrawingSurface.h"

namespace tavix {

namespace {

std::string KeyLine(const TAttribute& a) { return a.IsForeignKey ? a.Name() + "(FK)" : a.Name(); }
std::string SchemaLine(const TAttribute& a) { return a.ColumnName() + ": " + a.ColumnType(); }

// Measuring and drawing both take their lines from here, so a box is sized for the same text it
// shows, the (FK) suffix included.
std::string LineText(const TAttribute& a, TEntityDisplayMode mode) {
  return mode == emSchema ? SchemaLine(a) : KeyLine(a);
}

}  // namespace

void TDrawingSurface::LayoutEntity(TEntity& entity) {
  if (!MeasureEntity(entity)) return;
  // In list order, each relation once (also one from the box to itself).
  for (TRelation* r : RelationsTouching(entity)) r->SetDetached(false);
}

bool TDrawingSurface::MeasureEntity(TEntity& entity) {
  TCanvas* canvas = MeasureCanvas();
  if (!canvas) return false;  // nothing to measure with yet: laid out when a canvas is set
  // The canvas is only borrowed for measuring: its own font is kept here and put back below.
  const TFont saved = canvas->Font();
  canvas->SetFont(Font());
  const TEntityDisplayMode mode = display_mode_;
  const int lineHeight = canvas->TextHeight("A");
  int w = canvas->TextWidth(mode == emSchema ? entity.TableName() : entity.EntityName());
  // The 4 extra pixels leave room for the single-pixel steps in DrawEntity: one above the title
  // and one after each dividing line.
  int h = lineHeight + 4;
  auto widen = [&](const TAttributeList& list) {
    for (const auto& entry : list) w = std::max(w, canvas->TextWidth(LineText(*entry.Object, mode)));
    h += static_cast<int>(list.Count()) * lineHeight;
  };
  switch (mode) {
    case emName:
    case emColumns:  // title only: no command offers it, so it shows what emName shows
      break;
    case emPrimaryKey:
      widen(entity.PrimaryKey());
      break;
    case emAttributes:
    case emSchema:
      widen(entity.PrimaryKey());
      widen(entity.Attributes());
      break;
  }
  canvas->SetFont(saved);
  // Adds an eighth as margin, then goes up to the next multiple of 16, even from an exact one: 100
  // becomes 112, then 128. Small text changes can therefore leave the width, and with it the
  // routes, alone. Zoom comes last, so 1.5 makes it 192.
  w += w / 8;
  w = (w / 16 + 1) * 16;
  h = RoundHalfEven(Zoom * h);
  w = RoundHalfEven(Zoom * w);
  // An unchanged size gives false, which lets LayoutEntity skip the rerouting.
  if (w == entity.Width() && h == entity.Height()) return false;
  entity.SetBounds(entity.Left(), entity.Top(), w, h);
  return true;
}

void TDrawingSurface::PaintEntity(TEntity& entity, TCanvas& canvas) {
  // A dragged box is shown by its outline from DragFigures instead.
  if (entity.Dragging) return;
  DrawEntity(entity, canvas, 0, 0, 1.0);
}

// x0 and y0 are multiplied by scale like the box itself, so they are given in unscaled units: 10
// at scale 2 lands on 20.
void TDrawingSurface::DrawEntity(TEntity& entity, TCanvas& canvas, int x0, int y0, double scale) {
  TFont f = Font();
  f.Size = RoundHalfEven(Zoom * f.Size);
  canvas.SetFont(f);
  canvas.SetPenMode(TPenMode::Copy);
  canvas.SetPenWidth(1);
  canvas.SetPenColor(entity.PenColor());
  canvas.SetBrushClear(false);
  canvas.SetBrushColor(Color);
  const TEntityDisplayMode mode = display_mode_;
  const int x = RoundHalfEven(scale * x0);
  const int y = RoundHalfEven(scale * y0);
  const int h = RoundHalfEven(scale * entity.Height());
  const int w = RoundHalfEven(scale * entity.Width());
  const int lineHeight = canvas.TextHeight("A");
  // The left margin comes out of the eighth that MeasureEntity added: a 128-pixel box starts its
  // text 8 pixels in.
  const int tx = x + w / 16;
  canvas.RoundRect(x, y, x + w, y + h, w / 8, h / 8);
  int ty = y + 1;
  canvas.TextOut(tx, ty, mode == emSchema ? entity.TableName() : entity.EntityName());
  ty += lineHeight;
  canvas.Line(x, ty, x + w, ty);
  ty += 1;
  auto lines = [&](const TAttributeList& list) {
    for (const auto& entry : list) {
      canvas.TextOut(tx, ty, LineText(*entry.Object, mode));
      ty += lineHeight;
    }
  };
  switch (mode) {
    case emName:
    case emColumns:
      return;
    case emPrimaryKey:
      lines(entity.PrimaryKey());
      return;
    case emAttributes:
    case emSchema:
      lines(entity.PrimaryKey());
      canvas.Line(x, ty, x + w, ty);
      ty += 1;
      lines(entity.Attributes());
      return;
  }
}

}  // namespace tavix

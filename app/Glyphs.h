#pragma once

#include <QIcon>

namespace tavix {

// The pictures of the tool bar buttons, drawn at run time so they stay sharp at any scale.
enum class TGlyph {
  Open,
  Save,
  Print,
  Exit,
  Pointer,
  Entity,
  RelationMany,
  RelationOne,
  Text,
  Delete,
  ZoomOut,
  ZoomIn,
  Undo,
  Redo
};

QIcon GlyphIcon(TGlyph glyph);
// The program's icon: a parent box and a child box joined by a one-to-many line.
QIcon ProgramIcon();

}  // namespace tavix

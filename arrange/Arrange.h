#pragma once

#include "arrange/GraphLayout.h"
#include "surface/DrawingSurface.h"

namespace tavix {

// The largest width and height, in pixels at 100%, an arranged diagram may take: a file
// holds 16-bit numbers and the surface stays below 32767 pixels at any zoom step.
inline constexpr int kArrangeExtent = 32000;

struct TArrangeOptions {
  // Arrange only the selected entities (when any is selected) and leave the others where
  // they are; the arranged group goes where it was if that place is free, else nearby.
  bool SelectionOnly = false;
  TLayoutTarget Target;
  // The largest width and height the result may take, in pixels at 100%.
  int Extent = kArrangeExtent;
};

struct TArrangeResult {
  bool Arranged = false;
  // The spacing was made smaller so that the diagram fits in what a file can hold.
  bool SpacingReduced = false;
  int Entities = 0;
  int DotComponents = 0;
  int LayeredComponents = 0;
  int SingleComponents = 0;
  // Name labels that still meet a box (relations from a box to itself; see TRoutePlanner).
  int LabelsNotClear = 0;
};

// Lays the diagram's entities out with the sizes their boxes have in the current display
// mode and zoom: parents above children, connected groups packed in rows into a roughly
// page-shaped area from (20, 20), free text labels in a row above them. Then routes every
// relation again so its name label lies clear of the boxes, and grows the surface to hold
// the result. Says through the message service when it had to reduce the spacing, and
// when the diagram cannot fit at all (then nothing moves).
TArrangeResult ArrangeDiagram(TDrawingSurface& surface, const TArrangeOptions& options = {});

// The texts it shows.
inline constexpr const char* kArrangeReducedText =
    "The diagram was arranged with less space between the boxes, so that it fits in the largest "
    "drawing a diagram file can hold.";
inline constexpr const char* kArrangeTooLargeText =
    "The diagram is too large to arrange: its boxes do not fit in the largest drawing a diagram "
    "file can hold. Nothing was moved.";

}  // namespace tavix

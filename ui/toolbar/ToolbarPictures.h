// The tabbed toolbar's own pictures: the help button (463 normal, 464 hot)
// and the expand (407) and collapse (408) arrows, drawn once into the
// program's resources and loaded by the toolbar at 10 vertical dialog
// units square.
#pragma once

#include <cstdint>

#include "ui/draw/InterfaceBitmap.h"

inline constexpr int32_t kToolbarHelpPicture = 463;
inline constexpr int32_t kToolbarHelpHotPicture = 464;
inline constexpr int32_t kToolbarExpandPicture = 407;
inline constexpr int32_t kToolbarCollapsePicture = 408;

// Adds the four pictures (and the record button's circles, 2642 and 2643)
// to the resources; a picture already there is kept. True when all are
// there.
bool RegisterToolbarPictures();

// The pictures loaded at one size; loaded again when the size changes.
class LToolbarPictures {
 public:
  // False when any picture is missing (the toolbar then draws stand-ins).
  bool Ensure(int32_t side);

  LAlphaBitmap help, helpHot, expand, collapse;
  int32_t side = 0;
  bool loaded = false;
};

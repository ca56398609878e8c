// Pictures the program draws for itself at start-up and keeps as PNG
// resources (RCDATA), so that they load, scale and blend like every other
// picture of the interface.
#pragma once

#include <cstdint>
#include <functional>

struct _cairo;

// Paints side x side pixels (straight colours over transparency) and adds
// them under the id; true when the id then holds a picture (one added
// before is kept).
bool AddDrawnPicture(int32_t id, int32_t side, const std::function<void(_cairo*)>& paint);

// Pictures the program draws for itself at start-up and keeps as PNG
// resources (RCDATA), so that they load, scale and blend like every other
// picture of the interface.
#pragma once

#include <cstdint>
#include <functional>

struct _cairo;

// Paints width x height pixels with cairo and adds them as a PNG under the
// id; true when the id then holds a picture (one added before is kept).
bool AddDrawnPicture(int32_t id, int32_t width, int32_t height, const std::function<void(_cairo*)>& paint);

// The pictures the titles and tiles carry as program resources, drawn by
// our own code and stored as PNG blocks at start-up: the 57 pattern tiles
// of pattern blank clips (ids 3029 to 3085) and the two play icons of the
// stock library tiles (3105: a 30 x 30 ring with a play triangle, 3106: a
// 64 x 64 white play triangle).
#pragma once

#include <cstdint>

inline constexpr int32_t kFirstPatternTileResource = 3029;
inline constexpr int32_t kPatternTileCount = 57;
inline constexpr int32_t kStockTilePlayIconResource = 3105;
inline constexpr int32_t kStockTilePlayOverlayResource = 3106;

// Adds the blocks once (later calls change nothing); false when one could
// not be drawn or stored.
bool RegisterTitleResources();

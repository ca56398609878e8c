// LColorAlpha: a colour as the system hands it between settings, clips and
// generators (red in the lowest byte, then green, then blue) with an alpha.
#pragma once

#include <cstdint>

struct LColorAlpha {
  uint32_t color = 0;   // 0x00BBGGRR
  uint8_t alpha = 255;  // 0 transparent, 255 opaque

  uint8_t Red() const { return static_cast<uint8_t>(color); }
  uint8_t Green() const { return static_cast<uint8_t>(color >> 8); }
  uint8_t Blue() const { return static_cast<uint8_t>(color >> 16); }
};

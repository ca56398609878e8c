// The byte table the build makes from image/svg/res: one entry per file
// "<id>-<name>.svg".
#pragma once

#include <cstdint>

struct LEmbeddedSvg {
  int32_t id;
  const uint8_t* data;
  uint64_t size;
};

extern const LEmbeddedSvg kEmbeddedSvgs[];
extern const uint64_t kEmbeddedSvgCount;

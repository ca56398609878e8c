// The byte table the build makes from ui/assets: one entry per file
// "<type>/<id>.png", its type the resource type (RT_BITMAP or RT_RCDATA).
#pragma once

#include <cstdint>

struct LEmbeddedAsset {
  uint16_t type;
  int32_t id;
  const uint8_t* data;
  uint64_t size;
};

extern const LEmbeddedAsset kUiAssets[];
extern const uint64_t kUiAssetCount;

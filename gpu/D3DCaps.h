// The capability record of the scene renderer's device, what a Direct3D 9
// device reports in its caps: texture size rules, dynamic textures,
// multisampling of the target format and shader models. Our software
// device reports ProductionD3DCaps; tests give a renderer other records to
// see how its users fit themselves to a device.
#pragma once

#include <cstdint>

struct LD3DCaps {
  // Textures must be squares with a power-of-two side (unless the
  // conditional rule lifts that).
  bool pow2Textures = false;
  bool nonPow2Conditional = false;
  int32_t maxTextureWidth = 16384;
  int32_t maxTextureHeight = 16384;
  uint32_t maxAnisotropy = 16;
  // Textures the CPU writes in place; without them every upload makes a new
  // texture through a system-memory copy.
  bool dynamicTextures = true;
  // Non-maskable multisampling of BGRA targets and its quality levels.
  bool multisample = true;
  uint32_t qualityLevels = 2;
  // Major versions of the pixel and vertex shader models; 0 for none.
  int32_t pixelShaderModel = 0;
  int32_t vertexShaderModel = 0;
};

// Our renderer: any texture size up to 16384, dynamic textures, one
// multisampled quality level above none (drawn as 2 x 2 supersampling), no
// programmable shader model.
inline LD3DCaps ProductionD3DCaps() { return LD3DCaps{}; }

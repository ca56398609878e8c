// The five tone-curve looks (Sunglow, Electric, Redwood, Aqua, Orchid
// Light): fixed chains of tone curves baked into one table per channel
// when a node is built, applied per pixel and mixed with the incoming
// frame by an intensity. The CPU path is the one reference: the looks run
// no GPU pass.
#pragma once

#include <cstdint>

#include "effects/LevelsCurve.h"

struct LImageBuffer;

// The node's 0..255 intensity for an amount 0..1: trunc(amount x 255 + 0.5).
uint8_t LookIntensity(double amount);

enum class LToneLookKind : uint8_t { kElectric, kRedwood, kAqua };

struct LToneLook {
  uint8_t intensity = 255;
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
};

struct LOrchidLightLook {
  uint8_t intensity = 255;
  uint8_t red1[256], green1[256], blue1[256];
  uint8_t red2[256], green2[256], blue2[256];
};

struct LSunglowLook {
  LSunglowLook();  // intensity 255, S1 to S4 baked
  uint8_t intensity = 255;
  LLevelsCurve s1, s2, s3, s4;
};

void InitElectricLook(LToneLook& look);
void InitRedwoodLook(LToneLook& look);
void InitAquaLook(LToneLook& look);
void InitOrchidLightLook(LOrchidLightLook& look);

// Each changes the frame in place; a frame in another format is first
// converted to BGRA32. 0 done, 2 failed (invalid frame, failed conversion or
// mask).
int32_t ApplyElectricLook(const LToneLook& look, LImageBuffer& frame);
int32_t ApplyAquaLook(const LToneLook& look, LImageBuffer& frame);
int32_t ApplyRedwoodLook(const LToneLook& look, LImageBuffer& frame);
int32_t ApplyOrchidLightLook(const LOrchidLightLook& look, LImageBuffer& frame);
int32_t ApplySunglowLook(const LSunglowLook& look, LImageBuffer& frame);

// The 8-bit mix ((255 - k) a + k b + 1) x 257 >> 16.
inline uint8_t MixByte(uint32_t a, uint32_t b, uint32_t k) {
  return static_cast<uint8_t>((((255 - k) * a + k * b + 1) * 257) >> 16);
}

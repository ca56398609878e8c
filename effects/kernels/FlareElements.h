// The elements of a lens flare: a star at the light, and soft discs, ring
// arcs and hexagons along the line from the light through the frame centre
// to its mirrored point. Sprites are drawn once in the flare colour and
// redrawn only when their looks change; every frame scales and composites
// them. BGRA32 with straight alpha, on the CPU.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"

class LProgressSink;

struct LFlareInputs {
  float lightX = 0, lightY = 0;
  float starSize = 0, starOpacity = 0;
  float discSize = 0, discCount = 0, discOpacity = 0;
  float hexagonSize = 0, hexagonCount = 0, hexagonOpacity = 0;
  float ringSize = 1, spread = 0;
  bool star = false, discs = false, hexagons = false, rings = false;
  uint32_t colour = 0xFFFFFF;  // red | green << 8 | blue << 16
};

struct LFlareElements {
  LFlareInputs last;
  bool drawn[4] = {};  // star, disc, hexagon, ring sprites drawn once
  LImageBuffer star, disc, ring, hexagon;
  uint32_t seeds[4] = {};

  // The defaults, the seeds (all zero: x starts at 1) and the four sprites
  // for a sprite size (the shorter side of the output).
  void Init(const uint32_t seedWords[4], int32_t spriteSize);
};

// Stores the inputs and redraws the sprites whose looks changed.
void UpdateFlareSprites(LFlareElements& flare, const LFlareInputs& inputs);
// 0 done, 1 cancelled, 2 invalid frame or sprites.
int32_t ComposeLensFlare(LFlareElements& flare, LProgressSink& sink, LImageBuffer& frame);

// Sprite painters (BGRA32 sprites; nothing for other formats).
void DrawStarSprite(LImageBuffer& sprite, double opacity, uint32_t colour);
void DrawSoftDisc(LImageBuffer& sprite, double falloff, double opacity, uint32_t colour);
void DrawRingArc(LImageBuffer& sprite, double direction, double width, uint32_t colour);
void DrawHexagonSprite(LImageBuffer& sprite, double opacity, uint32_t colour);
// In (0, 360]: the whole degrees taken modulo 360 with the fraction kept.
double WrapDegrees(double x);
// How deep x lies inside the arc from start to end (0 outside).
double ArcProximity(double x, double start, double end);

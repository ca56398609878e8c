// Drawing a particle list onto a frame: each visible particle's sprite at
// its place, turned and scaled about its centre, tinted by its colour and
// faded by its opacity.
#pragma once

#include <cstdint>

class LParticleSystem;
struct LImageBuffer;

// Draws every visible particle in list order; a particle whose sprite is
// unusable ends the drawing (those before it stay drawn).
void DrawParticleSprites(LImageBuffer& frame, LParticleSystem& system, int64_t time);

// destination becomes a copy of the sprite tinted by colour (0x00BBGGRR);
// BGRA32 sprites also take the opacity into their alpha.
void TintSprite(LImageBuffer& destination, const LImageBuffer& sprite, uint32_t colour, float opacity);

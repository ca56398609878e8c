// The particle systems of the kinds, each with its sprites made: falling
// and floating particles (FallingParticles.cpp), Fireworks
// (FireworksParticles.cpp) and Fire (FireParticles.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/particles/ParticleSystem.h"

class LBalloonsEffect;
class LSnowEffect;
class LSnowflakesEffect;
class LPetalsEffect;
class LStarsEffect;
class LPixieDustEffect;
class LFireworksEffect;
class LFireEffect;
struct LImageBuffer;
struct LFireStop;

std::unique_ptr<LParticleSystem> MakeBalloonsSystem(const LBalloonsEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakeSnowSystem(const LSnowEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakeSnowflakesSystem(const LSnowflakesEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakePetalsSystem(const LPetalsEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakeStarsSystem(const LStarsEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakePixieDustSystem(const LPixieDustEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakeFireworksSystem(const LFireworksEffect& e, const LImageFormat& f, int64_t ms);
std::unique_ptr<LParticleSystem> MakeFireSystem(const LFireEffect& e, const LImageFormat& f, int64_t ms);

// The soft white flake of Snow: 2b x 2b with b = max(1, W / 68), softness
// f (0 soft disc .. 1 transparent).
void MakeSnowSprite(LImageBuffer& sprite, int32_t frameWidth, double softness);

// The 101-entry colour ramp of a Fire gradient (entry i at i / 101).
void BuildFireColorRamp(const std::vector<LFireStop>& gradient, uint32_t ramp[101]);
// Fireworks: the trails, then the sprites.
void DrawFireworks(LImageBuffer& frame, LParticleSystem& system, int64_t time);
// Fire: the flames summed in an accumulation image laid over the frame.
void DrawFireParticles(LImageBuffer& frame, LParticleSystem& system, int64_t time);

// Draws the kind onto the frame after Simulate: trails and sprites for
// Fireworks, additive flames for Fire, sprites for the others.
void DrawParticles(LImageBuffer& frame, LParticleSystem& system, int64_t time);

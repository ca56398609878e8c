// Splitting an effect with its clip, and reading the retired combined blur
// and sharpen type (16) into a Blur and a Sharpen effect.
#pragma once

#include <cstdint>

class LEffect;

// A new effect holding the part of the effect after the position (a
// fraction of the clip); the effect keeps the part before it. Without keys
// both halves keep the whole setting. A copy is made with CloneEffect, or
// when that fails as a new effect of the type; null when neither can be made.
LEffect* SplitEffect(LEffect* effect, double position);

// Read a stored type-16 text (positive amounts blurred, negative ones
// sharpened) into a Blur or a Sharpen effect: the Blur keeps the positive
// part, the Sharpen the magnitude of the negative part. Keys of opposite
// sign get a key at value 0 between them where the line crosses zero, and
// every key becomes linear. Effects that are no number parameter are left
// alone.
void ReadRetiredBlurPart(LEffect* effect, const char* text);
void ReadRetiredSharpenPart(LEffect* effect, const char* text);

// The render nodes of Color Curves (tone curves on the curve worker pool),
// Diffuse (pixels swapped with random neighbours through an offset table
// kept while the amount stays), Dots (the picture through a grid of squares
// or circles drawn on a cached mask) and Interlace (odd lines of the
// previous frame woven into the current one).
#pragma once

#include <cstdint>
#include <vector>

class LEffect;
class LFrameSourcePtr;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildTimedPixelNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Diffuse's offsets dy x W + dx, one per pixel, from the seed: each target
// lies within -(3h - 1) .. h - 1 of its pixel per axis, clamped into the
// frame (h = max(1, amount)). The amount is kept to min(W, H).
void BuildDiffuseOffsets(int32_t width, int32_t height, int32_t amount, const uint32_t seed[4],
                         std::vector<int32_t>& offsets);
// Output row 2k takes previous row 2k + 1; nothing unless both are BGRA32
// of one size.
void WeaveOddRows(LImageBuffer& output, const LImageBuffer& previous);

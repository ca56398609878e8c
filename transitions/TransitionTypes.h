// The transition types: display names of the ids 0..56, which ids need the
// scene renderer, the renderer factory and the checked render call.
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"

inline constexpr int32_t kTransitionIdMax = 56;

// The display name of an id 0..56 (1 and 48 are both "Fade", 36 is empty);
// the empty text for any other id.
const char16_t* GetTransitionName(int32_t id);
// True exactly for Shatter, Flip, Page Curl, Cube Spin, Doors, Blinds and
// Tile Flip (29, 31, 32, 40, 42, 43, 44).
bool TransitionNeedsDirect3D9(int32_t id);
// True for the fade types (1, 2, 3 and 48 to 53).
bool IsFadeTransition(int32_t id);

// Whether the scene renderer the 3D types draw with is usable.
bool IsSceneRendererAvailable();
// Tests replace the probe (null restores the scene renderer's own answer).
void SetSceneRendererProbeForTesting(bool (*probe)());

// A new renderer for the id and parameter text (may be null), or null: for
// ids without a renderer, for 3D types without the scene renderer and when
// memory is short.
LTransitionRendererPtr CreateTransitionRenderer(int32_t id, const char16_t* text);

// Checks that a and b share width, height and format and out has them too,
// asks the renderer about the format and size, then renders; false, with
// out untouched, on any mismatch or without a renderer.
bool RenderTransition(LTransitionRenderer* renderer, LImageBuffer& out, const LImageBuffer& a,
                      const LImageBuffer& b, double progress);

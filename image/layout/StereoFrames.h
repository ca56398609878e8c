// Stereoscopic frames: splitting a packed frame (side by side, over and
// under, anaglyph) into a left and a right image, a fixed-parallax pair
// from flat pictures, joining a left and a right image into an output
// layout, and the layouts' names for menus.
#pragma once

#include <cstdint>

struct LImageBuffer;

// -1 none, 0 flat (output: the right image), 1 flat (output: the left),
// 2 side by side right first, 3 side by side left first, 4 over/under right
// on top, 5 over/under left on top, 6 anaglyph cyan-red (red from the
// right image), 7 anaglyph red-cyan (red from the left image).
using LStereoLayout = int32_t;

struct LStereoSettings {
  LStereoLayout output = 1;
  LStereoLayout input = 0;
};

// The name of layout index - 1: "Disable 3D" for 0, the layouts' names for
// 3 to 8, an empty text otherwise.
const char16_t* GetStereoLayoutName(int32_t index);

bool SplitStereoFrame(const LStereoSettings& settings, const LImageBuffer& source, LImageBuffer& left,
                      LImageBuffer& right);
// Input layouts 0 and 1 only: both pictures are widened by 1 % and the left
// eye takes the first one's middle, the right eye the second one's left
// part, which gives a fixed parallax of half the widening.
bool SynthesizeStereoPair(const LStereoSettings& settings, const LImageBuffer& first, const LImageBuffer& second,
                          LImageBuffer& left, LImageBuffer& right);
bool JoinStereoFrame(const LStereoSettings& settings, LImageBuffer& destination, const LImageBuffer& left,
                     const LImageBuffer& right);

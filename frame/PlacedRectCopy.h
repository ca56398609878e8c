// The placed rectangle copy of small-picture code: a source laid at a
// rectangle of the target and cut to a clip rectangle.
#pragma once

#include <cstdint>

struct LImageBuffer;

// The part of source placed at placement (left, top, right, bottom in
// target coordinates) that lies inside clip, copied row by row; packed
// formats only, both images valid and of one format. The copy is also cut
// to both images, so a placement larger than the source never reads past
// it.
struct LPlacedRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
void CopyPlacedImageRect(LImageBuffer& target, const LImageBuffer& source, const LPlacedRect& placement,
                         const LPlacedRect& clip);

// Joining two images into one (side by side, over and under) for the
// stereoscopic layouts, and keeping a buffer shaped like a template.
#pragma once

#include <cstdint>

struct LImageBuffer;
struct LImageFormat;

// Each destination row = the left row's pixels, then the right row's.
// Nothing is written unless the destination is exactly as wide as both,
// all three share a pixel format and the destination's row holds both;
// the bytes past them (row padding) are left alone. I420 chroma planes are
// joined the same way.
void JoinSideBySide(LImageBuffer& destination, const LImageBuffer& left, const LImageBuffer& right);
// Destination rows = the top image's rows, then the bottom image's; nothing
// unless the heights add up and the formats agree. Rows that would pass the
// end of the destination plane are dropped.
void JoinOverUnder(LImageBuffer& destination, const LImageBuffer& top, const LImageBuffer& bottom);

// Keeps the buffer when it is valid with the template's size, format and
// plane-0 pitch rowBytes0; otherwise allocates it with the template's
// description and these pitches (0: the defaults). True when it is valid.
bool EnsureImageLike(LImageBuffer& buffer, const LImageFormat& like, uint64_t rowBytes0, uint64_t rowBytes1,
                     uint64_t rowBytes2);

// Planar 4:2:0 YUV into 24-bit BGR, centred in a destination at least as
// large, in whole 2 x 2 blocks (an odd last row or column stays untouched).
// Two BT.601 coefficient sets: limited range in integer arithmetic clamped
// after the shift, full range through a clamp table.
#pragma once

struct LImageBuffer;

// False, writing nothing, unless the source is I420 (either range), the
// destination BGR24 and at least the source's size both ways, and every
// plane lies inside its memory.
bool ConvertI420ToBgrLimited(LImageBuffer& destination, const LImageBuffer& source);
bool ConvertI420ToBgrFull(LImageBuffer& destination, const LImageBuffer& source);
// Prepares the full-range clamp table; the first conversion does it too.
void InitI420ClampTable();

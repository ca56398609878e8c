// The conversion-table entries from packed RGB to YUY2, I420 limited range
// and I420 full range: three families over the BT.601 integer matrices, one
// member per source format (BGRA32 members: frame/ConvertBgraToYuv.h).
#pragma once

#include "frame/PixelConversionTable.h"

// Each member refuses, writing nothing, unequal sizes, a source code other
// than S, a destination code other than its family's (YUY2: 10; the I420
// families: 11 or 12, writing their own range either way), a plane without
// memory or rows its stride cannot hold (a YUY2 row of odd width needs room
// for a whole last four-byte group).
template <LPixelFormat S>
bool ConvertRgbToYuy2(LImageBuffer& destination, const LImageBuffer& source);
template <LPixelFormat S>
bool ConvertRgbToI420Limited(LImageBuffer& destination, const LImageBuffer& source);
template <LPixelFormat S>
bool ConvertRgbToI420Full(LImageBuffer& destination, const LImageBuffer& source);

/*
 * Gives the three RGB to YUV families their general bodies: each forwards to a shared template,
 * and the two I420 families differ only in the matrix they pass. No row converter is passed here,
 * unlike in the BGRA32 members.
 */
#include "frame/ConvertRgbToYuv.h"

#include "frame/RgbToYuvFamilies.h"

template <LPixelFormat S>
bool ConvertRgbToYuy2(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToYuy2<S>(dst, src);
}

template <LPixelFormat S>
bool ConvertRgbToI420Limited(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToI420<S, kBt601LimitedFromRgb>(dst, src);
}

template <LPixelFormat S>
bool ConvertRgbToI420Full(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToI420<S, kBt601FullFromRgb>(dst, src);
}

// One use emits all three members for a source format; BGRA32 is left out because it has explicit
// specialisations elsewhere.
#define RODUVIDO_RGB_TO_YUV_MEMBERS(S)                                                       \
  template bool ConvertRgbToYuy2<S>(LImageBuffer & destination, const LImageBuffer& source); \
  template bool ConvertRgbToI420Limited<S>(LImageBuffer & destination, const LImageBuffer& source); \
  template bool ConvertRgbToI420Full<S>(LImageBuffer & destination, const LImageBuffer& source);

RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelBgr24)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelRgb565)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelArgb1555)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelRgb555)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelRgba32)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelRgb24)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelBgrx32)
RODUVIDO_RGB_TO_YUV_MEMBERS(kPixelRgbx32)

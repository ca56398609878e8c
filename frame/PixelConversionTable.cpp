/*
 * Maps a pair of pixel formats to the function that converts between them. Short constants stand
 * for the entries so that the 16 x 16 table stays readable, and FindPixelConverter turns two
 * format codes into a cell. The row and column order must match the numeric format codes, because
 * the look-up is plain arithmetic on them. The table is not symmetric: YUY2 converts to I420
 * limited and back, but I420 full has no entry for YUY2.
 */
#include "frame/PixelConversionTable.h"

#include "frame/ConvertBgraToYuv.h"
#include "frame/ConvertPackedRgb.h"
#include "frame/ConvertRgbToYuv.h"
#include "frame/ConvertYuv.h"
#include "frame/ConvertYuvToRgb.h"
#include "frame/ImageBuffer.h"

namespace {

// Every diagonal cell: the copy between equal formats.
bool CopyPixelsEntry(LImageBuffer& destination, const LImageBuffer& source) {
  // Wraps the member function in a free function, since a pointer to a member cannot be stored as
  // a PixelConverter.
  return destination.CopyPixels(source);
}

// These are constant expressions, like the other cells, so the table is ready before any dynamic
// initialiser runs.
constexpr PixelConverter C = &CopyPixelsEntry;
// Marks a pair without a direct converter. Callers must test for it, as calling through a null
// pointer is undefined.
constexpr PixelConverter N = nullptr;

// Source comes first, then destination, the same order as row and column. RGB24 to RGBA32 does
// without it and uses the BGR24 to BGRA32 entry, because the first three bytes keep their order in
// both pairs.
template <LPixelFormat S, LPixelFormat D>
constexpr PixelConverter P = &ConvertPackedRgb<S, D>;

template <LPixelFormat S>
constexpr PixelConverter Y2 = &ConvertRgbToYuy2<S>;
template <LPixelFormat S>
constexpr PixelConverter IL = &ConvertRgbToI420Limited<S>;
template <LPixelFormat S>
constexpr PixelConverter IF = &ConvertRgbToI420Full<S>;

// The digit is the format's row in the table. There is no k7, since row 7 holds nothing but its
// diagonal copy.
constexpr LPixelFormat k0 = kPixelBgra32, k1 = kPixelBgr24, k2 = kPixelRgb565, k3 = kPixelArgb1555,
                       k4 = kPixelRgb555, k5 = kPixelRgba32, k6 = kPixelRgb24, k8 = kPixelBgrx32, k9 = kPixelRgbx32;

}  // namespace

// clang-format off
const PixelConverter PixelConverterTable[256] = {
  // to: 0 BGRA32, 1 BGR24, 2 RGB565, 3 ARGB1555, 4 RGB555, 5 RGBA32, 6 RGB24, 7 32-bit with alpha,
  //     8 BGRX32, 9 RGBX32, 10 YUY2, 11 I420 limited, 12 I420 full, 13 NV12, 14 4-bit, 15 8-bit
  /* 0 BGRA32 */ C, P<k0, k1>, P<k0, k2>, P<k0, k3>, P<k0, k4>, P<k0, k5>, P<k0, k6>, N,
                 P<k0, k8>, N, Y2<k0>, IL<k0>, IF<k0>, N, N, N,
  /* 1 BGR24 */  &ConvertBgr24ToBgra32, C, P<k1, k2>, P<k1, k3>, P<k1, k4>, P<k1, k5>, P<k1, k6>, N,
                 N, N, Y2<k1>, IL<k1>, IF<k1>, N, N, N,
  /* 2 RGB565 */ P<k2, k0>, P<k2, k1>, C, P<k2, k3>, P<k2, k4>, P<k2, k5>, P<k2, k6>, N,
                 N, N, Y2<k2>, IL<k2>, IF<k2>, N, N, N,
  /* 3 ARGB1555 */ P<k3, k0>, P<k3, k1>, P<k3, k2>, C, P<k3, k4>, P<k3, k5>, P<k3, k6>, N,
                 N, N, Y2<k3>, IL<k3>, IF<k3>, N, N, N,
  // RGB555 shares the ARGB1555 entries that ignore the top bit.
  /* 4 RGB555 */ P<k4, k0>, P<k3, k1>, P<k3, k2>, P<k3, k4>, C, P<k4, k5>, P<k3, k6>, N,
                 N, N, Y2<k4>, IL<k4>, IF<k4>, N, N, N,
  /* 5 RGBA32 */ P<k5, k0>, P<k5, k1>, P<k5, k2>, P<k5, k3>, P<k5, k4>, C, P<k5, k6>, N,
                 N, N, Y2<k5>, IL<k5>, IF<k5>, N, N, N,
  /* 6 RGB24 */  P<k6, k0>, P<k6, k1>, P<k6, k2>, P<k6, k3>, P<k6, k4>, &ConvertBgr24ToBgra32, C, N,
                 N, N, Y2<k6>, IL<k6>, IF<k6>, N, N, N,
  /* 7 */        N, N, N, N, N, N, N, C, N, N, N, N, N, N, N, N,
  /* 8 BGRX32 */ P<k8, k0>, N, N, N, N, N, N, N, C, N, Y2<k8>, IL<k8>, IF<k8>, N, N, N,
  /* 9 RGBX32 */ N, N, N, N, N, N, N, N, N, C, Y2<k9>, IL<k9>, IF<k9>, N, N, N,
  /* 10 YUY2 */  &ConvertYuy2ToRgb<k0>, &ConvertYuy2ToRgb<k1>, &ConvertYuy2ToRgb<k2>, &ConvertYuy2ToRgb<k3>,
                 &ConvertYuy2ToRgb<k4>, N, N, N, N, N, C, &ConvertYuy2ToI420Limited, N, N, N, N,
  /* 11 I420 limited */ &ConvertI420LimitedToBgra32, &ConvertI420LimitedToRgb<k1>, &ConvertI420LimitedToRgb<k2>,
                 &ConvertI420LimitedToRgb<k3>, &ConvertI420LimitedToRgb<k4>, N, N, N,
                 &ConvertI420LimitedToBgrx32, &ConvertI420LimitedToRgb<k9>, &ConvertI420LimitedToYuy2, C,
                 &ConvertI420LimitedToFull, &ConvertI420ToNv12, N, N,
  /* 12 I420 full */ &ConvertI420FullToBgra32, &ConvertI420FullToRgb<k1>, &ConvertI420FullToRgb<k2>,
                 &ConvertI420FullToRgb<k3>, &ConvertI420FullToRgb<k4>, N, N, N,
                 N, N, N, &ConvertI420FullToLimited, C, N, N, N,
  /* 13 NV12 */  N, N, N, N, N, N, N, N, N, N, N, &ConvertNv12ToI420Limited, N, C, N, N,
  /* 14 */       N, N, N, N, N, N, N, N, N, N, N, N, N, N, C, N,
  /* 15 */       N, N, N, N, N, N, N, N, N, N, N, N, N, N, N, C,
};
// clang-format on

PixelConverter FindPixelConverter(LPixelFormat source, LPixelFormat destination) {
  // The unsigned cast turns a negative code into a large one, so one comparison rejects both ends
  // of the range.
  if (static_cast<uint32_t>(source) > 15 || static_cast<uint32_t>(destination) > 15) return nullptr;
  // YUY2 (10) to I420 limited (11) is cell 171, and equal formats fall on multiples of 17.
  return PixelConverterTable[source * 16 + destination];
}

/*
 * Converts between packed RGB layouts one row at a time. Each public entry first checks that the
 * two format codes are a pair it serves, then hands a row converter to ConvertByRows, which checks
 * sizes and codes, tries the swizzle fast path and otherwise walks the rows. The pair check comes
 * first because ConvertByRows cannot tell whether the row converter it receives fits the buffers'
 * pixel sizes. The list at the end fixes which template entries exist for other translation units
 * to link to.
 */
#include "frame/ConvertPackedRgb.h"

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/PackedRgbPixels.h"

namespace {

// ARGB1555 and RGB555 hold the same 16-bit values, bit 15 apart.
void Copy16BitRow(uint8_t* dst, const uint8_t* src, size_t width) { std::memcpy(dst, src, width * 2); }

// The row converter is picked at compile time: a plain copy for ARGB1555 to RGB555, PackedRgbRow
// for the rest. The copy carries bit 15 over as it stands.
template <LPixelFormat S, LPixelFormat D>
constexpr RowConverter kRowOf = S == kPixelArgb1555 && D == kPixelRgb555 ? &Copy16BitRow : &PackedRgbRow<S, D>;

// Beyond its own pair, an entry takes only pairs its row converter reads and writes correctly.
// ARGB1555 to BGR24, for instance, also serves RGB555 to BGR24.
template <LPixelFormat S, LPixelFormat D>
bool AcceptsPair(LPixelFormat s, LPixelFormat d) {
  if (s == S && d == D) return true;
  if constexpr (S == kPixelArgb1555 && D == kPixelRgb555) return s == kPixelRgb555 && d == kPixelArgb1555;
  if constexpr (S == kPixelArgb1555 && (D == kPixelBgr24 || D == kPixelRgb565 || D == kPixelRgb24)) {
    return s == kPixelRgb555 && d == D;
  }
  return false;
}

}  // namespace

bool ConvertByRows(LImageBuffer& dst, const LImageBuffer& src, RowConverter row) {
  if (dst.width != src.width || dst.height != src.height) return false;
  // The unsigned cast turns a negative code into a huge one, so a single comparison bounds the
  // range at both ends.
  if (static_cast<uint32_t>(src.format) > kPixelRgbx32 || static_cast<uint32_t>(dst.format) > kPixelRgbx32) {
    return false;
  }
  if (dst.TrySwizzleRows(src)) return true;
  LImagePlanes s, d;
  // Rows that cannot be walked are a refusal, not a conversion of nothing.
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  // Row converters count in pixels, not bytes, so the width goes through unscaled.
  for (int64_t y = 0; y < s.height; ++y) row(d.Row(0, y), s.Row(0, y), static_cast<size_t>(s.width));
  return true;
}

template <LPixelFormat S, LPixelFormat D>
bool ConvertPackedRgb(LImageBuffer& dst, const LImageBuffer& src) {
  if (!AcceptsPair<S, D>(src.format, dst.format)) return false;
  return ConvertByRows(dst, src, kRowOf<S, D>);
}

bool ConvertBgr24ToBgra32(LImageBuffer& dst, const LImageBuffer& src) {
  bool pair = (src.format == kPixelBgr24 && dst.format == kPixelBgra32) ||
              (src.format == kPixelRgb24 && dst.format == kPixelRgba32);
  if (!pair) return false;
  // The bytes keep their order either way, so one row converter serves both.
  return ConvertByRows(dst, src, &PackedRgbRow<kPixelBgr24, kPixelBgra32>);
}

void Bgra32ToRgb565Row(uint8_t* dst, const uint8_t* src, size_t width) {
  PackedRgbRow<kPixelBgra32, kPixelRgb565>(dst, src, width);
}

// The template bodies live in this file, so a pair needs an explicit instantiation here before
// other files can link to it.
#define RODUVIDO_PACKED_ENTRY(S, D) \
  template bool ConvertPackedRgb<S, D>(LImageBuffer & destination, const LImageBuffer& source);

// BGR24 to BGRA32 and RGB24 to RGBA32 are absent because ConvertBgr24ToBgra32 serves both. RGB555
// sources appear only for BGRA32 and RGBA32; their other destinations go through the ARGB1555
// entries.
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelBgr24)
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelRgb565)
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelArgb1555)
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelRgb555)
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelRgba32)
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelRgb24)
RODUVIDO_PACKED_ENTRY(kPixelBgra32, kPixelBgrx32)
RODUVIDO_PACKED_ENTRY(kPixelBgr24, kPixelRgb565)
RODUVIDO_PACKED_ENTRY(kPixelBgr24, kPixelArgb1555)
RODUVIDO_PACKED_ENTRY(kPixelBgr24, kPixelRgb555)
RODUVIDO_PACKED_ENTRY(kPixelBgr24, kPixelRgba32)
RODUVIDO_PACKED_ENTRY(kPixelBgr24, kPixelRgb24)
RODUVIDO_PACKED_ENTRY(kPixelRgb565, kPixelBgra32)
RODUVIDO_PACKED_ENTRY(kPixelRgb565, kPixelBgr24)
RODUVIDO_PACKED_ENTRY(kPixelRgb565, kPixelArgb1555)
RODUVIDO_PACKED_ENTRY(kPixelRgb565, kPixelRgb555)
RODUVIDO_PACKED_ENTRY(kPixelRgb565, kPixelRgba32)
RODUVIDO_PACKED_ENTRY(kPixelRgb565, kPixelRgb24)
RODUVIDO_PACKED_ENTRY(kPixelArgb1555, kPixelBgra32)
RODUVIDO_PACKED_ENTRY(kPixelArgb1555, kPixelBgr24)
RODUVIDO_PACKED_ENTRY(kPixelArgb1555, kPixelRgb565)
RODUVIDO_PACKED_ENTRY(kPixelArgb1555, kPixelRgb555)
RODUVIDO_PACKED_ENTRY(kPixelArgb1555, kPixelRgba32)
RODUVIDO_PACKED_ENTRY(kPixelArgb1555, kPixelRgb24)
RODUVIDO_PACKED_ENTRY(kPixelRgb555, kPixelBgra32)
RODUVIDO_PACKED_ENTRY(kPixelRgb555, kPixelRgba32)
RODUVIDO_PACKED_ENTRY(kPixelRgba32, kPixelBgra32)
RODUVIDO_PACKED_ENTRY(kPixelRgba32, kPixelBgr24)
RODUVIDO_PACKED_ENTRY(kPixelRgba32, kPixelRgb565)
RODUVIDO_PACKED_ENTRY(kPixelRgba32, kPixelArgb1555)
RODUVIDO_PACKED_ENTRY(kPixelRgba32, kPixelRgb555)
RODUVIDO_PACKED_ENTRY(kPixelRgba32, kPixelRgb24)
RODUVIDO_PACKED_ENTRY(kPixelRgb24, kPixelBgra32)
RODUVIDO_PACKED_ENTRY(kPixelRgb24, kPixelBgr24)
RODUVIDO_PACKED_ENTRY(kPixelRgb24, kPixelRgb565)
RODUVIDO_PACKED_ENTRY(kPixelRgb24, kPixelArgb1555)
RODUVIDO_PACKED_ENTRY(kPixelRgb24, kPixelRgb555)
RODUVIDO_PACKED_ENTRY(kPixelBgrx32, kPixelBgra32)

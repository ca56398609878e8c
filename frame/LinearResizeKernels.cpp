/*
 * Resizes packed images with integer arithmetic, one row at a time. Each public kernel passes its
 * pixel layout's row operations and format to Resize, which widens or narrows source rows straight
 * into destination rows and then blends destination rows with each other. No extra row memory is
 * needed, but the order of writes matters: a row must be scaled before it is blended from.
 */
#include "frame/LinearResizeKernels.h"

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/ImageScaling.h"
#include "frame/PackedRowKernels.h"
#include "frame/PixelFormat.h"

namespace {

// Row scale and row blend of one pixel layout, on byte rows.
struct LRowOps {
  void (*scale)(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w);
  void (*blend)(uint8_t* d, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t count);
};

// The 16-bit row kernels take uint16_t pointers; these wrappers give them the byte-row signature
// of LRowOps. The counts stay in pixels.
void Scale16_565(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w) {
  EnlargeRowRgb565(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), m, n, w);
}
void Scale16_1555(uint8_t* d, const uint8_t* s, uint32_t m, uint32_t n, const uint8_t* w) {
  EnlargeRowArgb1555(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), m, n, w);
}
void Blend16_565(uint8_t* d, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t count) {
  BlendRowsRgb565(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(a),
                  reinterpret_cast<const uint16_t*>(b), w, count);
}
void Blend16_1555(uint8_t* d, const uint8_t* a, const uint8_t* b, uint8_t w, uint64_t count) {
  BlendRowsArgb1555(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(a),
                    reinterpret_cast<const uint16_t*>(b), w, count);
}

// BGRA32 and RGBA32 share this pair, since they differ only in byte order.
constexpr LRowOps kOps32{EnlargeRow32, BlendRows32};
constexpr LRowOps kOps24{EnlargeRow24, BlendRows24};
constexpr LRowOps kOps565{Scale16_565, Blend16_565};
constexpr LRowOps kOps1555{Scale16_1555, Blend16_1555};

bool Usable(const LImagePlanes& p, int32_t format) { return p.format == format && p.width > 1 && p.height > 1; }

int Resize(const LRowOps& ops, int32_t format, const uint8_t* weights, LImageBuffer& destination,
           const LImageBuffer& source) {
  if (!weights || !destination.IsValid() || !source.IsValid()) return kResizeRefused;
  if (destination.format != format || source.format != format) return kResizeRefused;
  if (destination.width <= 1 || destination.height <= 1 || source.width <= 1 || source.height <= 1)
    return kResizeRefused;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, destination)) return kResizeRefused;
  if (!Usable(s, format) || !Usable(d, format)) return kResizeRefused;

  // These are last indexes, so they count the steps between columns or rows. The checks above keep
  // each at 1 or more, and the ends of the source map to the ends of the destination.
  const uint32_t wd = uint32_t(d.width - 1), ws = uint32_t(s.width - 1);
  const int64_t hd = d.height - 1, hs = s.height - 1;
  const uint64_t pixels = uint64_t(d.width);
  auto scale = [&](int64_t dstRow, int64_t srcRow) { ops.scale(d.Row(0, dstRow), s.Row(0, srcRow), wd, ws, weights); };
  auto blend = [&](int64_t out, int64_t a, int64_t b, uint8_t w) {
    ops.blend(d.Row(0, out), d.Row(0, a), d.Row(0, b), w, pixels);
  };

  // Enlarging 2 rows to 4 has hs = 1, hd = 3 and a starting error of -1: row 1 waits, row 2 gets
  // source row 1, row 1 is then blended halfway between rows 0 and 2, and row 3 repeats source row
  // 1. Equal heights advance one source row each time.
  if (hd >= hs) {
    scale(0, 0);
    int64_t error = 2 * hs - hd, current = 0, written = 0;
    uint32_t pending = 0;
    for (int64_t row = 1; row <= hd; ++row) {
      if (error < 0) {
        ++pending;
        error += 2 * hs;
        continue;
      }
      ++current;
      scale(row, current);
      // Three waiting rows give weights[4] = 63 and so the weights 63, 126 and 189, moving evenly
      // from the row above the gap to the row below it.
      const uint32_t step = weights[(pending + 1) & 0xFF];
      for (uint32_t k = 1; k <= pending; ++k) blend(written + k, written, row, uint8_t(k * step));
      written = row;
      pending = 0;
      error += 2 * (hs - hd);
    }
    // Rows still waiting have no later source row to blend towards, so they repeat the last one
    // used.
    for (int64_t row = written + 1; row <= hd; ++row) scale(row, current);
    return kResizeDone;
  }

  // Reduction: the first and last destination rows are scratch rows until
  // the end, when they get their exact copies.
  const int64_t first = 0, last = hd;
  // The roles swap here: the loop walks source rows and the error decides when a destination row
  // is due. Reducing 6 rows to 3 starts at 4 - 5 = -1, skips one step, then builds row 1 from
  // source rows 1 and 2 with weight weights[2] = 127.
  int64_t error = 2 * hd - hs, current = 0, out = 0;
  uint32_t pending = 0;
  for (int64_t stepIndex = 0; stepIndex < hs; ++stepIndex) {
    const int64_t next = current + 1;
    if (error < 0) {
      ++pending;
      error += 2 * hd;
    } else {
      ++out;
      if (pending > 0) {
        scale(first, current);
        scale(last, next);
        // When out is the last row, the blend writes over its own second input; that row is
        // replaced after the loop anyway.
        blend(out, first, last, weights[(pending + 1) & 0xFF]);
      } else {
        scale(out, next);
      }
      pending = 0;
      error += 2 * (hd - hs);
    }
    current = next;
  }
  if (error < 0) {
    if (pending > 0) {
      scale(first, current - 1);
      scale(last, current);
      blend(out, first, last, weights[(pending + 1) & 0xFF]);
    } else {
      scale(out, current);
    }
  }
  scale(first, 0);
  scale(last, hs);
  return kResizeDone;
}

}  // namespace

void FillLinearResizeWeights(uint8_t table[256]) {
  table[0] = 0;
  // Rounding down keeps n * table[n] at 255 or less, so evenly stepped weights fit a byte;
  // table[4] is 63, and 4 * 63 = 252.
  for (int n = 1; n < 256; ++n) table[n] = uint8_t(255 / n);
}

const uint8_t* LinearResizeWeights() {
  // Built once on the first call, which C++ makes thread-safe for local statics, and only handed
  // out as const afterwards.
  static const struct LTable {
    uint8_t entries[256];
    LTable() { FillLinearResizeWeights(entries); }
  } table;
  return table.entries;
}

int ResizeLinearBgra32(const uint8_t* w, LImageBuffer& d, const LImageBuffer& s) {
  return Resize(kOps32, kPixelBgra32, w, d, s);
}
int ResizeLinearRgba32(const uint8_t* w, LImageBuffer& d, const LImageBuffer& s) {
  return Resize(kOps32, kPixelRgba32, w, d, s);
}
int ResizeLinearBgr24(const uint8_t* w, LImageBuffer& d, const LImageBuffer& s) {
  return Resize(kOps24, kPixelBgr24, w, d, s);
}
int ResizeLinearRgb565(const uint8_t* w, LImageBuffer& d, const LImageBuffer& s) {
  return Resize(kOps565, kPixelRgb565, w, d, s);
}
int ResizeLinearArgb1555(const uint8_t* w, LImageBuffer& d, const LImageBuffer& s) {
  return Resize(kOps1555, kPixelArgb1555, w, d, s);
}

bool ResizeImageFrom(LImageBuffer& destination, const LImageBuffer& source) {
  // Only the destination's description is tested here, because its memory may not exist yet. If
  // the allocation below fails, the kernels refuse the buffer and the result is false.
  if (!destination.LImageFormat::IsValid() || !source.IsValid()) return false;
  if (!destination.store) destination.Allocate(destination.Format());
  const uint8_t* w = LinearResizeWeights();
  // The source's format picks the kernel, which then refuses a destination of another format.
  switch (source.format) {
    case kPixelBgra32: return ResizeLinearBgra32(w, destination, source) == kResizeDone;
    case kPixelBgr24: return ResizeLinearBgr24(w, destination, source) == kResizeDone;
    case kPixelRgb565: return ResizeLinearRgb565(w, destination, source) == kResizeDone;
    case kPixelArgb1555: return ResizeLinearArgb1555(w, destination, source) == kResizeDone;
    case kPixelRgba32: return ResizeLinearRgba32(w, destination, source) == kResizeDone;
    case kPixelRgb555:
      return destination.format == kPixelRgb555 && ScaleImageToSize(destination, source);
    default: return false;
  }
}

/*
 * Builds one image from two by copying rows plane by plane. Both joins demand three valid buffers
 * of one format with sizes that add up, describe each plane as an LJoinPlane and pass the three
 * views to a row copier; I420 formats repeat this for planes 1 and 2. A plane without bits is
 * skipped silently. The joins never allocate, so a caller shapes the destination first, for which
 * EnsureImageLike can be used.
 */
#include "image/layout/ImageJoins.h"

#include <cstring>
#include <initializer_list>

#include "frame/ImageBuffer.h"

namespace {

uint64_t BytesPerPixel(int32_t format) {
  switch (format) {
    case kPixelBgra32:
    case kPixelRgba32:
    case kPixelOpaque32:
    case kPixelBgrx32:
    case kPixelRgbx32: return 4;
    case kPixelBgr24:
    case kPixelRgb24: return 3;
    case kPixelRgb565:
    case kPixelArgb1555:
    case kPixelRgb555:
    case kPixelYuy2: return 2;
    default: return 1;
  }
}

// The bytes of one plane-0 row that hold pixels.
uint64_t RowPixelBytes(const LImageBuffer& image) {
  // Plane 0 of a planar format has one byte per pixel, so the width is the byte count; a packed
  // BGR24 row of 10 pixels has 30.
  return IsPlanarPixelFormat(image.format) ? static_cast<uint64_t>(image.width)
                                           : static_cast<uint64_t>(image.width) * BytesPerPixel(image.format);
}

// A view of one plane that owns nothing, so the image must outlive it. The default state, null
// bits and no rows, means there is nothing to copy.
struct LJoinPlane {
  uint8_t* bits = nullptr;
  uint64_t stride = 0;
  int64_t rows = 0;
  uint64_t width = 0;  // bytes of pixels in a row
};

LJoinPlane PlaneOf(const LImageBuffer& image, int plane) {
  LJoinPlane view;
  uint8_t* base = const_cast<LImageBuffer&>(image).GetBits();
  if (!base) return view;
  if (plane == 0) {
    view = {base, image.stride0, image.height, RowPixelBytes(image)};
  } else if (IsI420PixelFormat(image.format)) {
    uint8_t* bits = plane == 1 ? const_cast<LImageBuffer&>(image).GetPlane1Bits()
                               : const_cast<LImageBuffer&>(image).GetPlane2Bits();
    const int32_t width = plane == 1 ? image.plane1Width : image.plane2Width;
    // A stored chroma width of 0 falls back to half the image width rounded up: 5 pixels give 3
    // bytes.
    view = {bits, plane == 1 ? image.stride1 : image.stride2, image.ChromaRows(),
            static_cast<uint64_t>(width ? width : (image.width + 1) >> 1)};
  }
  return view;
}

void JoinPlaneSideBySide(const LJoinPlane& d, const LJoinPlane& l, const LJoinPlane& r) {
  // A row that cannot hold both parts is refused, not cut: widths of 30 and 30 bytes need a stride
  // of at least 60, otherwise the second memcpy would run into the next row.
  if (!d.bits || !l.bits || !r.bits || d.stride < l.width + r.width) return;
  for (int64_t y = 0; y < d.rows && y < l.rows && y < r.rows; ++y) {
    uint8_t* row = d.bits + d.stride * y;
    std::memcpy(row, l.bits + l.stride * y, l.width);
    std::memcpy(row + l.width, r.bits + r.stride * y, r.width);
  }
}

void StackPlanes(const LJoinPlane& d, const LJoinPlane& t, const LJoinPlane& b) {
  if (!d.bits || !t.bits || !b.bits) return;
  int64_t out = 0;
  // out runs on across both sources, so the second image starts right below the first: with 4 and
  // 3 rows it fills rows 4 to 6. Rows longer than the destination stride are cut to it.
  for (const LJoinPlane* s : {&t, &b}) {
    const uint64_t bytes = s->width < d.stride ? s->width : d.stride;
    for (int64_t y = 0; y < s->rows && out < d.rows; ++y, ++out) {
      std::memcpy(d.bits + d.stride * out, s->bits + s->stride * y, bytes);
    }
  }
}

bool SameFormat(const LImageBuffer& a, const LImageBuffer& b, const LImageBuffer& c) {
  return a.IsValid() && b.IsValid() && c.IsValid() && a.format == b.format && a.format == c.format;
}

}  // namespace

void JoinSideBySide(LImageBuffer& destination, const LImageBuffer& left, const LImageBuffer& right) {
  // The widths are added in 64 bits so that two large ones cannot overflow before the comparison.
  if (!SameFormat(destination, left, right) ||
      static_cast<int64_t>(destination.width) != int64_t{left.width} + right.width)
    return;
  JoinPlaneSideBySide(PlaneOf(destination, 0), PlaneOf(left, 0), PlaneOf(right, 0));
  if (IsI420PixelFormat(destination.format)) {
    for (int plane = 1; plane <= 2; ++plane) {
      JoinPlaneSideBySide(PlaneOf(destination, plane), PlaneOf(left, plane), PlaneOf(right, plane));
    }
  }
}

void JoinOverUnder(LImageBuffer& destination, const LImageBuffer& top, const LImageBuffer& bottom) {
  if (!SameFormat(destination, top, bottom) ||
      static_cast<int64_t>(destination.height) != int64_t{top.height} + bottom.height)
    return;
  StackPlanes(PlaneOf(destination, 0), PlaneOf(top, 0), PlaneOf(bottom, 0));
  if (IsI420PixelFormat(destination.format)) {
    for (int plane = 1; plane <= 2; ++plane) {
      StackPlanes(PlaneOf(destination, plane), PlaneOf(top, plane), PlaneOf(bottom, plane));
    }
  }
}

bool EnsureImageLike(LImageBuffer& buffer, const LImageFormat& like, uint64_t rowBytes0, uint64_t rowBytes1,
                     uint64_t rowBytes2) {
  // A rowBytes0 of 0 accepts the pitch the buffer already has. A kept buffer still holds its old
  // pixels, so the caller has to overwrite them; a buffer on the GPU is replaced.
  if (buffer.IsValid() && !buffer.IsOnGpu() && buffer.width == like.width && buffer.height == like.height &&
      buffer.format == like.format && buffer.stride0 == (rowBytes0 ? rowBytes0 : buffer.stride0) &&
      buffer.GetBits())
    return true;
  buffer.Reset();
  LImageFormat layout = like;
  layout.rowBytes0 = rowBytes0 ? rowBytes0 : PackedRowBytes(like.format, like.width);
  if (IsPlanarPixelFormat(like.format)) layout.SetPlaneRowBytes(rowBytes0, rowBytes1, rowBytes2);
  buffer.Allocate(layout, rowBytes0, rowBytes1, rowBytes2);
  return buffer.IsValid();
}

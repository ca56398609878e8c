/*
 * Mirrors and flips images by trying a textured quad on the GPU first and otherwise running row
 * kernels on the CPU. For the kernels an image is reduced to planes of rows, pixels and bytes per
 * pixel, with a four-byte YUY2 group counting as one pixel. Mode bits 1 and 2 select the
 * left-right and the top-bottom step, and both together give a half turn. The EXIF method combines
 * an in-place flip with a rotation, working on a copy so that a failure leaves the image as it
 * was.
 */
#include "frame/ImageFlip.h"

#include <algorithm>
#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/ImagePlanes.h"
#include "frame/ImageRotation.h"
#include "base/containers/Array.h"
#include "base/media/PixelSizes.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// Whole-byte packed pixels: the 4-, 3-, 2- and 1-byte kernels.
int PackedBytes(int32_t f) {
  // YUY2 has 16 bits per pixel but shares chroma between two pixels, so it must not pass as a
  // 2-byte format; 0 means no packed kernel.
  if (f == kPixelYuy2 || f == kPixelIndexed4 || IsPlanarPixelFormat(f)) return 0;
  int32_t bits = BitsPerPixel(f);
  return bits % 8 == 0 && bits >= 8 && bits <= 32 ? bits / 8 : 0;
}

// Row reversed into out (out may not overlap in).
void ReverseInto(uint8_t* out, const uint8_t* in, int64_t n, int bpp) {
  for (int64_t i = 0; i < n; ++i) std::memcpy(out + (n - 1 - i) * bpp, in + i * bpp, static_cast<size_t>(bpp));
}

void ReverseInPlace(uint8_t* row, int64_t n, int bpp) {
  uint8_t t[4];
  // With an odd n the middle pixel stays where it is; t holds the largest pixel served, 4 bytes.
  for (int64_t i = 0; i < n / 2; ++i) {
    uint8_t* a = row + i * bpp;
    uint8_t* b = row + (n - 1 - i) * bpp;
    std::memcpy(t, a, bpp);
    std::memcpy(a, b, bpp);
    std::memcpy(b, t, bpp);
  }
}

// YUY2 groups in reverse order with Y0 and Y1 exchanged in each.
void MirrorYuy2Into(uint8_t* out, const uint8_t* in, int64_t groups) {
  for (int64_t g = 0; g < groups; ++g) {
    const uint8_t* s = in + 4 * g;
    uint8_t* d = out + 4 * (groups - 1 - g);
    // Bytes 1 and 3 are the chroma that both pixels share, so they keep their places.
    d[0] = s[2];
    d[1] = s[1];
    d[2] = s[0];
    d[3] = s[3];
  }
}

void MirrorYuy2InPlace(uint8_t* row, int64_t groups) {
  for (int64_t g = 0; g < groups / 2; ++g) {
    uint8_t* a = row + 4 * g;
    uint8_t* b = row + 4 * (groups - 1 - g);
    // The left group is saved already mirrored, because its bytes are overwritten before the right
    // group is written.
    uint8_t t[4] = {a[2], a[1], a[0], a[3]};
    a[0] = b[2];
    a[1] = b[1];
    a[2] = b[0];
    a[3] = b[3];
    std::memcpy(b, t, 4);
  }
  // An odd count leaves a middle group that still needs its two luma bytes swapped: with 3 groups,
  // bytes 4 and 6 of the row.
  if (groups % 2) std::swap(row[4 * (groups / 2)], row[4 * (groups / 2) + 2]);
}

void SwapRows(uint8_t* a, uint8_t* b, uint64_t n, uint8_t* temp) {
  std::memcpy(temp, a, n);
  std::memcpy(a, b, n);
  std::memcpy(b, temp, n);
}

// Per plane: pixels per row, bytes per pixel, rows. For YUY2 the "pixels"
// are four-byte groups.
struct LPlaneShape {
  int64_t pixels;
  int bpp;
  int64_t rows;
};

int PlaneShapes(const LImagePlanes& p, LPlaneShape shapes[3]) {
  if (IsI420PixelFormat(p.format)) {
    shapes[0] = {p.width, 1, p.height};
    shapes[1] = shapes[2] = {p.chromaWidth, 1, p.chromaRows};
    return 3;
  }
  if (p.format == kPixelYuy2) {
    // Two pixels per group, rounded up: width 5 gives 13 / 4 = 3 groups.
    shapes[0] = {(2 * p.width + 3) / 4, 4, p.height};
    return 1;
  }
  shapes[0] = {p.width, PackedBytes(p.format), p.height};
  return 1;
}

bool Served(int32_t f) { return PackedBytes(f) || f == kPixelYuy2 || IsI420PixelFormat(f); }

// The flip as one textured quad on the GPU, for BGRA32 and NV12 textures,
// so that frames already there stay there: destination becomes a texture of
// the source's shape drawn with the texture coordinates of the mode. False
// when the GPU cannot do it; the CPU kernels then run.
bool FlipOnGpu(uint32_t mode, LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.IsOnGpu() || (source.format != kPixelBgra32 && source.format != kPixelNv12) || !IsGpuUsable())
    return false;
  // Indexed by mode, then by corner in the order top left, bottom left, top right, bottom right.
  // For the mirror the top left corner samples (1, 0), the source's top right. Callers must have
  // refused modes above 3.
  static const float kCoords[4][4][2] = {{{0, 0}, {0, 1}, {1, 0}, {1, 1}},
                                         {{1, 0}, {1, 1}, {0, 0}, {0, 1}},
                                         {{0, 1}, {0, 0}, {1, 1}, {1, 0}},
                                         {{1, 1}, {1, 0}, {0, 1}, {0, 0}}};
  const float corners[4][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1}};
  LGpuQuadVertex quad[4];
  for (int k = 0; k < 4; ++k) quad[k] = {corners[k][0], corners[k][1], 0, 1, kCoords[mode][k][0], kCoords[mode][k][1]};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Drawing into a separate target lets source and destination be one image and leaves the
  // destination alone on failure.
  LImageBuffer target;
  if (!CopyImageToGpu(target, source)) return false;
  LGpuShader shader = source.format == kPixelNv12 ? kShaderRotateCropNv12 : kShaderRotateCropBgra;
  if (!RunGpuShaderConst(shader, target, source, quad, identity)) return false;
  destination.MoveFrom(target);
  return true;
}

}  // namespace

int LImageFlip::ApplyInPlace(LImageBuffer& image) const {
  if (mode > kFlipBoth) return 2;
  if (!image.IsValid()) return 2;
  if (mode != kFlipNone && FlipOnGpu(mode, image, image)) return 0;
  if (!Served(image.format)) return 2;
  // Asked after Served, so a format without a kernel is refused even when there is nothing to do.
  if (mode == kFlipNone) return 0;
  LImagePlanes p;
  if (!GetImagePlanes(p, image)) return 2;
  LPlaneShape shapes[3];
  int planes = PlaneShapes(p, shapes);
  bool yuy2 = image.format == kPixelYuy2;
  // One spare row, as long as the longest (the first plane's), before anything moves.
  LArray<uint8_t> temp;
  uint64_t longest = static_cast<uint64_t>(shapes[0].pixels * shapes[0].bpp);
  if (mode & kFlipVertical) {
    temp.SetSizeDiscard(longest);
    if (temp.used != longest) return 2;
  }
  for (int k = 0; k < planes; ++k) {
    const LPlaneShape& s = shapes[k];
    uint64_t rowBytes = static_cast<uint64_t>(s.pixels * s.bpp);
    if (yuy2) rowBytes = std::min<uint64_t>(rowBytes, p.stride[0]);
    // Only half the rows are walked, or each pair would be swapped back: of 5 rows, 0 and 4, then
    // 1 and 3 change places and row 2 stays.
    if ((mode & kFlipVertical) && s.rows > 1) {
      // A single row has nothing to flip.
      for (int64_t i = 0; i < s.rows / 2; ++i) SwapRows(p.Row(k, i), p.Row(k, s.rows - 1 - i), rowBytes, temp.items);
    }
    if (mode & kFlipMirror) {
      for (int64_t i = 0; i < s.rows; ++i) {
        if (yuy2) {
          MirrorYuy2InPlace(p.Row(k, i), s.pixels);
        } else {
          ReverseInPlace(p.Row(k, i), s.pixels, s.bpp);
        }
      }
    }
  }
  return 0;
}

int LImageFlip::Apply(LImageBuffer& destination, const LImageBuffer& source) const {
  // The row loop below would read rows it had already overwritten, so a single image goes to the
  // in-place form.
  if (&destination == &source) return ApplyInPlace(destination);
  if (mode > kFlipBoth || !source.IsValid()) return 2;
  if (mode != kFlipNone && FlipOnGpu(mode, destination, source)) return 0;
  if (!Served(source.format)) return 2;
  if (destination.format != source.format || destination.width != source.width ||
      destination.height != source.height || !destination.IsValid()) {
    destination.Allocate(source.Format());
    if (!destination.IsValid()) return 2;
  }
  if (mode == kFlipNone) return destination.CopyPixels(source) ? 0 : 2;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, destination)) return 2;
  LPlaneShape shapes[3];
  int planes = PlaneShapes(s, shapes);
  bool yuy2 = source.format == kPixelYuy2;
  for (int k = 0; k < planes; ++k) {
    const LPlaneShape& sh = shapes[k];
    uint64_t rowBytes = static_cast<uint64_t>(sh.pixels * sh.bpp);
    // Rounding up to whole groups can pass the end of a tight row, so the shorter stride limits
    // the copy.
    if (yuy2) rowBytes = std::min({rowBytes, s.stride[0], d.stride[0]});
    for (int64_t y = 0; y < sh.rows; ++y) {
      const uint8_t* in = s.Row(k, y);
      uint8_t* out = d.Row(k, (mode & kFlipVertical) ? sh.rows - 1 - y : y);
      if (!(mode & kFlipMirror)) {
        std::memcpy(out, in, rowBytes);
      } else if (yuy2) {
        MirrorYuy2Into(out, in, static_cast<int64_t>(rowBytes / 4));
      } else {
        ReverseInto(out, in, sh.pixels, sh.bpp);
      }
    }
  }
  return 0;
}

bool LImageBuffer::ApplyExifOrientation(int32_t orientation) {
  if (!IsValid() || orientation < 1 || orientation > 8) return false;
  if (orientation == 1) return true;
  // The mirror comes before the turn, and the order matters: 5 is a mirror and then three quarters
  // of a turn, 7 a mirror and then one quarter.
  uint32_t mirror = (orientation == 2 || orientation == 5 || orientation == 7) ? kFlipMirror
                    : orientation == 4                                      ? kFlipVertical
                                                                            : kFlipNone;
  double turn = orientation == 3                         ? 0.5
                : (orientation == 5 || orientation == 8) ? 0.75
                : (orientation == 6 || orientation == 7) ? 0.25
                                                         : 0;
  LImageBuffer working;
  working.Allocate(Format());
  if (!working.IsValid() || !working.CopyPixels(*this)) return false;
  if (mirror != kFlipNone && LImageFlip{mirror}.ApplyInPlace(working) != 0) return false;
  if (turn != 0) {
    LImageBuffer turned;
    LSilentProgressSink never;
    if (RotateImageByAngle(never, working, turned, turn) != 0 || !turned.IsValid()) return false;
    // A quarter turn exchanges width and height, so the aspect is inverted: 16:15 becomes 15:16.
    // It is read from this image, which stays unchanged until the final move.
    bool sideways = turn != 0.5;
    turned.aspectNum = sideways ? aspectDen : aspectNum;
    turned.aspectDen = sideways ? aspectNum : aspectDen;
    working.MoveFrom(turned);
  }
  MoveFrom(working);
  return true;
}

/*
 * Warps a BGRA picture by a 4x4 projective matrix built from keyed correction values or four keyed
 * corners. For a frame, the filter evaluates the effect at the frame's progress, builds the
 * forward matrix and lets LProjectiveWarpMap turn its inverse into a table of source places, which
 * is then sampled into a scratch buffer. Prepare must succeed before Apply, and the table is
 * reused while matrix and size stay the same. WarpImageProjective does the same work in one pass
 * without a table. Both routes share PlaceOf, SplitPlace and the samplers, so their pixels agree.
 */
#include "effects/PerspectiveWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/KernelEffectFilter.h"
#include "frame/ColourModels.h"
#include "effects/kernels/CornerPin.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"
#include "project/Effect.h"

namespace {

// These names are repeated as strings in ReadFrame and must match there. Perspective and position
// 0 with scale 1 make BuildPerspectiveCorrectionMatrix return the identity, so the picture stays
// put.
constexpr LFieldSpec kCorrection[] = {
    {"VerticalPerspective", LFieldKind::kNumber, 0, 0, -1, 1, kFieldTested},
    {"VerticalScale", LFieldKind::kNumber, 1, 1, 0.5, 2, kFieldTested},
    {"VerticalPosition", LFieldKind::kNumber, 0, 0, -1, 1, kFieldTested},
    {"HorizontalPerspective", LFieldKind::kNumber, 0, 0, -1, 1, kFieldTested},
    {"HorizontalScale", LFieldKind::kNumber, 1, 1, 0.5, 2, kFieldTested},
    {"HorizontalPosition", LFieldKind::kNumber, 0, 0, -1, 1, kFieldTested},
};
// Coordinates are centred: -0.5 and 0.5 are the picture's edges, as in PlaceOf. The points run
// first row left, first row right, last row left, last row right, and these values put them on the
// picture's own corners.
constexpr LFieldSpec kDistortion[] = {
    {"X1", LFieldKind::kNumber, -0.5, -0.5, -2, 2, kFieldTested}, {"Y1", LFieldKind::kNumber, -0.5, -0.5, -2, 2, kFieldTested},
    {"X2", LFieldKind::kNumber, 0.5, 0.5, -2, 2, kFieldTested},   {"Y2", LFieldKind::kNumber, -0.5, -0.5, -2, 2, kFieldTested},
    {"X3", LFieldKind::kNumber, -0.5, -0.5, -2, 2, kFieldTested}, {"Y3", LFieldKind::kNumber, 0.5, 0.5, -2, 2, kFieldTested},
    {"X4", LFieldKind::kNumber, 0.5, 0.5, -2, 2, kFieldTested},   {"Y4", LFieldKind::kNumber, 0.5, 0.5, -2, 2, kFieldTested},
};
constexpr LFieldClassSpec kCorrectionSpec = FieldClassSpec(kEffectTypePerspectiveCorrection, kCorrection);
constexpr LFieldClassSpec kDistortionSpec = FieldClassSpec(kEffectTypePerspectiveDistortion, kDistortion);

// A warped point this far outside the picture is a damaged value, not a
// place: it is left transparent.
constexpr double kFarOutside = 1e6;

// The node keeps its warp's table while the keyed corners stay put.
class LPerspectiveFilter final : public LEffectFilter {
 public:
  // The node works on its own clone, so later edits to the caller's effect don't reach it. Without
  // a clone it becomes a null node, and ReadFrame stops at IsNull before using effect_.
  LPerspectiveFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    // The warp reads pixels through a CPU pointer, so the frame has to be in CPU memory first.
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    const double p = GetProgress(frame.time);
    const LEffect& e = *effect_;
    double m[16];
    // The other branch can assume the distortion type, because BuildPerspectiveNode creates this
    // filter for these two types only.
    if (e.typeId == kEffectTypePerspectiveCorrection) {
      BuildPerspectiveCorrectionMatrix(EffectNumberAt(e, "VerticalPerspective", p),
                                       EffectNumberAt(e, "VerticalScale", p, 1), EffectNumberAt(e, "VerticalPosition", p),
                                       EffectNumberAt(e, "HorizontalPerspective", p),
                                       EffectNumberAt(e, "HorizontalScale", p, 1),
                                       EffectNumberAt(e, "HorizontalPosition", p), m);
    } else {
      const LCornerPinMatrix pin =
          BuildCornerPinMatrix(EffectNumberAt(e, "X1", p), EffectNumberAt(e, "Y1", p), EffectNumberAt(e, "X2", p),
                               EffectNumberAt(e, "Y2", p), EffectNumberAt(e, "X3", p), EffectNumberAt(e, "Y3", p),
                               EffectNumberAt(e, "X4", p), EffectNumberAt(e, "Y4", p));
      std::memcpy(m, pin.m, sizeof m);
    }
    // The order matters: Apply samples with the table that Prepare has just built or confirmed for
    // this matrix and size. A matrix without an inverse makes the read fail.
    if (frame.buffer.format != kPixelBgra32 || !map_.Prepare(m, frame.buffer.width, frame.buffer.height) ||
        !map_.Apply(frame.buffer, scratch_))
      return false;
    // A pixel may come from anywhere in the source, so the warp can't run in place. After the swap
    // the frame holds the result, and its former buffer becomes the scratch for the next read.
    frame.buffer.Swap(scratch_);
    return true;
  }

 private:
  std::unique_ptr<LEffect> effect_;
  LProjectiveWarpMap map_;
  LImageBuffer scratch_;
};

}  // namespace

LEffect* MakePerspectiveEffect(int32_t typeId) {
  if (typeId == kEffectTypePerspectiveCorrection) return MakeFieldEffect<LEffect>(kCorrectionSpec);
  if (typeId == kEffectTypePerspectiveDistortion) return MakeFieldEffect<LEffect>(kDistortionSpec);
  return nullptr;
}

bool BuildPerspectiveNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  // The result says whether the type belongs here; for other types out is left alone.
  if (effect.typeId != kEffectTypePerspectiveCorrection && effect.typeId != kEffectTypePerspectiveDistortion)
    return false;
  out = LFrameSourcePtr(CheckedNew<LPerspectiveFilter>(upstream, effect));
  return true;
}

// Inverts by cofactors: inv is filled with the transposed cofactor matrix, then divided by the
// determinant. m is overwritten only on success, so a failed call leaves it as it was.
bool InvertMatrix4x4(double m[16]) {
  double inv[16];
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
  // Expands along the first row of m, reusing the cofactors already in the first column of inv.
  const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  // Ordinary settings can get here: horizontal perspective 1 and position 1, with both scales 1
  // and vertical perspective 0, give 1 - 1 * 1 = 0.
  if (det == 0 || !std::isfinite(det)) return false;
  const double k = 1.0 / det;
  for (int i = 0; i < 16; ++i) m[i] = inv[i] * k;
  return true;
}

void BuildPerspectiveCorrectionMatrix(double vp, double vs, double vpos, double hp, double hs, double hpos,
                                      double m[16]) {
  for (int i = 0; i < 16; ++i) m[i] = 0;
  // Points are row vectors, so x becomes x * hs + hpos, y becomes y * vs + vpos, and both are
  // divided by x * hp + y * vp + 1. With hs 1, hp 0.5 and the rest neutral, x = 0.5 moves to 0.5 /
  // 1.25 = 0.4.
  m[0] = hs, m[3] = hp, m[5] = vs, m[7] = vp, m[10] = 1, m[12] = hpos, m[13] = vpos, m[15] = 1;
}

namespace {

// SampleBilinear's arithmetic on BGRA32 rows read directly: the four
// neighbours clamped into the image (alpha 0 outside), mixed across by the
// fraction in 1/255 steps, then down.
uint32_t FetchBgra(const uint8_t* bits, int64_t stride, int32_t w, int32_t h, int32_t x, int32_t y) {
  // Needs w and h of at least 1, or the clamp bounds would be reversed.
  const int32_t cx = std::clamp(x, 0, w - 1), cy = std::clamp(y, 0, h - 1);
  uint32_t p;
  std::memcpy(&p, bits + cy * stride + static_cast<int64_t>(cx) * 4, 4);
  // Only alpha is dropped outside, while the edge pixel's colour stays, so borders fade out
  // without mixing in black.
  return cx != x || cy != y ? p & 0x00FFFFFFu : p;
}

uint32_t LerpBgra(uint32_t a, uint32_t b, int32_t c) {
  uint32_t out = 0;
  for (int k = 0; k < 32; k += 8) {
    const int32_t u = (a >> k) & 0xFF, v = (b >> k) & 0xFF;
    // (n + 1) * 257 >> 16 equals n / 255 rounded down for the range 0 to 65025 that occurs here.
    // For u 100, v 200 and c 127, n is 38200 and the result 149. Steps 0 and 255 return exactly u
    // and v.
    out |= static_cast<uint32_t>(((u * (255 - c) + v * c + 1) * 257) >> 16) << k;
  }
  return out;
}

// v itself, or the whole number within 1e-7 of it (halves away from zero,
// as std::round), without a library call per pixel. v is finite.
double SnapToWhole(double v) {
  // The early return also keeps the cast to int64_t below within range.
  if (std::abs(v) >= 4503599627370496.0) return v;  // 2^52: already whole
  // Adds half away from zero and truncates: 2.99999999 gives 3 and is snapped, while 2.4 gives 2,
  // is too far off and stays 2.4.
  const double r = static_cast<double>(static_cast<int64_t>(v + (v >= 0 ? 0.5 : -0.5)));
  return std::abs(v - r) < 1e-7 ? r : v;
}

// Truncates, so 0.5 becomes step 127. The clamp turns the negative fractions of places left of or
// above the picture into 0.
int32_t FractionStep(double f) { return static_cast<int32_t>(std::clamp(f, 0.0, 1.0) * 255); }

// A place split into its whole pixel and its two mixing steps.
struct LSplitPlace {
  // i is the column and j the row, possibly outside the picture; cx and cy are steps from 0 to 255
  // towards the next column and row.
  int32_t i, j, cx, cy;
};

LSplitPlace SplitPlace(double x, double y) {
  // The bounds fit int32_t with room to spare, so neither the casts nor the later i + 1 and j + 1
  // can overflow.
  x = std::clamp(x, -2147483520.0, 2147483520.0);
  y = std::clamp(y, -2147483520.0, 2147483520.0);
  // Truncation goes towards zero: x = -0.25 gives column 0 with step 0, hence pixel 0 itself,
  // while x = -1.5 gives column -1, which FetchBgra makes transparent.
  const int32_t i = static_cast<int32_t>(x), j = static_cast<int32_t>(y);
  // x - trunc(x) is fmod(x, 1) exactly for finite x, and i is trunc(x).
  return {i, j, FractionStep(x - i), FractionStep(y - j)};
}

// The right and lower neighbours must exist too: in a picture 4 wide, column 3 is not inside, even
// at step 0.
bool Inside(const LSplitPlace& p, int32_t w, int32_t h) { return p.i >= 0 && p.j >= 0 && p.i + 1 < w && p.j + 1 < h; }

// Call only when Inside holds: it reads two pixels from this row and two from the next without a
// bounds check.
uint32_t SampleInside(const uint8_t* bits, int64_t stride, const LSplitPlace& p) {
  const uint8_t* at = bits + p.j * stride + static_cast<int64_t>(p.i) * 4;
  uint32_t q[4];
  // Copies two adjacent 4-byte pixels at once, q[0] and q[1]; the next copy fills the pair below
  // them.
  std::memcpy(q, at, 8);
  std::memcpy(q + 2, at + stride, 8);
  return LerpBgra(LerpBgra(q[0], q[1], p.cx), LerpBgra(q[2], q[3], p.cx), p.cy);
}

uint32_t SampleClamped(const uint8_t* bits, int64_t stride, int32_t w, int32_t h, const LSplitPlace& p) {
  // Fetches the neighbours one by one, so any place is allowed. At x = 3.5 in an opaque picture 4
  // wide, the step is 127 and alpha comes out as 128, half faded.
  const uint32_t top =
      LerpBgra(FetchBgra(bits, stride, w, h, p.i, p.j), FetchBgra(bits, stride, w, h, p.i + 1, p.j), p.cx);
  const uint32_t bottom =
      LerpBgra(FetchBgra(bits, stride, w, h, p.i, p.j + 1), FetchBgra(bits, stride, w, h, p.i + 1, p.j + 1), p.cx);
  return LerpBgra(top, bottom, p.cy);
}

// The source place of output pixel (c, r) under the inverse matrix; false
// where it stays transparent (undefined or far off).
bool PlaceOf(const double i[16], double sw, double sh, int32_t r, int32_t c, double* sx, double* sy) {
  // Maps rows 0 to sh onto -0.5 to 0.5. With sh = 4, row 1 is -0.25, and under the identity it
  // returns as (-0.25 + 0.5) * 4 = 1.
  const double y = r / sh - 0.5;
  // The picture lies at z = 0, so the matrix's third row drops out, and its third column isn't
  // needed for a place.
  const double rowX = y * i[4] + i[12], rowY = y * i[5] + i[13], rowW = y * i[7] + i[15];
  const double x = c / sw - 0.5;
  // A zero divisor gives an infinity here, and the products with it become infinite or NaN, which
  // the finite test below rejects.
  const double w = 1.0 / (x * i[3] + rowW);
  double px = ((x * i[0] + rowX) * w + 0.5) * sw, py = ((x * i[1] + rowY) * w + 0.5) * sh;
  if (!std::isfinite(px) || !std::isfinite(py)) return false;
  // Rounding noise must not pull a whole-pixel place onto its neighbour.
  px = SnapToWhole(px);
  py = SnapToWhole(py);
  // Also keeps the place well within the range of the integer casts in SplitPlace.
  if (std::abs(px) > kFarOutside || std::abs(py) > kFarOutside) return false;
  *sx = px;
  *sy = py;
  return true;
}

}  // namespace

// destination must be another buffer than source, because it is allocated and cleared before any
// source pixel is read.
bool WarpImageProjective(const LImageBuffer& source, LImageBuffer& destination, const double forward[16]) {
  auto& src = const_cast<LImageBuffer&>(source);
  if (!source.IsValid() || source.format != kPixelBgra32 || source.width <= 0 || source.height <= 0 ||
      !src.EnsureCpuMemory())
    return false;
  double i[16];
  std::memcpy(i, forward, sizeof i);
  // The matrix moves source points to the output, but the loop starts from output pixels and needs
  // their origin, hence the inverse. It is taken on a copy, so the caller's matrix stays.
  if (!InvertMatrix4x4(i)) return false;
  if (destination.IsOnGpu()) destination.Reset();
  destination.Allocate(source.Format());
  if (!destination.IsValid()) return false;
  // Pixels skipped in the loop keep this cleared value.
  destination.Clear();
  const uint8_t* from = src.GetBits();
  if (!from) return false;
  const int64_t fromStride = static_cast<int64_t>(src.stride0);
  const int32_t W = destination.width, H = destination.height;
  // Dividing by size minus 1 puts the first and last pixels exactly on the edges; a size of 1 uses
  // 1 to avoid dividing by zero.
  const double sw = W > 1 ? W - 1 : 1, sh = H > 1 ? H - 1 : 1;
  uint8_t* bits = destination.GetBits();
  for (int32_t r = 0; r < H; ++r) {
    // Rows are found by stride, in bytes and 64-bit arithmetic, since they may be longer than
    // width * 4.
    uint32_t* out = reinterpret_cast<uint32_t*>(bits + static_cast<uint64_t>(r) * destination.stride0);
    for (int32_t c = 0; c < W; ++c) {
      double sx, sy;
      if (!PlaceOf(i, sw, sh, r, c, &sx, &sy)) continue;
      const LSplitPlace p = SplitPlace(sx, sy);
      out[c] = Inside(p, source.width, source.height)
                   ? SampleInside(from, fromStride, p)
                   : SampleClamped(from, fromStride, source.width, source.height, p);
    }
  }
  return true;
}

bool LProjectiveWarpMap::Prepare(const double forward[16], int32_t width, int32_t height) {
  // Compares the matrix byte by byte. A 0.0 that became -0.0 counts as a change, which costs a
  // rebuild but can't give a wrong table.
  if (!places_.empty() && width == width_ && height == height_ && std::memcmp(forward, forward_, sizeof forward_) == 0)
    return true;
  // The old table is dropped before anything can fail, so after a failed Prepare Apply finds it
  // empty and refuses.
  places_.clear();
  width_ = height_ = 0;
  double i[16];
  std::memcpy(i, forward, sizeof i);
  if (width < 1 || height < 1 || !InvertMatrix4x4(i)) return false;
  // One place per pixel, row after row without padding; Apply walks it in the same order. The cast
  // makes the product 64-bit where size_t is.
  places_.resize(static_cast<size_t>(width) * height);
  const double sw = width > 1 ? width - 1 : 1, sh = height > 1 ? height - 1 : 1;
  for (int32_t r = 0; r < height; ++r)
    for (int32_t c = 0; c < width; ++c) {
      LPlace& place = places_[static_cast<size_t>(r) * width + c];
      double sx, sy;
      if (!PlaceOf(i, sw, sh, r, c, &sx, &sy)) {
        place = {0, 0, 0, 0, kPlaceTransparent};
        continue;
      }
      const LSplitPlace p = SplitPlace(sx, sy);
      // Both steps lie in 0 to 255, so the narrowing loses nothing. The kind is settled here so
      // that Apply needs no bounds test per pixel.
      place = {p.i, p.j, static_cast<uint8_t>(p.cx), static_cast<uint8_t>(p.cy),
               Inside(p, width, height) ? kPlaceInside : kPlaceBorder};
    }
  // The matrix and size are recorded only once the table is complete, as they mark it as reusable.
  std::memcpy(forward_, forward, sizeof forward_);
  width_ = width;
  height_ = height;
  return true;
}

bool LProjectiveWarpMap::Apply(const LImageBuffer& source, LImageBuffer& destination) const {
  auto& src = const_cast<LImageBuffer&>(source);
  // The stored kinds hold only for the prepared size; with a smaller source, an "inside" place
  // could read beyond its pixels.
  if (places_.empty() || !source.IsValid() || source.format != kPixelBgra32 || source.width != width_ ||
      source.height != height_ || !src.EnsureCpuMemory())
    return false;
  if (destination.IsOnGpu()) destination.Reset();
  // No clearing is needed, because the loop below writes each pixel, 0 for the transparent ones.
  destination.Allocate(source.Format());
  if (!destination.IsValid()) return false;
  const uint8_t* from = src.GetBits();
  uint8_t* bits = destination.GetBits();
  if (!from || !bits) return false;
  const int64_t fromStride = static_cast<int64_t>(src.stride0);
  const LPlace* place = places_.data();
  for (int32_t r = 0; r < height_; ++r) {
    uint32_t* out = reinterpret_cast<uint32_t*>(bits + static_cast<uint64_t>(r) * destination.stride0);
    // place runs on across row ends because the table has no padding, whereas out is set anew from
    // the stride for each row.
    for (int32_t c = 0; c < width_; ++c, ++place) {
      const LSplitPlace p{place->i, place->j, place->cx, place->cy};
      out[c] = place->kind == kPlaceInside   ? SampleInside(from, fromStride, p)
               : place->kind == kPlaceBorder ? SampleClamped(from, fromStride, width_, height_, p)
                                             : 0;
    }
  }
  return true;
}

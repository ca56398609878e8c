/*
 * Works out how many bytes and rows each plane of an image takes, for packed, NV12 and other
 * planar formats. The setters store format and size first and then derive the layout from them,
 * planar records passing through SetPlaneRowBytes, which fills missing row bytes from
 * DefaultImageStrides. The size queries multiply row bytes by LumaRows and ChromaRows with
 * saturating arithmetic. Fields are public, so a direct change to width, height or format leaves
 * the stored layout stale until a setter or UpdateLayout runs.
 */
#include "frame/ImageFormat.h"

#include "base/media/PixelSizes.h"

namespace {

// Widened before the 1 is added, so the largest int32_t does not overflow. 5 gives 3; zero and
// negative sides give 0.
uint64_t HalfUp(int32_t n) { return n > 0 ? (static_cast<uint64_t>(n) + 1) >> 1 : 0; }
uint64_t EvenUp(uint64_t n) { return (n + 1) & ~uint64_t{1}; }

// The plane sizes of the layout rules (planar formats of non-zero size).
void SetPlaneSizes(LImageFormat& f) {
  int32_t chromaWidth = static_cast<int32_t>(HalfUp(f.width));
  int32_t chromaRows = static_cast<int32_t>(HalfUp(f.height));
  bool i420 = IsI420PixelFormat(f.format);
  f.plane1Width = chromaWidth;
  f.plane2Width = i420 ? chromaWidth : 0;
  f.plane1Height = chromaRows;
  f.plane2Height = i420 ? chromaRows : 0;
}

// Leaves rowBytes0 alone, because packed records still need it; callers zero it themselves for
// planar ones.
void ClearPlaneSizes(LImageFormat& f) {
  f.rowBytes1 = f.rowBytes2 = 0;
  f.plane1Width = f.plane2Width = f.plane1Height = f.plane2Height = 0;
}

bool HasPlanes(const LImageFormat& f) {
  return IsPlanarPixelFormat(f.format) && f.width != 0 && f.height != 0;
}

}  // namespace

// The builtin reports overflow by returning true, and r then holds the wrapped product, which must
// not be used.
uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  uint64_t r;
  return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

uint64_t PackedRowBytes(int32_t format, int32_t width) {
  if (width <= 0) return 0;
  // Bytes rounded up before the 4-byte alignment, so that an odd-width 4-bit
  // row keeps its last half byte inside the row.
  uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(BitsPerPixel(format));
  // A 4-bit row of 9 pixels has 36 bits, so 5 bytes, and aligns to 8.
  return ((bits + 7) / 8 + 3) & ~uint64_t{3};
}

LImageStrides DefaultImageStrides(int32_t format, int32_t width) {
  if (!IsPlanarPixelFormat(format)) return {PackedRowBytes(format, width), 0, 0};
  uint64_t w = width > 0 ? static_cast<uint64_t>(width) : 0;
  // NV12 interleaves U and V, so a chroma row needs two bytes per pair: width 5 gives strides 5,
  // 6, 0, where I420 gives 5, 3, 3.
  if (format == kPixelNv12) return {w, EvenUp(w), 0};
  return {w, HalfUp(width), HalfUp(width)};
}

bool StridesHoldRows(int32_t format, int32_t width, const LImageStrides& s) {
  if (width <= 0) return true;
  if (!IsPlanarPixelFormat(format)) {
    uint64_t bits = static_cast<uint64_t>(width) * static_cast<uint64_t>(BitsPerPixel(format));
    // Compares with the unpadded bytes, so a caller's stride without the 4-byte alignment is
    // accepted: 5 pixels of 4 bits pass with 3 although the default is 4.
    return s.s0 >= (bits + 7) / 8;
  }
  LImageStrides need = DefaultImageStrides(format, width);
  return s.s0 >= need.s0 && s.s1 >= need.s1 && s.s2 >= need.s2;
}

LImageStrides StridesOfFormat(int32_t format, LImageStrides s) {
  if (!IsPlanarPixelFormat(format)) s.s1 = s.s2 = 0;
  if (format == kPixelNv12) s.s2 = 0;
  return s;
}

void LImageFormat::Set(int32_t f, int32_t w, int32_t h) {
  format = f;
  width = w;
  height = h;
  // Comes last because the layout is derived from the three fields just stored.
  UpdateLayout();
}

void LImageFormat::ComputePlaneLayout() {
  if (IsPlanarPixelFormat(format)) {
    // Three zeros ask for the default of each plane; a zero width or height ends in the clearing
    // branch there.
    SetPlaneRowBytes(0, 0, 0);
  } else {
    ClearPlaneSizes(*this);
  }
}

void LImageFormat::UpdateLayout() {
  ComputePlaneLayout();
  if (!IsPlanarPixelFormat(format)) rowBytes0 = PackedRowBytes(format, width);
}

// Row bytes and planeTable count too, so two records of the same format and size differ when their
// memory layouts do.
bool LImageFormat::IsEqual(const LImageFormat& o) const {
  return format == o.format && width == o.width && height == o.height && aspectNum == o.aspectNum &&
         aspectDen == o.aspectDen && xPelsPerMeter == o.xPelsPerMeter && yPelsPerMeter == o.yPelsPerMeter &&
         rowBytes0 == o.rowBytes0 && rowBytes1 == o.rowBytes1 && rowBytes2 == o.rowBytes2 &&
         plane1Width == o.plane1Width && plane2Width == o.plane2Width && plane1Height == o.plane1Height &&
         plane2Height == o.plane2Height && planeTable == o.planeTable;
}

void LImageFormat::SetPixelAspect(LRational aspect) {
  // The numerator is not tested, so a value of 0 or below can be stored; MakeSquarePixels allows
  // for that.
  if (aspect.denominator <= 0) return;
  ReduceRational(aspect);
  aspectNum = aspect.numerator;
  aspectDen = aspect.denominator;
}

void LImageFormat::MakeSquarePixels() {
  if (aspectNum == aspectDen) return;
  auto scaled = [](int32_t side, int32_t by, int32_t over) {
    // The product of two int32_t values fits in 64 bits, and the division truncates.
    int64_t v = static_cast<int64_t>(side) * by / over;
    return static_cast<int32_t>(v > kMaxSquarePixelSide ? kMaxSquarePixelSide : v);
  };
  // Only positive terms describe pixels; anything else just becomes square.
  if (aspectNum > 0 && aspectDen > 0) {
    // The side that grows is chosen so that no picture detail is lost: 720 x 576 at 16:15 becomes
    // 768 x 576, and 720 x 480 at 8:9 becomes 720 x 540.
    if (aspectDen < aspectNum) {
      width = scaled(width, aspectNum, aspectDen);
    } else {
      height = scaled(height, aspectDen, aspectNum);
    }
  }
  aspectNum = aspectDen = 1;
}

void LImageFormat::SetWithRowBytes(int32_t f, int32_t w, int32_t h, uint64_t row0) {
  format = f;
  width = w;
  height = h;
  // For a packed format this value is final, even when 0; no default is put in its place.
  rowBytes0 = row0;
  if (HasPlanes(*this)) {
    SetPlaneRowBytes(row0, 0, 0);
  } else {
    ClearPlaneSizes(*this);
    if (IsPlanarPixelFormat(f)) rowBytes0 = 0;
  }
}

void LImageFormat::SetPlaneRowBytes(uint64_t row0, uint64_t row1, uint64_t row2) {
  if (!HasPlanes(*this)) {
    ClearPlaneSizes(*this);
    if (IsPlanarPixelFormat(format)) rowBytes0 = 0;
    return;
  }
  // Defaults are filled in plane by plane, so a caller may give one stride and leave the others 0.
  LImageStrides d = DefaultImageStrides(format, width);
  rowBytes0 = row0 ? row0 : d.s0;
  rowBytes1 = row1 ? row1 : d.s1;
  // NV12 has no third plane, whatever the caller passes.
  rowBytes2 = format == kPixelNv12 ? 0 : (row2 ? row2 : d.s2);
  SetPlaneSizes(*this);
}

int64_t LImageFormat::LumaRows() const {
  if (height <= 0) return 0;
  // A height of 1081 counts as 1082 rows for NV12. The sum is made in 64 bits so that the largest
  // height can be rounded up.
  return format == kPixelNv12 ? (static_cast<int64_t>(height) + 1) & ~int64_t{1} : height;
}

int64_t LImageFormat::ChromaRows() const {
  // Packed records have plane1Height 0 and so also get half the height here. GetImageSize still
  // comes out right, since their chroma row bytes are 0.
  int64_t rows = plane1Height ? plane1Height : static_cast<int64_t>(HalfUp(height));
  return rows > 0 ? rows : 0;
}

// NV12 at 5 x 3 with default row bytes gives 5 x 4 luma and 6 x 2 chroma, 32 bytes in all;
// GetPackedSize gives 5 x 3 + 6 x 2 = 27 for the same record.
uint64_t LImageFormat::GetImageSize() const {
  uint64_t luma = SaturatingMul(rowBytes0, static_cast<uint64_t>(LumaRows()));
  uint64_t chroma = SaturatingMul(SaturatingAdd(rowBytes1, rowBytes2), static_cast<uint64_t>(ChromaRows()));
  return SaturatingAdd(luma, chroma);
}

uint64_t LImageFormat::GetPackedSize() const {
  LImageStrides tight = DefaultImageStrides(format, width);
  uint64_t rows = height > 0 ? static_cast<uint64_t>(height) : 0;
  uint64_t chroma = static_cast<uint64_t>(ChromaRows());
  return SaturatingAdd(SaturatingMul(rows, tight.s0), SaturatingMul(chroma, SaturatingAdd(tight.s1, tight.s2)));
}

uint64_t LImageFormat::GetDataSizeForStrides(uint64_t s0, uint64_t s1, uint64_t s2) const {
  if (!IsValid()) return 0;
  uint64_t luma = SaturatingMul(s0, static_cast<uint64_t>(LumaRows()));
  if (!IsPlanarPixelFormat(format)) return luma;
  uint64_t rows = static_cast<uint64_t>(ChromaRows());
  if (format == kPixelNv12) return SaturatingAdd(luma, SaturatingMul(s1 ? s1 : EvenUp(s0), rows));
  // The test for the largest value keeps s0 + 1 from wrapping to 0, which would turn a saturated
  // stride into a tiny chroma plane.
  uint64_t half = s0 == UINT64_MAX ? UINT64_MAX : (s0 + 1) >> 1;
  uint64_t chroma = SaturatingAdd(SaturatingMul(s1 ? s1 : half, rows), SaturatingMul(s2 ? s2 : half, rows));
  return SaturatingAdd(luma, chroma);
}

uint64_t LImageFormat::GetAlignedDataSize() const {
  if (!IsValid()) return 0;
  LImageStrides d = DefaultImageStrides(format, width);
  // Rounds a stride up to a multiple of 16; a result of 2^32 or more is replaced by 0x10000000.
  // I420 at 100 x 10 gets strides 112, 64, 64 and so 1120 + 640 = 1760 bytes.
  auto round16 = [](uint64_t s) -> uint64_t {
    uint64_t r = (s + 15) & ~uint64_t{15};
    return r >= (uint64_t{1} << 32) ? 0x10000000 : r;
  };
  if (!IsPlanarPixelFormat(format)) return SaturatingMul(round16(d.s0), static_cast<uint64_t>(height));
  return GetDataSizeForStrides(round16(d.s0), round16(d.s1), round16(d.s2));
}

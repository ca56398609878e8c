/*
 * Translates between LMediaType and LImageFormat through one table, kSubtypes, and turns average
 * frame times into frame rates. MediaTypeToImageFormat searches the table by subtype and
 * ImageFormatToMediaType by pixel format, so the order of the rows decides which of several
 * candidates wins. FrameDurationToRate serves both functions that read a rate from a type. Nothing
 * is kept between calls.
 */
#include "media/directshow/MediaType.h"

#include <initializer_list>

#include "base/math/Rational.h"
#include "frame/ImageFormat.h"
#include "frame/PixelFormat.h"

namespace {

// Lookups compare pixelFormat or subtype; compression is only written out, into the bitmap header.
struct LSubtypeRow {
  int32_t pixelFormat;
  uint32_t subtype;
  uint32_t compression;
};

// First match wins both ways: I420 and IYUV both read as limited-range I420,
// which goes out as IYUV.
constexpr LSubtypeRow kSubtypes[] = {
    {kPixelNone, kSubtypeNone, 0},
    {kPixelBgra32, kSubtypeRgb32, 0},
    {kPixelBgr24, kSubtypeRgb24, 0},
    {kPixelRgb565, kSubtypeRgb565, 3},
    {kPixelArgb1555, kSubtypeRgb555, 3},
    {kPixelYuy2, kSubtypeYuy2, MakeFourCC('Y', 'U', 'Y', '2')},
    {kPixelI420, kSubtypeIyuv, MakeFourCC('I', 'Y', 'U', 'V')},
    {kPixelI420, kSubtypeI420, MakeFourCC('I', '4', '2', '0')},
    {kPixelI420Full, kSubtypeIyuv, MakeFourCC('I', 'T', 'U', 'V')},
};

// The empty subtype is excluded so that the first row cannot match it; the null result makes the
// caller return an empty format.
const LSubtypeRow* RowOfSubtype(uint32_t subtype) {
  for (const LSubtypeRow& row : kSubtypes)
    if (row.subtype == subtype && row.subtype != kSubtypeNone) return &row;
  return nullptr;
}

// Unlisted formats fall back to the first row, so the result is a type without a subtype rather
// than a failure.
const LSubtypeRow& RowOfFormat(int32_t pixelFormat) {
  for (const LSubtypeRow& row : kSubtypes)
    if (row.pixelFormat == pixelFormat) return row;
  return kSubtypes[0];
}

// These are the format types whose data sits in type.video; the readers below test this before
// they use that block.
bool IsVideoInfo(LMediaFormatType t) {
  return t == LMediaFormatType::kVideoInfo || t == LMediaFormatType::kVideoInfo2 ||
         t == LMediaFormatType::kMpegVideo || t == LMediaFormatType::kMpeg2Video;
}

}  // namespace

// Listed times match exactly and give the nominal rate; a neighbour is divided, so 333334 gives
// about 29.99994. The case for 0 also keeps the division from seeing zero.
double FrameDurationToRate(int64_t t) {
  switch (t) {
    case 0:
    case 333333: return 30.0;
    case 166667: return 60.0;
    case 200000: return 50.0;
    case 333667: return 29.97003;
    case 400000: return 25.0;
    case 416667: return 24.0;
    case 417083: return 23.976;
    default: return 10000000.0 / double(t);
  }
}

double GetVideoFrameDuration(const LMediaType& type, int64_t* avgTimePerFrame) {
  int64_t t = 0;
  double rate = 0.0;
  if (IsVideoInfo(type.formatType)) {
    t = type.video.avgTimePerFrame;
    rate = FrameDurationToRate(t);
  } else if (type.formatType == LMediaFormatType::kDvInfo) {
    const LDvInfo& d = type.dv;
    // Both DV systems share these control packs; the source packs then tell 25 from 29.97003
    // frames per second. Without a full match time and rate stay 0.
    bool ctl = d.auxCtl == 0xFFA0CF3F && d.auxCtl1 == 0xFFA0CF3F && d.videoAuxCtl == 0xFFFCC83F;
    if (ctl && d.auxSrc == 0xC0E00040 && d.auxSrc1 == 0xC0E00140 && d.videoAuxSrc == 0xFFA0FFFF) {
      t = 400000;
      rate = 25.0;
    } else if (ctl && d.auxSrc == 0xC0C00040 && d.auxSrc1 == 0xC0C00140 && d.videoAuxSrc == 0xFF80FFFF) {
      t = 333667;
      rate = 29.97003;
    }
  }
  // The raw time is reported, so a video type with time 0 yields 0 here together with a rate of
  // 30.
  if (avgTimePerFrame) *avgTimePerFrame = t;
  return rate;
}

bool IsYuvFourCC(uint32_t c) {
  for (const char* code : {"I420", "IMC1", "IMC2", "IMC3", "IMC4", "NV12", "YV12", "YUY2", "AYUV", "IYUV", "UYVY"})
    if (c == MakeFourCC(code[0], code[1], code[2], code[3])) return true;
  return false;
}

bool MediaTypeToImageFormat(const LMediaType& type, LImageFormat* format, double* frameRate, bool* interlaced,
                            bool* bottomUp) {
  if (!IsVideoInfo(type.formatType)) return false;
  const LBitmapHeader& b = type.video.bitmap;
  bool second = type.formatType == LMediaFormatType::kVideoInfo2 || type.formatType == LMediaFormatType::kMpeg2Video;
  if (interlaced) *interlaced = second && (type.video.interlaceFlags & 1) != 0;
  const LSubtypeRow* row = RowOfSubtype(type.subtype);
  if (!row) {
    *format = LImageFormat();
    // The interlaced result has already been taken from the type; the other results get fixed
    // defaults here.
    if (frameRate) *frameRate = 30.0;
    if (bottomUp) *bottomUp = false;
    return true;
  }
  // The format holds only the magnitude of the height; its sign survives in bottomUp.
  int32_t height = b.height < 0 ? -b.height : b.height;
  *format = LImageFormat(row->pixelFormat, b.width, height);
  if (frameRate) *frameRate = FrameDurationToRate(type.video.avgTimePerFrame);
  if (bottomUp) *bottomUp = !IsYuvFourCC(b.compression) && b.height > 0;
  uint32_t x = type.video.pictAspectX, y = type.video.pictAspectY;
  // Equal cross products mean square pixels: 4:3 at 640x480 gives 1920 on both sides. They are
  // formed in 64 bits so that large sizes do not overflow.
  if (second && x != 0 && y != 0 && x != y && b.width > 0 && height > 0 &&
      int64_t(x) * height != int64_t(y) * b.width) {
    LRational aspect{int32_t(x), int32_t(y)};
    // Pixel aspect is picture aspect times height over width: 16:9 at 720x576 gives 9216:6480,
    // which is 64:45.
    LRational pixel = MultiplyRational(aspect, LRational{height, b.width});
    if (pixel.numerator > 0 && pixel.denominator > 0) format->SetPixelAspect(pixel);
  }
  return true;
}

LMediaType ImageFormatToMediaType(const LImageFormat& format, bool bottomUp, double frameRate) {
  const LSubtypeRow& row = RowOfFormat(format.format);
  LMediaType type;
  type.major = LMediaMajor::kVideo;
  type.subtype = row.subtype;
  bool square = format.aspectNum == 0 || format.aspectDen == 0 || format.aspectNum == format.aspectDen;
  type.formatType = square ? LMediaFormatType::kVideoInfo : LMediaFormatType::kVideoInfo2;
  // Adding 0.5 rounds to the nearest unit: 29.97003 gives 333666.67, stored as 333667, which reads
  // back as 29.97003.
  type.video.avgTimePerFrame = frameRate > 0 ? int64_t(10000000.0 / frameRate + 0.5) : 0;
  if (!square) {
    // The inverse of the reading above, left unreduced: 720x576 with pixels of 64:45 gives
    // 46080:25920, which is 16:9.
    type.video.pictAspectX = uint32_t(int64_t(format.width) * format.aspectNum);
    type.video.pictAspectY = uint32_t(int64_t(format.height) * format.aspectDen);
  }
  LBitmapHeader& b = type.video.bitmap;
  b.width = format.width;
  b.height = bottomUp ? format.height : -format.height;
  b.compression = row.compression;
  b.bitCount = uint16_t(format.format == kPixelBgra32 ? 32 : format.format == kPixelBgr24 ? 24
                        : IsI420PixelFormat(format.format) ? 12 : format.format == kPixelNone ? 0 : 16);
  b.sizeImage = uint32_t(format.GetPackedSize());
  return type;
}

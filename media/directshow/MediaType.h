// The media types the platform's graph pieces and the Windows Media reader
// describe their streams with: a major type, a subtype (a FOURCC, or one of
// the RGB codes below) and a typed format block (video information with or
// without picture aspect, DV source control, a wave format). And the
// translations between video types and LImageFormat, the frame-duration
// reading and the YUV FOURCC test.
#pragma once

#include <cstdint>

struct LImageFormat;

enum class LMediaMajor : uint8_t { kNone, kVideo, kAudio, kInterleaved };

enum class LMediaFormatType : uint8_t {
  kNone,
  kVideoInfo,
  kVideoInfo2,
  kMpegVideo,
  kMpeg2Video,
  kDvInfo,
  kWaveFormatEx,
};

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Subtypes. The uncompressed RGB ones have no FOURCC of their own; their
// codes are chosen never to collide with one.
inline constexpr uint32_t kSubtypeNone = 0;
inline constexpr uint32_t kSubtypeRgb32 = 0xE436EB7E;
inline constexpr uint32_t kSubtypeRgb24 = 0xE436EB7D;
inline constexpr uint32_t kSubtypeRgb565 = 0xE436EB7B;
inline constexpr uint32_t kSubtypeRgb555 = 0xE436EB7C;
inline constexpr uint32_t kSubtypeYuy2 = MakeFourCC('Y', 'U', 'Y', '2');
inline constexpr uint32_t kSubtypeIyuv = MakeFourCC('I', 'Y', 'U', 'V');
inline constexpr uint32_t kSubtypeI420 = MakeFourCC('I', '4', '2', '0');
inline constexpr uint32_t kSubtypePcm = 1;        // the wave format tags
inline constexpr uint32_t kSubtypeIeeeFloat = 3;

// The bitmap header of a video format: compression 0 is uncompressed RGB,
// 3 RGB with bit fields, anything else a FOURCC.
struct LBitmapHeader {
  int32_t width = 0;
  int32_t height = 0;  // positive: bottom-up rows for RGB
  uint16_t bitCount = 0;
  uint32_t compression = 0;
  uint32_t sizeImage = 0;
};

// Video information; the picture aspect and interlace flags belong to the
// second form only.
struct LVideoInfo {
  int64_t avgTimePerFrame = 0;  // 100-ns units
  uint32_t interlaceFlags = 0;
  uint32_t pictAspectX = 0;
  uint32_t pictAspectY = 0;
  LBitmapHeader bitmap;
};

// DV source and control packs of a DV stream.
struct LDvInfo {
  uint32_t auxSrc = 0, auxCtl = 0, auxSrc1 = 0, auxCtl1 = 0, videoAuxSrc = 0, videoAuxCtl = 0;
};

struct LMediaWaveFormat {
  uint16_t formatTag = 0;  // 1 PCM, 3 IEEE float, 0xFFFE extensible
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint16_t bitsPerSample = 0;
  uint16_t blockAlign = 0;
  uint32_t channelMask = 0;  // extensible formats only
};

struct LMediaType {
  LMediaMajor major = LMediaMajor::kNone;
  uint32_t subtype = kSubtypeNone;
  LMediaFormatType formatType = LMediaFormatType::kNone;
  uint32_t formatBytes = 0;  // the size the format block has on the wire
  // The block in use follows formatType.
  LVideoInfo video;
  LDvInfo dv;
  LMediaWaveFormat wave;
};

// Frames per second of an average frame time in 100-ns units: 0 and 333333
// give 30, 166667 60, 200000 50, 333667 29.97003, 400000 25, 416667 24,
// 417083 23.976, any other value 10,000,000 / value.
double FrameDurationToRate(int64_t avgTimePerFrame);

// The frame rate of a video type, with its average frame time; the two DV
// systems by their source-control packs; 0 for anything else.
double GetVideoFrameDuration(const LMediaType& type, int64_t* avgTimePerFrame);

// A video type as an image format. False for a format block that is not
// video information; an unlisted subtype gives an empty format (and true).
bool MediaTypeToImageFormat(const LMediaType& type, LImageFormat* format, double* frameRate, bool* interlaced,
                            bool* bottomUp);

// The video type of an image format: video information with picture aspect
// when the pixel aspect is not square.
LMediaType ImageFormatToMediaType(const LImageFormat& format, bool bottomUp, double frameRate);

bool IsYuvFourCC(uint32_t fourcc);

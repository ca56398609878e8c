// MakeVideoMediaType: an uncompressed picture described as a video media
// type, for the places that hand raw pictures to a graph piece (the Windows
// Media writer's input, the readers' own graph pieces, capture): sample and
// bit rate, frame time, the bitmap header and, for bit fields, the colour
// masks of the 16-bit RGB subtypes.
#pragma once

#include <cstdint>

#include "media/directshow/MediaType.h"

// One row of the readers' table of graph picture formats.
struct LPixelFormatDescriptor {
  int32_t pixelFormat = -1;  // LPixelFormat, -1 none
  uint32_t subtype = kSubtypeNone;
  uint32_t compression = 0;  // 0 RGB, 3 bit fields, else a FOURCC
};

struct LVideoMediaType {
  LMediaType type;  // video information (the second form when asked for)
  bool fixedSizeSamples = true;
  bool temporalCompression = false;
  uint32_t sampleSize = 0;  // bytes of one picture
  uint32_t bitRate = 0;     // bits per second
  uint32_t bitErrorRate = 0;
  int32_t sourceRect[4] = {};  // left, top, right, bottom
  int32_t targetRect[4] = {};
  uint32_t controlFlags = 0;
  uint32_t colorMasks[3] = {};  // red, green, blue of the bit-fields form
};

// False for a descriptor without subtype or pixel format, or a picture
// without pixels. bottomUp chooses positive (bottom-up) RGB rows; the YUV
// FOURCCs always have a positive height. The format block is 88 bytes
// (112 for the second form) plus 12 of colour masks for bit fields.
bool MakeVideoMediaType(const LPixelFormatDescriptor& descriptor, int32_t width, int32_t height, bool bottomUp,
                        double frameRate, bool videoInfo2, LVideoMediaType* out);

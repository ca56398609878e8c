// Writing one rendered frame as a still-image file (the image-sequence
// export calls these per frame). The file type follows the name's
// extension; the picture goes to a new file that then replaces the target.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/VideoFrame.h"
#include "image/ImageSaveOptions.h"

// The writer's record for frames.
struct LFrameImageOptions {
  LImageSaveOptions save;
  int32_t optionCode = 0;      // from the level of SaveFrameImageWithLevel
  bool convertedFrame = false;  // the frame handed over is a private copy
};

// The longest file name accepted; longer names are refused rather than cut,
// since cut names of numbered files would overwrite one another.
inline constexpr size_t kMaxFrameImageName = 259;

// Formats 0 to 9 are written as they are, others as BGR24. False for a name
// too long or of no writable type, a failed conversion or a failed write.
bool SaveFrameImage(const char16_t* fileName, const LVideoFrame& frame, const LFrameImageOptions& options);
// Quality 100; BGRA32 frames are written fully opaque. Levels 30, 50 and 70
// give option codes 2, 16 and 256.
bool SaveFrameImageWithLevel(const char16_t* fileName, const LVideoFrame& frame, int32_t level);
int32_t FrameImageOptionCode(int32_t level);

/*
 * Saves a rendered frame as a still picture. SaveFrameImageWithLevel builds the options, makes
 * BGRA32 frames opaque in a local frame and passes on to SaveFrameImage. That checks the name,
 * turns layouts the writer is not given directly into BGR24, and ends in WriteImage, which reports
 * success when the image front returns 0.
 */
#include "render/FrameImageFile.h"

#include "base/threads/SilentProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ConvertYuv.h"
#include "frame/ImageBuffer.h"
#include "image/still/StillImageFront.h"

namespace {

size_t NameLength(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

bool WriteImage(const char16_t* fileName, const LImageBuffer& image, const LFrameImageOptions& options) {
  // The front writes a new file and renames it over the target: a failed
  // write never leaves half a picture in place of an earlier one.
  LSilentProgressSink sink;
  LImageSaveRequest request;
  request.source = &image;
  request.path = fileName;
  request.options = &options.save;
  return WriteImageFile(sink, request) == 0;
}

}  // namespace

// Unlisted levels fall to 0, the same code a default LFrameImageOptions carries.
int32_t FrameImageOptionCode(int32_t level) {
  switch (level) {
    case 30:
      return 2;
    case 50:
      return 16;
    case 70:
      return 256;
    default:
      return 0;
  }
}

bool SaveFrameImage(const char16_t* fileName, const LVideoFrame& frame, const LFrameImageOptions& options) {
  // The count leaves out the terminator: 259 characters pass, 260 are refused.
  if (!fileName || NameLength(fileName) > kMaxFrameImageName || !frame.IsValid()) return false;
  const LImageBuffer& buffer = frame.buffer;
  // An inclusive range test: it relies on the packed layouts having consecutive format numbers
  // from kPixelBgra32 to kPixelRgbx32.
  if (buffer.format >= kPixelBgra32 && buffer.format <= kPixelRgbx32) return WriteImage(fileName, buffer, options);
  // NV12 has no CPU converter of its own to RGB: through I420 first.
  LImageBuffer i420;
  const LImageBuffer* from = &buffer;
  if (buffer.format == kPixelNv12) {
    if (!i420.Create(buffer.width, buffer.height, kPixelI420) || !ConvertNv12ToI420Limited(i420, buffer)) return false;
    from = &i420;
  }
  LImageBuffer bgr;
  if (!bgr.Create(buffer.width, buffer.height, kPixelBgr24) || !bgr.ConvertFrom(*from)) return false;
  return WriteImage(fileName, bgr, options);
}

bool SaveFrameImageWithLevel(const char16_t* fileName, const LVideoFrame& frame, int32_t level) {
  LFrameImageOptions options;
  options.save.jpeg.quality = 100;
  options.optionCode = FrameImageOptionCode(level);
  if (frame.buffer.format != kPixelBgra32) {
    options.convertedFrame = false;
    return SaveFrameImage(fileName, frame, options);
  }
  LVideoFrame opaque;
  if (!opaque.CopyFrom(frame) || !opaque.buffer.EnsureCpuMemory()) return false;
  uint8_t* bits = opaque.buffer.GetBits();
  // Alpha is byte 3 of each 4-byte pixel; rows step by stride0 since a row may be longer than 4 *
  // width.
  for (int32_t y = 0; y < opaque.buffer.height; ++y)
    for (int32_t x = 0; x < opaque.buffer.width; ++x) bits[y * opaque.buffer.stride0 + 4 * x + 3] = 255;
  options.convertedFrame = true;
  return SaveFrameImage(fileName, opaque, options);
}

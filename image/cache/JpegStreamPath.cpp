/*
 * Saves an image to a stream as JPEG and loads one back, using the general codecs with a silent
 * progress sink for saving. Loading decodes into a temporary picture first, then moves or converts
 * it into the caller's buffer, which is left reset on failure.
 */
#include "image/cache/JpegStreamPath.h"

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageFileType.h"
#include "image/ImageCodec.h"
#include "image/cache/WicDecoding.h"

bool SaveImageAsJpegToStream(LByteStream* stream, const LImageBuffer& buffer, int32_t quality) {
  // The two comparisons rely on the five accepted formats having consecutive values.
  if (!stream || !buffer.IsValid() || buffer.format < kPixelBgra32 || buffer.format > kPixelRgb555) return false;
  LImageSaveOptions options;
  options.jpeg.quality = quality < 1 ? 1 : quality > 100 ? 100 : quality;
  LSilentProgressSink sink;
  LImageEncodeRequest request{&buffer, kImageFileJpeg, &options, stream};
  return EncodeImage(sink, request) == 0;
}

bool LoadImageFromStream(LByteStream* stream, LImageBuffer& buffer) {
  LImageBuffer picture;
  if (!DecodeStreamImage(stream, picture)) {
    buffer.Reset();
    return false;
  }
  int32_t format = picture.format;
  // These two need no conversion, so the pixels are moved instead of copied.
  if (format == kPixelBgr24 || format == kPixelBgra32) {
    buffer.MoveFrom(picture);
    buffer.xPelsPerMeter = buffer.yPelsPerMeter = 0;
    return true;
  }
  if (format != kPixelRgb565 && format != kPixelArgb1555 && format != kPixelRgb555)
    format = PixelFormatHasAlpha(format) ? kPixelBgra32 : kPixelBgr24;
  buffer.Allocate(LImageFormat(format, picture.width, picture.height));
  if (!buffer.IsValid() || !buffer.ConvertFrom(picture)) {
    buffer.Reset();
    return false;
  }
  return true;
}

// WebP through libwebp: the incremental decoder writes straight into the
// target in 4096-byte steps with a cancel test after each; the encoder
// streams libwebp's output to the write stream through its writer hook.
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>

#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/formats/LibraryFormats.h"

namespace {

// How much more input each WebPIUpdate call may see, and so how often a cancel is noticed. A file
// of 10000 bytes is fed as 4096, 8192 and 10000.
constexpr size_t kWebpStep = 4096;

// The header is parsed first, so that animations and sizes that do not fit are refused before the
// target is allocated. A cancel before decoding starts gives 1.
int DecodeWebpData(LProgressSink& sink, const uint8_t* data, size_t size, LImageBuffer& target) {
  WebPDecoderConfig config;
  if (!data || size == 0 || !WebPInitDecoderConfig(&config)) return 2;
  if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK || config.input.has_animation) return 2;
  bool alpha = config.input.has_alpha != 0;
  if (!FitsCompressedData(config.input.width, config.input.height, size) ||
      !AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, config.input.width, config.input.height))
    return 2;
  sink.SetProgress(0.4);
  if (sink.IsCancelled()) return 1;
  WebPDecBuffer& out = config.output;
  out.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  out.width = config.input.width;
  out.height = config.input.height;
  // Makes libwebp write into the target's own rows and keeps WebPFreeDecBuffer from freeing them.
  // The stride and size below tell it where each row starts and where the buffer ends.
  out.is_external_memory = 1;
  out.u.RGBA.rgba = target.GetBits();
  out.u.RGBA.stride = static_cast<int>(target.stride0);
  out.u.RGBA.size = target.stride0 * static_cast<size_t>(target.height);
  // The decoder keeps pointers into config, so config has to stay alive until WebPIDelete.
  WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
  if (!decoder) {
    WebPFreeDecBuffer(&out);
    return 2;
  }
  int result = 2;
  size_t offset = 0;
  VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
  while (offset < size) {
    offset = std::min(offset + kWebpStep, size);
    // WebPIUpdate takes the data from its beginning each time, with offset as the length available
    // so far, not just the new bytes. SUSPENDED only means that it wants more.
    status = WebPIUpdate(decoder, data, offset);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) break;
    sink.SetProgress(0.4 + 0.6 * static_cast<double>(offset) / static_cast<double>(size));
    // A cancel inside the loop is a failure: the target holds part of a picture.
    if (sink.IsCancelled()) {
      status = VP8_STATUS_USER_ABORT;
      break;
    }
  }
  // A truncated file runs out of input while still SUSPENDED, so it ends as 2 although the loop
  // reached the end.
  if (status == VP8_STATUS_OK && offset == size) result = 0;
  WebPIDelete(decoder);
  WebPFreeDecBuffer(&out);
  sink.SetProgress(1.0);
  return result;
}

// libwebp's writer hook: 1 continues and 0 makes WebPEncode fail. A short write counts as a
// failure, since the file would lack bytes.
int WriteWebpOutput(const uint8_t* data, size_t size, const WebPPicture* picture) {
  if (!data || size == 0 || !picture || !picture->custom_ptr) return 0;
  uint64_t done = 0;
  auto* stream = static_cast<LByteStream*>(picture->custom_ptr);
  return stream->Write(data, size, &done) == kStreamOk && done == size ? 1 : 0;
}

// Here too 0 stops the encoder and 1 lets it go on. A percent of 50 is reported as 0.5 of the
// encode sink's own range.
int ReportWebpProgress(int percent, const WebPPicture* picture) {
  auto* sink = static_cast<LProgressSink*>(picture->user_data);
  if (!sink) return 1;
  sink->SetProgress(std::min(percent, 100) * 0.01);
  return sink->IsCancelled() ? 0 : 1;
}

// Fills the picture by the source format; I420 planes are only pointed at.
int ImportWebpPicture(LProgressSink& sink, const LImageBuffer& source, WebPPicture& picture) {
  if (!WebPPictureInit(&picture)) return 2;
  sink.SetProgress(0.2);
  if (sink.IsCancelled()) return 1;
  picture.width = source.width;
  picture.height = source.height;
  auto& image = const_cast<LImageBuffer&>(source);
  uint8_t* bits = image.PeekBits();
  if (!bits) return 2;
  int stride = static_cast<int>(source.stride0);
  switch (source.format) {
    // use_argb has to be set before the import: without it libwebp converts the pixels to YUV
    // 4:2:0 at once and loses colour detail, even for lossless saving.
    case kPixelBgra32: picture.use_argb = 1; return WebPPictureImportBGRA(&picture, bits, stride) ? 0 : 2;
    case kPixelBgr24: picture.use_argb = 1; return WebPPictureImportBGR(&picture, bits, stride) ? 0 : 2;
    case kPixelRgba32: picture.use_argb = 1; return WebPPictureImportRGBA(&picture, bits, stride) ? 0 : 2;
    case kPixelI420:
    case kPixelI420Full: {
      picture.use_argb = 0;
      picture.colorspace = WEBP_YUV420;
      // An odd height rounds up. With height 5, stride0 8 and stride1 4 there are 3 chroma rows,
      // so U starts at byte 40 and V at byte 52.
      uint64_t chromaRows = (static_cast<uint64_t>(source.height) + 1) / 2;
      picture.y = bits;
      picture.y_stride = stride;
      picture.u = bits + source.stride0 * static_cast<uint64_t>(source.height);
      picture.v = picture.u + source.stride1 * chromaRows;
      picture.uv_stride = static_cast<int>(source.stride1);
      return 0;
    }
    default: return 2;
  }
}

int EncodeWebpPicture(LProgressSink& sink, const LImageBuffer& source, const LWebpSaveOptions& options,
                      LByteStream* stream) {
  WebPPicture picture;
  WebPConfig config;
  int result = ImportWebpPicture(sink, source, picture);
  if (result == 0) {
    // The preset fills the whole config, so lossless has to be set after it or would be
    // overwritten.
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(options.quality)))
      result = 2;
    else {
      config.lossless = options.lossless == 1 ? 1 : 0;
      if (!WebPValidateConfig(&config)) result = 2;
    }
  }
  if (result == 0 && sink.IsCancelled()) result = 1;
  LSubProgressSink encodeSink(&sink, 0.4, 0.6);
  if (result == 0) {
    picture.writer = WriteWebpOutput;
    picture.custom_ptr = stream;
    picture.progress_hook = ReportWebpProgress;
    picture.user_data = &encodeSink;
    if (!WebPEncode(&config, &picture)) result = 2;
  }
  // These planes lie in the source's memory, so the picture lets go of them before it is freed.
  if (IsI420PixelFormat(source.format)) picture.y = picture.u = picture.v = nullptr;
  WebPPictureFree(&picture);
  return result;
}

}  // namespace

int DecodeWebpImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"WebP");
  if (sink.IsCancelled()) return 1;
  LStringA data;
  if (!ReadStreamRest(request.stream, data)) return 2;
  if (sink.IsCancelled()) return 1;
  LSubProgressSink decodeSink(&sink, 0.5, 0.5);
  int result = DecodeWebpData(decodeSink, reinterpret_cast<const uint8_t*>(data.data), data.length, *request.target);
  // The depth follows the format DecodeWebpData chose from the file's alpha flag, and is set only
  // on success.
  if (result == 0) request.sourceBitDepth = request.target->format == kPixelBgra32 ? 32 : 24;
  return result;
}

int EncodeWebpImage(LProgressSink& sink, const LImageBuffer& source, const LWebpSaveOptions& options,
                    LByteStream* stream) {
  ShowEncodingText(sink, u"WebP");
  // Tested before the import, so no encoding is done just for WriteWebpOutput to refuse the first
  // block.
  if (!stream) return 2;
  LSubProgressSink encodeSink(&sink, 0.1, 0.9);
  return EncodeWebpPicture(encodeSink, source, options, stream);
}

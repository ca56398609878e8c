// JPEG XR through jxrlib's programs: JxrDecApp turns the file into an
// uncompressed TIFF that our TIFF reader decodes; JxrEncApp encodes a BMP
// we write (24-bit, or 32-bit with alpha), each in a work folder of its own
// (image/formats/CodecTools.h).
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/bytes/MemoryStreams.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/PixelCopies.h"
#include "image/formats/CodecTools.h"
#include "image/formats/JpegXrFormats.h"

int DecodeJpegXrImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"JPEG XR");
  LStringA data, tiff;
  if (!ReadStreamRest(request.stream, data)) return 2;
  const char16_t* arguments[] = {u"-i", kCodecToolInput, u"-o", kCodecToolOutput, nullptr};
  LSubProgressSink toolSink(&sink, 0.0, 0.7);
  int result = ConvertWithCodecTool(toolSink, u"JxrDecApp", arguments, u"image.jxr", u"image.tif", data.data,
                                    data.length, tiff);
  if (result != 0) return result;
  // A TIFF the TIFF reader refuses is not the picture, whatever its fallback makes of it.
  return DecodeToolOutput(sink, DecodeTiffImage, tiff, request) == 0 ? 0 : 2;
}

int EncodeJpegXrImage(LProgressSink& sink, const LImageBuffer& source, const LJpegXrSaveOptions& options,
                      LByteStream* stream) {
  ShowEncodingText(sink, u"JPEG XR");
  if (!stream) return 2;
  // The quality is a percentage: values outside 0..100 are clamped, and
  // compression 0 or quality 100 ask for lossless coding.
  int32_t quality = std::clamp(options.quality, 0, 100);
  bool lossless = options.compression == 0 || quality == 100;
  // JxrEncApp reads 24-bit BMPs and 32-bit BMPs with alpha.
  LImageBuffer converted;
  const LImageBuffer* pixels = &source;
  if (source.format != kPixelBgra32 && source.format != kPixelBgr24) {
    if (!ConvertedCopy(source, converted, source.format == kPixelRgb565 ? kPixelBgr24 : kPixelBgra32)) return 2;
    pixels = &converted;
  }
  LStringA bmp;
  auto* bmpStream = new LMemoryWriteStream(&bmp);
  LBmpSaveOptions bmpOptions;
  bmpOptions.depth = pixels->format == kPixelBgra32 ? 2 : 1;
  LSubProgressSink bmpSink(&sink, 0.0, 0.2);
  int result = EncodeBmpImage(bmpSink, *pixels, bmpOptions, bmpStream);
  bmpStream->Release();
  if (result != 0) return result;
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", lossless ? 1.0 : quality * 0.01);
  std::u16string level(text, text + std::char_traits<char>::length(text));
  const char16_t* arguments[] = {u"-i", kCodecToolInput, u"-o", kCodecToolOutput, u"-q", level.c_str(), nullptr};
  LStringA jxr;
  result = ConvertWithCodecTool(sink, u"JxrEncApp", arguments, u"image.bmp", u"image.jxr", bmp.data, bmp.length, jxr);
  if (result != 0) return result;
  return WriteEncodedBlock(sink, stream, jxr.data, jxr.length);
}

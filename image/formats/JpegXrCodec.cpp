// JPEG XR through jxrlib's programs: JxrDecApp turns the file into an
// uncompressed TIFF that our TIFF reader decodes; JxrEncApp encodes a BMP
// we write (24-bit, or 32-bit with alpha), each in a work folder of its own
// (image/formats/CodecTools.h).
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/MemoryStreams.h"
#include "base/ProgressSink.h"
#include "base/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/PixelCopies.h"
#include "image/formats/CodecTools.h"
#include "image/formats/JpegXrFormats.h"

int DecodeJpegXrImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"JPEG XR");
  char16_t tool[kMaxPath];
  LStringA data;
  if (!FindCodecTool(u"JxrDecApp", tool) || !ReadStreamRest(request.stream, data)) return 2;
  if (sink.IsCancelled()) return 1;
  LCodecWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string input = folder.File(u"image.jxr"), output = folder.File(u"image.tif");
  if (!WriteCodecToolFile(input, data.data, data.length)) return 2;
  sink.SetProgress(0.1);
  const char16_t* arguments[] = {tool, u"-i", input.c_str(), u"-o", output.c_str(), nullptr};
  int result = RunCodecTool(sink, arguments);
  if (result != 0) return result;
  LStringA tiff;
  if (!ReadCodecToolFile(output, tiff)) return 2;
  auto* stream = new LMemoryReadStream(reinterpret_cast<const uint8_t*>(tiff.data), tiff.length);
  LSubProgressSink tiffSink(&sink, 0.7, 0.3);
  LImageCodecRequest tiffRequest{stream, request.target, 0};
  result = DecodeTiffImage(tiffSink, tiffRequest);
  stream->Release();
  if (result != 0) return 2;
  // The TIFF reader keeps only 8-bit BGR and BGRA.
  request.sourceBitDepth = request.target->format == kPixelBgra32 ? 32 : 24;
  return 0;
}

int EncodeJpegXrImage(LProgressSink& sink, const LImageBuffer& source, const LJpegXrSaveOptions& options,
                      LByteStream* stream) {
  ShowEncodingText(sink, u"JPEG XR");
  char16_t tool[kMaxPath];
  if (!stream || !FindCodecTool(u"JxrEncApp", tool)) return 2;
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
  LCodecWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string input = folder.File(u"image.bmp"), output = folder.File(u"image.jxr");
  if (!WriteCodecToolFile(input, bmp.data, bmp.length)) return 2;
  char text[16];
  std::snprintf(text, sizeof text, "%.2f", lossless ? 1.0 : quality * 0.01);
  std::u16string level(text, text + std::char_traits<char>::length(text));
  const char16_t* arguments[] = {tool, u"-i", input.c_str(), u"-o", output.c_str(), u"-q", level.c_str(), nullptr};
  result = RunCodecTool(sink, arguments);
  if (result != 0) return result;
  LStringA jxr;
  if (!ReadCodecToolFile(output, jxr)) return 2;
  return WriteEncodedBlock(sink, stream, jxr.data, jxr.length);
}

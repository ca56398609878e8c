// HEIF through libheif's own programs: heif-convert turns the file into a
// PNG that our PNG reader decodes, heif-enc turns our PNG into a HEIF, each
// in a work folder of its own (image/formats/CodecTools.h).
#include <string>

#include "base/bytes/MemoryStreams.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/formats/CodecTools.h"
#include "image/formats/HeifBoxes.h"
#include "image/formats/HeifFormats.h"

int DecodeHeifImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"HEIF");
  LStringA data, png;
  if (!ReadStreamRest(request.stream, data)) return 2;
  // The primary image's size, from the file's own boxes: a picture past the
  // pixel budget is refused before the tool spends time on it.
  LHeifPrimaryInfo primary;
  if (ReadHeifPrimaryInfo(reinterpret_cast<const uint8_t*>(data.data), data.length, &primary) &&
      !FitsPixelBudget(primary.properties.width, primary.properties.height))
    return 2;
  // A file of several top-level images comes out as "image-1.png" and on,
  // without telling which is the primary one: that is not a decode of this file.
  const char16_t* arguments[] = {kCodecToolInput, kCodecToolOutput, nullptr};
  LSubProgressSink toolSink(&sink, 0.0, 0.7);
  int result = ConvertWithCodecTool(toolSink, u"heif-convert", arguments, u"image.heic", u"image.png", data.data,
                                    data.length, png);
  if (result != 0) return result;
  return DecodeToolOutput(sink, DecodePngImage, png, request);
}

int EncodeHeifImage(LProgressSink& sink, const LImageBuffer& source, const LHeifSaveOptions& options,
                    LByteStream* stream) {
  ShowEncodingText(sink, u"HEIF");
  bool lossless = options.lossless == 1;
  if (!stream || (!lossless && (options.quality < 0 || options.quality > 100))) return 2;
  LStringA png, heif;
  LMemoryWriteStream* pngStream = new LMemoryWriteStream(&png);
  LSubProgressSink pngSink(&sink, 0.0, 0.2);
  LPngSaveOptions pngOptions;
  int result = EncodePngImage(pngSink, source, &pngOptions, pngStream);
  pngStream->Release();
  if (result != 0) return result;
  std::string digits = std::to_string(options.quality);
  std::u16string quality(digits.begin(), digits.end());
  const char16_t* lossy[] = {u"-q", quality.c_str(), u"-o", kCodecToolOutput, kCodecToolInput, nullptr};
  const char16_t* exact[] = {u"-L", u"-p", u"chroma=444", u"--matrix_coefficients=0", u"-o", kCodecToolOutput,
                             kCodecToolInput, nullptr};
  result = ConvertWithCodecTool(sink, u"heif-enc", lossless ? exact : lossy, u"image.png", u"image.heic", png.data,
                                png.length, heif);
  if (result != 0) return result;
  return WriteEncodedBlock(sink, stream, heif.data, heif.length);
}

// HEIF through libheif's own programs: heif-convert turns the file into a
// PNG that our PNG reader decodes, heif-enc turns our PNG into a HEIF, each
// in a work folder of its own (image/formats/CodecTools.h).
#include <string>

#include "base/MemoryStreams.h"
#include "base/ProgressSink.h"
#include "base/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/formats/CodecTools.h"
#include "image/formats/HeifFormats.h"

int DecodeHeifImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"HEIF");
  char16_t tool[kMaxPath];
  LStringA data;
  if (!FindCodecTool(u"heif-convert", tool) || !ReadStreamRest(request.stream, data)) return 2;
  if (sink.IsCancelled()) return 1;
  LCodecWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string input = folder.File(u"image.heic"), output = folder.File(u"image.png");
  if (!WriteCodecToolFile(input, data.data, data.length)) return 2;
  sink.SetProgress(0.1);
  const char16_t* arguments[] = {tool, input.c_str(), output.c_str(), nullptr};
  int result = RunCodecTool(sink, arguments);
  if (result != 0) return result;
  sink.SetProgress(0.7);
  // A file of several top-level images comes out as "image-1.png" and on,
  // without telling which is the primary one: that is not a decode of this file.
  LStringA png;
  if (!ReadCodecToolFile(output, png)) return 2;
  auto* stream = new LMemoryReadStream(reinterpret_cast<const uint8_t*>(png.data), png.length);
  LSubProgressSink pngSink(&sink, 0.7, 0.3);
  LImageCodecRequest pngRequest{stream, request.target, 0};
  result = DecodePngImage(pngSink, pngRequest);
  stream->Release();
  if (result == 0) request.sourceBitDepth = pngRequest.sourceBitDepth;
  return result;
}

int EncodeHeifImage(LProgressSink& sink, const LImageBuffer& source, const LHeifSaveOptions& options,
                    LByteStream* stream) {
  ShowEncodingText(sink, u"HEIF");
  bool lossless = options.lossless == 1;
  if (!lossless && (options.quality < 0 || options.quality > 100)) return 2;
  char16_t tool[kMaxPath];
  if (!stream || !FindCodecTool(u"heif-enc", tool)) return 2;
  LStringA png;
  LMemoryWriteStream* pngStream = new LMemoryWriteStream(&png);
  LSubProgressSink pngSink(&sink, 0.0, 0.2);
  LPngSaveOptions pngOptions;
  int result = EncodePngImage(pngSink, source, &pngOptions, pngStream);
  pngStream->Release();
  if (result != 0) return result;
  LCodecWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string input = folder.File(u"image.png"), output = folder.File(u"image.heic");
  if (!WriteCodecToolFile(input, png.data, png.length)) return 2;
  std::string digits = std::to_string(options.quality);
  std::u16string quality(digits.begin(), digits.end());
  const char16_t* lossyArguments[] = {tool, u"-q", quality.c_str(), u"-o", output.c_str(), input.c_str(), nullptr};
  const char16_t* losslessArguments[] = {tool, u"-L", u"-p", u"chroma=444", u"--matrix_coefficients=0",
                                         u"-o", output.c_str(), input.c_str(), nullptr};
  result = RunCodecTool(sink, lossless ? losslessArguments : lossyArguments);
  if (result != 0) return result;
  sink.SetProgress(0.9);
  LStringA heif;
  if (!ReadCodecToolFile(output, heif)) return 2;
  return WriteEncodedBlock(sink, stream, heif.data, heif.length);
}

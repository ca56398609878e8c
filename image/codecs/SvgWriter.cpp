// The SVG writer: a document of the picture's size whose only content is an
// image element carrying the picture as a base64 PNG in a data URI.
#include <cstdio>

#include "base/bytes/Base64.h"
#include "base/bytes/ByteStream.h"
#include "base/bytes/MemoryStreams.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/FormatCodecs.h"
#include "image/ImageSaveOptions.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"
#include "image/codecs/XmpMetadata.h"

namespace {

int WriteSvgDocument(const LImageBuffer& source, LByteStream* stream, LProgressSink& sink, const LStringA& base64) {
  char size[64];
  std::snprintf(size, sizeof size, "%u", static_cast<uint32_t>(source.width));
  LStringA width;
  width.Append(size);
  std::snprintf(size, sizeof size, "%u", static_cast<uint32_t>(source.height));
  LStringA height;
  height.Append(size);
  LStringA text;
  if (!text.Reserve(base64.length + 1024)) return 2;
  bool ok = text.Append(
                "<svg\r\n xmlns=\"http://www.w3.org/2000/svg\"\r\n xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n"
                " version=\"1.1\"\r\n width=\"") &&
            text.Append(width) && text.Append("\"\r\n height=\"") && text.Append(height) &&
            text.Append("\">\r\n") && WriteXmpMetadataBlock(text) && text.Append(" <g>\r\n    <image x=\"0\" y=\"0\" width=\"") &&
            text.Append(width) && text.Append("\" height=\"") && text.Append(height) &&
            text.Append("\"\r\n       xlink:href=\"data:image/png;base64,") && text.Append(base64) &&
            text.Append("\"/>\r\n </g>\r\n</svg>\r\n");
  if (!ok) return 2;
  if (sink.IsCancelled()) return 1;
  return WriteCodecBytes(stream, text.data, text.length) ? 0 : 2;
}

}  // namespace

int EncodeSvgImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  LSubProgressSink pngStage(&sink, 0.0, 0.8);
  LStringA png;
  auto* memory = new LMemoryWriteStream(&png);
  LSilentProgressSink silent;
  LImageSaveOptions defaults;
  int pngResult = EncodePngImage(silent, source, &defaults.png, memory);
  memory->Release();
  // No PNG, no picture: an empty image element would pass for a saved file.
  if (pngResult != 0 || png.length == 0) return 2;
  LStringA base64;
  const uint64_t expected = (png.length + 2) / 3 * 4;
  if (!base64.Reserve(expected > 259 ? expected + 1 : 260)) return 2;
  Base64EncodeAppend(png.data, png.length, &base64, kBase64NoLineBreaks);
  // The encoder appends nothing when the text cannot hold it all.
  if (base64.length != expected) return 2;
  if (pngStage.IsCancelled()) return 1;
  pngStage.SetProgress(1.0);
  LSubProgressSink writeStage(&sink, 0.8, 0.2);
  return WriteSvgDocument(source, stream, writeStage, base64);
}

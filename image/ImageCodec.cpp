/*
 * Dispatches still-image decoding and encoding to one codec per file type code. DecodeImage checks
 * the request, empties the target, lets RunDecoder pick the reader, and then turns the reader's
 * result into the 0, 1 or 2 that callers see. EncodeImage does the same for saving, with default
 * options when the request brings none. Both show an error text when a codec reports failure,
 * while a bad request or a code without a codec fails silently with 2.
 */
#include "image/ImageCodec.h"

#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/FormatCodecs.h"
#include "image/codecs/RasterCodecs.h"
#include "image/formats/ExrFormats.h"
#include "image/formats/HeifFormats.h"
#include "image/formats/JpegXrFormats.h"
#include "image/formats/LibraryFormats.h"
#include "image/formats/PgfFormats.h"
#include "image/formats/RawFormats.h"
#include "image/indexed/GifWriter.h"

namespace {

constexpr const char16_t* kNotLoaded = u"The image could not be loaded.";
constexpr const char16_t* kNotSaved = u"The image could not be saved";

// Returns the codec's own result, or -1 when the code has no case, which lets DecodeImage tell a
// missing reader from a failed read.
int RunDecoder(LProgressSink& sink, LImageDecodeRequest& request) {
  LImageCodecRequest codec{request.stream, request.target, 0};
  int result = 2;
  // Code 1 and the codes 19 to 34 share one raw reader, so they are folded into case 1; code 26,
  // for example, goes to DecodeRawImage.
  bool cameraRaw = request.type == 1 || (request.type >= 19 && request.type <= 34);
  switch (cameraRaw ? 1 : request.type) {
    case 1: result = DecodeRawImage(sink, codec); break;
    case 0: result = DecodeBmpImage(sink, codec); break;
    case 2: result = DecodeGifImage(sink, codec); break;
    case 3: result = DecodeHeifImage(sink, codec); break;
    case 4:
    case 5: result = DecodeJpegImage(sink, codec); break;
    case 6: result = DecodeJpegXrImage(sink, codec); break;
    case 7: result = DecodeJpeg2000Image(sink, codec); break;
    case 8: result = DecodeOpenExrImage(sink, codec); break;
    case 9: result = DecodePcxImage(sink, codec); break;
    case 10: result = DecodePgfImage(sink, codec); break;
    case 12: result = DecodePngImage(sink, codec); break;
    case 13:
    case 14:
    case 15:
    case 16: result = DecodePnmImage(sink, codec); break;
    case 17: result = DecodePsdImage(sink, codec); break;
    case 18: result = DecodeSunRasterImage(sink, codec); break;
    case 36: result = DecodeTgaImage(sink, codec); break;
    case 37: result = DecodeTiffImage(sink, codec); break;
    case 38: result = DecodeWbmpImage(sink, codec); break;
    case 39: result = DecodeWebpImage(sink, codec); break;
    case 40: result = DecodeMpoImage(sink, codec); break;
    default: return -1;  // no reader in this build
  }
  // The codec works on its own record, so the depth has to be copied back; without this the caller
  // would keep the 0 set by DecodeImage.
  request.sourceBitDepth = codec.sourceBitDepth;
  return result;
}

}  // namespace

int DecodeImage(LProgressSink& sink, LImageDecodeRequest& request) {
  if (sink.IsCancelled()) return 1;
  if (!request.stream || !request.target) return 2;
  // Cleared before the type check, so that a refused type does not report the depth of an earlier
  // decode.
  request.sourceBitDepth = 0;
  if (request.type < 0 || request.type > 40) return 2;
  // A failed decode must never leave an older picture behind that would
  // then pass as the result; so SVG, which has no reader, always fails.
  request.target->Reset();
  int result = request.type == 35 ? 0 : RunDecoder(sink, request);
  // No reader for this code: the caller gets an ordinary failure, but no error text is shown.
  if (result == -1) return 2;
  if (result == 0) {
    // A codec's 0 is not enough: success also needs a valid picture in the target, otherwise it
    // counts as a failed load.
    if (request.target->IsValid()) return 0;
    sink.ShowError(kNotLoaded);
    return 2;
  }
  if (result == 2) {
    sink.ShowError(kNotLoaded);
    return 2;
  }
  return result;
}

int EncodeImage(LProgressSink& sink, const LImageEncodeRequest& request) {
  if (!request.source || !request.source->IsValid() || !request.stream) return 2;
  if (request.type < 0 || request.type > 39) return 2;
  LImageSaveOptions defaults;
  // The defaults live at function scope because this reference may point at them until the codec
  // returns.
  const LImageSaveOptions& options = request.options ? *request.options : defaults;
  int result;
  switch (request.type) {
    case 0: result = EncodeBmpImage(sink, *request.source, options.bmp, request.stream); break;
    case 2: result = WriteGifImage(sink, *request.source, request.stream); break;
    case 3: result = EncodeHeifImage(sink, *request.source, options.heif, request.stream); break;
    case 4: result = EncodeJpegImage(sink, *request.source, options.jpeg.quality, request.stream); break;
    case 6: result = EncodeJpegXrImage(sink, *request.source, options.jpegXr, request.stream); break;
    case 7: result = EncodeJpeg2000Image(sink, *request.source, options.jpeg2000, request.stream); break;
    case 9: result = EncodePcxImage(sink, *request.source, request.stream); break;
    case 10: result = EncodePgfImage(sink, *request.source, options.pgf, request.stream); break;
    case 12: result = EncodePngImage(sink, *request.source, &options.png, request.stream); break;
    case 13:
    case 14:
    case 15:
    // The type code is not handed on, so the four codes differ here only through options.pnm,
    // whose default kind 5 stands for "P6".
    case 16: result = EncodePnmImage(sink, *request.source, options.pnm, request.stream); break;
    case 17: result = EncodePsdImage(sink, *request.source, request.stream); break;
    case 18: result = EncodeSunRasterImage(sink, *request.source, request.stream); break;
    case 35: result = EncodeSvgImage(sink, *request.source, request.stream); break;
    case 36: result = EncodeTgaImage(sink, *request.source, request.stream); break;
    case 37: result = EncodeTiffImage(sink, *request.source, request.stream); break;
    case 38: result = EncodeWbmpImage(sink, *request.source, request.stream); break;
    case 39: result = EncodeWebpImage(sink, *request.source, options.webp, request.stream); break;
    default: return 2;
  }
  // Only a failure gets the text; a cancelled save returns 1 without one.
  if (result == 2) sink.ShowError(kNotSaved);
  return result;
}

// PNG reading and writing through libpng: BGR24 or BGRA32 rows, the
// orientation of an "eXIf" chunk, and pHYs as resolution.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "base/bytes/ByteStream.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/ExifOrientation.h"
#include "image/FormatCodecs.h"
#include "image/PixelCopies.h"
#include "image/PngExif.h"

namespace {

// Read cursor over the file bytes, which it borrows. position never passes size, so size -
// position cannot wrap.
struct LPngSource {
  const uint8_t* data;
  uint64_t size;
  uint64_t position;
};

void ReadFromBlock(png_structp png, png_bytep out, size_t n) {
  LPngSource* source = static_cast<LPngSource*>(png_get_io_ptr(png));
  // png_error does not return, so a short block never reaches the copy below.
  if (n > source->size - source->position) png_error(png, "short data");
  std::memcpy(out, source->data + source->position, n);
  source->position += n;
}

// libpng requires that an error handler does not return. The jump lands in the setjmp branch of
// the decoder or encoder that created the struct, which frees everything.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// Bit depth as the platform's decoders report it: palette images their
// index bits, grey 8 (indexed) or 16, colour 24/48, with alpha 32/64.
int32_t ReportedBitDepth(int colourType, int depth) {
  switch (colourType) {
    // Two-bit palettes are reported as 4; the depths 1, 4 and 8 pass unchanged.
    case PNG_COLOR_TYPE_PALETTE: return depth == 2 ? 4 : depth;
    case PNG_COLOR_TYPE_GRAY: return depth == 16 ? 16 : 8;
    case PNG_COLOR_TYPE_RGB: return depth * 3;
    default: return depth == 16 ? 64 : 32;  // grey or colour with alpha
  }
}

// What DecodePngBody hands back to its caller. rows is freed by DecodePngImage, since a libpng
// error leaves the body by a jump and skips any cleanup written there.
struct LPngDecodeState {
  LImageBuffer* target;
  png_bytep* rows = nullptr;
  int32_t bitDepth = 0;
  int32_t xPelsPerMeter = 0;
  int32_t yPelsPerMeter = 0;
  uint64_t dataSize = 0;
};

// Sets up the conversions, allocates the target and reads the rows straight into it. Returns 0
// when done, 1 when cancelled and 2 when the size or memory is refused; libpng errors do not
// return here at all.
int DecodePngBody(LProgressSink& sink, png_structp png, png_infop info, LPngDecodeState& state) {
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  state.bitDepth = ReportedBitDepth(colourType, depth);
  // Transparency can also come from a tRNS chunk, which palette, grey and RGB images may carry
  // without an alpha colour type.
  bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  // Together these calls bring every colour type to 8-bit BGR or BGRA: palettes, low-depth grey
  // and tRNS are expanded, 16-bit samples cut to 8, and grey spread over three channels.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  if (!alpha) png_set_strip_alpha(png);
  png_set_interlace_handling(png);
  // Must follow the conversions and precede png_get_rowbytes, which then gives the size of the
  // converted row instead of the stored one.
  png_read_update_info(png, info);
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
    // pHYs holds unsigned 32-bit values; one that does not fit the signed field counts as no
    // resolution.
    state.xPelsPerMeter = resX <= 0x7FFFFFFF ? static_cast<int32_t>(resX) : 0;
    state.yPelsPerMeter = resY <= 0x7FFFFFFF ? static_cast<int32_t>(resY) : 0;
  }
  // Deflate packs at most 1032 bytes into one, so a size the data cannot
  // cover is refused before anything is allocated.
  if (uint64_t{png_get_rowbytes(png, info)} * height / 1032 > state.dataSize) return 2;
  LImageBuffer& target = *state.target;
  if (!AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, width, height)) return 2;
  state.rows = static_cast<png_bytep*>(AllocIfMemoryAvailable(uint64_t{height} * sizeof(png_bytep)));
  if (!state.rows) return 2;
  uint8_t* bits = target.GetBits();
  for (png_uint_32 y = 0; y < height; ++y) state.rows[y] = bits + target.stride0 * y;
  sink.SetProgress(0.0);
  if (sink.IsCancelled()) return 1;
  // An interlaced image takes 7 passes over all rows, so 100 rows make 700 progress steps.
  int passes = interlace ? png_set_interlace_handling(png) : 1;
  LProgressSteps steps(sink);
  uint64_t total = uint64_t{height} * static_cast<uint64_t>(passes);
  uint64_t done = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      // Each pass adds its own pixels to what earlier passes left in the row, so every pass must
      // get the same row pointers with their contents kept.
      png_read_row(png, state.rows[y], nullptr);
      if (!steps.Report(static_cast<double>(++done) / static_cast<double>(total))) return 1;
    }
  }
  return 0;
}

}  // namespace

int DecodePngImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"PNG");
  LStringA data;
  if (!ReadStreamRest(request.stream, data)) return 2;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data);
  if (data.length < 8 || png_sig_cmp(bytes, 0, 8) != 0) return 2;
  // Read from the raw bytes by a separate chunk walk, so it does not depend on libpng knowing the
  // eXIf chunk.
  int32_t orientation = ReadPngExifOrientation(bytes, data.length);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return 2;
  png_infop info = png_create_info_struct(png);
  LPngSource source{bytes, data.length, 0};
  LPngDecodeState state{request.target};
  state.dataSize = data.length;
  // setjmp returns 0 at first and 1 when OnPngError jumps back. It has to be armed before any
  // further libpng call that can fail, and this branch also drops a partly filled target.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    CheckedFree(state.rows);
    request.target->Reset();
    return 2;
  }
  png_set_read_fn(png, &source, ReadFromBlock);
  // Lifts libpng's default limit on width and height to the largest size PNG allows; the size test
  // against the data length in DecodePngBody does the bounding instead.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  int result = DecodePngBody(sink, png, info, state);
  // Freed before the result is looked at, so success, cancel and refusal share one cleanup.
  png_destroy_read_struct(&png, &info, nullptr);
  CheckedFree(state.rows);
  if (result != 0) return result;
  ApplyExifOrientation(*request.target, orientation);
  SetDecodedResolution(*request.target, state.xPelsPerMeter, state.yPelsPerMeter);
  request.sourceBitDepth = state.bitDepth;
  return 0;
}

namespace {

void WriteToString(png_structp png, png_bytep data, size_t n) {
  LStringA* out = static_cast<LStringA*>(png_get_io_ptr(png));
  // Grows the string before the copy, with one byte to spare. Running out of memory goes through
  // png_error to the setjmp branch of EncodePngImage.
  if (!out->Reserve(out->length + n + 1)) png_error(png, "no memory");
  std::memcpy(out->data + out->length, data, n);
  out->length += n;
}
// The output stays in memory, so there is nothing to flush.
void FlushNothing(png_structp) {}

// Expects BGRA32 or BGR24 only, which EncodePngImage ensures. Returns 0, or 1 when cancelled;
// errors jump out.
int EncodePngBody(LProgressSink& sink, png_structp png, png_infop info, const LImageBuffer& image) {
  bool alpha = image.format == kPixelBgra32;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  double xdpi, ydpi;
  if (SaveResolutionDpi(image, xdpi, ydpi)) {
    // pHYs counts pixels per metre: 96 dpi gives 96 / 0.0254 + 0.5 = 3780.03, stored as 3780.
    png_set_pHYs(png, info, static_cast<png_uint_32>(xdpi / 0.0254 + 0.5), static_cast<png_uint_32>(image.yPelsPerMeter),
                 PNG_RESOLUTION_METER);
  }
  png_write_info(png, info);
  // PNG stores RGB order, so libpng swaps red and blue as it writes each row; the image itself is
  // not changed.
  png_set_bgr(png);
  const uint8_t* bits = ImagePlane(image, 0);
  LProgressSteps steps(sink);
  for (int32_t y = 0; y < image.height; ++y) {
    png_write_row(png, bits + image.stride0 * static_cast<uint64_t>(y));
    if (!steps.Report(static_cast<double>(y + 1) / image.height)) return 1;
  }
  png_write_end(png, info);
  return 0;
}

}  // namespace

int EncodePngImage(LProgressSink& sink, const LImageBuffer& source, const LPngSaveOptions* options,
                   LByteStream* stream) {
  ShowEncodingText(sink, u"PNG");
  // Indexed output is not offered: a colour count asks for it and fails.
  if (options && options->colourCount > 0) return 2;
  LImageBuffer converted;
  // Points at the source while it can be written as it is, and at converted once a copy was
  // needed.
  const LImageBuffer* image = &source;
  bool flatten = options && options->keepAlpha == 0 && source.format == kPixelBgra32;
  if (flatten) {
    if (!FlattenToBgr24(source, converted, options->background)) return 2;
    image = &converted;
  } else if (source.format != kPixelBgra32 && source.format != kPixelBgr24) {
    int32_t format = PixelFormatHasAlpha(source.format) ? kPixelBgra32 : kPixelBgr24;
    if (!ConvertedCopy(source, converted, format)) return 2;
    image = &converted;
  }
  if (!const_cast<LImageBuffer*>(image)->EnsureCpuMemory()) return 2;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return 2;
  png_infop info = png_create_info_struct(png);
  // Declared ahead of setjmp, as converted is, so that a jump back does not skip their
  // destructors.
  LStringA out;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 2;
  }
  png_set_write_fn(png, &out, WriteToString, FlushNothing);
  int result = EncodePngBody(sink, png, info, *image);
  png_destroy_write_struct(&png, &info);
  if (result != 0) return result;
  // The stream is first written here, so an encoding that fails or is cancelled leaves it
  // untouched.
  return WriteEncodedBlock(sink, stream, out.data, out.length);
}

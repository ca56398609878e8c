// JPEG 2000 (JP2 files) through OpenJPEG. The reader holds the file in
// memory and hands OpenJPEG read, skip and seek callbacks over it; the
// writer encodes into a growing memory block and writes it out only after
// OpenJPEG finished, so a failed encode leaves the stream untouched.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/PixelCopies.h"
#include "image/formats/LibraryFormats.h"

namespace {

// Carries pixels between JPEG 2000 data in memory and LImageBuffer. Decoding goes through
// ReadJp2Image, ColourSpaceFromProfile and then one of two converters chosen by colour space;
// encoding goes through CreateJp2Image, FillJp2Image and WriteJp2Image. The stream callbacks share
// one LJp2Block through OpenJPEG's user pointer, so the block must outlive the stream. Its bytes
// field is null for reading, where data and size stay fixed, and set for writing, where both
// follow the growing string. Results are 0 for success, 1 for cancelled and 2 for failure.
struct LJp2Block {
  LStringA* bytes = nullptr;
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  uint64_t position = 0;
};

// OpenJPEG takes -1 as the end of the stream, while a short count is a normal result. With size
// 10, position 8 and a request for 4096, two bytes are copied and the next call gives -1.
OPJ_SIZE_T ReadJp2Block(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* block = static_cast<LJp2Block*>(user);
  if (!buffer || !block || block->position >= block->size) return static_cast<OPJ_SIZE_T>(-1);
  uint64_t count = std::min<uint64_t>(n, block->size - block->position);
  std::memcpy(buffer, block->data + block->position, count);
  block->position += count;
  return count;
}

// Returns the distance really moved, which is negative for a step back. When reading, the move
// stops at the end: size 100, position 90 and n 20 give 10.
OPJ_OFF_T SkipJp2Block(OPJ_OFF_T n, void* user) {
  auto* block = static_cast<LJp2Block*>(user);
  if (!block) return -1;
  // Signed arithmetic lets a step to before the start show up as a negative target.
  int64_t target = static_cast<int64_t>(block->position) + n;
  if (target < 0) return -1;
  // A writer skipping past the end grows the block with zeros.
  if (block->bytes && static_cast<uint64_t>(target) > block->size) {
    if (!block->bytes->Reserve(static_cast<uint64_t>(target) + 1)) return -1;
    // Only the gap is cleared: growing from size 10 to 16 zeroes bytes 10 to 15. The data pointer
    // is taken again afterwards in case Reserve moved the storage.
    std::memset(block->bytes->data + block->size, 0, static_cast<uint64_t>(target) - block->size);
    block->size = block->bytes->length = static_cast<uint64_t>(target);
    block->data = reinterpret_cast<uint8_t*>(block->bytes->data);
  }
  // After growth size equals the target, so this limit takes effect only for a reader.
  uint64_t moved = std::min<uint64_t>(static_cast<uint64_t>(target), block->size);
  OPJ_OFF_T step = static_cast<OPJ_OFF_T>(moved) - static_cast<OPJ_OFF_T>(block->position);
  block->position = moved;
  return step;
}

// Unlike a skip, a seek doesn't grow the block, even for a writer. The position just behind the
// last byte is still valid.
OPJ_BOOL SeekJp2Block(OPJ_OFF_T position, void* user) {
  auto* block = static_cast<LJp2Block*>(user);
  if (!block || position < 0 || static_cast<uint64_t>(position) > block->size) return OPJ_FALSE;
  block->position = static_cast<uint64_t>(position);
  return OPJ_TRUE;
}

// Writes at the current position, which may lie inside existing output, because OpenJPEG seeks
// back to fill in box lengths. With size 100, position 40 and n 8, bytes 40 to 47 are replaced and
// size stays 100.
OPJ_SIZE_T WriteJp2Block(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* block = static_cast<LJp2Block*>(user);
  if (!buffer || !block || !block->bytes || n == 0) return static_cast<OPJ_SIZE_T>(-1);
  uint64_t end = block->position + n;
  if (end > block->size) {
    if (!block->bytes->Reserve(end + 1)) return static_cast<OPJ_SIZE_T>(-1);
    block->size = block->bytes->length = end;
  }
  std::memcpy(block->bytes->data + block->position, buffer, n);
  block->data = reinterpret_cast<uint8_t*>(block->bytes->data);
  block->position = end;
  return n;
}

void IgnoreMessage(const char*, void*) {}

// Runs right after a codec is created, so messages from setup onwards are dropped too. Failures
// then reach the caller only through return values.
void Silence(opj_codec_t* codec) {
  opj_set_info_handler(codec, IgnoreMessage, nullptr);
  opj_set_warning_handler(codec, IgnoreMessage, nullptr);
  opj_set_error_handler(codec, IgnoreMessage, nullptr);
}

opj_stream_t* OpenBlockStream(LJp2Block& block, bool input) {
  opj_stream_t* stream = opj_stream_default_create(input ? OPJ_TRUE : OPJ_FALSE);
  if (!stream) return nullptr;
  // The null free function leaves the block with the caller; destroying the stream doesn't release
  // it.
  opj_stream_set_user_data(stream, &block, nullptr);
  // OpenJPEG compares box lengths with the bytes left according to this total. For a writer it is
  // 0 at this point.
  opj_stream_set_user_data_length(stream, block.size);
  if (input)
    opj_stream_set_read_function(stream, ReadJp2Block);
  else
    opj_stream_set_write_function(stream, WriteJp2Block);
  opj_stream_set_skip_function(stream, SkipJp2Block);
  opj_stream_set_seek_function(stream, SeekJp2Block);
  return stream;
}

// Header and pixels; the image goes to the caller on 0.
int ReadJp2Image(LProgressSink& sink, LJp2Block& block, opj_image_t*& image) {
  image = nullptr;
  opj_stream_t* stream = OpenBlockStream(block, true);
  // A codec exists only if the stream does, so the steps below test the codec alone.
  opj_codec_t* codec = stream ? opj_create_decompress(OPJ_CODEC_JP2) : nullptr;
  int result = 2;
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (codec) {
    Silence(codec);
    // Cancellation is polled before the header and again before the decode, since no callback here
    // can interrupt OpenJPEG's own work.
    if (sink.IsCancelled())
      result = 1;
    else if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image) {
      // The header's extent passes the pixel budget before OpenJPEG allocates the samples.
      bool fits = image->x1 > image->x0 && image->y1 > image->y0 &&
                  FitsCompressedData(int64_t{image->x1} - image->x0, int64_t{image->y1} - image->y0, block.size);
      if (!fits)
        result = 2;
      else if (sink.IsCancelled())
        result = 1;
      else if (opj_decode(codec, stream, image) && opj_end_decompress(codec, stream))
        result = 0;
    }
  }
  // The header step already allocates the image, so a later failure or cancellation must free it
  // here. The caller owns an image only on 0.
  if (result != 0 && image) {
    opj_image_destroy(image);
    image = nullptr;
  }
  if (codec) opj_destroy_codec(codec);
  if (stream) opj_stream_destroy(stream);
  return result;
}

// A sample at its component's precision and sign, scaled to 0..255.
uint8_t Sample8(const opj_image_comp_t& comp, int32_t value) {
  // The clamp keeps the shifts below valid and the divisor top at least 1.
  uint32_t precision = std::clamp<uint32_t>(comp.prec, 1, 31);
  int64_t v = value;
  // Signed samples move up by half the range: at 8 bits, -128 becomes 0 and 127 becomes 255.
  if (comp.sgnd) v += int64_t{1} << (precision - 1);
  int64_t top = (int64_t{1} << precision) - 1;
  v = std::clamp<int64_t>(v, 0, top);
  if (precision == 8) return static_cast<uint8_t>(v);
  // Adding half of top rounds to nearest. A 12-bit 2048 gives (522240 + 2047) / 4095 = 128.
  return static_cast<uint8_t>((v * 255 + top / 2) / top);
}

// ConvertRgbOrGrey uses one index for all planes, so a smaller plane would be read past its end.
bool FullSize(const opj_image_comp_t& comp, const opj_image_comp_t& first) {
  return comp.data && comp.w == first.w && comp.h == first.h;
}

int ConvertRgbOrGrey(LProgressSink& sink, const opj_image_t& image, LImageBuffer& target) {
  const opj_image_comp_t* c = image.comps;
  bool grey = image.color_space == OPJ_CLRSPC_GRAY;
  // A grey image uses its first component alone; further ones, such as alpha, are ignored.
  uint32_t used = grey ? 1 : image.numcomps;
  if (grey ? image.numcomps < 1 : (image.numcomps != 3 && image.numcomps != 4)) return 2;
  for (uint32_t i = 0; i < used; ++i)
    if (!FullSize(c[i], c[0])) return 2;
  // The fourth component is taken as alpha by its position alone.
  bool alpha = used == 4;
  if (!AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, c[0].w, c[0].h)) return 2;
  uint8_t* bits = target.GetBits();
  int bpp = alpha ? 4 : 3;
  LProgressSteps steps(sink);
  for (uint32_t y = 0; y < c[0].h; ++y) {
    uint8_t* row = bits + target.stride0 * y;
    uint64_t at = uint64_t{y} * c[0].w;
    for (uint32_t x = 0; x < c[0].w; ++x, ++at) {
      uint8_t* p = row + x * bpp;
      if (grey) {
        p[0] = p[1] = p[2] = Sample8(c[0], c[0].data[at]);
        continue;
      }
      // The target stores blue first, so component 2 goes to byte 0 and component 0 to byte 2.
      p[0] = Sample8(c[2], c[2].data[at]);
      p[1] = Sample8(c[1], c[1].data[at]);
      p[2] = Sample8(c[0], c[0].data[at]);
      if (alpha) p[3] = Sample8(c[3], c[3].data[at]);
    }
    if (!steps.Report(static_cast<double>(y + 1) / c[0].h)) return 1;
  }
  return 0;
}

// Drops the fraction instead of rounding: 254.9 gives 254.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// sYCC with full-size chroma or chroma subsampled up to 4 across and 2 down.
int ConvertYcc(LProgressSink& sink, const opj_image_t& image, LImageBuffer& target) {
  if (image.numcomps != 3) return 2;
  const opj_image_comp_t* c = image.comps;
  // The size comes from the image extent, which ReadJp2Image has checked to be positive, because a
  // component's own size may be subsampled.
  uint32_t width = image.x1 - image.x0, height = image.y1 - image.y0;
  for (int i = 0; i < 3; ++i) {
    // dx and dy are divisors in the pixel loop, so zero must be refused here.
    if (!c[i].data || c[i].w == 0 || c[i].h == 0 || c[i].dx < 1 || c[i].dx > 4 || c[i].dy < 1 || c[i].dy > 2)
      return 2;
    // Each component must cover the picture at its own sampling.
    if (uint64_t{c[i].w} * c[i].dx < width || uint64_t{c[i].h} * c[i].dy < height) return 2;
  }
  if (!AllocateDecodeTarget(target, kPixelBgr24, width, height)) return 2;
  uint8_t* bits = target.GetBits();
  LProgressSteps steps(sink);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = bits + target.stride0 * y;
    for (uint32_t x = 0; x < width; ++x) {
      int32_t s[3];
      // Takes the covering sample without interpolation. With dx 2, dy 2 and a component width of
      // 3, pixel x 4, y 3 reads row 1, column 2, which is index 5.
      for (int i = 0; i < 3; ++i)
        s[i] = Sample8(c[i], c[i].data[uint64_t{y / c[i].dy} * c[i].w + std::min(x / c[i].dx, c[i].w - 1)]);
      // Chroma is centred on 128. Samples 128, 128, 255 give blue 128, green 37 and red 306, which
      // is clamped to 255.
      double luma = s[0], cb = s[1] - 128.0, cr = s[2] - 128.0;
      row[x * 3 + 0] = Clamp8(luma + 1.772 * cb);
      row[x * 3 + 1] = Clamp8(luma - 0.344136 * cb - 0.714136 * cr);
      row[x * 3 + 2] = Clamp8(luma + 1.402 * cr);
    }
    if (!steps.Report(static_cast<double>(y + 1) / height)) return 1;
  }
  return 0;
}

// An unknown colour space is taken from the embedded ICC profile's colour
// space field (bytes 16-19 of the profile).
void ColourSpaceFromProfile(opj_image_t& image) {
  // A colour space that OpenJPEG recognised wins over the profile. If no signature matches, it
  // stays unknown and DecodeJpeg2000Image returns 2.
  if (image.color_space != OPJ_CLRSPC_UNKNOWN && image.color_space != OPJ_CLRSPC_UNSPECIFIED) return;
  if (!image.icc_profile_buf || image.icc_profile_len < 20) return;
  const char* signature = reinterpret_cast<const char*>(image.icc_profile_buf) + 16;
  if (std::memcmp(signature, "GRAY", 4) == 0)
    image.color_space = OPJ_CLRSPC_GRAY;
  else if (std::memcmp(signature, "RGB ", 4) == 0)
    image.color_space = OPJ_CLRSPC_SRGB;
  else if (std::memcmp(signature, "YCbr", 4) == 0)
    image.color_space = OPJ_CLRSPC_SYCC;
}

// count must be 3 or 4: the parameter array holds four entries and FillJp2Image writes at least
// three planes. The zeroed fields mean unsigned samples with the origin at 0.
opj_image_t* CreateJp2Image(const LImageBuffer& source, uint32_t count) {
  opj_image_cmptparm_t parameters[4];
  std::memset(parameters, 0, sizeof(parameters));
  for (uint32_t i = 0; i < count; ++i) {
    parameters[i].dx = parameters[i].dy = 1;
    parameters[i].w = static_cast<OPJ_UINT32>(source.width);
    parameters[i].h = static_cast<OPJ_UINT32>(source.height);
    parameters[i].prec = 8;
  }
  opj_image_t* image = opj_image_create(count, parameters, OPJ_CLRSPC_SRGB);
  if (!image) return nullptr;
  // opj_image_create sets up the components but not the image extent, which the encoder needs.
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(source.width);
  image->y1 = static_cast<OPJ_UINT32>(source.height);
  return image;
}

// The component count doubles as the source's bytes per pixel, so the image must have been created
// to match the source format. Planes are packed and indexed by a running counter, while source
// rows are stepped by stride.
int FillJp2Image(LProgressSink& sink, opj_image_t& image, const LImageBuffer& source) {
  const uint8_t* bits = const_cast<LImageBuffer&>(source).GetBits();
  if (!bits) return 2;
  uint32_t count = image.numcomps;
  LProgressSteps steps(sink);
  uint64_t at = 0;
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = bits + source.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < source.width; ++x, ++at) {
      const uint8_t* p = row + static_cast<uint64_t>(x) * count;
      image.comps[0].data[at] = p[2];
      image.comps[1].data[at] = p[1];
      image.comps[2].data[at] = p[0];
      if (count == 4) image.comps[3].data[at] = p[3];
    }
    if (!steps.Report(static_cast<double>(y + 1) / source.height)) return 1;
  }
  return 0;
}

// The resolution count is lowered until two to its power fits the smaller side: from OpenJPEG's
// default of 6, a side of 40 gives 5, as 40 is below 64 but not below 32.
int WriteJp2Image(opj_image_t& image, const LJpeg2000SaveOptions& options, int32_t smallerSide, LStringA& out) {
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  parameters.tcp_numlayers = 1;
  if (options.mode == 0) {
    parameters.cp_disto_alloc = 1;
    parameters.tcp_rates[0] = 0;  // 0: lossless
  } else {
    // One layer at a PSNR of 20 dB (quality 0) to 40 dB (quality 100).
    parameters.cp_fixed_quality = 1;
    // Quality 50 gives 30 dB.
    parameters.tcp_distoratio[0] = static_cast<float>(options.quality * 0.01 * 20 + 20);
  }
  while (parameters.numresolution > 1 && smallerSide < (1 << parameters.numresolution)) --parameters.numresolution;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  if (!codec) return 2;
  Silence(codec);
  // Only bytes is set, so the callbacks start from an empty block and grow out.
  LJp2Block block{&out, nullptr, 0, 0};
  opj_stream_t* stream = nullptr;
  int result = 2;
  // The order is fixed by OpenJPEG, and the first failing step skips the rest and leaves result at
  // 2.
  if (opj_setup_encoder(codec, &parameters, &image) && (stream = OpenBlockStream(block, false)) &&
      opj_start_compress(codec, &image, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream))
    result = 0;
  if (stream) opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return result;
}

}  // namespace

int DecodeJpeg2000Image(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"JPEG 2000");
  LStringA data;
  if (!ReadStreamRest(request.stream, data)) return 2;
  // The block points into data, which therefore has to stay unchanged until ReadJp2Image returns.
  LJp2Block block{nullptr, reinterpret_cast<const uint8_t*>(data.data), data.length, 0};
  opj_image_t* image = nullptr;
  LSubProgressSink readSink(&sink, 0.25, 0.5);
  int result = ReadJp2Image(readSink, block, image);
  if (result != 0) return result;
  ColourSpaceFromProfile(*image);
  LSubProgressSink convertSink(&sink, 0.75, 0.25);
  switch (image->color_space) {
    case OPJ_CLRSPC_SRGB:
    case OPJ_CLRSPC_GRAY: result = ConvertRgbOrGrey(convertSink, *image, *request.target); break;
    case OPJ_CLRSPC_SYCC: result = ConvertYcc(convertSink, *image, *request.target); break;
    // Colour spaces without a converter, such as CMYK, are refused.
    default: result = 2; break;
  }
  // Counts 8 bits per component of the file, whatever its real precision: one grey component
  // reports 8 although the target is BGR24.
  if (result == 0) request.sourceBitDepth = static_cast<int32_t>(image->numcomps * 8);
  opj_image_destroy(image);
  return result;
}

int EncodeJpeg2000Image(LProgressSink& sink, const LImageBuffer& source, const LJpeg2000SaveOptions& options,
                        LByteStream* stream) {
  ShowEncodingText(sink, u"JPEG 2000");
  if (options.mode != 0 && options.mode != 1) return 2;
  LImageBuffer converted;
  const LImageBuffer* pixels = &source;
  // FillJp2Image reads only 3 or 4 byte pixels in BGR order. RGB565 has no alpha and becomes
  // BGR24; other formats become BGRA32.
  if (source.format != kPixelBgra32 && source.format != kPixelBgr24) {
    if (!ConvertedCopy(source, converted, source.format == kPixelRgb565 ? kPixelBgr24 : kPixelBgra32)) return 2;
    pixels = &converted;
  }
  opj_image_t* image = CreateJp2Image(*pixels, pixels->format == kPixelBgra32 ? 4 : 3);
  if (!image) return 2;
  LSubProgressSink fillSink(&sink, 0.1, 0.25);
  int result = FillJp2Image(fillSink, *image, *pixels);
  LStringA out;
  if (result == 0) result = WriteJp2Image(*image, options, std::min(pixels->width, pixels->height), out);
  // Freed before the result is tested, so failure and cancellation release the image as well.
  opj_image_destroy(image);
  if (result != 0) return result;
  return WriteEncodedBlock(sink, stream, out.data, out.length);
}

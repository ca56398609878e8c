// TIFF reading (the first directory) and writing through libtiff, over the
// data held in memory.
#include <algorithm>
#include <cstring>

#include <tiffio.h>

#include "base/bytes/ByteStream.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/formats/RawFormats.h"
#include "image/PixelCopies.h"

namespace {

// A block of memory libtiff reads from or (growing) writes into.
struct LTiffMemory {
  // Borrowed; the string must outlive the TIFF handle.
  LStringA* data;
  // May lie beyond the length after a seek; reading then yields nothing, and writing fills the
  // gap.
  uint64_t position = 0;
};

tmsize_t ReadMemory(thandle_t h, void* buffer, tmsize_t n) {
  auto* m = static_cast<LTiffMemory*>(h);
  // Tested before subtracting, so a position past the end gives 0 bytes instead of a wrapped, huge
  // count.
  uint64_t left = m->data->length > m->position ? m->data->length - m->position : 0;
  uint64_t count = static_cast<uint64_t>(n) < left ? static_cast<uint64_t>(n) : left;
  std::memcpy(buffer, m->data->data + m->position, count);
  m->position += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t WriteMemory(thandle_t h, void* buffer, tmsize_t n) {
  auto* m = static_cast<LTiffMemory*>(h);
  uint64_t end = m->position + static_cast<uint64_t>(n);
  // Asks for half as much again, so that many small writes do not each reallocate: an end of 1000
  // reserves 1501 bytes. Returning 0 bytes written makes libtiff report a failed write.
  if (end + 1 > m->data->capacity && !m->data->Reserve(end + end / 2 + 1)) return 0;
  // A seek past the end leaves a hole, which is zeroed so that no uninitialised bytes reach the
  // file.
  if (m->position > m->data->length) std::memset(m->data->data + m->data->length, 0, m->position - m->data->length);
  std::memcpy(m->data->data + m->position, buffer, static_cast<size_t>(n));
  m->position = end;
  // libtiff also goes back to patch offsets it wrote earlier; such a write must not shorten the
  // data.
  if (end > m->data->length) m->data->length = end;
  return n;
}
toff_t SeekMemory(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<LTiffMemory*>(h);
  // toff_t is unsigned, so a negative offset arrives as a huge value, and the wrapping addition
  // still lands right: 100 plus a wrapped -20 gives 80.
  uint64_t base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->data->length : 0;
  m->position = base + offset;
  return m->position;
}
// The string belongs to the caller, so closing frees nothing.
int CloseMemory(thandle_t) { return 0; }
toff_t SizeOfMemory(thandle_t h) { return static_cast<LTiffMemory*>(h)->data->length; }
// 0 tells libtiff that mapping is not available, so it uses ReadMemory.
int MapNothing(thandle_t, void**, toff_t*) { return 0; }
void UnmapNothing(thandle_t, void*, toff_t) {}

void SilentHandler(const char*, const char*, va_list) {}

// Pixels per metre, cut to a whole number: 300 per inch gives 11811 and 118 per centimetre gives
// 11800. A unit that is neither gives 0. The limit of 1e7 keeps the product, at most 1e9, inside
// int32_t.
int32_t PelsPerMeter(float value, uint16_t unit) {
  if (value <= 0 || value > 1e7f) return 0;
  if (unit == RESUNIT_CENTIMETER) return static_cast<int32_t>(value * 100.0f);
  if (unit == RESUNIT_INCH) return static_cast<int32_t>(value * 39.37007874015748);
  return 0;
}

}  // namespace

// Reads the first directory through one of two routes, stored rows or libtiff's RGBA raster, into
// a BGR24 or BGRA32 target. Returns 0 done, 1 cancelled, 2 failed; the target is emptied unless
// the result is 0.
static int DecodeWithLibtiff(LProgressSink& sink, LImageCodecRequest& request) {
  LStringA data;
  if (!ReadStreamRest(request.stream, data)) return 2;
  // These handlers are global to libtiff, not tied to one handle.
  TIFFSetErrorHandler(SilentHandler);
  TIFFSetWarningHandler(SilentHandler);
  LTiffMemory memory{&data};
  TIFF* tiff = TIFFClientOpen("image", "rm", &memory, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                              SizeOfMemory, MapNothing, UnmapNothing);
  if (!tiff) return 2;
  uint32_t width = 0, height = 0;
  uint16_t samples = 1, bits = 1, extra = 0, unit = RESUNIT_INCH;
  uint16_t* extraTypes = nullptr;
  float xres = 0, yres = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  // The Defaulted calls supply the TIFF default when a tag is absent, such as 1 sample of 1 bit.
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yres);
  bool alpha = extra > 0;
  uint16_t photometric = 0, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  // Plain 8-bit RGB(A) rows are read as stored; everything else through
  // libtiff's RGBA raster, which gives premultiplied colour when there is
  // alpha.
  bool direct = bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff) &&
                (samples == 3 || samples == 4);
  LImageBuffer& target = *request.target;
  uint32_t* raster = nullptr;
  uint8_t* line = nullptr;
  // Stays 2 unless the buffers are allocated and, for the raster route, the picture is decoded.
  int result = 2;
  if (FitsCompressedData(width, height, data.length) && AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, width, height)) {
    if (direct) line = static_cast<uint8_t*>(AllocIfMemoryAvailable(static_cast<uint64_t>(TIFFScanlineSize(tiff)) + 4));
    else raster = static_cast<uint32_t*>(AllocIfMemoryAvailable(uint64_t{width} * height * 4));
  }
  // The raster is requested with its top row first, to match the target's row order. The last
  // argument, 0, lets libtiff carry on after a decoding error in part of the image.
  bool ready = direct ? line != nullptr
                      : raster && TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 0);
  if (ready) {
    uint8_t* bitsOut = target.GetBits();
    int32_t bytes = alpha ? 4 : 3;
    result = 0;
    LProgressSteps steps(sink);
    for (uint32_t y = 0; y < height && result == 0; ++y) {
      uint8_t* row = bitsOut + target.stride0 * y;
      if (direct) {
        if (TIFFReadScanline(tiff, line, y, 0) < 0) {
          result = 2;
          break;
        }
        for (uint32_t x = 0; x < width; ++x, row += bytes) {
          // Input advances by the stored sample count and output by 3 or 4 bytes, so a fourth
          // sample not declared as extra is skipped.
          const uint8_t* in = line + uint64_t{x} * samples;
          row[0] = in[2];
          row[1] = in[1];
          row[2] = in[0];
          if (alpha) row[3] = in[3];
        }
      } else {
        const uint32_t* in = raster + uint64_t{width} * y;
        for (uint32_t x = 0; x < width; ++x, row += bytes) {
          uint32_t p = in[x];
          uint32_t a = TIFFGetA(p);
          uint32_t c[3] = {TIFFGetB(p), TIFFGetG(p), TIFFGetR(p)};
          for (int k = 0; k < 3; ++k) {
            // Undoes the premultiplication with rounding: colour 64 at alpha 128 gives (64 * 255 +
            // 64) / 128 = 128. Alpha 0 would divide by zero and 255 needs no change, so both keep
            // the raster's colour; the cap holds back colours larger than their alpha.
            row[k] = static_cast<uint8_t>(alpha && a && a < 255 ? std::min<uint32_t>(255, (c[k] * 255 + a / 2) / a) : c[k]);
          }
          if (alpha) row[3] = static_cast<uint8_t>(a);
        }
      }
      if (result == 0 && !steps.Report(static_cast<double>(y + 1) / height)) result = 1;
    }
  }
  // At least one of the two pointers is null here, as only one route allocates.
  CheckedFree(line);
  CheckedFree(raster);
  // Must come while memory and data still exist, because the handle refers to them.
  TIFFClose(tiff);
  if (result != 0) {
    target.Reset();
    return result;
  }
  SetDecodedResolution(target, PelsPerMeter(xres, unit), PelsPerMeter(yres, unit));
  request.sourceBitDepth = samples * bits;
  return 0;
}

// A TIFF that libtiff refuses may be a TIFF-based RAW photograph (DNG and
// most camera formats): LibRaw develops it from where the TIFF began.
int DecodeTiffImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"TIFF");
  // The libtiff attempt reads the stream to its end, so the RAW attempt needs this place to start
  // again.
  uint64_t start = StreamPosition(request.stream);
  if (DecodeWithLibtiff(sink, request) == 0) return 0;
  // DecodeWithLibtiff's 1 and 2 both arrive here; asking the sink keeps a cancelled read from
  // starting the RAW attempt.
  if (sink.IsCancelled()) return 1;
  SeekStream(request.stream, start);
  LSubProgressSink rawSink(&sink, 0.6, 0.2);
  ShowDecodingText(sink, u"RAW", 1);
  request.sourceBitDepth = 0;
  // A cancel inside the fallback is a failure of the TIFF read.
  return DevelopRawImage(rawSink, request) == 0 ? 0 : 2;
}

// Converts the image, lets libtiff build the whole file in memory and only then writes it to the
// stream, so a failed or cancelled encoding puts nothing there.
int EncodeTiffImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"TIFF");
  LImageBuffer converted;
  bool alpha = PixelFormatHasAlpha(source.format);
  // libtiff takes RGB(A) sample order.
  if (!ConvertedCopy(source, converted, alpha ? kPixelRgba32 : kPixelRgb24)) return 2;
  LStringA out;
  LTiffMemory memory{&out};
  TIFFSetErrorHandler(SilentHandler);
  TIFFSetWarningHandler(SilentHandler);
  TIFF* tiff = TIFFClientOpen("image", "w", &memory, ReadMemory, WriteMemory, SeekMemory, CloseMemory,
                              SizeOfMemory, MapNothing, UnmapNothing);
  if (!tiff) return 2;
  uint16_t samples = alpha ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(converted.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(converted.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The default strip height is worked out from the bytes per row, so width, samples and bit depth
  // have to be set first.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
  if (alpha) {
    // Marks the fourth sample as alpha that is not multiplied into the colours; the sample count
    // must already be set for this tag to be accepted.
    uint16_t type = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &type);
  }
  double xdpi, ydpi;
  if (SaveResolutionDpi(source, xdpi, ydpi)) {
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(xdpi));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(ydpi));
  }
  uint8_t* bits = converted.GetBits();
  int result = 0;
  LProgressSteps steps(sink);
  for (int32_t y = 0; y < converted.height && result == 0; ++y) {
    // Rows go out in ascending order, as LZW strips are compressed sequentially.
    if (TIFFWriteScanline(tiff, bits + converted.stride0 * static_cast<uint64_t>(y), static_cast<uint32_t>(y), 0) < 0)
      result = 2;
    else if (!steps.Report(static_cast<double>(y + 1) / converted.height))
      result = 1;
  }
  if (result == 0 && !TIFFWriteDirectory(tiff)) result = 2;
  // Closed on every result, and before out is used, since closing can still flush data through
  // WriteMemory.
  TIFFClose(tiff);
  if (result != 0) return result;
  return WriteEncodedBlock(sink, stream, out.data, out.length);
}

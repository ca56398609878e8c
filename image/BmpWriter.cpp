// The BMP writer: 24-bit uncompressed files, or 32-bit bit-field files with
// a 124-byte header, rows bottom-up.
#include <cmath>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "image/BmpReader.h"
#include "image/BmpWriter.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"

namespace {


// The count starts at zero and alone decides the result, so a failed write that leaves it
// untouched counts as short.
bool WriteAll(LByteStream* stream, const void* data, uint64_t n) {
  uint64_t done = 0;
  stream->Write(data, n, &done);
  return done == n;
}

// Overwrites four bytes in place and leaves the stream right after them, so a caller that goes on
// to write or measure must first seek back to the end. Nothing is written unless the seek lands
// exactly on the position.
bool WriteU32At(LByteStream* stream, uint64_t position, uint32_t value) {
  uint64_t reached = 0;
  stream->Seek(static_cast<int64_t>(position), 0, &reached);
  uint8_t b[4];
  StoreLE32(b, value);
  return reached == position && WriteAll(stream, b, 4);
}

// The aspect is vertical to horizontal resolution, so dividing by it gives the horizontal one:
// 3000 vertical with aspect 3:2 gives 2000. A zero denominator gives 0; a ratio of zero or less
// falls back to the image's own value.
int32_t HorizontalResolution(const LImageBuffer& image) {
  if (image.aspectDen == 0) return 0;
  double ratio = static_cast<double>(image.aspectNum) / image.aspectDen;
  if (ratio <= 0) return image.xPelsPerMeter;
  return static_cast<int32_t>(std::round(image.yPelsPerMeter / ratio));
}

}  // namespace

int WriteDibInfoHeader(LByteStream* stream, LDibHeader& h) {
  h.size = h.bitCount == 32 ? 124 : 40;
  h.planes = 1;
  h.coloursImportant = h.coloursUsed;
  // Zeroed first, so the fields of the long header that are not stored below go out as zero.
  uint8_t b[124] = {};
  StoreLE32(b, h.size);
  StoreLE32(b + 4, static_cast<uint32_t>(h.width));
  StoreLE32(b + 8, static_cast<uint32_t>(h.height));
  StoreLE16(b + 12, h.planes);
  StoreLE16(b + 14, h.bitCount);
  StoreLE32(b + 16, h.compression);
  StoreLE32(b + 20, h.imageSize);
  StoreLE32(b + 24, static_cast<uint32_t>(h.xPelsPerMeter));
  StoreLE32(b + 28, static_cast<uint32_t>(h.yPelsPerMeter));
  StoreLE32(b + 32, h.coloursUsed);
  StoreLE32(b + 36, h.coloursImportant);
  if (h.size == 124) {
    // These masks put blue in the lowest byte and alpha in the highest; stored little-endian, that
    // is the B, G, R, A byte order of the rows.
    StoreLE32(b + 40, 0x00FF0000);
    StoreLE32(b + 44, 0x0000FF00);
    StoreLE32(b + 48, 0x000000FF);
    StoreLE32(b + 52, 0xFF000000);
    StoreLE32(b + 56, 0x73524742);
  }
  return WriteAll(stream, b, h.size) ? 0 : 2;
}

// Writes the header with an image size of zero, then the rows, and patches the size in once the
// end is known. A cancel or a failed row returns before the patch, with the stream left where it
// stopped.
int EncodeDib(LProgressSink& sink, LDibEncodeRequest& request) {
  ShowEncodingText(sink, u"DIB");
  LByteStream* stream = request.stream;
  const LImageBuffer& source = *request.source;
  uint64_t start = StreamPosition(stream);
  if (request.format < 0 || request.format > 2) return 2;
  bool wide = request.format == kPixelBgra32;
  LDibHeader h;
  h.width = source.width;
  h.height = source.height;
  h.bitCount = wide ? 32 : 24;
  h.compression = wide ? 3 : 0;
  h.yPelsPerMeter = source.yPelsPerMeter;
  h.xPelsPerMeter = HorizontalResolution(source);
  if (int r = WriteDibInfoHeader(stream, h); r != 0) return r;
  // Rows are padded to a multiple of four bytes, as BMP requires: 5 pixels at 24 bits take 15
  // bytes and are stored as 16.
  const uint64_t rowBytes = ((uint64_t{static_cast<uint32_t>(source.width)} * h.bitCount + 7) / 8 + 3) & ~uint64_t{3};
  uint8_t* row = static_cast<uint8_t*>(CheckedMalloc(rowBytes));
  if (!row) return 2;
  uint64_t pixelsAt = StreamPosition(stream);
  LPixelCursor cursor;
  InitPixelCursor(cursor, const_cast<LImageBuffer&>(source), 5);
  int result = 0;
  const int32_t bytes = wide ? 4 : 3;
  for (int32_t y = 0; y < source.height && result == 0; ++y) {
    // Keeps the padding after the last pixel zero; the buffer comes from malloc with undefined
    // content.
    std::memset(row, 0, rowBytes);
    for (int32_t x = 0; x < source.width; ++x) {
      uint8_t colour[4];
      cursor.Read(colour);
      std::memcpy(row + static_cast<uint64_t>(x) * bytes, colour, static_cast<size_t>(bytes));
      cursor.Next();
    }
    if (!WriteAll(stream, row, rowBytes)) result = 2;
    else {
      sink.SetProgress(0.2 + 0.8 * (y + 1) / source.height);
      if (sink.IsCancelled()) result = 1;
    }
  }
  CheckedFree(row);
  if (result != 0) return result;
  request.colourCount = h.coloursUsed;
  uint64_t end = StreamPosition(stream);
  if (!WriteU32At(stream, start + 20, static_cast<uint32_t>(end - pixelsAt))) return 2;
  // EncodeBmpImage measures the file from the current position, so the patch must not leave the
  // stream inside the header.
  stream->Seek(static_cast<int64_t>(end), 0, nullptr);
  return 0;
}

int EncodeBmpImage(LProgressSink& sink, const LImageBuffer& source, const LBmpSaveOptions& options,
                   LByteStream* stream) {
  ShowEncodingText(sink, u"BMP");
  int32_t format = options.depth == 0 ? kPixelRgb565 : options.depth == 1 ? kPixelBgr24
                   : options.depth == 2 ? kPixelBgra32 : kPixelIndexed8;
  LImageBuffer converted;
  const LImageBuffer* image = &source;
  if (!const_cast<LImageBuffer&>(source).EnsureCpuMemory()) return 2;
  if (source.format != format && format != kPixelIndexed8) {
    converted.Allocate(LImageFormat(format, source.width, source.height));
    if (!converted.IsValid()) return 2;
    LPixelCursor from, to;
    InitPixelCursor(from, const_cast<LImageBuffer&>(source), 0);
    InitPixelReadWriteCursor(to, converted, 0);
    const uint32_t bg = options.background;
    const uint32_t back[3] = {bg & 0xFF, (bg >> 8) & 0xFF, (bg >> 16) & 0xFF};
    while (!from.Done() && !to.Done()) {
      uint8_t c[4];
      from.Read(c);
      // Only pixels that are not opaque are mixed with the background, whose lowest byte is blue;
      // a 32-bit file skips the mixing.
      if (format != kPixelBgra32 && c[3] < 255) {
        for (int i = 0; i < 3; ++i) c[i] = static_cast<uint8_t>((c[i] * c[3] + back[i] * (255u - c[3])) / 256);
      }
      // Converted pixels all become opaque. Alpha reaches the file only when the source is already
      // BGRA32 and is written unconverted.
      c[3] = 255;
      to.Write(c);
      from.Next();
      to.Next();
    }
    image = &converted;
  }
  uint8_t header[14] = {'B', 'M'};
  if (!WriteAll(stream, header, 14)) return 2;
  // Taken from the current position because the file need not begin at the start of the stream;
  // both patches below are relative to it.
  uint64_t fileStart = StreamPosition(stream) - 14;
  LDibEncodeRequest dib{image, format, stream, 0};
  if (int r = EncodeDib(sink, dib); r != 0) return r;
  uint64_t end = StreamPosition(stream);
  // 54 is the 14-byte file header plus the 40-byte info header. The 32-bit form adds 84 to reach
  // 124, so its pixels start at 138.
  uint32_t offset = static_cast<uint32_t>(54 + 4 * dib.colourCount + (format == kPixelBgra32 ? 84 : 0));
  if (!WriteU32At(stream, fileStart + 2, static_cast<uint32_t>(end - fileStart))) return 2;
  if (!WriteU32At(stream, fileStart + 10, offset)) return 2;
  stream->Seek(static_cast<int64_t>(end), 0, nullptr);
  return 0;
}

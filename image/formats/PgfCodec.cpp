// PGF (Progressive Graphics File) through libpgf, from and into memory.
// libpgf reports failures by exceptions, which end here as 2; its progress
// callback carries our cancel.
#include <PGFimage.h>
#include <PGFstream.h>

#include <cstring>

#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/PixelCopies.h"
#include "image/formats/PgfFormats.h"

namespace {

// Reaches ReportPgfProgress through libpgf's untyped data pointer. ReadPgf and WritePgf test
// cancelled after each call that was given the callback; when libpgf throws instead of returning,
// that test is skipped and the caller's catch answers 2.
struct LPgfProgress {
  LProgressSink* sink;
  bool cancelled = false;
};

// True asks libpgf to stop.
bool ReportPgfProgress(double fraction, bool, void* data) {
  auto* progress = static_cast<LPgfProgress*>(data);
  progress->sink->SetProgress(fraction);
  // The flag is only ever set, so a cancel seen once also stops the libpgf calls that follow.
  if (progress->sink->IsCancelled()) progress->cancelled = true;
  return progress->cancelled;
}

// Open parses the header, Read decodes level 0, which is the full size, and GetBitmap writes the
// rows into target. The stream reads data in place, so data has to outlive it.
int ReadPgf(LProgressSink& sink, LStringA& data, LImageBuffer& target) {
  CPGFMemoryStream stream(reinterpret_cast<UINT8*>(data.data), data.length);
  CPGFImage image;
  image.Open(&stream);
  const PGFHeader* header = image.GetHeader();
  bool alpha = header->mode == ImageModeRGBA;
  // Only 8-bit RGB and RGBA; the header's size passes the budget before libpgf allocates.
  if ((header->mode != ImageModeRGBColor && !alpha) || header->bpp != (alpha ? 32 : 24) ||
      !FitsCompressedData(header->width, header->height, data.length) ||
      !AllocateDecodeTarget(target, alpha ? kPixelBgra32 : kPixelBgr24, header->width, header->height))
    return 2;
  LPgfProgress progress{&sink};
  image.Read(0, ReportPgfProgress, &progress);
  if (progress.cancelled) return 1;
  image.GetBitmap(static_cast<int>(target.stride0), target.GetBits(), alpha ? 32 : 24, nullptr, ReportPgfProgress,
                  &progress);
  return progress.cancelled ? 1 : 0;
}

int WritePgf(LProgressSink& sink, LImageBuffer& pixels, uint8_t quality, LStringA& out) {
  bool alpha = pixels.format == kPixelBgra32;
  PGFHeader header;
  header.width = static_cast<UINT32>(pixels.width);
  header.height = static_cast<UINT32>(pixels.height);
  header.quality = quality;
  header.bpp = alpha ? 32 : 24;
  header.channels = alpha ? 4 : 3;
  header.mode = alpha ? ImageModeRGBA : ImageModeRGBColor;
  CPGFImage image;
  image.SetHeader(header);
  LPgfProgress progress{&sink};
  image.ImportBitmap(static_cast<int>(pixels.stride0), pixels.GetBits(), header.bpp, nullptr, ReportPgfProgress,
                     &progress);
  if (progress.cancelled) return 1;
  // A starting size of the pixel bytes plus 4096: 30000 bytes of pixels give 34096.
  CPGFMemoryStream stream(static_cast<size_t>(pixels.GetDataSize()) + 4096);
  UINT32 written = 0;
  image.Write(&stream, &written, ReportPgfProgress, &progress);
  if (progress.cancelled) return 1;
  // The write position is the encoded length, as the buffer may be larger; nothing written counts
  // as a failure.
  uint64_t size = stream.GetPos();
  if (size == 0 || !out.Reserve(size + 1)) return 2;
  std::memcpy(out.data, stream.GetBuffer(), size);
  out.length = size;
  return 0;
}

}  // namespace

int DecodePgfImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"PGF");
  LStringA data;
  if (!ReadStreamRest(request.stream, data) || data.length == 0) return 2;
  int result = 2;
  try {
    result = ReadPgf(sink, data, *request.target);
  } catch (...) {
    result = 2;
  }
  // Any result but 0 empties the target, which may already be allocated and partly filled.
  if (result == 0)
    request.sourceBitDepth = request.target->format == kPixelBgra32 ? 32 : 24;
  else
    request.target->Reset();
  return result;
}

int EncodePgfImage(LProgressSink& sink, const LImageBuffer& source, const LPgfSaveOptions& options,
                   LByteStream* stream) {
  ShowEncodingText(sink, u"PGF");
  if (options.mode != 0 && options.mode != 1) return 2;
  // Mode 0 ignores the quality. In mode 1 only the low byte counts: 300 becomes 44, and 256
  // becomes 0, which is lossless.
  uint8_t quality = options.mode == 1 ? static_cast<uint8_t>(options.quality & 0xFF) : 0;
  // libpgf takes BGR24 and BGRA32 rows; every other format is converted
  // first, to BGRA32 when it has alpha.
  LImageBuffer converted;
  // The cast is needed because EnsureCpuMemory and WritePgf take a non-const buffer; WritePgf only
  // reads pixels through it.
  LImageBuffer* pixels = const_cast<LImageBuffer*>(&source);
  if (source.format != kPixelBgra32 && source.format != kPixelBgr24) {
    if (!ConvertedCopy(source, converted, PixelFormatHasAlpha(source.format) ? kPixelBgra32 : kPixelBgr24)) return 2;
    pixels = &converted;
  }
  // Has to precede WritePgf, which takes the address of the rows.
  if (!pixels->EnsureCpuMemory()) return 2;
  LStringA out;
  int result = 2;
  try {
    result = WritePgf(sink, *pixels, quality, out);
  } catch (...) {
    result = 2;
  }
  if (result != 0) return result;
  // The stream is first touched here, so a failed or cancelled encode leaves it without a byte.
  return WriteEncodedBlock(sink, stream, out.data, out.length);
}

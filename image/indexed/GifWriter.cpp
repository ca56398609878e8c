/*
 * Writes a GIF to a byte stream one frame at a time. AddFrame makes a palette for the frame, maps
 * the pixels to indexes, compresses these in memory, and then writes the descriptor, the colour
 * table and the data blocks. The first frame also puts out the file header and the optional loop
 * block. Finish must come last: it adds the trailer, fills in a screen size that was left open and
 * gives up the stream, after which further calls fail.
 */
#include "image/indexed/GifWriter.h"

#include <algorithm>

#include "base/bytes/ByteStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/bytes/LzwCoder.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/GifRecords.h"
#include "image/indexed/IndexedConversion.h"
#include "image/indexed/PaletteGeneration.h"

namespace {

constexpr int32_t kGifSideLimit = 0xFFFF;
constexpr uint64_t kGifColourLimit = 256;

bool SideFits(int32_t side) { return side >= 0 && side <= kGifSideLimit; }

}  // namespace

LGifWriter::LGifWriter(LByteStream* stream, int32_t width, int32_t height, int32_t loopCount)
    : stream_(stream), width_(width), height_(height), loopCount_(loopCount) {
  if (stream_) stream_->AddRef();
}

LGifWriter::~LGifWriter() {
  if (stream_) stream_->Release();
}

// A short write counts as a failure even when the stream reports success. The stream must not be
// null here; AddFrame and Finish check that first.
bool LGifWriter::WriteBytes(const void* data, uint64_t n) {
  uint64_t done = 0;
  lastWriteOk_ = stream_->Write(data, n, &done) == kStreamOk && done == n;
  return lastWriteOk_;
}

// The three zero bytes at the end are the flags (no global colour table), the background index and
// the pixel aspect ratio. The length is fixed at 13 bytes, which lets Finish write the header
// again in place.
bool LGifWriter::WriteHeader(int32_t width, int32_t height) {
  const uint8_t head[13] = {'G', 'I', 'F', '8', '9', 'a', static_cast<uint8_t>(width & 0xFF),
                            static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height & 0xFF),
                            static_cast<uint8_t>(height >> 8), 0, 0, 0};
  return WriteBytes(head, sizeof head);
}

int LGifWriter::AddFrame(LProgressSink& sink, const LImageBuffer& source, int32_t delayMs, int32_t disposal) {
  if (!stream_) return 2;
  // GIF stores sides and the loop count in 16 bits: larger values would
  // wrap into a different, wrong file.
  if (!SideFits(width_) || !SideFits(height_) || loopCount_ > kGifSideLimit || !SideFits(source.width) ||
      !SideFits(source.height))
    return 2;
  if (!headerWritten_) {
    if (!WriteHeader(width_, height_)) return 2;
    if (loopCount_ >= 0) {
      const LGifLoopExtension loop(static_cast<uint16_t>(loopCount_));
      if (!WriteBytes(loop.bytes, sizeof loop.bytes)) return 2;
    }
    headerWritten_ = true;
  }
  if (sink.IsCancelled()) return 2;

  LColorPalette palette;
  {
    // The stages share the caller's progress range: the palette takes 0 to 0.5, the conversion 0.5
    // to 0.75 and the compression 0.75 to 1.
    LSubProgressSink stage(&sink, 0.0, 0.5);
    LPaletteRequest request{&source, kGifColourLimit, paletteMode, 0, &palette};
    const int result = GeneratePalette(stage, request);
    if (result != 0) return result;
  }
  // A ninth bit of colour table cannot be stored.
  if (palette.count == 0 || palette.count > kGifColourLimit) return 2;

  LImageBuffer indexed;
  {
    LSubProgressSink stage(&sink, 0.5, 0.25);
    stage.SetText(u"Converting to indexed color", 0);
    LIndexedConversion conversion{&source, &palette, &indexed};
    const int result =
        ditherMode == 1 ? ConvertToIndexedDithered(stage, conversion) : ConvertToIndexed(stage, conversion);
    if (result != 0) return result;
  }
  const int32_t w = indexed.width;
  const int32_t h = indexed.height;

  const bool hasTransparent = palette.HasTransparentIndex();
  uint8_t control[8];
  FillGifGraphicControl(control, delayMs, disposal, hasTransparent,
                        static_cast<uint8_t>(hasTransparent ? palette.transparentIndex : 0));
  if (!WriteBytes(control, sizeof control)) return 2;

  LGifImageDescriptor descriptor;
  descriptor.Init(static_cast<uint16_t>(w), static_cast<uint16_t>(h), palette.count);

  // The indexes as one block: in place when rows are not padded.
  const uint64_t total = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  const uint8_t* rows = indexed.GetBits();
  uint8_t* packed = nullptr;
  // The coder gets w * h indexes without gaps, so padding at the row ends would be compressed as
  // pixels. With w = 5 and a stride of 8, three bytes per row have to be dropped.
  if (indexed.stride0 != static_cast<uint64_t>(w)) {
    packed = static_cast<uint8_t*>(CheckedMalloc(total));
    if (!packed) return 2;
    for (int32_t y = 0; y < h; ++y) std::copy_n(rows + indexed.stride0 * y, w, packed + static_cast<uint64_t>(w) * y);
    rows = packed;
  }
  LLzwCoder coder;
  // Codes start one bit wider than the indexes to make room for the clear and end codes. With code
  // size 8 the first width is 9 bits, clear is 256 and end is 257.
  coder.initialWidth = descriptor.codeSize + 1;
  coder.clearCode = 1 << descriptor.codeSize;
  coder.endCode = coder.clearCode + 1;
  coder.countOffset = 0;
  LStringA compressed;
  LSubProgressSink lzwStage(&sink, 0.75, 0.25);
  int result = coder.Encode(&lzwStage, &compressed, rows, total);
  // Freed before the result is looked at, so that every way out below is free of it. It is null
  // when the rows were used in place.
  CheckedFree(packed);
  if (result != 0) return result;

  LStringA head;
  if (!descriptor.AppendBytes(palette, head) || !WriteBytes(head.data, head.length)) return 2;
  uint64_t at = 0;
  while (at < compressed.length) {
    // GIF data comes in sub-blocks with a length byte in front, so 255 is the most one can hold:
    // 600 bytes go out as 255, 255 and 90. The loop never writes a length of 0, because that ends
    // the data.
    const uint8_t n = static_cast<uint8_t>(std::min<uint64_t>(255, compressed.length - at));
    if (!WriteBytes(&n, 1) || !WriteBytes(compressed.data + at, n)) return 2;
    at += n;
    if (sink.IsCancelled()) return 1;
  }
  const uint8_t terminator = 0;
  if (!WriteBytes(&terminator, 1)) return 2;
  // Reached only once the whole frame is written, so failed or cancelled frames count neither for
  // the screen size nor for FrameCount.
  largestWidth_ = std::max(largestWidth_, w);
  largestHeight_ = std::max(largestHeight_, h);
  ++frames_;
  sink.SetProgress(1.0);
  return 0;
}

bool LGifWriter::Finish() {
  if (!stream_) return false;
  const uint8_t trailer = 0x3B;
  bool ok = headerWritten_ && WriteBytes(&trailer, 1);
  // A side given as 0 was written as 0 in the first header and is known only now. The header is
  // overwritten at position 0, so the stream has to be seekable and the GIF has to begin at its
  // start.
  if (ok && (width_ == 0 || height_ == 0)) {
    uint64_t position = 0;
    stream_->Seek(0, kStreamSeekSet, &position);
    ok = position == 0 && WriteHeader(width_ ? width_ : largestWidth_, height_ ? height_ : largestHeight_);
  }
  // Released on failure as well. The null pointer keeps the destructor from releasing it a second
  // time and makes later calls fail.
  stream_->Release();
  stream_ = nullptr;
  return ok;
}

int WriteGifImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"GIF", 0);
  LGifWriter writer(stream, source.width, source.height, -1);
  const int result = writer.AddFrame(sink, source, 100, 0);
  // Called even after a failed frame, to let go of the stream; the frame's own result then takes
  // precedence over that of Finish.
  const bool finished = writer.Finish();
  return result != 0 ? result : finished ? 0 : 2;
}

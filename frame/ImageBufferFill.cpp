// Fills and clears of image buffers.
#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/PixelCursor.h"
#include "frame/YuvFill.h"

namespace {

constexpr uint64_t kMaxImageBytes = 0xFFFFFFFF;

// Sets every byte of the buffer's data (plane 0 onwards) to zero.
void ZeroData(LImageBuffer& buffer) {
  uint8_t* bits = buffer.GetBits();
  uint64_t size = buffer.GetDataSize();
  if (bits && size < kMaxImageBytes) std::memset(bits, 0, size);
}

}  // namespace

// Returns 1 when cancelled and 2 without a valid buffer or CPU memory; the YUV formats pass on
// their own filler's result. A clear on the GPU is tried first, and if it fails the pixels are
// written in CPU memory. The colour's bytes are blue, green, red, alpha.
int LImageBuffer::Fill(LProgressSink& sink, const uint8_t colour[4]) {
  if (!IsValid()) return 2;
  if (IsOnGpu() && ClearGpu(*this, colour)) return 0;
  if (!EnsureCpuMemory()) return 2;
  switch (format) {
    case kPixelYuy2:
    case kPixelI420:
    case kPixelNv12:
      return FillYuvLimitedRange(sink, colour, *this);
    case kPixelI420Full:
      return FillYuvFullRange(sink, colour, *this);
    default:
      break;
  }
  bool black = colour[0] == 0 && colour[1] == 0 && colour[2] == 0;
  // Zero bytes also mean alpha 0, so {0, 0, 0, 255} may take this shortcut only in a format
  // without alpha.
  if (black && (colour[3] == 0 || !PixelFormatHasAlpha(format))) {
    ZeroData(*this);
    return 0;
  }
  // The colour is converted once, for row 0; the other rows are copies.
  uint8_t* row0 = GetBits();
  if (!row0) return 2;
  LPixelCursor cursor;
  SetupPixelCursor(cursor, row0, format, static_cast<ptrdiff_t>(stride0), width, 1, 0);
  cursor.SetWriter(format);
  for (; !cursor.Done(); cursor.Next()) cursor.Write(colour);
  // Cancelling is asked about every 500 rows, or every hundredth of the height from 50100 rows up:
  // 1080 rows ask at i = 499 and 999, 60000 rows ask every 600.
  int32_t every = height / 100 > 500 ? height / 100 : 500;
  uint8_t* row = row0;
  for (int32_t i = 1; i < height; ++i) {
    if ((i + 1) % every == 0 && sink.IsCancelled()) return 1;
    row += stride0;
    // The whole stride is copied, so padding bytes are repeated along with the pixels.
    std::memcpy(row, row0, stride0);
  }
  return 0;
}

int LImageBuffer::FillColor(const uint8_t colour[4]) {
  LSilentProgressSink silent;
  return Fill(silent, colour);
}

int LImageBuffer::FillOpaqueBlack() {
  static const uint8_t kOpaqueBlack[4] = {0, 0, 0, 255};
  return FillColor(kOpaqueBlack);
}

void LImageBuffer::Clear() {
  if (!IsValid()) return;
  // A lazy image is all zero (YUV: black) already.
  if (IsLazy()) return;
  static const uint8_t kTransparent[4] = {0, 0, 0, 0};
  if (IsOnGpu() && ClearGpu(*this, kTransparent)) return;
  // Zero bytes are not black in YUV, where neutral chroma is 128, so these formats go through the
  // colour fill.
  if (format > kPixelRgbx32) {
    FillColor(kTransparent);
    return;
  }
  ZeroData(*this);
}

bool LImageBuffer::CreateFilled(const LColorAlpha& colour) {
  const uint8_t bgra[4] = {colour.Blue(), colour.Green(), colour.Red(), colour.alpha};
  if (LImageFormat::IsValid() && GpuTextureFormatOf(format) != 0 && IsGpuUsable()) {
    bool onGpu = IsOnGpu();
    if (!onGpu) {
      // A texture of the buffer's shape; its old pixels are painted over.
      LImageBuffer shape;
      shape.SetFormat(Format());
      onGpu = CopyImageToGpu(*this, shape);
    }
    if (onGpu && ClearGpu(*this, bgra)) return true;
  }
  Allocate(Format());
  LSilentProgressSink silent;
  return Fill(silent, bgra) == 0;
}

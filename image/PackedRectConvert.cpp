/*
 * Converts a rectangle of pixels between nine packed formats. ConvertImageRect checks the images
 * and sets a cursor on each rectangle, and ConvertPixelRows looks up the routine for the format
 * pair and runs it row by row. Each routine reads a pixel into a common 8-bit form and writes it
 * out again, moving both cursors. The cursors carry the position from row to row, so the rows must
 * be converted in order.
 */
#include "image/PackedRectConvert.h"

#include <array>
#include <chrono>
#include <utility>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"

namespace {

// The common form between the formats: one read and one write branch per format are enough for all
// 81 pairs.
struct Bgra {
  uint8_t b, g, r, a;
};

// The high bits are repeated in the low ones so that the full range is reached: 31 becomes 255, 0
// stays 0 and 16 becomes 128 + 4 = 132.
inline uint8_t Widen5(uint32_t c) { return static_cast<uint8_t>((c << 3) | (c >> 2)); }
inline uint8_t Widen6(uint32_t c) { return static_cast<uint8_t>((c << 2) | (c >> 4)); }

template <int32_t F>
inline Bgra ReadPixel(const uint8_t* p) {
  if constexpr (F == kPixelBgra32) return {p[0], p[1], p[2], p[3]};
  if constexpr (F == kPixelRgba32) return {p[2], p[1], p[0], p[3]};
  if constexpr (F == kPixelBgrx32 || F == kPixelBgr24) return {p[0], p[1], p[2], 255};
  if constexpr (F == kPixelRgbx32 || F == kPixelRgb24) return {p[2], p[1], p[0], 255};
  if constexpr (F == kPixelRgb565) {
    uint32_t w = LoadLE16(p);
    return {Widen5(w & 31), Widen6((w >> 5) & 63), Widen5(w >> 11), 255};
  }
  // Only the two 5-5-5 formats get here. The top bit is alpha in kPixelArgb1555 and ignored in the
  // other, which reads as opaque.
  uint32_t w = LoadLE16(p);
  uint8_t a = F == kPixelArgb1555 ? ((w & 0x8000) ? 255 : 0) : 255;
  return {Widen5(w & 31), Widen5((w >> 5) & 31), Widen5((w >> 10) & 31), a};
}

template <int32_t F>
inline void WritePixel(uint8_t* p, Bgra c) {
  if constexpr (F == kPixelBgra32 || F == kPixelBgrx32) {
    // A format without alpha gets 255 in its spare byte, not the source's alpha.
    p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = F == kPixelBgra32 ? c.a : 255;
  } else if constexpr (F == kPixelRgba32 || F == kPixelRgbx32) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = F == kPixelRgba32 ? c.a : 255;
  } else if constexpr (F == kPixelBgr24) {
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
  } else if constexpr (F == kPixelRgb24) {
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  } else {
    uint32_t w;
    if constexpr (F == kPixelRgb565) {
      // Dropping the low bits undoes the widening exactly: 132 >> 3 is 16 again.
      w = ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3);
    } else {
      // Alpha is cut at the middle: 127 gives 0 and 128 gives 1. Without alpha the top bit is set
      // to 1.
      uint32_t top = F == kPixelArgb1555 ? (c.a >> 7) : 1;
      w = (top << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    }
    // Stored low byte first to match LoadLE16, with no demand on alignment.
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
  }
}

// Moves a cursor one pixel on, without moving one that has visited all.
inline void Step(LPixelCursor& c) { c.Next(); }

template <int32_t S, int32_t D>
void ConvertRow(LPixelCursor& to, LPixelCursor& from, int32_t width) {
  // Stops when either cursor is through, so further rows after that change nothing.
  for (int32_t x = 0; x < width && !from.Done() && !to.Done(); ++x) {
    WritePixel<D>(to.current, ReadPixel<S>(from.current));
    Step(from);
    Step(to);
  }
}

using RowRoutine = void (*)(LPixelCursor&, LPixelCursor&, int32_t);

// The position here is the slot in both dimensions of kRows. A new format also needs its own
// branches in ReadPixel and WritePixel, whose last branch would treat it as 5-5-5, and the count 9
// raised throughout.
constexpr int32_t kFormats[9] = {kPixelBgra32, kPixelBgr24, kPixelRgb565, kPixelArgb1555, kPixelRgb555,
                                 kPixelRgba32, kPixelRgb24, kPixelBgrx32, kPixelRgbx32};

template <int32_t S, size_t... I>
constexpr std::array<RowRoutine, 9> RowsFrom(std::index_sequence<I...>) {
  return {&ConvertRow<S, kFormats[I]>...};
}

template <size_t... I>
constexpr std::array<std::array<RowRoutine, 9>, 9> AllRows(std::index_sequence<I...>) {
  return {RowsFrom<kFormats[I]>(std::make_index_sequence<9>{})...};
}

// Built at compile time, with the source first and the destination second: kRows[2][0] turns
// kPixelRgb565 into kPixelBgra32.
constexpr auto kRows = AllRows(std::make_index_sequence<9>{});

int Slot(int32_t format) {
  for (int i = 0; i < 9; ++i) {
    if (kFormats[i] == format) return i;
  }
  return -1;
}

// The steady clock is immune to changes of the system time. The 32-bit value wraps after about 71
// minutes, but the unsigned difference stays right for a single row.
uint32_t NowMicroseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int ConvertPixelRows(LProgressSink& sink, LPixelCursor& destination, int32_t destinationFormat, LPixelCursor& source,
                     int32_t sourceFormat, int32_t width, int32_t height) {
  int s = Slot(sourceFormat), d = Slot(destinationFormat);
  if (s < 0 || d < 0 || source.Done() || destination.Done()) return 2;
  RowRoutine row = kRows[static_cast<size_t>(s)][static_cast<size_t>(d)];
  uint32_t start = NowMicroseconds();
  // The first row is converted outside the loop to measure its cost, so height is not consulted
  // before it.
  row(destination, source, width);
  uint32_t elapsed = NowMicroseconds() - start;
  // Aims at a cancel test about every 100 ms: a row of 50 microseconds gives 2000 rows, an
  // unmeasurably short one 100000, and one slower than 100 ms gives 1.
  uint32_t rowsPerTest = elapsed == 0 ? 100000 : (100000 / elapsed > 0 ? 100000 / elapsed : 1);
  if (sink.IsCancelled()) return 1;
  uint32_t countdown = rowsPerTest - 1;
  for (int32_t y = 1; y < height; ++y) {
    row(destination, source, width);
    if (countdown != 0) {
      --countdown;
    } else {
      if (sink.IsCancelled()) return 1;
      countdown = rowsPerTest;
    }
  }
  return 0;
}

int ConvertImageRect(LProgressSink& sink, LImageBuffer& destination, LImageBuffer& source,
                     const LImageRect& destinationRect, const LImageRect& sourceRect) {
  if (!destination.IsValid() || !source.IsValid()) return 2;
  // The source rectangle alone sets how many pixels are moved. The row routine never realigns the
  // cursors, so rows stay matched only when both rectangles have the same size.
  int32_t width = sourceRect.right - sourceRect.left;
  int32_t height = sourceRect.bottom - sourceRect.top;
  if (width <= 0 || height <= 0) return 2;
  if (!destination.GetBits() || !source.GetBits()) return 2;
  LPixelCursor from, to;
  InitPixelCursorRect(from, source, sourceRect.left, sourceRect.top, width, height, 0);
  InitPixelCursorRect(to, destination, destinationRect.left, destinationRect.top,
                      destinationRect.right - destinationRect.left, destinationRect.bottom - destinationRect.top, 0);
  to.SetWriter(destination.format);
  return ConvertPixelRows(sink, to, destination.format, from, source.format, width, height);
}

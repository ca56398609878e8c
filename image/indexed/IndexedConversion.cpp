/*
 * Maps each source pixel to a palette index in an 8-bit destination image. Both public functions
 * first go through PrepareConversion, which checks the inputs and allocates the destination, and
 * then read the source in order through a pixel cursor and ask a nearest-colour cache for indexes.
 * The plain form treats pixels one by one. The dithered form holds two BGRA lines, so that the
 * error of a pixel can be added to neighbours that are still to be mapped.
 */
#include "image/indexed/IndexedConversion.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/NearestColorCache.h"

namespace {

// The common start: checks, the destination and its rows.
int PrepareConversion(LProgressSink& sink, LIndexedConversion& conversion) {
  const LImageBuffer* source = conversion.source;
  if (!source || !source->store || source->format == kPixelNone || source->width <= 0 || source->height <= 0) {
    sink.ShowError(u"Invalid source image");
    return 2;
  }
  if (!conversion.palette || conversion.palette->count == 0) {
    sink.ShowError(u"Invalid color palette");
    return 2;
  }
  LImageBuffer* destination = conversion.destination;
  // Allocation comes after the source and palette checks, so a bad input leaves the destination as
  // it was.
  if (destination) destination->Allocate(LImageFormat(kPixelIndexed8, source->width, source->height));
  if (!destination || !destination->IsValid() || !destination->GetBits()) {
    sink.ShowError(u"Invalid destination image");
    return 2;
  }
  return 0;
}

// Steps by the destination's stride, which may be larger than the width.
uint8_t* DestinationRow(LImageBuffer& destination, int32_t row) {
  return destination.GetBits() + destination.stride0 * static_cast<uint64_t>(row);
}

// Reads one source row as BGRA.
void ReadRow(LPixelCursor& cursor, uint8_t* line, int32_t width) {
  for (int32_t x = 0; x < width && !cursor.Done(); ++x, cursor.Next()) cursor.Read(line + 4 * x);
}

uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v); }

}  // namespace

int ConvertToIndexed(LProgressSink& sink, LIndexedConversion& conversion) {
  const int prepared = PrepareConversion(sink, conversion);
  if (prepared != 0) return prepared;
  const LColorPalette& palette = *conversion.palette;
  LImageBuffer& source = const_cast<LImageBuffer&>(*conversion.source);
  LImageBuffer& destination = *conversion.destination;
  LNearestColorCache cache(palette);
  const bool transparent = palette.HasTransparentIndex();
  LPixelCursor cursor;
  InitPixelCursor(cursor, source, 0);
  uint8_t colour[4];
  for (int32_t row = 0; row < source.height; ++row) {
    if (sink.IsCancelled()) return 1;
    sink.SetProgress(static_cast<double>(row) / source.height);
    uint8_t* out = DestinationRow(destination, row);
    for (int32_t x = 0; x < source.width && !cursor.Done(); ++x, cursor.Next()) {
      cursor.Read(colour);
      // The index is cut to one byte, so the palette must have at most 256 entries for it to
      // survive. The transparent entry is chosen by alpha alone; the colour of such a pixel is
      // ignored.
      out[x] = static_cast<uint8_t>(transparent && colour[3] == 0
                                        ? palette.transparentIndex
                                        : cache.FindNearestCached(colour[0], colour[1], colour[2]));
    }
  }
  return 0;
}

int ConvertToIndexedDithered(LProgressSink& sink, LIndexedConversion& conversion) {
  const int prepared = PrepareConversion(sink, conversion);
  if (prepared != 0) return prepared;
  const LColorPalette& palette = *conversion.palette;
  LImageBuffer& source = const_cast<LImageBuffer&>(*conversion.source);
  LImageBuffer& destination = *conversion.destination;
  const int32_t width = source.width;
  const int32_t height = source.height;
  const uint64_t lineBytes = static_cast<uint64_t>(width) * 4;
  auto* current = static_cast<uint8_t*>(CheckedMalloc(lineBytes));
  auto* next = static_cast<uint8_t*>(CheckedMalloc(lineBytes));
  // Either allocation may have failed alone, so both pointers are freed.
  if (!current || !next) {
    CheckedFree(current);
    CheckedFree(next);
    return 2;
  }
  // Opaque black gives both lines defined values even where the cursor ends early, and alpha 255
  // keeps such pixels from counting as transparent.
  for (uint64_t i = 0; i < lineBytes; i += 4) {
    current[i] = current[i + 1] = current[i + 2] = 0;
    current[i + 3] = 255;
  }
  std::memcpy(next, current, lineBytes);
  LNearestColorCache cache(palette);
  const bool transparent = palette.HasTransparentIndex();
  LPixelCursor cursor;
  InitPixelCursor(cursor, source, 0);
  ReadRow(cursor, current, width);
  if (height == 1) std::memcpy(next, current, lineBytes);
  int result = 0;
  for (int32_t row = 0; row < height; ++row) {
    if (sink.IsCancelled()) {
      result = 1;
      break;
    }
    sink.SetProgress(static_cast<double>(row) / height);
    // The line read ahead during the previous row already carries the errors spread into it, so it
    // becomes the current line as it is. The old one is reused for the row after.
    if (row > 0) std::swap(current, next);
    const bool hasNext = row + 1 < height;
    // Has to happen before this row is mapped: reading later would overwrite the errors added to
    // the line below.
    if (hasNext) ReadRow(cursor, next, width);
    uint8_t* out = DestinationRow(destination, row);
    for (int32_t k = 0; k < width; ++k) {
      uint8_t* pixel = current + 4 * k;
      int32_t error[3] = {0, 0, 0};
      // A transparent pixel passes no error on, and whatever its neighbours added to it is
      // dropped.
      if (transparent && pixel[3] == 0) {
        out[k] = static_cast<uint8_t>(palette.transparentIndex);
        continue;
      }
      const uint32_t index = cache.FindNearestCached(pixel[0], pixel[1], pixel[2]);
      out[k] = static_cast<uint8_t>(index);
      const LPaletteColor& chosen = palette.entries[index];
      // The pixel already includes errors from earlier neighbours, so the difference is taken from
      // the adjusted colour and not from the source.
      error[0] = pixel[0] - chosen.blue;
      error[1] = pixel[1] - chosen.green;
      error[2] = pixel[2] - chosen.red;
      if (!error[0] && !error[1] && !error[2]) continue;
      for (int c = 0; c < 3; ++c) {
        const int32_t e = error[c];
        // The weights are 7/16 to the right, then 3, 5 and 1 sixteenths below left, below and
        // below right. Each share is rounded down on its own: an error of 10 gives 4, 1, 3 and 0.
        // Shares that would fall outside the image are lost, and clamping discards what exceeds
        // 0-255. Alpha is never changed, as c stops at 2.
        if (k + 1 < width) pixel[4 + c] = Clamp(pixel[4 + c] + ((e * 7) >> 4));
        if (!hasNext) continue;
        uint8_t* below = next + 4 * k;
        if (k > 0) below[c - 4] = Clamp(below[c - 4] + ((e * 3) >> 4));
        below[c] = Clamp(below[c] + ((e * 5) >> 4));
        if (k + 1 < width) below[4 + c] = Clamp(below[4 + c] + (e >> 4));
      }
    }
  }
  CheckedFree(current);
  CheckedFree(next);
  return result;
}

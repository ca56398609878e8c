/*
 * Packs each row on its own into repeat and literal packets behind a table of row lengths, and
 * gives up as soon as the result cannot be smaller than the raw rows. The table is reserved first
 * and each entry filled in once its row is packed. The remaining space, lowered with each packet,
 * must stay above 0 to the end.
 */
#include "image/codecs/PsdPackBits.h"

#include <cstddef>

#include "base/threads/ProgressSink.h"

int PackBitsRows(LProgressSink& sink, const uint8_t* source, int32_t width, int64_t rows, std::vector<uint8_t>& out) {
  out.clear();
  // Even a row of equal bytes costs 2 table bytes and a 2-byte packet, so a width of 4 can save
  // nothing.
  if (width < 5 || rows < 1) return 2;
  // Space left: the raw size less the row table.
  int64_t space = static_cast<int64_t>(width - 2) * rows;
  out.assign(static_cast<size_t>(rows) * 2, 0);
  for (int64_t r = 0; r < rows; ++r) {
    if (space < 1) return 2;
    const uint8_t* row = source + r * width;
    int64_t count = 0;
    int32_t p = 0;
    while (p < width) {
      int32_t run = 1;
      while (p + run < width && run < 128 && row[p + run] == row[p]) ++run;
      if (run >= 2) {
        if (space < 3) return 2;
        // A repeat is stored as 1 - run: 3 equal bytes give -2 (0xFE), 128 give -127.
        out.push_back(static_cast<uint8_t>(1 - run));
        out.push_back(row[p]);
        count += 2;
        space -= 2;
        p += run;
        continue;
      }
      // A literal stops in front of three equal bytes.
      int32_t q = p + 1;
      while (q < width && !(q + 2 < width && row[q] == row[q + 1] && row[q] == row[q + 2])) ++q;
      // A longer literal is split; the loop goes on with its remainder.
      int32_t length = q - p < 128 ? q - p : 128;
      if (space <= length) return 2;
      out.push_back(static_cast<uint8_t>(length - 1));
      out.insert(out.end(), row + p, row + p + length);
      count += length + 1;
      space -= length + 1;
      p += length;
    }
    out[static_cast<size_t>(r) * 2] = static_cast<uint8_t>(count >> 8);
    out[static_cast<size_t>(r) * 2 + 1] = static_cast<uint8_t>(count);
    sink.SetProgress(static_cast<double>(r) / rows);
    if (sink.IsCancelled()) return 1;
  }
  if (space <= 0) return 2;
  sink.SetProgress(1.0);
  return 0;
}

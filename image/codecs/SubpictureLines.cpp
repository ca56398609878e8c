/*
 * Codes each line as runs of equal pixel bytes, picking the shortest code that holds the run, and
 * packs the codes as nibbles through a writer that refuses to pass the capacity. Runs are found on
 * the raw bytes before mapping, so neighbours with different bytes but the same code stay separate
 * runs.
 */
#include "image/codecs/SubpictureLines.h"

namespace {

// Nibbles high first into a bounded block.
class LNibbleWriter {
 public:
  LNibbleWriter(uint8_t* out, uint64_t capacity) : out_(out), capacity_(capacity) {}
  // The low bits of value, bits (a multiple of 4) wide.
  bool Put(uint32_t value, int bits) {
    for (int shift = bits - 4; shift >= 0; shift -= 4) {
      uint8_t nibble = static_cast<uint8_t>((value >> shift) & 15);
      if (!half_) {
        // Room is needed only when a new byte is opened; the second nibble goes into the byte
        // already counted.
        if (length_ == capacity_) return false;
        out_[length_++] = static_cast<uint8_t>(nibble << 4);
      } else {
        out_[length_ - 1] |= nibble;
      }
      half_ = !half_;
    }
    return true;
  }
  // Completes a pending half byte with a zero nibble.
  void Align() { half_ = false; }
  uint64_t Length() const { return length_; }

 private:
  uint8_t* out_;
  uint64_t capacity_;
  uint64_t length_ = 0;
  bool half_ = false;
};

}  // namespace

int64_t EncodeSubpictureLines(uint8_t* out, uint64_t capacity, const uint8_t* pixels, int64_t rowStep,
                              int32_t width, int32_t lines, const uint8_t codes[256]) {
  if (lines <= 0) return 0;
  LNibbleWriter writer(out, capacity);
  for (int32_t line = 0; line < lines; ++line) {
    const uint8_t* row = pixels + rowStep * line;
    int32_t column = 0;
    while (column < width) {
      int32_t run = 1;
      while (column + run < width && row[column + run] == row[column]) ++run;
      const uint32_t c = codes[row[column]] & 3;
      bool ok;
      // The leading zero bits tell a decoder the code's width. A run of 5 in colour 2 is 5 << 2 |
      // 2 = 0x16, two nibbles.
      if (run < 4) {
        ok = writer.Put(static_cast<uint32_t>(run) << 2 | c, 4);
      } else if (run < 16) {
        ok = writer.Put(static_cast<uint32_t>(run) << 2 | c, 8);
      } else if (run < 64) {
        ok = writer.Put(static_cast<uint32_t>(run) << 2 | c, 12);
      } else if (column + run == width) {
        ok = writer.Put(c, 16);  // run 0: fill to the end of the line
      } else {
        // A longer run is split: 300 pixels short of the line's end become 255 here and 45 on the
        // next pass.
        if (run > 255) run = 255;
        ok = writer.Put(static_cast<uint32_t>(run) << 2 | c, 16);
      }
      if (!ok) return -1;
      column += run;
    }
    writer.Align();
  }
  return static_cast<int64_t>(writer.Length());
}

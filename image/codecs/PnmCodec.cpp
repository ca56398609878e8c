// The portable anymap family: "P1"-"P3" as decimal text, "P4"-"P6" as bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/ImageSaveOptions.h"
#include "image/PixelCopies.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

// Accepts 'P' and a digit 1..6; kinds 1 to 3 are text and 4 to 6 bytes, each in the order bitmap,
// greymap, pixmap.
bool ReadPnmMagic(LCodecByteReader& in, int32_t& kind) {
  uint8_t p = 0, digit = 0;
  if (!in.Next(p) || p != 'P' || !in.Next(digit) || digit < '1' || digit > '6') return false;
  kind = digit - '0';
  return true;
}

// White space is any byte up to 32; '#' starts a comment through the next
// line feed. The end of the data is fine; a comment cut by it is not.
bool SkipPnmWhitespace(LCodecByteReader& in) {
  uint8_t byte = 0;
  // Peeking leaves the first byte of the next token unread for the caller.
  while (in.Peek(byte)) {
    if (byte == '#') {
      do {
        if (!in.Next(byte)) return false;
      } while (byte != 10);
    } else if (byte > 32) {
      return true;
    } else {
      in.Next(byte);
    }
  }
  return true;
}

// Reads digits up to the first other byte, which stays in the stream. Fails when there is no digit
// or the number passes 2147483647.
bool ReadPnmDecimal(LCodecByteReader& in, int32_t& value) {
  value = 0;
  uint8_t byte = 0;
  bool any = false;
  while (in.Peek(byte) && byte >= '0' && byte <= '9') {
    int32_t d = byte - '0';
    // Tested before multiplying, so the sum cannot overflow: after 214748364 a 7 is accepted and
    // an 8 is refused.
    if ((2147483647 - d) / 10 < value) return false;
    in.Next(byte);
    value = value * 10 + d;
    any = true;
  }
  return any;
}

// Takes exactly one byte. Skipping more would eat raw samples, since a sample may itself have a
// value of 32 or less.
bool ReadPnmSeparator(LCodecByteReader& in) {
  uint8_t byte = 0;
  return in.Next(byte) && byte <= 32;
}

// What the row readers share. The stream already stands at the first sample and the target is
// allocated; the readers return 0 when done, 1 when cancelled and 2 on bad data.
struct LPnmDecode {
  LCodecByteReader& in;
  LImageBuffer& target;
  int32_t kind;
  uint32_t maxval;
  // Maps 0..maxval to 0..255, rounding down: 7 of 15 gives 119. DecodePnmImage ensures maxval is
  // at least 1, so the division is defined.
  uint8_t Scale(uint32_t v) const { return static_cast<uint8_t>(v * 255 / maxval); }
};

// Rows of kind 4: packed bits, 1 black.
int ReadBitRows(LProgressSink& sink, LPnmDecode& d) {
  const int32_t w = d.target.width;
  // Each row starts on a new byte: 10 pixels take 2 bytes, and the last 6 bits are ignored.
  std::vector<uint8_t> row((static_cast<size_t>(w) + 7) / 8);
  LProgressSteps steps(sink);
  for (int32_t y = 0; y < d.target.height; ++y) {
    if (!d.in.Read(row.data(), row.size())) return 2;
    uint8_t* out = d.target.GetBits() + d.target.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < w; ++x) {
      // The highest bit is the leftmost pixel: pixel 9 is bit 6 of byte 1.
      uint8_t v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
      out[0] = out[1] = out[2] = v;
      out += 3;
    }
    if (!steps.Report(static_cast<double>(y + 1) / d.target.height)) return 1;
  }
  return 0;
}

// Rows of kinds 5 and 6: one or two bytes a sample, big-endian.
int ReadByteRows(LProgressSink& sink, LPnmDecode& d) {
  const int32_t w = d.target.width;
  const int32_t samples = d.kind == 6 ? 3 : 1;
  const int32_t bytes = d.maxval > 255 ? 2 : 1;
  std::vector<uint8_t> row(static_cast<size_t>(w) * samples * bytes);
  uint8_t table[256];
  // One-byte samples have only 256 values, so the division is done once for each value instead of
  // for each sample.
  for (uint32_t v = 0; v < 256; ++v) table[v] = d.Scale(v);
  LProgressSteps steps(sink);
  for (int32_t y = 0; y < d.target.height; ++y) {
    if (!d.in.Read(row.data(), row.size())) return 2;
    uint8_t* out = d.target.GetBits() + d.target.stride0 * static_cast<uint64_t>(y);
    const uint8_t* s = row.data();
    for (int32_t x = 0; x < w; ++x) {
      uint8_t rgb[3];
      for (int32_t c = 0; c < samples; ++c) {
        // With a maxval of 65535, the bytes 0x80 0x00 are 32768 and scale to 127.
        rgb[c] = bytes == 1 ? table[s[0]] : d.Scale(uint32_t{s[0]} << 8 | s[1]);
        s += bytes;
      }
      if (samples == 1) rgb[1] = rgb[2] = rgb[0];
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
      out += 3;
    }
    if (!steps.Report(static_cast<double>(y + 1) / d.target.height)) return 1;
  }
  return 0;
}

// Rows of the plain kinds; a file cut short keeps the pixels read so far.
int ReadTextRows(LProgressSink& sink, LPnmDecode& d) {
  const int32_t samples = d.kind == 3 ? 3 : 1;
  LProgressSteps steps(sink);
  for (int32_t y = 0; y < d.target.height; ++y) {
    uint8_t* out = d.target.GetBits() + d.target.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < d.target.width; ++x) {
      uint8_t rgb[3];
      for (int32_t c = 0; c < samples; ++c) {
        // The first sample needs no skip: the header code or the end of the previous pixel has
        // already passed the white space.
        if (c > 0 && !SkipPnmWhitespace(d.in)) return 2;
        if (d.kind == 1) {
          uint8_t ch = 0;
          // A plain bitmap is read a character at a time, not as numbers, so its digits may stand
          // without spaces: "0110" is four pixels.
          if (!d.in.Next(ch) || (ch != '0' && ch != '1')) return 2;
          rgb[c] = ch == '1' ? 0 : 255;
        } else {
          int32_t v = 0;
          if (!ReadPnmDecimal(d.in, v)) return 2;
          rgb[c] = d.Scale(static_cast<uint32_t>(v));
        }
      }
      if (samples == 1) rgb[1] = rgb[2] = rgb[0];
      out[0] = rgb[2];
      out[1] = rgb[1];
      out[2] = rgb[0];
      out += 3;
      bool last = y == d.target.height - 1 && x == d.target.width - 1;
      // Moves to the next pixel's first character. A comment cut off by the end of the data is
      // accepted only after the last pixel, when nothing more is needed.
      if (!SkipPnmWhitespace(d.in) && !last) return 2;
    }
    if (!steps.Report(static_cast<double>(y + 1) / d.target.height)) return 1;
  }
  return 0;
}

// The grey value the writer stores for bitmaps and greymaps.
uint8_t GreyOf(const uint8_t* bgra) { return static_cast<uint8_t>((76 * bgra[2] + 155 * bgra[1] + 25 * bgra[0]) >> 8); }

}  // namespace

// Parses the header, checks that the data can hold the picture, allocates a BGR target and hands
// over to the row reader for the kind. The header steps must keep this order, as each starts where
// the one before stopped reading.
int DecodePnmImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"PNM");
  LCodecByteReader in(request.stream);
  int32_t kind = 0, width = 0, height = 0, maxval = 1;
  if (!ReadPnmMagic(in, kind)) return 2;
  if (!SkipPnmWhitespace(in) || !ReadPnmDecimal(in, width) || !SkipPnmWhitespace(in) || !ReadPnmDecimal(in, height))
    return 2;
  if (width < 1 || height < 1) return 2;
  if (kind != 1 && kind != 4) {
    // Bitmaps have no maximum in their header and keep the initial 1. Above 255 a raw sample takes
    // two bytes, and 65535 is the most two bytes hold.
    if (!SkipPnmWhitespace(in) || !ReadPnmDecimal(in, maxval) || maxval < 1 || maxval > 65535) return 2;
  }
  bool raw = kind >= 4;
  // Raw data begins right after one separator byte; plain data may have more white space and
  // comments before it.
  if (raw ? !ReadPnmSeparator(in) : !SkipPnmWhitespace(in)) return 2;
  if (!FitsPixelBudget(width, height)) return 2;
  // The samples must be there before the target is made: a raw file holds
  // them all, a plain one at least one character each.
  const uint64_t samples = (kind == 3 || kind == 6 ? 3u : 1u);
  uint64_t needed = 0;
  // Bitmap rows are rounded up to whole bytes: 10 by 3 pixels need 6 bytes. Any other raw pixmap
  // or greymap counts one or two bytes a sample.
  if (kind == 4) needed = (static_cast<uint64_t>(width) + 7) / 8 * static_cast<uint64_t>(height);
  else needed = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * samples * (raw && maxval > 255 ? 2 : 1);
  if (needed > in.Remaining()) return 2;
  bool wide = maxval > 255;
  // Describes the file, not the target, which has 24 bits whatever the source: a pixmap with
  // two-byte samples reports 48.
  request.sourceBitDepth = (kind == 1 || kind == 4) ? 1 : (kind == 2 || kind == 5) ? (wide ? 16 : 8) : (wide ? 48 : 24);
  if (!AllocateDecodeTarget(*request.target, kPixelBgr24, width, height)) return 2;
  sink.SetProgress(0);
  if (sink.IsCancelled()) return 1;
  LPnmDecode d{in, *request.target, kind, static_cast<uint32_t>(maxval)};
  int result = kind == 4 ? ReadBitRows(sink, d) : raw ? ReadByteRows(sink, d) : ReadTextRows(sink, d);
  if (result == 0) sink.SetProgress(1.0);
  return result;
}

// Writes the header, then one row at a time: each row is first reduced to one byte a sample in
// row, then written as text, packed bits or plain bytes. Returns 0 when saved, 1 when cancelled, 2
// on failure; a cancelled save leaves the rows already written in the stream.
int EncodePnmImage(LProgressSink& sink, const LImageBuffer& source, const LPnmSaveOptions& options,
                   LByteStream* stream) {
  ShowEncodingText(sink, u"PNM");
  const int32_t k = options.kind;
  // kind counts from 0, so 0..5 stand for "P1" to "P6".
  if (k < 0 || k > 5) return 2;
  const bool plain = k < 3;
  const int32_t cls = (k + 1) % 3;  // 1 bitmap, 2 greymap, 0 pixmap
  // Every pixel is read from a BGRA copy; a copy that cannot be made fails
  // the save before anything is written.
  LImageBuffer bgra;
  if (!ConvertedCopy(source, bgra, kPixelBgra32)) return 2;
  char header[64];
  // A bitmap header ends after the size; the others also state the maximum, 255.
  int n = cls == 1 ? std::snprintf(header, sizeof header, "P%d\n%d %d\n", k + 1, source.width, source.height)
                   : std::snprintf(header, sizeof header, "P%d\n%d %d\n255\n", k + 1, source.width, source.height);
  if (!WriteCodecBytes(stream, header, static_cast<uint64_t>(n))) return 2;
  const int32_t w = source.width;
  const int32_t perPixel = cls == 0 ? 3 : 1;
  std::vector<uint8_t> row(static_cast<size_t>(w) * perPixel);
  std::vector<uint8_t> packed((static_cast<size_t>(w) + 7) / 8);
  std::string line;
  const uint8_t* bits = bgra.GetBits();
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* p = bits + bgra.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      if (cls == 0) {
        // The copy is blue first and the file red first. Alpha is dropped.
        row[x * 3] = p[2];
        row[x * 3 + 1] = p[1];
        row[x * 3 + 2] = p[0];
      } else if (cls == 2) {
        // The weights 76, 155 and 25 add up to 256, so white stays 255 after the shift by 8.
        row[x] = GreyOf(p);
      } else {
        // 1 is black in these files, so pixels darker than the threshold are set. A threshold of 0
        // sets none.
        row[x] = GreyOf(p) < options.threshold ? 1 : 0;
      }
    }
    bool ok;
    if (plain) {
      line.clear();
      // The longest entry is a space, three digits and the closing zero, 5 bytes.
      char number[8];
      for (size_t i = 0; i < row.size(); ++i) {
        int m = std::snprintf(number, sizeof number, i ? " %d" : "%d", row[i]);
        line.append(number, static_cast<size_t>(m));
      }
      line.push_back('\n');
      ok = WriteCodecBytes(stream, line.data(), line.size());
    } else if (cls == 1) {
      // The bits are combined with OR below, so those of the previous row must be cleared first;
      // this also keeps the padding bits 0.
      std::memset(packed.data(), 0, packed.size());
      for (int32_t x = 0; x < w; ++x) packed[x >> 3] |= static_cast<uint8_t>(row[x] << (7 - (x & 7)));
      ok = WriteCodecBytes(stream, packed.data(), packed.size());
    } else {
      ok = WriteCodecBytes(stream, row.data(), row.size());
    }
    if (!ok) return 2;
    // Cancelling is looked at once a row, after the row is written.
    sink.SetProgress(static_cast<double>(y + 1) / source.height);
    if (sink.IsCancelled()) return 1;
  }
  return 0;
}

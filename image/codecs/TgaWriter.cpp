// The TGA writer: chooses the smallest of colour-mapped (up to 256
// colours), greyscale (every pixel grey) and true colour, with alpha when
// any pixel is not opaque, run-length coded when that is smaller than raw.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/PixelCopies.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

constexpr uint32_t kTooManyColours = 0xFFFFFFFFu;

// Colour values (0xAARRGGBB) seen so far, with their table positions once
// sorted: an open-addressed hash of 512 slots for at most 256 values.
class LTgaColourSet {
 public:
  // Only used_ needs clearing: Find looks at a key only after used_ says that the slot is taken.
  LTgaColourSet() { std::memset(used_, 0, sizeof used_); }
  // False when the value was already present.
  bool Insert(uint32_t v) {
    uint32_t slot = Find(v);
    if (used_[slot]) return false;
    used_[slot] = 1;
    keys_[slot] = v;
    return true;
  }
  // SetIndex and IndexOf expect a value that was inserted before; for another one Find ends on a
  // free slot, whose index means nothing.
  void SetIndex(uint32_t v, uint8_t index) { indexes_[Find(v)] = index; }
  uint8_t IndexOf(uint32_t v) const { return indexes_[Find(v)]; }

 private:
  uint32_t Find(uint32_t v) const {
    // The top 9 bits of the 32-bit product give a slot 0-511: value 1 starts at 316. The probe
    // below wraps at 511 and ends because the table is never full: AnalyzeTgaColors inserts at
    // most 257 values.
    uint32_t slot = (v * 2654435761u) >> 23;
    while (used_[slot] && keys_[slot] != v) slot = (slot + 1) & 511;
    return slot;
  }
  uint32_t keys_[512];
  uint8_t indexes_[512];
  uint8_t used_[512];
};

uint32_t ColourValue(const uint8_t* p) { return LoadLE32(p); }

struct LTgaAnalysis {
  uint32_t count = 0;
  bool alpha = false;
  bool grey = true;
  uint32_t table[256] = {};
};

void AnalyzeTgaColors(const LImageBuffer& bgra, int32_t sourceFormat, LTgaColourSet& set, LTgaAnalysis& a) {
  bool collecting = true;
  const bool opaqueFormat = sourceFormat == kPixelBgr24 || sourceFormat == kPixelRgb565;
  for (int32_t y = 0; y < bgra.height; ++y) {
    const uint8_t* p = const_cast<LImageBuffer&>(bgra).GetBits() + bgra.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < bgra.width; ++x, p += 4) {
      if (p[0] != p[1] || p[1] != p[2]) a.grey = false;
      if (p[3] != 255) a.alpha = true;
      if (collecting && set.Insert(ColourValue(p))) {
        // The 257th distinct colour ends the collecting; it is in the set but not in the table.
        if (a.count == 256) collecting = false;
        else a.table[a.count++] = ColourValue(p);
      }
      // Each flag changes in one direction only, so once grey and the colour table are ruled out
      // and alpha is settled, further pixels cannot alter the outcome. For the two opaque formats
      // alpha needs no more looking.
      if (!a.grey && !collecting && (a.alpha || opaqueFormat)) {
        a.count = kTooManyColours;
        return;
      }
    }
  }
  if (!collecting) {
    a.count = kTooManyColours;
    return;
  }
  // After this, index and table position agree, which the writer relies on when it stores the
  // table in this order as the palette. With 256 entries the largest index is 255.
  std::sort(a.table, a.table + a.count);
  for (uint32_t i = 0; i < a.count; ++i) set.SetIndex(a.table[i], static_cast<uint8_t>(i));
}

// kind is 1 for colour-mapped, 2 for true colour and 3 for grey. The members are references, so
// the picture and the set must outlive the packer.
struct LTgaPacker {
  const LImageBuffer& bgra;
  int32_t kind;
  bool alpha;
  const LTgaColourSet& set;
  // Must match the bytes that Store writes for a pixel, as both packers size their output by it.
  int32_t valueBytes() const { return kind == 1 ? 1 : kind == 2 ? (alpha ? 4 : 3) : (alpha ? 2 : 1); }
  uint8_t* Store(uint8_t* out, const uint8_t* p) const {
    if (kind == 1) {
      *out++ = set.IndexOf(ColourValue(p));
    } else if (kind == 2) {
      std::memcpy(out, p, alpha ? 4 : 3);
      out += alpha ? 4 : 3;
    } else {
      *out++ = p[2];
      if (alpha) *out++ = p[3];
    }
    return out;
  }
  const uint8_t* Row(int32_t y) const {
    return const_cast<LImageBuffer&>(bgra).GetBits() + bgra.stride0 * static_cast<uint64_t>(y);
  }
};

// Run-length packets that never cross a row; 2 when the data would reach
// the capacity (the raw form is then smaller or equal).
int PackTgaRleRows(LProgressSink& sink, const LTgaPacker& k, std::vector<uint8_t>& out, uint64_t capacity) {
  const int32_t b = k.valueBytes();
  uint64_t length = 0;
  out.resize(capacity);
  for (int32_t y = 0; y < k.bgra.height; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(k.Row(y));
    int32_t done = 0;
    while (done < k.bgra.width) {
      const int32_t n = std::min(k.bgra.width - done, 128);
      const uint32_t* px = row + done;
      int32_t count = n;
      bool repeat = false;
      // e counts the pixels after px[i] that equal it. A B C C C gives a literal packet of A B
      // (header 0x01), as the triple starts at 2. A A A A B gives a run of e = 3 (header 0x82),
      // and the fourth A opens the next packet. Pairs stay inside literals.
      for (int32_t i = 0; i < n; ++i) {
        int32_t e = 0;
        while (i + e + 1 < n && px[i + e + 1] == px[i]) ++e;
        if (e >= 2) {
          repeat = i == 0;
          count = i == 0 ? e : i;
          break;
        }
      }
      // Tested before the bytes are written, so the writes below stay inside the capacity that out
      // was sized to.
      if (length + 1 + static_cast<uint64_t>(repeat ? 1 : count) * b >= capacity) return 2;
      uint8_t* at = out.data() + length;
      *at++ = static_cast<uint8_t>((repeat ? 0x80 : 0) + count - 1);
      const auto* bytes = reinterpret_cast<const uint8_t*>(px);
      for (int32_t i = 0; i < (repeat ? 1 : count); ++i) at = k.Store(at, bytes + i * 4);
      length = static_cast<uint64_t>(at - out.data());
      done += count;
    }
    sink.SetProgress(0.333 * y / k.bgra.height);
    if (sink.IsCancelled()) return 1;
  }
  out.resize(length);
  return 0;
}

int PackTgaRawRows(LProgressSink& sink, const LTgaPacker& k, std::vector<uint8_t>& out) {
  out.resize(static_cast<uint64_t>(k.bgra.width) * k.bgra.height * k.valueBytes());
  uint8_t* at = out.data();
  for (int32_t y = 0; y < k.bgra.height; ++y) {
    const uint8_t* p = k.Row(y);
    for (int32_t x = 0; x < k.bgra.width; ++x, p += 4) at = k.Store(at, p);
    sink.SetProgress(0.333 + 0.333 * (y + 1) / k.bgra.height);
    if (sink.IsCancelled()) return 1;
  }
  return 0;
}

}  // namespace

int EncodeTgaImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"TGA");
  // The header's size fields hold 16 bits: larger pictures are refused
  // rather than written with cut sizes.
  if (source.width > 65535 || source.height > 65535) return 2;
  LImageBuffer bgra;
  if (!ConvertedCopy(source, bgra, kPixelBgra32)) return 2;
  auto* set = new LTgaColourSet;
  LTgaAnalysis a;
  AnalyzeTgaColors(bgra, source.format, *set, a);
  const uint64_t pixels = static_cast<uint64_t>(source.width) * source.height;
  const uint64_t none = 0xFFFFFFFFu;
  // The palette's bytes count too, so a tiny picture may lose by it: 2 by 2 pixels in 4 opaque
  // colours need 4 + 12 = 16 bytes mapped, but 12 as true colour.
  const uint64_t mapped = a.count == kTooManyColours ? none : pixels + (a.alpha ? 4 : 3) * uint64_t{a.count};
  const uint64_t trueColour = (a.alpha ? 4 : 3) * pixels;
  const uint64_t grey = a.grey ? (a.alpha ? 2 : 1) * pixels : none;
  int32_t kind = 1;
  uint64_t capacity = mapped;
  if (trueColour < capacity) kind = 2, capacity = trueColour;
  if (grey < capacity) kind = 3, capacity = grey;
  LTgaPacker packer{bgra, kind, a.alpha, *set};
  std::vector<uint8_t> data;
  bool rle = true;
  int result = PackTgaRleRows(sink, packer, data, capacity);
  // Here 2 means that run-length coding did not pay, not that the save failed.
  if (result == 2) {
    rle = false;
    result = PackTgaRawRows(sink, packer, data);
  }
  // Freed only after both packing attempts, since the packer refers to it, and before the return
  // below, so that a cancel frees it too.
  delete set;
  if (result != 0) return result;
  std::vector<uint8_t> file(18);
  file[1] = kind == 1 ? 1 : 0;
  // TGA image types 1, 2 and 3 are raw; 9, 10 and 11 are their run-length forms.
  file[2] = static_cast<uint8_t>(kind + (rle ? 8 : 0));
  StoreLE16(&file[5], static_cast<uint16_t>(kind == 1 ? a.count : 0));
  file[7] = kind == 1 ? (a.alpha ? 32 : 24) : 0;
  StoreLE16(&file[12], static_cast<uint16_t>(source.width));
  StoreLE16(&file[14], static_cast<uint16_t>(source.height));
  file[16] = kind == 1 ? 8 : kind == 2 ? (a.alpha ? 32 : 24) : (a.alpha ? 16 : 8);
  // 0x20 puts the first row at the top, the order in which the rows were packed; the low 8 is the
  // number of alpha bits.
  file[17] = a.alpha ? 0x28 : 0x20;
  if (kind == 1) {
    for (uint32_t i = 0; i < a.count; ++i) {
      uint8_t e[4];
      StoreLE32(e, a.table[i]);
      file.insert(file.end(), e, e + (a.alpha ? 4 : 3));
    }
  }
  file.insert(file.end(), data.begin(), data.end());
  // Written in pieces so that a long save can still be cancelled.
  const uint64_t piece = 8192;
  for (uint64_t at = 0; at < file.size(); at += piece) {
    uint64_t n = std::min<uint64_t>(piece, file.size() - at);
    if (!WriteCodecBytes(stream, file.data() + at, n)) return 2;
    sink.SetProgress(0.666 + 0.333 * static_cast<double>(at + n) / file.size());
    if (sink.IsCancelled()) return 1;
  }
  return 0;
}

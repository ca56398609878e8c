// The PSD writer: an 8-bit RGB document of one layer "Layer 0" holding the
// picture with its alpha, then the merged image; every plane PackBits
// coded where that is smaller, raw otherwise.
#include <cstring>
#include <string>
#include <vector>

#include "base/bytes/ByteStream.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/PixelCopies.h"
#include "image/codecs/PsdPackBits.h"
#include "image/codecs/RasterCodecs.h"
#include "image/codecs/StreamReader.h"

namespace {

// Appends the low n bytes of v, most significant first: PutBE(b, 45, 4) adds 0, 0, 0, 45. n must
// not exceed 4, or the shift would pass the width of v.
void PutBE(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutText(std::vector<uint8_t>& b, const char* text) { b.insert(b.end(), text, text + std::strlen(text)); }

// A plane's stored form: packed when smaller, else raw.
struct LPsdPlane {
  std::vector<uint8_t> packed;
  bool isPacked = false;
};

bool AcceptedFormat(int32_t format) {
  return format == kPixelBgra32 || format == kPixelBgr24 || format == kPixelRgb565 || format == kPixelArgb1555 ||
         format == kPixelRgba32 || format == kPixelRgb24;
}

}  // namespace

int EncodePsdImage(LProgressSink& sink, const LImageBuffer& source, LByteStream* stream) {
  ShowEncodingText(sink, u"PSD");
  // The reader's own limit: larger documents would not read back.
  if (source.width > 30000 || source.height > 30000 || !AcceptedFormat(source.format)) return 2;
  LImageBuffer bgra;
  if (!ConvertedCopy(source, bgra, kPixelBgra32)) return 2;
  const int32_t w = source.width, h = source.height;
  // Widened before multiplying: the four planes of a 30000 by 30000 picture take 3,600,000,000
  // bytes, more than a signed 32-bit int holds.
  const uint64_t planeSize = static_cast<uint64_t>(w) * h;
  // Planes red, green, blue, alpha one after another.
  std::vector<uint8_t> planes(planeSize * 4);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = bgra.GetBits() + bgra.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      uint64_t at = static_cast<uint64_t>(y) * w + x;
      planes[at] = p[2];
      planes[planeSize + at] = p[1];
      planes[2 * planeSize + at] = p[0];
      planes[3 * planeSize + at] = p[3];
    }
  }
  // Each layer channel has its own compression word, so each plane is coded and judged alone; one
  // may be packed while the next stays raw.
  LPsdPlane stored[4];
  for (int k = 0; k < 4; ++k) {
    int r = PackBitsRows(sink, planes.data() + k * planeSize, w, h, stored[k].packed);
    // Nothing has been written to the stream yet, so a cancel here leaves it untouched.
    if (r == 1) return 1;
    stored[k].isPacked = r == 0;
  }
  std::vector<uint8_t> merged;
  // The merged image has a single compression word for all its planes, so the four are coded
  // together as one picture of 4 * h rows.
  int mergedResult = PackBitsRows(sink, planes.data(), w, int64_t{h} * 4, merged);
  if (mergedResult == 1) return 1;
  auto size = [&](int k) { return stored[k].isPacked ? stored[k].packed.size() : planeSize; };
  const std::string name = "Layer 0";
  const uint32_t n = static_cast<uint32_t>(name.size());
  // Pads the length byte plus the name to a multiple of 4. For n = 7 that is already 8 bytes, so f
  // is 0; a name of 8 would need 3.
  const uint32_t f = (3 - n % 4 + 4) % 4;
  const uint32_t m = n;  // the name is ASCII: one code unit a byte
  const uint64_t channels = size(0) + size(1) + size(2) + size(3);
  // 6 is the inner length field and the layer count; 111 is the fixed part of the layer record
  // plus four 2-byte compression words. With n = 7 the sum is 138 + channels. Any field added to
  // or dropped from the record below must change this constant too.
  const uint64_t sectionLength = 6 + 111 + n + f + 2 * m + channels;
  if (sectionLength > 0xFFFFFFFFu) return 2;

  std::vector<uint8_t> b;
  PutText(b, "8BPS");
  PutBE(b, 1, 2);
  b.insert(b.end(), 6, 0);
  PutBE(b, 4, 2);
  PutBE(b, static_cast<uint32_t>(h), 4);
  PutBE(b, static_cast<uint32_t>(w), 4);
  PutBE(b, 8, 2);
  PutBE(b, 3, 2);
  PutBE(b, 0, 4);  // colour mode data
  PutBE(b, 0, 4);  // image resources
  PutBE(b, static_cast<uint32_t>(sectionLength), 4);
  PutBE(b, static_cast<uint32_t>(sectionLength - 4), 4);
  PutBE(b, 1, 2);
  PutBE(b, 0, 4);
  PutBE(b, 0, 4);
  PutBE(b, static_cast<uint32_t>(h), 4);
  PutBE(b, static_cast<uint32_t>(w), 4);
  PutBE(b, 4, 2);
  // Same order as the planes array: red, green, blue, then 0xFFFF (-1), the id of the transparency
  // channel.
  const uint16_t ids[4] = {0, 1, 2, 0xFFFF};
  for (int k = 0; k < 4; ++k) {
    PutBE(b, ids[k], 2);
    // The stored channel length counts the 2-byte compression word ahead of the data.
    PutBE(b, static_cast<uint32_t>(size(k) + 2), 4);
  }
  PutText(b, "8BIMnorm");
  b.insert(b.end(), {255, 0, 0, 0});
  // Length of the rest of the layer record, up to the channel data: 45 + 7 + 0 + 14 = 66 for this
  // name.
  PutBE(b, 45 + n + f + 2 * m, 4);
  PutBE(b, 0, 4);
  PutBE(b, 0, 4);
  b.push_back(static_cast<uint8_t>(n));
  PutText(b, name.c_str());
  b.insert(b.end(), f, 0);
  PutText(b, "8BIMluni");
  PutBE(b, 4 + 2 * m, 4);
  PutBE(b, m, 4);
  for (char c : name) PutBE(b, static_cast<uint8_t>(c), 2);
  PutText(b, "8BIMlclr");
  PutBE(b, 8, 4);
  b.insert(b.end(), 8, 0);
  for (int k = 0; k < 4; ++k) {
    PutBE(b, stored[k].isPacked ? 1 : 0, 2);
    if (stored[k].isPacked) b.insert(b.end(), stored[k].packed.begin(), stored[k].packed.end());
    else b.insert(b.end(), planes.begin() + k * planeSize, planes.begin() + (k + 1) * planeSize);
  }
  PutBE(b, mergedResult == 0 ? 1 : 0, 2);
  if (mergedResult == 0) b.insert(b.end(), merged.begin(), merged.end());
  else b.insert(b.end(), planes.begin(), planes.end());
  if (!WriteCodecBytes(stream, b.data(), b.size())) return 2;
  sink.SetProgress(1.0);
  return sink.IsCancelled() ? 1 : 0;
}

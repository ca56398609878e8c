#include "media/ffmpeg/SwfHeader.h"

namespace {

constexpr int kMostSpriteNesting = 16;

uint32_t Le16(const uint8_t* p) { return p[0] | static_cast<uint32_t>(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// The tags from at up to end; a sprite's list ends at its End tag. Every
// length is held to the bytes left, so a truncated or malformed tag fails.
bool WalkSwfTags(const uint8_t* d, uint64_t end, uint64_t* at, int depth, bool sprite) {
  int32_t streamFormat = 0;  // uncompressed until a stream head says otherwise
  while (*at < end) {
    if (end - *at < 2) return false;
    const uint32_t header = Le16(d + *at);
    *at += 2;
    const uint32_t code = header >> 6;
    uint64_t length = header & 63;
    if (length == 63) {
      if (end - *at < 4) return false;
      length = Le32(d + *at);
      *at += 4;
    }
    if (length > end - *at) return false;
    const uint8_t* t = d + *at;
    switch (code) {
      case 0:
        if (sprite) {
          *at += length;
          return true;
        }
        break;
      case 39: {  // DefineSprite: id, frame count, nested tags
        if (depth >= kMostSpriteNesting || length < 4) return false;
        uint64_t inner = *at + 4;
        if (!WalkSwfTags(d, *at + length, &inner, depth + 1, true)) return false;
        break;
      }
      case 4:  // PlaceObject, RemoveObject: character and depth
      case 5:
        if (length < 4) return false;
        break;
      case 26:
      case 70: {  // PlaceObject2/3: [flags3] flags, depth, [character]
        const uint64_t skip = code == 70 ? 1 : 0;
        if (length < skip + 3) return false;
        if ((t[skip] & 2) && length < skip + 5) return false;
        break;
      }
      case 28:
        if (length < 2) return false;
        break;
      case 14:  // DefineSound: id, format, sample count, then length - 7 bytes
        if (length < 7) return false;
        break;
      case 15: {  // StartSound: id, flags, optional fields
        if (length < 3) return false;
        const uint32_t flags = t[2];
        uint64_t need = 3 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 2 : 0);
        if (flags & 8) {
          if (length < need + 1) return false;
          need += 1 + 8 * static_cast<uint64_t>(t[need]);
        }
        if (length < need) return false;
        break;
      }
      case 18:
      case 45:  // SoundStreamHead: two format bytes, count, MP3 seek
        if (length < 4) return false;
        streamFormat = t[1] >> 4;
        if (streamFormat == 2 && length < 6) return false;
        break;
      case 19:  // SoundStreamBlock: MP3 blocks start with count and seek
        if (streamFormat == 2 && length < 4) return false;
        break;
      default: break;
    }
    *at += length;
  }
  return !sprite;  // a sprite without its End tag is cut short
}

}  // namespace

bool ReadSwfTiming(const uint8_t* bytes, uint64_t size, LSwfTiming* timing) {
  if (!bytes || size < 9 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S') return false;
  // The rectangle: 5 bits of field width, then four fields, padded to a byte.
  uint32_t bits = bytes[8] >> 3;
  uint64_t rectBytes = (5 + 4 * static_cast<uint64_t>(bits) + 7) / 8;
  uint64_t at = 8 + rectBytes;
  if (at + 4 > size) return false;
  uint32_t fraction = bytes[at], whole = bytes[at + 1];
  timing->rate = whole + fraction / 256.0;
  if (timing->rate == 0) timing->rate = 25.0;
  timing->frames = bytes[at + 2] | static_cast<uint32_t>(bytes[at + 3]) << 8;
  return true;
}

bool ReadSwfFile(const uint8_t* bytes, uint64_t size, LSwfTiming* timing) {
  if (!ReadSwfTiming(bytes, size, timing)) return false;
  uint64_t at = 8 + (5 + 4 * static_cast<uint64_t>(bytes[8] >> 3) + 7) / 8 + 4;
  return WalkSwfTags(bytes, size, &at, 0, false);
}

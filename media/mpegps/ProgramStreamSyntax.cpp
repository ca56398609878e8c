/*
 * Takes apart the byte layouts of MPEG program streams: clock references and stamps, packet
 * headers, audio formats and the start codes within video data. The functions keep no state and
 * work on the caller's buffer. The video functions step from code to code with FindEsStartCode,
 * which returns the buffer length when nothing is left and so ends their loops. The stamp parsers
 * take no length, so the caller must have five bytes ready.
 */
#include "media/mpegps/ProgramStreamSyntax.h"

#include "media/containers/CodecKinds.h"

// The 33-bit clock is split by marker bits: bits 32 to 28 come from the first byte, 27 to 20 from
// the second, 19 to 13 from the third, 12 to 5 from the fourth and 4 to 0 from the fifth. The
// finer extension after it is ignored.
int64_t ParseMpeg2Scr(const uint8_t* b) {
  return (int64_t{(b[0] >> 3) & 7} << 30) | (int64_t{b[0] & 3} << 28) | (int64_t{b[1]} << 20) |
         (int64_t{b[2] >> 3} << 15) | (int64_t{b[2] & 3} << 13) | (int64_t{b[3]} << 5) | (b[4] >> 3);
}

// Here the marker bits are the lowest of the first, third and fifth bytes, which the shifts drop,
// leaving groups of 3, 15 and 15 bits.
int64_t ParseMpeg1Scr(const uint8_t* b) {
  return (int64_t{(b[0] >> 1) & 7} << 30) | (int64_t{b[1]} << 22) | (int64_t{b[2] >> 1} << 15) |
         (int64_t{b[3]} << 7) | (b[4] >> 1);
}

// Same bit layout as the MPEG-1 clock. The bytes 21 00 05 BF 21 give 2 for the high part and 24464
// for the low one: 2 * 32768 + 24464 = 90000, one second.
int64_t ParsePesStamp(const uint8_t* t) {
  int64_t high = (int64_t{t[0] & 0x0E} << 14) | ((int64_t{t[1]} << 8 | t[2]) >> 1);
  return (high << 15) | ((int64_t{t[3]} << 8 | t[4]) >> 1);
}

// Returns the header's size, at most n. For FF FF 60 20 21 and on, two stuffing bytes, two buffer
// bytes and a five-byte stamp give 9. A stamp cut off by the end of the bytes stays -1.
uint64_t ParseMpeg1PesHeader(const uint8_t* bytes, uint64_t n, int64_t* pts, int64_t* dts) {
  *pts = *dts = -1;
  if (n > 32) n = 32;
  uint64_t i = 0;
  while (i < n && bytes[i] == 0xFF) ++i;
  if (i < n && (bytes[i] >> 6) == 1) i += 2;  // STD buffer
  if (i >= n) return n;
  uint8_t c = bytes[i];
  if ((c >> 4) == 2) {
    if (i + 5 <= n) *pts = ParsePesStamp(bytes + i);
    i += 5;
  } else if ((c >> 4) == 3) {
    if (i + 10 <= n) {
      *pts = ParsePesStamp(bytes + i);
      *dts = ParsePesStamp(bytes + i + 5);
    }
    i += 10;
  } else if (c == 0x0F) {
    i += 1;
  }
  return i < n ? i : n;
}

// AC-3 has the sub-stream id, a frame count and a two-byte pointer before its data; LPCM has three
// more bytes of format. For other ids just the id byte is counted.
uint64_t Private1HeaderBytes(uint8_t subStream) {
  if (subStream >= 0x80 && subStream <= 0x87) return 4;
  if (subStream >= 0xA0 && subStream <= 0xA7) return 7;
  return 1;
}

// Leaves the format as it was when there are fewer than four bytes or no sync word turns up, so
// the caller's starting values then hold.
void ParsePsAudioHeader(int32_t audioCodec, const uint8_t* bytes, uint64_t n, LPsAudioFormat* format) {
  if (n < 4) return;
  if (audioCodec == kAudioCodecAc3) {
    // A frame may start anywhere in the payload, so its sync word 0B 77 is searched for. The bound
    // keeps the byte at k + 6 readable.
    for (uint64_t k = 0; k + 6 < n; ++k) {
      if (bytes[k] != 0x0B || bytes[k + 1] != 0x77) continue;
      static const int32_t kRates[4] = {48000, 44100, 32000, 48000};
      // Indexed by the three-bit channel mode; a low-frequency channel is not counted, so 5.1
      // sound gives 5.
      static const uint8_t kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
      format->sampleRate = kRates[bytes[k + 4] >> 6];
      format->channels = kChannels[bytes[k + 6] >> 5];
      format->bitsPerSample = 16;
      return;
    }
  } else if (audioCodec == kAudioCodecPcm) {
    static const int64_t kBits[4] = {16, 20, 24, 16};
    // The second byte holds sample size, rate and channel count less one: 0x81 means 24 bits,
    // 48000 Hz and two channels.
    format->channels = static_cast<uint8_t>((bytes[1] & 7) + 1);
    format->sampleRate = (bytes[1] & 0x30) ? 96000 : 48000;
    format->bitsPerSample = kBits[bytes[1] >> 6];
  } else if (audioCodec == kAudioCodecMpegLayerUnknown) {
    for (uint64_t k = 0; k + 3 < n; ++k) {
      if (bytes[k] != 0xFF || (bytes[k + 1] & 0xE0) != 0xE0) continue;
      uint32_t rate = (bytes[k + 2] >> 2) & 3;
      format->sampleRate = rate == 1 ? 48000 : rate == 2 ? 32000 : 44100;
      // Channel mode 3 is mono; the other three modes carry two channels.
      format->channels = (bytes[k + 3] >> 6) == 3 ? 1 : 2;
      format->bitsPerSample = 16;
      return;
    }
  }
}

uint64_t FindEsStartCode(const uint8_t* bytes, uint64_t n, uint64_t from) {
  for (uint64_t i = from; i + 2 < n; ++i) {
    if (bytes[i + 2] > 1) {
      i += 2;  // none of the three bytes ending here can start a code
      continue;
    }
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) return i;
  }
  return n;
}

bool ParsePsSequenceHeader(const uint8_t* bytes, uint64_t n, LPsSequenceHeader* header) {
  uint64_t s = 0;
  for (;;) {
    s = FindEsStartCode(bytes, n, s);
    if (s + 3 >= n) return false;
    if (bytes[s + 3] == 0xB3) break;
    s += 3;
  }
  if (s + 8 > n) return false;
  // Width and height are 12 bits each and share the middle byte: 2D 01 E0 gives 720 by 480.
  header->width = (bytes[s + 4] << 4) | (bytes[s + 5] >> 4);
  header->height = ((bytes[s + 5] & 0x0F) << 8) | bytes[s + 6];
  static const double kRates[9] = {0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
  uint8_t code = bytes[s + 7] & 0x0F;
  header->frameRate = code >= 1 && code <= 8 ? kRates[code] : 0.0;
  header->codec = kVideoCodecMpeg1;
  // A sequence extension, code B5 with id 1, makes the stream MPEG-2. It comes before the first
  // group or picture, so meeting either of those settles on MPEG-1.
  for (uint64_t p = FindEsStartCode(bytes, n, s + 4); p + 3 < n; p = FindEsStartCode(bytes, n, p + 3)) {
    uint8_t id = bytes[p + 3];
    if (id == 0xB5 && p + 4 < n && (bytes[p + 4] >> 4) == 1) {
      header->codec = kVideoCodecMpeg2;
      break;
    }
    if (id == 0xB8 || id == 0x00) break;
  }
  return true;
}

namespace {

// Start of the unit whose 3-byte start code is at p: one byte earlier for a
// 4-byte start code.
uint64_t UnitStart(const uint8_t* bytes, uint64_t p) { return p > 0 && bytes[p - 1] == 0 ? p - 1 : p; }

// The slice header opens with the number of its first macroblock, in a code where a leading 1 bit
// means 0. A set top bit thus marks the slice that begins a picture. The caller must ensure p + 3
// is below n.
bool IsFirstSlice(const uint8_t* bytes, uint64_t n, uint64_t p) {
  uint8_t type = bytes[p + 3] & 0x1F;
  return type >= 1 && type <= 5 && p + 4 < n && (bytes[p + 4] & 0x80);
}

}  // namespace

// False means the next unit's start is not in the bytes yet, so the end cannot be known. An MPEG
// unit is a picture with the headers before it: for the codes B3, B8, 00, 00 it ends at the second
// 00.
bool FindAccessUnitEnd(int32_t videoCodec, const uint8_t* bytes, uint64_t n, uint64_t* end) {
  if (videoCodec == kVideoCodecMpeg1 || videoCodec == kVideoCodecMpeg2) {
    bool picture = false;
    for (uint64_t p = FindEsStartCode(bytes, n, 0); p + 3 < n; p = FindEsStartCode(bytes, n, p + 3)) {
      uint8_t id = bytes[p + 3];
      if (id != 0x00 && id != 0xB3 && id != 0xB8) continue;
      if (picture) {
        *end = p;
        return true;
      }
      picture = id == 0x00;
    }
    return false;
  }
  if (videoCodec == kVideoCodecH264) {
    bool slice = false;
    for (uint64_t p = FindEsStartCode(bytes, n, 0); p + 3 < n; p = FindEsStartCode(bytes, n, p + 3)) {
      uint8_t type = bytes[p + 3] & 0x1F;
      bool first = IsFirstSlice(bytes, n, p);
      // After a slice, a parameter set, a delimiter or another first slice belongs to the next
      // picture. Later slices of the same picture do not end the unit.
      if (slice && (type == 7 || type == 8 || type == 9 || first)) {
        *end = UnitStart(bytes, p);
        return true;
      }
      if (first) slice = true;
    }
  }
  return false;
}

int32_t MpegTemporalReference(int32_t videoCodec, const uint8_t* bytes, uint64_t n, bool* groupStart) {
  *groupStart = false;
  if (videoCodec != kVideoCodecMpeg1 && videoCodec != kVideoCodecMpeg2) return -1;
  for (uint64_t p = FindEsStartCode(bytes, n, 0); p + 5 < n; p = FindEsStartCode(bytes, n, p + 3)) {
    if (bytes[p + 3] == 0xB8) *groupStart = true;
    // The picture's place in display order within its group, ten bits: 00 80 gives 2. groupStart
    // is set only by a group header ahead of this picture.
    if (bytes[p + 3] == 0x00) return (bytes[p + 4] << 2) | (bytes[p + 5] >> 6);
  }
  return -1;
}

// The coding type is in bits 5 to 3 of the second byte after the picture code; 3 is a B picture.
bool HasMpegBPicture(int32_t videoCodec, const uint8_t* bytes, uint64_t n) {
  if (videoCodec != kVideoCodecMpeg1 && videoCodec != kVideoCodecMpeg2) return false;
  for (uint64_t p = FindEsStartCode(bytes, n, 0); p + 5 < n; p = FindEsStartCode(bytes, n, p + 3))
    if (bytes[p + 3] == 0x00 && ((bytes[p + 5] >> 3) & 7) == 3) return true;
  return false;
}

int64_t UnitsBeforeKeyFrame(int32_t videoCodec, const uint8_t* bytes, uint64_t n, bool alsoParameterSets) {
  if (n <= 4) return -1;
  int64_t units = 0;
  for (uint64_t p = FindEsStartCode(bytes, n, 0); p + 3 < n; p = FindEsStartCode(bytes, n, p + 3)) {
    uint8_t id = bytes[p + 3];
    if (videoCodec == kVideoCodecH264) {
      uint8_t type = id & 0x1F;
      if (type == 5 || (alsoParameterSets && type == 7)) return units;
      if (IsFirstSlice(bytes, n, p)) ++units;
    } else if (id == 0x00) {
      if (p + 5 < n && ((bytes[p + 5] >> 3) & 7) == 1) return units;
      ++units;
    }
  }
  return -1;
}

bool ContainsKeyFrame(int32_t videoCodec, const uint8_t* bytes, uint64_t n, bool alsoParameterSets) {
  return UnitsBeforeKeyFrame(videoCodec, bytes, n, alsoParameterSets) >= 0;
}

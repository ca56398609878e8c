/*
 * Walks boxes and descriptors held in memory and turns their codes into codec kinds, allocating
 * nothing. NextMp4ChildBox is the step on which FindMp4ChildBox is built; a caller keeps a cursor
 * and a byte count that move together, and stops at the first result other than kMp4ChildFound.
 * ParseEsDescriptors runs a similar nested walk with ReadDescriptor, where each inner end lies
 * within the outer one. What these functions find are pointers into the caller's bytes, so that
 * buffer must outlive the results.
 */
#include "media/mp4/Mp4Boxes.h"

#include "media/containers/CodecKinds.h"

// On a result other than kMp4ChildFound the cursor, the count and the box keep their old values.
LMp4ChildResult NextMp4ChildBox(const uint8_t** cursor, uint64_t* remaining, LMp4Box* box) {
  const uint8_t* p = *cursor;
  uint64_t left = *remaining;
  if (left == 0) return kMp4ChildEnd;
  if (left < 8) return kMp4ChildStray;
  uint64_t size = LoadBE32(p);
  uint32_t type = LoadBE32(p + 4);
  uint64_t header = 8;
  if (size == 1) {
    if (left < 16) return kMp4ChildTruncated;
    size = LoadBE64(p + 8);
    header = 16;
  }
  if (type == FourCCBE("uuid")) header += 16;
  // The checks against header also keep the length below from wrapping; with size at most left,
  // the cursor stays inside the parent.
  if (size == 0 || size < header || size > left) return kMp4ChildTruncated;
  box->type = type;
  // With a 64-bit size, a box of 100 bytes has header 16, so base is p + 8 and length 92, which
  // leaves a payload of 84 bytes. A plain box has base equal to p.
  box->base = p + header - 8;
  box->length = size - header + 8;
  *cursor = p + size;
  *remaining = left - size;
  return kMp4ChildFound;
}

bool FindMp4ChildBox(const uint8_t* data, uint64_t size, uint32_t type, LMp4Box* box) {
  LMp4Box child;
  // Moves the by-value parameters, so the caller's own pointer and size stay where they were.
  while (NextMp4ChildBox(&data, &size, &child) == kMp4ChildFound) {
    if (child.type == type) {
      *box = child;
      return true;
    }
  }
  return false;
}

namespace {

// One descriptor header: tag and length, the length bounded by the bytes
// left. False when the header does not fit.
bool ReadDescriptor(const uint8_t*& p, const uint8_t* end, uint8_t* tag, uint64_t* length) {
  if (end - p < 2) return false;
  *tag = *p++;
  uint8_t first = *p;
  uint64_t n;
  if (first == 0x80 || first == 0x81 || first == 0xFE) {
    if (end - p < 4) return false;
    n = 0;
    // Seven bits per byte, high bits first: 80 80 80 22 gives 34, and 81 00 00 05 gives 2097157.
    for (int i = 0; i < 4; ++i) n = (n << 7) | (p[i] & 0x7F);
    p += 4;
  } else {
    n = first;
    p += 1;
  }
  // Clamping here lets callers add length to p without a test of their own; a descriptor that
  // claims too much ends at its parent's end.
  uint64_t left = static_cast<uint64_t>(end - p);
  *length = n < left ? n : left;
  return true;
}

}  // namespace

LMp4EsDescriptors ParseEsDescriptors(const uint8_t* payload, uint64_t size) {
  LMp4EsDescriptors found;
  if (size < 4) return found;
  const uint8_t* p = payload + 4;  // version and flags
  const uint8_t* end = payload + size;
  auto skip = [](const uint8_t*& at, uint64_t n, const uint8_t* limit) {
    // Compares with the bytes left before moving, so the pointer cannot pass limit.
    at = static_cast<uint64_t>(limit - at) < n ? limit : at + n;
  };
  uint8_t tag;
  uint64_t length;
  if (!ReadDescriptor(p, end, &tag, &length) || tag != 3) return found;
  const uint8_t* esEnd = p + length;
  // ES_ID, then the flags that announce optional fields.
  if (esEnd - p < 3) return found;
  uint8_t flags = p[2];
  p += 3;
  if (flags & 0x80) skip(p, 2, esEnd);  // depends-on ES id
  // The URL is a length byte followed by that many bytes, hence the extra 1.
  if ((flags & 0x40) && p < esEnd) skip(p, 1 + static_cast<uint64_t>(*p), esEnd);  // URL
  if (flags & 0x20) skip(p, 2, esEnd);  // OCR ES id
  while (p < esEnd) {
    if (!ReadDescriptor(p, esEnd, &tag, &length)) break;
    const uint8_t* next = p + length;
    // The first decoder config wins; later ones are stepped over.
    if (tag == 4 && length >= 1 && !found.hasDecoderConfig) {
      found.hasDecoderConfig = true;
      found.objectType = p[0];
      // Object type, stream type, buffer size and two bit rates: 13 bytes.
      const uint8_t* inner = p;
      // A config shorter than 13 bytes puts inner at next, so the loop does not run, yet
      // objectType is still kept.
      skip(inner, 13, next);
      uint8_t innerTag;
      uint64_t innerLength;
      while (inner < next && ReadDescriptor(inner, next, &innerTag, &innerLength)) {
        if (innerTag == 5 && !found.specificInfo) {
          found.specificInfo = inner;
          found.specificInfoSize = innerLength;
        }
        // Progress is assured even for a length of 0, because ReadDescriptor itself consumed at
        // least two bytes.
        inner += innerLength;
      }
    }
    // Tag 6 (SL config) and others carry nothing the reader keeps.
    p = next;
  }
  return found;
}

int32_t Mp4ObjectTypeToCodec(uint8_t objectType, bool video) {
  if (video) {
    if (objectType == 0x20) return kVideoCodecM4s2;
    if (objectType == 0x61) return kVideoCodecMpeg2;
    return 0;
  }
  // The MPEG audio object types do not say which layer is used, so the kind leaves it open.
  if (objectType == 0x40) return kAudioCodecAac;
  if (objectType == 0x69 || objectType == 0x6B) return kAudioCodecMpegLayerUnknown;
  return 0;
}

// Reads bit fields from the most significant bit on. Bytes 12 10 give object type 2, rate index 4
// (44100) and channel configuration 2. config is written after the last read, so a failure leaves
// it unchanged.
bool ParseAacConfig(const uint8_t* data, uint64_t size, LAacConfig* config) {
  static const uint32_t kRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
  uint64_t bit = 0;
  auto read = [&](uint32_t n, uint32_t* out) {
    if (bit + n > size * 8) return false;
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++bit) v = (v << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1);
    *out = v;
    return true;
  };
  uint32_t objectType, index, channels;
  if (!read(5, &objectType)) return false;
  // 31 is the escape value: six more bits follow and count from 32.
  if (objectType == 31) {
    uint32_t extension;
    if (!read(6, &extension)) return false;
    objectType = 32 + extension;
  }
  if (!read(4, &index)) return false;
  uint32_t rate = 0;
  // Index 15 means the rate itself follows in 24 bits, which moves the channel field further back.
  if (index == 15) {
    if (!read(24, &rate)) return false;
  } else if (index < 13) {
    rate = kRates[index];
  }
  if (!read(4, &channels)) return false;
  config->objectType = objectType;
  config->sampleRate = rate;
  config->channelConfiguration = channels;
  return true;
}

int32_t Mp4AudioEntryCodec(uint32_t code) {
  switch (code) {
    case FourCCBE(".mp3"): return kAudioCodecMp3;
    case FourCCBE("mp4a"): return kAudioCodecAac;
    // These codes differ in sample width and byte order, which the returned kind does not carry; a
    // caller has to take them from elsewhere.
    case FourCCBE("NONE"): case FourCCBE("lpcm"): case FourCCBE("raw "): case FourCCBE("sowt"):
    case FourCCBE("twos"): case FourCCBE("in24"): case FourCCBE("in32"):
      return kAudioCodecPcm;
    case FourCCBE("ac-3"): case FourCCBE("ec-3"): return kAudioCodecAc3;
    case FourCCBE("samr"): return kAudioCodecAmrNb;
    case FourCCBE("fl32"): return kAudioCodecPcmFloat32;
    case FourCCBE("fl64"): return kAudioCodecPcmFloat64;
    case FourCCBE("ulaw"): return kAudioCodecMuLaw;
    case FourCCBE("alaw"): return kAudioCodecALaw;
    default: return 0;
  }
}

int32_t Mp4VideoEntryCodec(uint32_t code) {
  switch (code) {
    case FourCCBE("avc1"): return kVideoCodecH264;
    // The entry code alone gives this kind; Mp4ObjectTypeToCodec can tell MPEG-2 apart by the
    // object type of the descriptors.
    case FourCCBE("mp4v"): return kVideoCodecM4s2;
    case FourCCBE("jpeg"): case FourCCBE("mjpa"): case FourCCBE("mjpb"): return kVideoCodecMjpeg;
    case FourCCBE("hev1"): case FourCCBE("hvc1"): return kVideoCodecHevc;
    case FourCCBE("vp09"): return kVideoCodecVp9;
    case FourCCBE("av01"): return kVideoCodecAv1;
    case FourCCBE("s263"): return kVideoCodecH263;
    case FourCCBE("ap4h"): case FourCCBE("ap4x"): case FourCCBE("apch"): case FourCCBE("apcn"):
    case FourCCBE("apco"): case FourCCBE("apcs"):
      return kVideoCodecProRes;
    default: return 0;
  }
}

// The sample tables of a track: chunk offsets, sample-to-chunk, times,
// composition offsets, sync samples, sizes and the sample descriptions with
// their extension boxes.
#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"
#include "media/mp4/Mp4Reader.h"

namespace {

// A full box's count at offset 12 and its entries from offset 16: false when
// the count has its top bit set or the entries do not fit in the box.
bool FitsEntries(const LMp4Box& box, uint64_t least, uint64_t entrySize, uint32_t* count) {
  // Callers pass a least of 16 or more, so the subtraction below cannot wrap.
  if (box.length < least) return false;
  *count = box.U32(12);
  if (*count & 0x80000000u) return false;
  // Dividing the space rather than multiplying the count avoids overflow: a 47-byte box with
  // 12-byte entries gives 31 / 12 = 2, so a count of 3 is refused.
  return (box.length - 16) / entrySize >= *count;
}

// count items made by read(i); false (the array then empty) without memory.
template <typename T, typename Read>
bool FillTable(LArray<T>& table, uint32_t count, Read read) {
  // The used count is raised only after the last item is written, so a failed allocation leaves no
  // readable entries behind.
  table.used = 0;
  table.SetCapacity(count);
  if (table.capacity < count) return false;
  for (uint32_t i = 0; i < count; ++i) table[i] = read(i);
  table.used = count;
  return true;
}

bool IsPcmCode(uint32_t code) {
  return code == FourCCBE("in24") || code == FourCCBE("in32") || code == FourCCBE("fl32") ||
         code == FourCCBE("fl64");
}

}  // namespace

// Walks the child boxes in file order, a valid repeat of a table replacing the earlier one. A bad
// box of chunk offsets, sample-to-chunk or composition offsets ends the walk, so the boxes after
// it are not read; a bad box of the other kinds is passed over.
void LMp4Reader::ParseStbl(const LMp4Box& stbl, LMp4Track& track) {
  const uint8_t* cursor = stbl.Payload();
  uint64_t remaining = stbl.PayloadSize();
  LMp4Box box;
  uint32_t count = 0;
  while (NextMp4ChildBox(&cursor, &remaining, &box) == kMp4ChildFound) {
    switch (box.type) {
      case FourCCBE("stco"):
        // The 32-bit offsets are widened, so "stco" and "co64" fill the same array and its users
        // need not know which was present.
        if (!FitsEntries(box, 16, 4, &count) ||
            !FillTable(track.chunkOffsets, count, [&](uint32_t i) { return uint64_t{box.U32(16 + 4 * i)}; }))
          return;
        break;
      case FourCCBE("co64"):
        if (!FitsEntries(box, 16, 8, &count) ||
            !FillTable(track.chunkOffsets, count, [&](uint32_t i) { return box.U64(16 + 8 * uint64_t{i}); }))
          return;
        break;
      case FourCCBE("stsc"):
        if (!FitsEntries(box, 24, 12, &count) || !FillTable(track.stsc, count, [&](uint32_t i) {
              uint64_t at = 16 + 12 * uint64_t{i};
              return LMp4SampleToChunk{box.U32(at), box.U32(at + 4), box.U32(at + 8)};
            }))
          return;
        break;
      case FourCCBE("ctts"):
        if (!FitsEntries(box, 24, 8, &count) || !FillTable(track.ctts, count, [&](uint32_t i) {
              uint64_t at = 16 + 8 * uint64_t{i};
              // The cast keeps negative offsets: 0xFFFFFFFF is stored as -1.
              return LMp4CompositionOffset{box.U32(at), static_cast<int32_t>(box.U32(at + 4))};
            }))
          return;
        break;
      case FourCCBE("stts"):
        // A count that does not fit leaves the earlier table as it was, while a lack of memory
        // leaves it empty.
        if (FitsEntries(box, 24, 8, &count))
          FillTable(track.stts, count, [&](uint32_t i) {
            uint64_t at = 16 + 8 * uint64_t{i};
            return LMp4TimeToSample{box.U32(at), box.U32(at + 4)};
          });
        break;
      case FourCCBE("stss"):
        if (FitsEntries(box, 16, 4, &count))
          FillTable(track.syncSamples, count, [&](uint32_t i) { return box.U32(16 + 4 * uint64_t{i}); });
        break;
      case FourCCBE("stsz"): {
        if (box.length < 20) break;
        uint32_t constant = box.U32(12), samples = box.U32(16);
        // A constant of 0 means that one 32-bit size per sample follows the count.
        if (constant == 0) {
          if ((box.length - 20) / 4 < samples) break;
          if (!FillTable(track.sampleSizes, samples, [&](uint32_t i) { return box.U32(20 + 4 * uint64_t{i}); }))
            break;
        } else {
          // SampleTotal prefers the size table whenever it has entries, so it must be empty for
          // the count below to be used.
          track.sampleSizes.used = 0;
        }
        track.constantSampleSize = constant;
        track.sampleCount = samples;
        break;
      }
      case FourCCBE("stz2"): {
        if (box.length < 20) break;
        uint8_t field = box.U8(15);
        uint32_t samples = box.U32(16);
        if (field != 4 && field != 8 && field != 16) break;
        // Measured in bits because 4-bit sizes share bytes: a 22-byte box has 16 bits of sizes,
        // room for four such samples.
        if ((box.length - 20) * 8 / field < samples) break;
        bool filled = FillTable(track.sampleSizes, samples, [&](uint32_t i) -> uint32_t {
          if (field == 4) {
            uint8_t byte = box.U8(20 + i / 2);
            // The earlier sample sits in the high half: samples 0 and 1 come from byte 20, sample
            // 2 from the top of byte 21.
            return (i & 1) ? (byte & 15) : (byte >> 4);
          }
          if (field == 8) return box.U8(20 + uint64_t{i});
          return box.U16(20 + 2 * uint64_t{i});
        });
        if (!filled) break;
        track.constantSampleSize = 0;
        track.sampleCount = samples;
        break;
      }
      case FourCCBE("stsd"):
        ParseStsd(box, track);
        break;
      default:
        break;
    }
  }
}

// Entries are read in turn into the same audio or video facts, so what a later entry sets replaces
// what an earlier one set.
void LMp4Reader::ParseStsd(const LMp4Box& stsd, LMp4Track& track) {
  if (stsd.length < 16) return;
  uint32_t count = stsd.U32(12);
  if (count == 0 || (count & 0x80000000u)) return;
  const uint8_t* cursor = stsd.base + 16;
  uint64_t remaining = stsd.length - 16;
  bool selecting = IsSelecting(track);
  for (uint32_t i = 0; i < count && remaining >= 16; ++i) {
    LMp4Box entry;
    if (NextMp4ChildBox(&cursor, &remaining, &entry) != kMp4ChildFound) return;
    if (track.IsAudio()) {
      // An audio code without a codec ends the table; facts from the entries before it stay.
      if (Mp4AudioEntryCodec(entry.type) == 0) return;
      ParseAudioEntry(entry, track, selecting);
    } else if (track.IsVideo()) {
      ParseVideoEntry(entry, track, selecting);
    }
  }
}

// Works in stages, and an early return keeps what was set so far. Codec, byte order and the float
// flag come from the entry's code alone; the numeric fields are read when the track is being
// selected or the reader only lists; the extension boxes are read only when selecting.
void LMp4Reader::ParseAudioEntry(const LMp4Box& entry, LMp4Track& track, bool selecting) {
  LMp4AudioFacts& audio = track.audio;
  audio.codec = static_cast<uint32_t>(Mp4AudioEntryCodec(entry.type));
  // QuickTime's integer and float PCM is big-endian unless a byte-order box
  // in "wave" says otherwise; "sowt" is the little-endian form of "twos".
  audio.bigEndian = entry.type == FourCCBE("twos") || IsPcmCode(entry.type);
  audio.isFloat = entry.type == FourCCBE("fl32") || entry.type == FourCCBE("fl64");
  if (!selecting && selector_ != kMp4ListOnly) return;
  if (entry.length < 36) return;
  // The rate is 16.16 fixed point: 0xBB800000 gives 48000.
  audio.sampleRate = entry.U32(32) >> 16;
  audio.channels = entry.U8(25);
  audio.bitsPerSample = entry.U16(26);
  // These codes fix their sample width whatever the sample size field says.
  switch (entry.type) {
    case FourCCBE("in24"): audio.bitsPerSample = 24; break;
    case FourCCBE("in32"): case FourCCBE("fl32"): audio.bitsPerSample = 32; break;
    case FourCCBE("fl64"): audio.bitsPerSample = 64; break;
    case FourCCBE("ulaw"): case FourCCBE("alaw"): audio.bitsPerSample = 8; break;
    default: break;
  }
  uint16_t version = entry.U16(16);
  // Where the extension boxes start: right after the 36 common bytes, 16 bytes later for version
  // 1, and at 72 for version 2.
  uint64_t extensions = 36;
  if (version == 1) {
    extensions = 52;
  } else if (version == 2) {
    if (entry.length < 72) return;
    // The field holds the bits of a double, so they are copied unchanged; converting the integer
    // would give a different number.
    uint64_t bits = entry.U64(40);
    double rate;
    std::memcpy(&rate, &bits, sizeof rate);
    // Any double may stand here; only a rate in range is taken.
    audio.sampleRate = std::isfinite(rate) && rate >= 0 && rate < 4294967296.0 ? static_cast<uint32_t>(rate) : 0;
    audio.channels = entry.U8(51);
    audio.bitsPerSample = entry.U32(56);
    // These flags override what the entry's code implied: a value of 6 means big-endian signed
    // integers.
    uint32_t flags = entry.U32(60);
    audio.isFloat = flags & 1;
    audio.bigEndian = (flags >> 1) & 1;
    audio.isSigned = (flags >> 2) & 1;
    extensions = 72;
  }
  // The comparison also guards the unsigned subtraction: a 40-byte version 1 entry would wrap at
  // 40 - 52.
  if (selecting && entry.length > extensions)
    ParseSampleEntryBoxes(entry.base + extensions, entry.length - extensions, track);
}

void LMp4Reader::ParseVideoEntry(const LMp4Box& entry, LMp4Track& track, bool selecting) {
  LMp4VideoFacts& video = track.video;
  video.codec = static_cast<uint32_t>(Mp4VideoEntryCodec(entry.type));
  if (entry.length < 44) return;
  video.width = entry.U16(32);
  video.height = entry.U16(34);
  uint32_t horizontal = entry.U32(36) >> 16, vertical = entry.U32(40) >> 16;
  // Replacing both values yields square pixels and keeps a zero out of the divisions below.
  if (horizontal == 0 || vertical == 0) horizontal = vertical = 72;
  // Pixel shape is the inverse of the resolution: 72 dots across and 144 down give 2:1, pixels
  // twice as wide as high. A "pasp" box read afterwards replaces this.
  uint32_t divisor = GreatestCommonDivisor(vertical, horizontal);
  video.aspectNum = vertical / divisor;
  video.aspectDen = horizontal / divisor;
  if (selecting && entry.length > 86) ParseSampleEntryBoxes(entry.base + 86, entry.length - 86, track);
}

void LMp4Reader::ParseSampleEntryBoxes(const uint8_t* data, uint64_t size, LMp4Track& track) {
  LMp4Box box;
  while (NextMp4ChildBox(&data, &size, &box) == kMp4ChildFound) {
    switch (box.type) {
      case FourCCBE("avcC"): case FourCCBE("hvcC"): case FourCCBE("av1C"): case FourCCBE("vpcC"):
      case FourCCBE("d263"):
        SetCodecPrivateData(box.Payload(), box.PayloadSize());
        break;
      case FourCCBE("pasp"):
        // A zero spacing is ignored, which leaves the ratio from the resolution fields in place.
        if (box.Has(8, 8) && box.U32(8) && box.U32(12)) {
          uint32_t h = box.U32(8), v = box.U32(12), divisor = GreatestCommonDivisor(h, v);
          track.video.aspectNum = h / divisor;
          track.video.aspectDen = v / divisor;
        }
        break;
      case FourCCBE("damr"):
        track.audio.channels = 1;
        break;
      case FourCCBE("fiel"): {
        // Returning here drops the boxes that follow in the entry, whereas a break would go on to
        // them.
        if (box.length != 10) return;
        uint8_t detail = box.U8(9);
        if (box.U8(8) == 2 && detail != 0 && detail != 1 && detail != 6 && detail != 9 && detail != 14) return;
        break;
      }
      case FourCCBE("wave"): {
        const uint8_t* inner = box.Payload();
        uint64_t left = box.PayloadSize();
        LMp4Box child;
        // The boxes inside "wave" are handled here directly, so "enda" takes effect after the byte
        // order was set from the entry's code or flags.
        while (NextMp4ChildBox(&inner, &left, &child) == kMp4ChildFound) {
          if (child.type == FourCCBE("esds")) ParseEsds(child, track);
          // The byte-order box: 1 for little-endian samples.
          if (child.type == FourCCBE("enda") && child.Has(8, 2)) track.audio.bigEndian = child.U16(8) == 0;
        }
        break;
      }
      case FourCCBE("esds"): case FourCCBE("m4ds"):
        ParseEsds(box, track);
        break;
      default:
        break;
    }
  }
}

// Refines the sample entry's facts with those of the decoder configuration. Video setup bytes go
// to the reader through SetCodecPrivateData, audio ones to the track's own copy.
void LMp4Reader::ParseEsds(const LMp4Box& esds, LMp4Track& track) {
  LMp4EsDescriptors found = ParseEsDescriptors(esds.Payload(), esds.PayloadSize());
  if (!found.hasDecoderConfig) return;
  int32_t codec = Mp4ObjectTypeToCodec(found.objectType, track.IsVideo());
  if (track.IsVideo()) {
    // An object type that maps to no codec leaves the one from the entry's code.
    if (codec) track.video.codec = static_cast<uint32_t>(codec);
    SetCodecPrivateData(found.specificInfo, found.specificInfoSize);
    return;
  }
  if (codec) track.audio.codec = static_cast<uint32_t>(codec);
  if (!found.specificInfo) return;
  track.SetAudioCodecData(found.specificInfo, found.specificInfoSize);
  LAacConfig config;
  if (!ParseAacConfig(found.specificInfo, found.specificInfoSize, &config)) return;
  // The entry's own rate wins; the configuration only fills a missing one.
  if (track.audio.sampleRate == 0) track.audio.sampleRate = config.sampleRate;
  // MP4 audio entries carry a fixed channel count of 2; for AAC the
  // configuration's count (1 to 7) is the true one.
  bool aac = found.objectType == 0x40;
  if (track.audio.channels == 0 || (aac && config.channelConfiguration >= 1 && config.channelConfiguration <= 7)) {
    // Values up to 6 equal the channel count, while 7 stands for eight channels. An AAC entry that
    // says 2 with configuration 6 therefore ends with 6.
    if (config.channelConfiguration <= 6) track.audio.channels = static_cast<uint8_t>(config.channelConfiguration);
    if (config.channelConfiguration == 7) track.audio.channels = 8;
  }
}

// The movie box ("moov") of the MP4 and QuickTime writers, built in memory
// from the track and sample records and then written in one piece, so a box
// that outgrows the reserved region is known before anything is written.
#include <cstring>

#include "base/formats/AnnexB.h"
#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"
#include "export/jobs/StreamPacket.h"
#include "export/mp4/Mp4Writer.h"

namespace {

// Appends big-endian fields to a growing buffer. Begin leaves a box's size at 0 and End fills in
// the distance from its start, so inner boxes have to be closed before outer ones. A failed append
// clears ok for good, so callers can keep writing and test it once at the end.
class LBoxBuilder {
 public:
  bool ok = true;
  LPacketBuffer out;

  void Bytes(const void* p, uint64_t n) { ok = out.Append(p, n) && ok; }
  void U8(uint32_t v) {
    uint8_t b = static_cast<uint8_t>(v);
    Bytes(&b, 1);
  }
  void U16(uint32_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    Bytes(b, 2);
  }
  void U32(uint64_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v)};
    Bytes(b, 4);
  }
  void U64(uint64_t v) {
    U32(v >> 32);
    U32(v & 0xFFFFFFFF);
  }
  void Four(const char* t) { Bytes(t, 4); }
  void Zeros(uint64_t n) {
    for (uint64_t i = 0; i < n; ++i) U8(0);
  }
  // Returns an offset and not a pointer, because the buffer may move as it grows.
  uint64_t Begin(const char* type) {
    uint64_t at = out.length;
    U32(0);
    Four(type);
    return at;
  }
  void End(uint64_t at) { Patch(at, out.length - at); }
  // Fills in sizes and counts that are known only afterwards. After a failed append the buffer may
  // be shorter than the caller assumes, so nothing is touched then.
  void Patch(uint64_t at, uint64_t v) {
    if (!ok || at + 4 > out.length) return;
    out.bytes[at] = static_cast<uint8_t>(v >> 24);
    out.bytes[at + 1] = static_cast<uint8_t>(v >> 16);
    out.bytes[at + 2] = static_cast<uint8_t>(v >> 8);
    out.bytes[at + 3] = static_cast<uint8_t>(v);
  }
  // The first two columns are 16.16 fixed point and the third is 2.30, so 0x40000000 is 1.0.
  void Matrix(int32_t a, int32_t b, int32_t c, int32_t d, int32_t x, int32_t y) {
    U32(static_cast<uint32_t>(a)); U32(static_cast<uint32_t>(b)); U32(0);
    U32(static_cast<uint32_t>(c)); U32(static_cast<uint32_t>(d)); U32(0);
    U32(static_cast<uint32_t>(x)); U32(static_cast<uint32_t>(y)); U32(0x40000000);
  }
  // The length takes four bytes of seven bits, with the top bit set on the first three: 200 = 1 *
  // 128 + 72 becomes 80 80 81 48 in hex. The header is therefore five bytes whatever the length,
  // which the sums in Esds count on.
  void Descriptor(uint8_t tag, uint32_t length) {
    U8(tag);
    U8(0x80 | ((length >> 21) & 0x7F));
    U8(0x80 | ((length >> 14) & 0x7F));
    U8(0x80 | ((length >> 7) & 0x7F));
    U8(length & 0x7F);
  }
};

// The mode decides where a fraction goes: 90001 at scale 90000 is 1000 rounded down and 1001
// rounded up. A scale of 0 yields 0 instead of a division by zero.
int64_t ToMs(int64_t value, int32_t scale, int mode) {
  return scale > 0 ? RescaleRounded(value, 1000, scale, mode) : 0;
}

// The units of Annex B data in length-prefixed form: (offset, length) of the
// last unit of each wanted type.
struct LUnit {
  // Points into the work buffer given to ScanUnits and is valid no longer than that buffer. Null
  // means the type was not found.
  const uint8_t* data = nullptr;
  uint32_t length = 0;
};

// Tells start-code data from a ready configuration record, which begins with the version byte 1.
bool StartsWithStartCode(const uint8_t* p, uint32_t n) {
  return (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 1) || (n >= 3 && p[0] == 0 && p[1] == 0 && p[2] == 1);
}

// Scans the parameter sets; type(header) picks the slot 0..2 or -1.
bool ScanUnits(const uint8_t* annexB, uint32_t n, LPacketBuffer* work, LUnit* units, int (*slot)(const uint8_t*)) {
  // A length takes four bytes where a start code may take three, so the result can outgrow the
  // input and needs the extra room.
  if (!work->Reserve(static_cast<uint64_t>(n) * 5 + 16)) return false;
  uint8_t* cursor = work->bytes;
  AnnexBToLengthPrefixed(annexB, n, &cursor);
  uint64_t total = static_cast<uint64_t>(cursor - work->bytes);
  for (uint64_t at = 0; at + 4 <= total;) {
    uint64_t length = (uint64_t{work->bytes[at]} << 24) | (work->bytes[at + 1] << 16) | (work->bytes[at + 2] << 8) |
                      work->bytes[at + 3];
    at += 4;
    // A length that runs past the data is cut to what is left, so the position cannot pass the
    // end.
    if (length > total - at) length = total - at;
    // The configuration records store unit lengths in 16 bits, so longer units are passed over.
    if (length > 0 && length <= 0xFFFF) {
      int s = slot(work->bytes + at);
      if (s >= 0) units[s] = LUnit{work->bytes + at, static_cast<uint32_t>(length)};
    }
    at += length;
  }
  return true;
}

// The general profile of an HEVC SPS: profile space/tier/idc, 4 bytes of
// compatibility flags, 6 of constraint flags and the level, from the RBSP
// (emulation prevention bytes removed); zeros when the unit is too short.
void HevcGeneralProfile(const LUnit& sps, uint8_t* out) {
  uint8_t rbsp[13];
  uint32_t n = 0, zeros = 0;
  // Past the 2-byte NAL header; the first RBSP byte holds the VPS id and
  // sub-layer count, the profile follows.
  for (uint32_t i = 2; i < sps.length && n < sizeof(rbsp); ++i) {
    uint8_t b = sps.data[i];
    // Two zeros followed by a 3 mark an inserted byte: 00 00 03 01 is read as 00 00 01.
    if (zeros >= 2 && b == 3) {
      zeros = 0;
      continue;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    rbsp[n++] = b;
  }
  // A short unit leaves out as it was, which is why the caller zeroes it first. Otherwise the 1 +
  // 4 + 6 + 1 = 12 bytes after rbsp[0] are taken.
  if (n < sizeof(rbsp)) return;
  memcpy(out, rbsp + 1, 12);
}

// The low five bits are the type: 0x67 gives 7, the sequence parameter set, and 0x68 gives 8, the
// picture parameter set.
int AvcSlot(const uint8_t* h) {
  int t = h[0] & 0x1F;
  return t == 7 ? 0 : t == 8 ? 1 : -1;
}

// The type sits above the lowest bit: 0x42 >> 1 = 33. The video, sequence and picture parameter
// sets, 32 to 34, land in slots 0 to 2, the order in which HvcRecord writes them.
int HevcSlot(const uint8_t* h) {
  int t = (h[0] >> 1) & 0x3F;
  return t >= 32 && t <= 34 ? t - 32 : -1;
}

}  // namespace

// Lays out the nested boxes of up to two tracks in b_. Build prepares ids, chunks and the duration
// before the first Trak call, because the boxes read them. These values are stored in the writer's
// own records, so building changes the writer too.
class LMp4MovieWriter {
 public:
  LMp4MovieWriter(LMp4WriterBase& w) : w_(w) {}

  bool Build() {
    uint64_t moov = b_.Begin("moov");
    int32_t largestId = 0;
    for (int32_t i = 0; i < 2; ++i) {
      LMp4WriterTrack& t = w_.tracks[i];
      if (t.sampleCount == 0) continue;
      // The id follows the slot: with an empty first track, the second still gets id 2.
      t.id = i + 1;
      largestId = t.id;
      t.creationTime = w_.creationTime_;
      BuildChunks(t);
    }
    // If no duration was set, the first track that lasts longer than 0 ms supplies it, rounded up
    // so that its end is not cut off.
    if (!w_.durationSet) {
      for (LMp4WriterTrack& t : w_.tracks) {
        if (t.sampleCount == 0 || t.timeScale <= 0) continue;
        int64_t ms = ToMs(t.duration, t.timeScale, kRoundUp);
        if (ms > 0) {
          w_.SetDuration(ms);
          break;
        }
      }
    }
    if (w_.durationSet && w_.duration > 0) Mvhd(largestId);
    // The boxes below read the first and last sample, so a track without samples must not get
    // here.
    for (LMp4WriterTrack& t : w_.tracks)
      if (t.sampleCount > 0) Trak(t);
    b_.End(moov);
    return b_.ok;
  }

  LBoxBuilder b_;

 private:
  // Joins samples that lie back to back into chunks below 0x100000 bytes; a larger sample forms a
  // chunk alone. Samples at 1000 (500 bytes), 1500 (300 bytes) and 4000 give chunk 1 with two
  // samples and chunk 2 with one. The first sample carries the chunk's number and count, and the
  // others keep chunk 0, so Stbl passes over them.
  void BuildChunks(LMp4WriterTrack& t) {
    int64_t chunkStart = 0;
    uint64_t chunkBytes = 0;
    uint32_t chunk = 0;
    LMp4Sample* first = nullptr;
    for (int32_t i = 0; i < t.sampleCount; ++i) {
      LMp4Sample& s = t.samples[i];
      s.chunk = 0;
      s.chunkSamples = 1;
      if (first && s.offset == chunkStart + static_cast<int64_t>(chunkBytes) && chunkBytes + s.size < 0x100000) {
        chunkBytes += s.size;
        ++first->chunkSamples;
        continue;
      }
      s.chunk = ++chunk;
      first = &s;
      chunkStart = s.offset;
      chunkBytes = s.size;
    }
    t.chunkCount = static_cast<int32_t>(chunk);
  }

  int64_t MovieMs(const LMp4WriterTrack& t) const {
    return w_.durationSet ? w_.duration : ToMs(t.duration, t.timeScale, kRoundUp);
  }

  void Mvhd(int32_t largestId) {
    // All ones in the 32-bit field means an unknown duration, so that value already takes the
    // 64-bit form. Two times and the duration then grow by 4 bytes each, making 120 out of 108.
    bool v1 = w_.duration >= 0xFFFFFFFFll;
    b_.U32(v1 ? 120 : 108);
    b_.Four("mvhd");
    b_.U32(v1 ? 0x01000000 : 0);
    if (v1) {
      b_.U64(0); b_.U64(0); b_.U32(1000); b_.U64(static_cast<uint64_t>(w_.duration));
    } else {
      b_.U32(0); b_.U32(0); b_.U32(1000); b_.U32(static_cast<uint64_t>(w_.duration));
    }
    b_.U32(0x00010000);
    b_.U16(0x0100);
    b_.Zeros(10);
    b_.Matrix(0x00010000, 0, 0, 0x00010000, 0, 0);
    b_.Zeros(24);
    b_.U32(static_cast<uint32_t>(largestId + 1 < 2 ? 2 : largestId + 1));
  }

  void Trak(LMp4WriterTrack& t) {
    uint64_t trak = b_.Begin("trak");
    Tkhd(t);
    Edts(t);
    Mdia(t);
    if (t.kind == 0 && t.spherical) {
      uint64_t uuid = b_.Begin("uuid");
      static constexpr uint8_t kSpherical[16] = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                                                 0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};
      b_.Bytes(kSpherical, 16);
      b_.Bytes(t.spherical, strlen(t.spherical));
      b_.End(uuid);
    }
    b_.End(trak);
  }

  void Tkhd(const LMp4WriterTrack& t) {
    int64_t d = MovieMs(t);
    bool v1 = d >= 0x7FFFFFFF;
    // The box size is a fixed number here, not patched by End, so a change to the fields below has
    // to change both sizes.
    b_.U32(v1 ? 104 : 92);
    b_.Four("tkhd");
    // Flags 1 and 2 mark the track as enabled and as used in the movie.
    b_.U32((v1 ? 0x01000000 : 0) | 3);
    if (v1) {
      b_.U64(0); b_.U64(0); b_.U32(t.id); b_.U32(0); b_.U64(static_cast<uint64_t>(d));
    } else {
      b_.U32(0); b_.U32(0); b_.U32(t.id); b_.U32(0); b_.U32(static_cast<uint64_t>(d));
    }
    b_.Zeros(8);
    b_.U16(0);
    b_.U16(t.kind);
    b_.U16(t.kind == 1 ? 0x0100 : 0);
    b_.U16(0);
    int32_t W = t.width, H = t.height, one = 0x10000;
    // Turning about the origin moves the picture out of the visible quarter, and the offsets bring
    // it back. At 90 with 1920 x 1080, the corner (0, 0) goes to (1080, 0) and (1920, 1080) to (0,
    // 1920). Sound and other angles get the identity.
    switch (t.kind == 0 ? w_.rotation : 0) {
      case 90: b_.Matrix(0, one, -one, 0, H << 16, 0); break;
      case 180: b_.Matrix(-one, 0, 0, -one, W << 16, H << 16); break;
      case 270: b_.Matrix(0, -one, one, 0, 0, W << 16); break;
      default: b_.Matrix(one, 0, 0, one, 0, 0); break;
    }
    b_.U32(t.kind == 0 ? static_cast<uint32_t>(W) << 16 : 0);
    b_.U32(t.kind == 0 ? static_cast<uint32_t>(H) << 16 : 0);
  }

  void Edts(const LMp4WriterTrack& t) {
    int64_t d = MovieMs(t);
    const LMp4Sample& s = t.samples[0];
    int64_t f = ToMs(s.decodeTime + s.compositionOffset, t.timeScale, kRoundDown);
    bool v1 = f > 0x7FFFFFFE || d > 0x7FFFFFFE;
    uint32_t e = v1 ? 20 : 12;
    uint32_t entries = f > 0 ? 2 : 1;
    // Two box headers, the version and the entry count make 8 + 8 + 4 + 4 = 24 bytes before the
    // entries.
    b_.U32(24 + e * entries);
    b_.Four("edts");
    b_.U32(16 + e * entries);
    b_.Four("elst");
    b_.U32(v1 ? 0x01000000 : 0);
    b_.U32(entries);
    // Durations count in the movie's milliseconds, media times in the track's own scale. A media
    // time of -1 marks an empty edit.
    auto entry = [&](int64_t duration, int64_t mediaTime) {
      if (v1) {
        b_.U64(static_cast<uint64_t>(duration));
        b_.U64(static_cast<uint64_t>(mediaTime));
      } else {
        b_.U32(static_cast<uint32_t>(duration));
        b_.U32(static_cast<uint32_t>(mediaTime));
      }
      b_.U32(0x00010000);
    };
    // The media's own time line starts at 0 with the first decode. At scale 1000, decode time 100
    // and offset 80 give f = 180: an empty edit of 180 ms, then the media from 80. With decode
    // time -80 and the same offset, f is 0 and one edit starts at 80, where the first picture is
    // shown.
    if (f > 0) {
      entry(f, -1);
      entry(d, s.compositionOffset);
    } else {
      entry(d + f, s.decodeTime < 0 ? -s.decodeTime : 0);
    }
  }

  void Mdia(LMp4WriterTrack& t) {
    uint64_t mdia = b_.Begin("mdia");
    // This box counts in the track's scale, so a duration set in milliseconds is converted: 1001
    // ms at 48000 gives 48048.
    int64_t d = w_.durationSet ? RescaleRounded(w_.duration, t.timeScale, 1000, kRoundUp) : t.duration;
    bool v1 = d >= 0x7FFFFFFF;
    b_.U32(v1 ? 44 : 32);
    b_.Four("mdhd");
    b_.U32(v1 ? 0x01000000 : 0);
    if (v1) {
      b_.U64(0); b_.U64(0); b_.U32(t.timeScale); b_.U64(static_cast<uint64_t>(d));
    } else {
      b_.U32(0); b_.U32(0); b_.U32(t.timeScale); b_.U32(static_cast<uint64_t>(d));
    }
    b_.U16(t.language);
    b_.U16(0);
    uint64_t hdlr = b_.Begin("hdlr");
    b_.U32(0);
    if (w_.quickTime_) b_.Four("mhlr"); else b_.U32(0);
    b_.Four(t.kind == 0 ? "vide" : "soun");
    b_.Zeros(12);
    const char* name = t.kind == 0 ? "VideoHandler" : "SoundHandler";
    b_.Bytes(name, strlen(name) + 1);
    b_.End(hdlr);
    uint64_t minf = b_.Begin("minf");
    if (t.kind == 0) {
      b_.U32(20); b_.Four("vmhd"); b_.U32(1); b_.Zeros(8);
    } else {
      b_.U32(16); b_.Four("smhd"); b_.Zeros(8);
    }
    uint64_t dinf = b_.Begin("dinf");
    // A single data reference with flag 1 says that the media lies in this same file, so no
    // address follows.
    b_.U32(28); b_.Four("dref"); b_.U32(0); b_.U32(1);
    b_.U32(12); b_.Four("url "); b_.U32(1);
    b_.End(dinf);
    Stbl(t);
    b_.End(minf);
    b_.End(mdia);
  }

  void Stbl(LMp4WriterTrack& t) {
    uint64_t stbl = b_.Begin("stbl");
    uint64_t stsd = b_.Begin("stsd");
    b_.U32(0);
    b_.U32(1);
    if (t.kind == 0) VideoEntry(t); else AudioEntry(t);
    b_.End(stsd);
    Runs("stts", t, [&](int32_t i) {
      // The table stores distances between decode times; the last sample has no successor and is
      // measured against nextDecodeTime.
      int64_t next = i + 1 < t.sampleCount ? t.samples[i + 1].decodeTime : t.nextDecodeTime;
      return static_cast<int64_t>(static_cast<uint32_t>(next - t.samples[i].decodeTime));
    });
    // If every sample is a key frame the box is left out, which readers take to mean just that.
    // Sample numbers start at 1.
    if (t.kind == 0 && t.keyCount > 0 && t.keyCount < t.sampleCount) {
      uint64_t stss = b_.Begin("stss");
      b_.U32(0);
      b_.U32(static_cast<uint32_t>(t.keyCount));
      for (int32_t i = 0; i < t.sampleCount; ++i)
        if (t.samples[i].key) b_.U32(static_cast<uint32_t>(i + 1));
      b_.End(stss);
    }
    if (t.kind == 0 && (t.flags & 1))
      Runs("ctts", t, [&](int32_t i) { return static_cast<int64_t>(static_cast<uint32_t>(t.samples[i].compositionOffset)); });
    uint64_t stsc = b_.Begin("stsc");
    b_.U32(0);
    uint64_t count = b_.out.length;
    b_.U32(0);
    uint32_t entries = 0, last = 0;
    for (int32_t i = 0; i < t.sampleCount; ++i) {
      const LMp4Sample& s = t.samples[i];
      // An entry holds until the next one, so it is written only when the samples per chunk
      // change. Chunks of 5, 5, 3, 3 and 5 samples give entries at chunks 1, 3 and 5.
      if (s.chunk == 0 || s.chunkSamples == last) continue;
      b_.U32(s.chunk); b_.U32(s.chunkSamples); b_.U32(1);
      last = s.chunkSamples;
      ++entries;
    }
    b_.Patch(count, entries);
    b_.End(stsc);
    uint64_t stsz = b_.Begin("stsz");
    b_.U32(0);
    bool same = true;
    for (int32_t i = 1; i < t.sampleCount; ++i) same = same && t.samples[i].size == t.samples[0].size;
    // A size other than 0 here applies to all samples and no table follows; 0 announces the table.
    b_.U32(same ? t.samples[0].size : 0);
    b_.U32(static_cast<uint32_t>(t.sampleCount));
    if (!same)
      for (int32_t i = 0; i < t.sampleCount; ++i) b_.U32(t.samples[i].size);
    b_.End(stsz);
    // The last sample stands for the highest offset, which holds while samples are recorded in
    // file order. One wide offset makes the whole table 64-bit.
    bool wide = t.samples[t.sampleCount - 1].offset > 0xFFFFFFFFll;
    uint64_t stco = b_.Begin(wide ? "co64" : "stco");
    b_.U32(0);
    b_.U32(static_cast<uint32_t>(t.chunkCount));
    for (int32_t i = 0; i < t.sampleCount; ++i) {
      if (t.samples[i].chunk == 0) continue;
      if (wide) b_.U64(static_cast<uint64_t>(t.samples[i].offset));
      else b_.U32(static_cast<uint64_t>(t.samples[i].offset));
    }
    b_.End(stco);
    b_.End(stbl);
  }

  // Writes a table of runs: 40, 40, 40, 80 becomes (3, 40) and (1, 80). value can be called more
  // than once for a sample and must return the same result each time.
  template <typename Value>
  void Runs(const char* type, const LMp4WriterTrack& t, Value value) {
    uint64_t box = b_.Begin(type);
    b_.U32(0);
    uint64_t count = b_.out.length;
    b_.U32(0);
    uint32_t runs = 0;
    for (int32_t i = 0; i < t.sampleCount;) {
      int64_t v = value(i);
      int32_t j = i + 1;
      while (j < t.sampleCount && value(j) == v) ++j;
      b_.U32(static_cast<uint32_t>(j - i));
      b_.U32(static_cast<uint64_t>(v));
      ++runs;
      i = j;
    }
    b_.Patch(count, runs);
    b_.End(box);
  }

  void VideoEntry(const LMp4WriterTrack& t) {
    uint32_t type = t.entryType;
    char four[4] = {static_cast<char>(type >> 24), static_cast<char>(type >> 16), static_cast<char>(type >> 8),
                    static_cast<char>(type)};
    // Begin takes the type as text but here it is a number, so its steps are done by hand; End
    // closes the box as usual.
    uint64_t entry = b_.out.length;
    b_.U32(0);
    b_.Bytes(four, 4);
    b_.Zeros(6);
    b_.U16(1);
    b_.U32(0);
    // QuickTime keeps vendor and quality fields in these 12 bytes, where MP4 has reserved zeros.
    if (w_.quickTime_) { b_.Four("FFMP"); b_.U32(0x200); b_.U32(0x200); } else b_.Zeros(12);
    b_.U16(static_cast<uint32_t>(t.width));
    b_.U16(static_cast<uint32_t>(t.height));
    // 72 dots per inch across and down, in 16.16 fixed point.
    b_.U32(0x00480000);
    b_.U32(0x00480000);
    b_.U32(0);
    b_.U16(1);
    b_.Zeros(32);
    b_.U16(0x18);
    b_.U16(0xFFFF);
    int32_t codec = w_.params_.videoCodec;
    if (codec == kCodecMpeg4) Esds(t);
    else ParameterSetBox(t, codec == kCodecHevc);
    b_.End(entry);
  }

  void AudioEntry(const LMp4WriterTrack& t) {
    // This entry type is used for both AAC and MP3; the object type in Esds tells them apart.
    uint64_t entry = b_.Begin("mp4a");
    b_.Zeros(6);
    b_.U16(1);
    b_.Zeros(8);
    b_.U16(t.channels ? t.channels : 2);
    b_.U16(16);
    b_.U16(0);
    b_.U16(0);
    b_.U32(static_cast<uint32_t>(t.sampleRate) << 16);
    if (w_.quickTime_) {
      uint64_t wave = b_.Begin("wave");
      b_.U32(12); b_.Four("mp4a"); b_.U32(0);
      Esds(t);
      b_.U32(8); b_.U32(0);
      b_.End(wave);
    } else {
      Esds(t);
    }
    b_.End(entry);
  }

  void Esds(const LMp4WriterTrack& t) {
    uint64_t esds = b_.Begin("esds");
    b_.U32(0);
    uint32_t p = t.codecPrivateLength;
    // A nested descriptor adds its five header bytes. The outer length is 3 + (5 + 13) + (5 + 1) =
    // 27 without configuration data; 2 bytes of it make extra 7 and the two lengths 34 and 20.
    uint32_t extra = p > 0 ? p + 5 : 0;
    b_.Descriptor(3, extra + 27);
    b_.U16(static_cast<uint32_t>(t.id));
    b_.U8(0);
    b_.Descriptor(4, extra + 13);
    b_.U8(t.kind == 0 ? 0x20 : w_.params_.audioCodec == kCodecMp3 ? 0x6B : 0x40);
    b_.U8(t.kind == 0 ? 0x11 : 0x15);
    b_.U8(0); b_.U16(0);
    uint64_t bytes = 0;
    for (int32_t i = 0; i < t.sampleCount; ++i) bytes += t.samples[i].size;
    // Bits per second: 240000 bytes over 480000 units at scale 48000, which is 10 s, give 192000.
    // The maximum written below is the nominal rate unless this average is higher.
    uint64_t average = t.duration > 0 ? static_cast<uint64_t>(t.timeScale) * bytes * 8 / static_cast<uint64_t>(t.duration) : 0;
    uint64_t nominal = t.bitrate > 0 ? static_cast<uint64_t>(t.bitrate) : 0;
    b_.U32(nominal > average ? nominal : average);
    b_.U32(average);
    if (p > 0) {
      b_.Descriptor(5, p);
      b_.Bytes(t.codecPrivate, p);
    }
    b_.Descriptor(6, 1);
    b_.U8(2);
    b_.End(esds);
  }

  void ParameterSetBox(const LMp4WriterTrack& t, bool hevc) {
    uint64_t box = b_.Begin(hevc ? "hvcC" : "avcC");
    const uint8_t* d = t.codecPrivate;
    uint32_t n = t.codecPrivateLength;
    if (d && n >= 7) {
      if (!StartsWithStartCode(d, n)) {
        b_.Bytes(d, n);
      } else {
        // The units point into this buffer, so it has to live until the record is written.
        LPacketBuffer work;
        LUnit units[3];
        if (ScanUnits(d, n, &work, units, hevc ? HevcSlot : AvcSlot)) {
          if (!hevc && units[0].data && units[1].data && units[0].length >= 4) {
            // Bytes 1 to 3 of the sequence parameter set are its profile, compatibility flags and
            // level. The low bits of 0xFF announce 4-byte unit lengths, stored as 3, and those of
            // 0xE1 announce one sequence parameter set.
            b_.U8(1);
            b_.U8(units[0].data[1]);
            b_.U8(units[0].data[2]);
            b_.U8(units[0].data[3]);
            b_.U8(0xFF);
            b_.U8(0xE1);
            b_.U16(units[0].length);
            b_.Bytes(units[0].data, units[0].length);
            b_.U8(1);
            b_.U16(units[1].length);
            b_.Bytes(units[1].data, units[1].length);
          } else if (hevc && units[0].data && units[1].data && units[2].data) {
            HvcRecord(units);
          }
        }
      }
    }
    b_.End(box);
  }

  void HvcRecord(const LUnit* units) {
    // Profile space, tier, profile, compatibility and constraint flags and
    // level are the SPS's own (the 12 bytes of its general profile), so
    // players can judge the stream before decoding it.
    uint8_t profile[12] = {};
    HevcGeneralProfile(units[1], profile);
    b_.U8(1);
    b_.Bytes(profile, 11);
    b_.U8(profile[11]);
    b_.U16(0xF000);
    b_.U8(0xFC);
    b_.U8(0);
    b_.U8(0);
    b_.U8(0);
    // The field counts frames per 256 seconds, so 25 becomes 6400.
    double rate = w_.frameRate_ * 256;
    b_.U16(static_cast<uint32_t>(static_cast<int64_t>(rate >= 0 ? rate + 0.5 : rate - 0.5)));
    b_.U8(0x03);
    b_.U8(3);
    for (int i = 0; i < 3; ++i) {
      b_.U8(32 + i);
      b_.U16(1);
      b_.U16(units[i].length);
      b_.Bytes(units[i].data, units[i].length);
    }
  }

  LMp4WriterBase& w_;
};

// Without a reserved region the box goes to the current position. In a region of 1000 bytes a
// movie of up to 992 or of exactly 1000 fits; 993 to 999 would leave too little for an 8-byte box
// header. Not fitting returns false without setting failed_, which tells it apart from a failed
// build or write.
bool LMp4WriterBase::WriteMovie(bool reserved) {
  LMp4MovieWriter movie(*this);
  if (!movie.Build()) {
    failed_ = true;
    return false;
  }
  uint64_t size = movie.b_.out.length;
  if (reserved) {
    // The movie and the header of the "free" box after it must fit the
    // region; otherwise nothing is written over "mdat".
    if (size + 8 > static_cast<uint64_t>(reserveSize) && size != static_cast<uint64_t>(reserveSize)) return false;
    output_->Seek(reservedPosition_);
  }
  if (!output_->Write(movie.b_.out.bytes, size)) failed_ = true;
  if (reserved && size < static_cast<uint64_t>(reserveSize)) {
    uint8_t free[8] = {};
    // The size covers the rest of the region although only the header is written; readers skip the
    // box whole, so the bytes behind it can stay as they are.
    uint32_t rest = static_cast<uint32_t>(reserveSize - size);
    free[0] = static_cast<uint8_t>(rest >> 24);
    free[1] = static_cast<uint8_t>(rest >> 16);
    free[2] = static_cast<uint8_t>(rest >> 8);
    free[3] = static_cast<uint8_t>(rest);
    memcpy(free + 4, "free", 4);
    if (!output_->Write(free, 8)) failed_ = true;
  }
  return !failed_;
}

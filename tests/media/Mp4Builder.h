// Test helper: writes small ISO media files box by box, so tests can state
// the cases real encoders do not make (version 1 edit lists with empty
// edits, compact sample sizes, 90 kHz audio, short headers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mp4 {

// Builds ISO media boxes as byte strings, from big-endian integers up to a whole movie file. Box
// and FullBox prefix a payload with its size and type, and the functions after them nest such
// strings from the inside out. A test fills in Track values and hands them to Movie, which lays
// out the sample bytes, works out where the chunks land and has Trak and Stbl write the tables
// that point to them. The tables are not checked against one another or against the stored bytes,
// so a test can make them disagree.
inline std::string U8(uint32_t v) { return std::string(1, static_cast<char>(v)); }
// U8 keeps the low eight bits of its argument, so the high part needs no mask: 0x1234 gives 0x12,
// then 0x34.
inline std::string U16(uint32_t v) { return U8(v >> 8) + U8(v); }
inline std::string U32(uint32_t v) { return U16(v >> 16) + U16(v & 0xFFFF); }
inline std::string U64(uint64_t v) { return U32(static_cast<uint32_t>(v >> 32)) + U32(static_cast<uint32_t>(v)); }

// The size counts the 8 header bytes too, and it is right only if type has exactly four
// characters.
inline std::string Box(const std::string& type, const std::string& payload) {
  return U32(static_cast<uint32_t>(8 + payload.size())) + type + payload;
}
inline std::string FullBox(const std::string& type, uint32_t version, uint32_t flags, const std::string& payload) {
  return Box(type, U8(version) + U8(flags >> 16) + U16(flags & 0xFFFF) + payload);
}

// a b u / c d v / x y w; the identity unless a 90-degree turn is asked.
inline std::string Matrix(bool quarterTurn = false) {
  // These entries are 16.16 fixed point: 0x10000 is 1 and 0xFFFF0000 is -1. d repeats a, and w is
  // 2.30, where 0x40000000 is 1.
  uint32_t a = quarterTurn ? 0 : 0x10000, b = quarterTurn ? 0x10000 : 0, c = quarterTurn ? 0xFFFF0000u : 0;
  return U32(a) + U32(b) + U32(0) + U32(c) + U32(a) + U32(0) + U32(0) + U32(0) + U32(0x40000000);
}

inline std::string Mvhd(uint32_t timescale, uint32_t duration) {
  return FullBox("mvhd", 0, 0,
                 U32(0) + U32(0) + U32(timescale) + U32(duration) + U32(0x10000) + U16(0x100) + std::string(10, '\0') +
                     Matrix() + std::string(24, '\0') + U32(3));
}

// The duration is in the movie's timescale, not the track's. Width and height are 16.16, so 64 is
// stored as 0x400000.
inline std::string Tkhd(uint32_t id, uint32_t duration, uint32_t width, uint32_t height, bool quarterTurn) {
  return FullBox("tkhd", 0, 7,
                 U32(0) + U32(0) + U32(id) + U32(0) + U32(duration) + std::string(8, '\0') + U16(0) + U16(0) +
                     U16(0) + U16(0) + Matrix(quarterTurn) + U32(width << 16) + U32(height << 16));
}

// The fields count in different units: segmentDuration in the movie timescale, mediaTime in the
// track's own. A mediaTime of -1 makes an empty edit, which delays what follows it.
struct Edit {
  int64_t segmentDuration;
  int64_t mediaTime;
};

inline std::string Edts(const std::vector<Edit>& edits, int version) {
  std::string entries;
  for (const Edit& e : edits) {
    // Version 1 stores both values in 64 bits, version 0 in 32. The casts keep the bit pattern, so
    // -1 becomes all ones in either width.
    if (version == 1)
      entries += U64(static_cast<uint64_t>(e.segmentDuration)) + U64(static_cast<uint64_t>(e.mediaTime));
    else
      entries += U32(static_cast<uint32_t>(e.segmentDuration)) + U32(static_cast<uint32_t>(e.mediaTime));
    entries += U16(1) + U16(0);
  }
  return Box("edts", FullBox("elst", version, 0, U32(static_cast<uint32_t>(edits.size())) + entries));
}

// A sound sample entry of version 0 (its extension boxes appended).
inline std::string AudioEntry(const std::string& code, uint32_t channels, uint32_t bits, uint32_t rate,
                              const std::string& extensions = "") {
  return Box(code, std::string(6, '\0') + U16(1) + U16(0) + U16(0) + U32(0) + U16(channels) + U16(bits) + U16(0) +
                       U16(0) + U32(rate << 16) + extensions);
}

inline std::string VideoEntry(const std::string& code, uint32_t width, uint32_t height,
                              const std::string& extensions = "") {
  return Box(code, std::string(6, '\0') + U16(1) + std::string(16, '\0') + U16(width) + U16(height) +
                       U32(72 << 16) + U32(72 << 16) + U32(0) + U16(1) + std::string(32, '\0') + U16(24) +
                       U16(0xFFFF) + extensions);
}

// The tables are not derived from one another: for a consistent file the caller keeps the counts
// in stts, sizes and samplesPerChunk in step.
struct Track {
  std::string handler = "vide";
  uint32_t id = 1;
  uint32_t timescale = 1000;
  uint32_t duration = 0;  // media and track duration
  std::string sampleEntry;
  std::vector<std::pair<uint32_t, uint32_t>> stts;  // count, delta
  std::vector<std::pair<uint32_t, int32_t>> ctts;
  std::vector<uint32_t> stss;
  std::vector<uint32_t> sizes;  // per sample, unless constantSize
  uint32_t constantSize = 0;
  uint32_t constantCount = 0;
  // Lets the mdat hold more than the size table says: Movie looks at it first, while Stbl does not
  // use it.
  uint32_t storedBytes = 0;  // bytes per sample in the mdat when not the constant size
  int compactBits = 0;  // 4, 8 or 16: the sizes as "stz2"
  std::vector<uint32_t> samplesPerChunk;  // one entry per chunk
  std::vector<Edit> edits;
  int editVersion = 0;
  std::string language = "und";
  bool quarterTurn = false;
};

inline std::string Stbl(const Track& t, const std::vector<uint64_t>& chunkOffsets) {
  std::string stts;
  for (auto [count, delta] : t.stts) stts += U32(count) + U32(delta);
  std::string out = FullBox("stsd", 0, 0, U32(1) + t.sampleEntry);
  out += FullBox("stts", 0, 0, U32(static_cast<uint32_t>(t.stts.size())) + stts);
  if (!t.ctts.empty()) {
    std::string ctts;
    for (auto [count, offset] : t.ctts) ctts += U32(count) + U32(static_cast<uint32_t>(offset));
    out += FullBox("ctts", 0, 0, U32(static_cast<uint32_t>(t.ctts.size())) + ctts);
  }
  // A file without "stss" declares every sample a sync sample, so an empty list means all key
  // frames, not none.
  if (!t.stss.empty()) {
    std::string stss;
    for (uint32_t s : t.stss) stss += U32(s);
    out += FullBox("stss", 0, 0, U32(static_cast<uint32_t>(t.stss.size())) + stss);
  }
  std::string stsc;
  for (size_t k = 0; k < t.samplesPerChunk.size(); ++k)
    stsc += U32(static_cast<uint32_t>(k + 1)) + U32(t.samplesPerChunk[k]) + U32(1);
  out += FullBox("stsc", 0, 0, U32(static_cast<uint32_t>(t.samplesPerChunk.size())) + stsc);
  if (t.constantSize) {
    out += FullBox("stsz", 0, 0, U32(t.constantSize) + U32(t.constantCount));
  } else if (t.compactBits) {
    std::string entries;
    for (size_t i = 0; i < t.sizes.size(); ++i) {
      if (t.compactBits == 4) {
        // Two sizes share a byte, the first in the high half: 3 and 12 give 0x3C. An odd count
        // leaves the last low half 0. Sizes have to be below 16 here.
        if (i % 2 == 0) entries += U8(t.sizes[i] << 4 | (i + 1 < t.sizes.size() ? t.sizes[i + 1] : 0));
      } else {
        entries += t.compactBits == 8 ? U8(t.sizes[i]) : U16(t.sizes[i]);
      }
    }
    out += FullBox("stz2", 0, 0, U16(0) + U8(0) + U8(t.compactBits) + U32(static_cast<uint32_t>(t.sizes.size())) +
                                     entries);
  } else {
    std::string sizes;
    for (uint32_t s : t.sizes) sizes += U32(s);
    out += FullBox("stsz", 0, 0, U32(0) + U32(static_cast<uint32_t>(t.sizes.size())) + sizes);
  }
  std::string offsets;
  // Offsets take 32 bits, so chunks have to start below 4 GiB. The fixed width also keeps the
  // moov's length independent of the offset values, which Movie relies on.
  for (uint64_t o : chunkOffsets) offsets += U32(static_cast<uint32_t>(o));
  out += FullBox("stco", 0, 0, U32(static_cast<uint32_t>(chunkOffsets.size())) + offsets);
  return Box("stbl", out);
}

inline std::string Trak(const Track& t, const std::vector<uint64_t>& chunkOffsets, uint32_t movieTimescale) {
  uint32_t width = t.handler == "vide" ? 64 : 0, height = t.handler == "vide" ? 48 : 0;
  // Multiplied in 64 bits before dividing, and rounded down: 19200 ticks at 90000 in a movie
  // timescale of 1000 give 213. A zero timescale gives 0 instead of a division by zero.
  uint32_t movieDuration = t.timescale ? static_cast<uint32_t>(uint64_t{t.duration} * movieTimescale / t.timescale) : 0;
  uint32_t packed = 0;
  // Five bits per letter with 'a' as 1: "und" is 21, 14, 4 and packs to 0x55C4.
  for (char c : t.language) packed = (packed << 5) | ((c - 0x60) & 31);
  std::string mdhd = FullBox("mdhd", 0, 0, U32(0) + U32(0) + U32(t.timescale) + U32(t.duration) + U16(packed) + U16(0));
  std::string hdlr = FullBox("hdlr", 0, 0, U32(0) + t.handler + std::string(12, '\0') + "handler" + '\0');
  std::string header = t.handler == "vide" ? FullBox("vmhd", 0, 1, std::string(8, '\0'))
                                           : FullBox("smhd", 0, 0, std::string(4, '\0'));
  // Flag 1 on "url " says the media lies in this same file, so no location follows.
  std::string dinf = Box("dinf", FullBox("dref", 0, 0, U32(1) + FullBox("url ", 0, 1, "")));
  std::string minf = Box("minf", header + dinf + Stbl(t, chunkOffsets));
  std::string trak = Tkhd(t.id, movieDuration, width, height, t.quarterTurn);
  if (!t.edits.empty()) trak += Edts(t.edits, t.editVersion);
  trak += Box("mdia", mdhd + hdlr + minf);
  return Box("trak", trak);
}

// ftyp, an mdat holding every chunk's bytes (sample k of a track filled
// with the byte k + 1), then the moov (or the moov first when asked).
inline std::string Movie(const std::vector<Track>& tracks, uint32_t movieTimescale, uint32_t movieDuration,
                         bool moovFirst = false, const std::string& extraMoov = "") {
  std::string ftyp = Box("ftyp", std::string("isom") + U32(0x200) + "isomiso2mp41");
  // Chunk bytes per track, one track after the other.
  std::vector<std::vector<uint64_t>> relative(tracks.size());
  std::string media;
  for (size_t n = 0; n < tracks.size(); ++n) {
    const Track& t = tracks[n];
    size_t sample = 0;
    for (uint32_t perChunk : t.samplesPerChunk) {
      // Kept relative to the first media byte, whose place in the file depends on the layout
      // chosen at the end.
      relative[n].push_back(media.size());
      for (uint32_t s = 0; s < perChunk; ++s, ++sample) {
        // storedBytes wins over constantSize, which wins over the per-sample sizes. A sample past
        // the end of sizes gets no bytes.
        uint32_t size = t.storedBytes    ? t.storedBytes
                        : t.constantSize ? t.constantSize
                                         : (sample < t.sizes.size() ? t.sizes[sample] : 0);
        media += std::string(size, static_cast<char>(sample + 1));
      }
    }
  }
  auto build = [&](uint64_t mediaStart) {
    std::string moov = Mvhd(movieTimescale, movieDuration);
    for (size_t n = 0; n < tracks.size(); ++n) {
      std::vector<uint64_t> offsets;
      for (uint64_t r : relative[n]) offsets.push_back(mediaStart + r);
      moov += Trak(tracks[n], offsets, movieTimescale);
    }
    return Box("moov", moov + extraMoov);
  };
  std::string mdat = Box("mdat", media);
  if (!moovFirst) return ftyp + mdat + build(ftyp.size() + 8);
  // The offsets depend on the length of the moov that contains them. A trial build from 0 gives
  // that length, and the real build has the same one; the 8 skips the mdat's size and type.
  uint64_t moovSize = build(0).size();
  return ftyp + build(ftyp.size() + moovSize + 8) + mdat;
}

}  // namespace mp4

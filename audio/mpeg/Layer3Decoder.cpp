/*
 * Decodes MPEG audio Layer III frames from an input stream into interleaved 32-bit samples. SetUp
 * fixes the format from a first header and must succeed before DecodeFrame, which then looks for
 * frames of that format only. For each granule, scalefactors and Huffman codes are read and
 * requantised channel by channel; then joint stereo, the hybrid filter and the polyphase synthesis
 * follow, each working on the arrays the step before filled. The bit reservoir, the overlap halves
 * and the synthesis vectors carry over from frame to frame, so frames must be decoded in stream
 * order, and Reset drops that history.
 */
#include "audio/mpeg/Layer3Decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/mpeg/Layer3HuffmanTables.h"

namespace {

// Scalefactor band boundaries: MPEG-1 44100, 48000, 32000; MPEG-2 22050,
// 24000, 16000; MPEG-2.5 11025, 12000, 8000.
constexpr int16_t kLongBands[9][23] = {
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
    {0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
    {0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
};
constexpr int16_t kShortBands[9][14] = {
    {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}, {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192},
    {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}, {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}, {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}, {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192},
    {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192},
};
// Bit lengths of the MPEG-1 scalefactors by compress value: the first row serves the lower bands,
// the second the upper. Value 10 gives 2 and 3 bits, so a long block with nothing reused spends 11
// × 2 + 10 × 3 = 52 bits.
constexpr uint8_t kSlen[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                                  {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};
// Added to the long-block scalefactors when preflag is set, which lowers the upper bands further
// without sending larger values. Band 21 has no scalefactor of its own and gets 0.
constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
// MPEG-2 scalefactor counts per partition: [table][block kind: long, short, mixed][partition].
constexpr uint8_t kLsfCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
// Extra bits that follow a value of 15, by table number. Tables 16 to 23 share one set of codes
// and 24 to 31 another, so within each group this count is the only difference.
constexpr uint8_t kLinbits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};
// The synthesis window of the standard, in units of 2^-16; entries 257..511
// mirror these (negated except at multiples of 64).
constexpr int32_t kWindowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208,
    213, 218, 222, 225, 227, 228, 228, 227, 224, 221, 215, 208, 200, 189, 177, 163,
    146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
    -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
    -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
    75038,
};

// A lookup entry is a value with its code length (value | length << 8), or
// a link to a second level: kLink | its bits << 24 | where it starts.
constexpr uint32_t kLink = 0x80000000u;

// Decoding table for one Huffman code: one index of up to 8 bits resolves short codes, and longer
// ones take a second index through a link.
struct LHuffmanLookup {
  // First level of `bits` bits, then the second levels.
  std::vector<uint32_t> entries;
  // Zero means no codes were built for this table number; the decoder then returns 0 and takes no
  // bits.
  int bits = 0;
};

// Constants shared by all decoders, computed once by Tables() and only read afterwards.
struct LMpegTables {
  // n to the power 4/3 for each magnitude the Huffman stage can give: 15 plus 13 extra bits is 15
  // + 8191 = 8206, hence 8207 entries.
  float power[8207];
  // The 32 distinct rows of the 64 × 32 matrix, by input: rows 0..15 and
  // 33..48 (the others follow by symmetry), laid out [input][row].
  float synthesisColumns[32][32];
  // Multiplied with the synthesis vectors in eight steps of 64 entries.
  float window[512];
  // Stored by input first so that the loop over the 36 outputs runs through adjacent memory; the
  // short transform below is stored the other way round.
  float imdctLong[18][36];  // [input][output]
  float imdctShort[12][6];
  // Indexed by block type.
  float longWindows[4][36];
  float shortWindow[12];
  float antialiasCs[8], antialiasCa[8];
  LHuffmanLookup huffman[34];  // by table number; 32 and 33 the count1 tables
};

// Expands a code list into direct lookups. A code shorter than the index fills each entry that
// begins with it, so the bits after the code do not matter: with an 8-bit index, a 3-bit code
// fills 32 entries.
void BuildLookup(const LLayer3HuffmanSource& source, LHuffmanLookup* lookup) {
  int maxLength = 0;
  for (int i = 0; i < source.count; ++i) maxLength = std::max<int>(maxLength, source.lengths[i]);
  const int first = std::min(maxLength, 8);
  lookup->bits = first;
  lookup->entries.assign(size_t{1} << first, 0);
  // A pair is packed as x in the high four bits and y in the low four: with dimension 3, code 5 is
  // x = 1, y = 2, stored as 0x12. For the count1 tables the code's index is itself the four flags.
  auto valueOf = [&](int i) { return source.table >= 32 ? i : (i / source.dimension) << 4 | (i % source.dimension); };
  // Short codes straight into the first level.
  for (int i = 0; i < source.count; ++i) {
    int len = source.lengths[i];
    // Length 0 marks a value without a code. Codes longer than the first level are placed by the
    // second loop.
    if (len == 0 || len > first) continue;
    uint32_t from = source.codes[i] << (first - len);
    for (uint32_t k = 0; k < (1u << (first - len)); ++k) lookup->entries[from + k] = valueOf(i) | len << 8;
  }
  // Longer codes: a second level per first-level prefix.
  for (uint32_t prefix = 0; prefix < (1u << first); ++prefix) {
    // The longest remainder among the codes under this prefix sets the size of its second level; 0
    // means no long code starts with it.
    int deepest = 0;
    for (int i = 0; i < source.count; ++i) {
      int len = source.lengths[i];
      if (len > first && (source.codes[i] >> (len - first)) == prefix) deepest = std::max(deepest, len - first);
    }
    if (deepest == 0) continue;
    // The base is taken before the resize, so the new level starts right after what is already
    // stored.
    uint32_t base = static_cast<uint32_t>(lookup->entries.size());
    lookup->entries.resize(base + (size_t{1} << deepest), 0);
    lookup->entries[prefix] = kLink | base | static_cast<uint32_t>(deepest) << 24;
    for (int i = 0; i < source.count; ++i) {
      int len = source.lengths[i];
      if (len <= first || (source.codes[i] >> (len - first)) != prefix) continue;
      int rest = len - first;
      uint32_t low = source.codes[i] & ((1u << rest) - 1);
      // Within a second level the same filling applies to the rest of the code. For an 11-bit
      // code, 3 bits remain; if the deepest remainder is 5 and the low bits are 3, it fills
      // entries 12 to 15. The stored length is only the 3 bits beyond the first level.
      uint32_t from = low << (deepest - rest);
      for (uint32_t k = 0; k < (1u << (deepest - rest)); ++k)
        lookup->entries[base + from + k] = valueOf(i) | rest << 8;
    }
  }
}

// The first call builds the tables, and C++ makes other threads wait until that initialisation is
// done. The object is never freed, so the reference stays valid until the process ends.
const LMpegTables& Tables() {
  static LMpegTables* tables = [] {
    auto* t = new LMpegTables;
    for (int n = 0; n < 8207; ++n) t->power[n] = static_cast<float>(std::pow(double(n), 4.0 / 3.0));
    for (int j = 0; j < 32; ++j) {
      // Skips rows 16 to 32: j = 16 gives row 33 and j = 31 gives row 48. Row 16 would be cos((2k
      // + 1)π/2), which is zero, and the others are mirrored in Synthesize. The factor 524288 =
      // 2^19 sets the output scale, so a sample of 1.0 comes out as 524288.
      const int row = j < 16 ? j : 17 + j;
      for (int k = 0; k < 32; ++k)
        t->synthesisColumns[k][j] = static_cast<float>(std::cos((16 + row) * (2 * k + 1) * M_PI / 64.0) * 524288.0);
    }
    for (int i = 0; i <= 256; ++i) t->window[i] = kWindowHalf[i] / 65536.0f;
    for (int i = 257; i < 512; ++i) t->window[i] = (i % 64 == 0 ? 1.0f : -1.0f) * t->window[512 - i];
    for (int i = 0; i < 36; ++i)
      for (int k = 0; k < 18; ++k)
        t->imdctLong[k][i] = static_cast<float>(std::cos(M_PI / 72.0 * (2 * i + 1 + 18) * (2 * k + 1)));
    for (int i = 0; i < 12; ++i)
      for (int k = 0; k < 6; ++k)
        t->imdctShort[i][k] = static_cast<float>(std::cos(M_PI / 24.0 * (2 * i + 1 + 6) * (2 * k + 1)));
    for (int i = 0; i < 36; ++i) {
      float s = static_cast<float>(std::sin(M_PI / 36.0 * (i + 0.5)));
      t->longWindows[0][i] = s;
      // The start window: a long rise, a flat part, then a fall as steep as a short window's, so
      // that its second half overlaps correctly with a following short block. Type 3 is its mirror
      // image for the return to long blocks.
      t->longWindows[1][i] = i < 18 ? s : i < 24 ? 1.0f : i < 30 ? static_cast<float>(std::sin(M_PI / 12.0 * (i - 18 + 0.5))) : 0.0f;
      t->longWindows[3][i] = i < 6 ? 0.0f : i < 12 ? static_cast<float>(std::sin(M_PI / 12.0 * (i - 6 + 0.5))) : i < 18 ? 1.0f : s;
      // Zeros, because Hybrid sends type 2 through the short transform and shortWindow instead.
      t->longWindows[2][i] = 0.0f;
    }
    for (int i = 0; i < 12; ++i) t->shortWindow[i] = static_cast<float>(std::sin(M_PI / 12.0 * (i + 0.5)));
    const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
      // Dividing both factors by the same root keeps cs² + ca² = 1, so a butterfly leaves the
      // energy of its two lines unchanged. For c = -0.6 they are about 0.857 and -0.514.
      double root = std::sqrt(1.0 + c[i] * c[i]);
      t->antialiasCs[i] = static_cast<float>(1.0 / root);
      t->antialiasCa[i] = static_cast<float>(c[i] / root);
    }
    // Stored under the table number each source names; the numbers that only differ in extra bits
    // are redirected by CodeTableOf.
    for (const LLayer3HuffmanSource& source : kLayer3HuffmanSources) BuildLookup(source, &t->huffman[source.table]);
    return t;
  }();
  return *tables;
}

// Which table holds the codes of a big-value table number.
int CodeTableOf(int table) { return table >= 24 ? 24 : table >= 16 ? 16 : table; }

}  // namespace

// Clears the carried-over state only; the stream format comes from SetUp.
LLayer3Decoder::LLayer3Decoder() { Reset(); }

// Refuses a version or rate index above 2, since the pair selects one of the nine band rows:
// version 1 with rate index 2 gives row 5, 16000 Hz. Building the tables here spares the first
// frame that work. The decoding history is left alone; Reset clears it.
bool LLayer3Decoder::SetUp(const LMpegFrameHeader& first) {
  if (first.version > 2 || first.rateIndex > 2) return false;
  Tables();
  version = first.version;
  rateIndex = first.rateIndex;
  mono = first.mode == 3;
  channels = mono ? 1 : 2;
  sfIndex = version * 3 + rateIndex;
  return true;
}

// After this, frames that refer back to earlier main data are passed over until enough of it has
// been gathered again, and the first output overlaps with silence. Position 1024 makes the first
// slot write at 960, with zeros above it as its past.
void LLayer3Decoder::Reset() {
  held = 0;
  std::memset(overlap, 0, sizeof overlap);
  std::memset(synthesis.vectors, 0, sizeof synthesis.vectors);
  synthesis.position = 1024;
}

// Finds the next header with the version, rate and mono setting of SetUp, trying at most 11
// candidates, and gives the frame's bounds. A frame reaching past dataEnd ends the search with
// false. On success the input must not be moved before ReadFrameData, which reads the side
// information from where the search left it.
bool LLayer3Decoder::FindMatchingHeader(LMpegInput& input, LMpegFrameHeader* header, uint64_t* start, uint64_t* end,
                                        uint64_t dataEnd) {
  for (int attempt = 0; attempt < 11; ++attempt) {
    uint64_t at = input.Tell();
    // Also keeps the unsigned subtraction below from wrapping.
    if (at >= dataEnd) return false;
    uint64_t offset = 0;
    if (!FindNextMpegHeader(input, header, &offset, static_cast<int64_t>(dataEnd - at))) return false;
    // A chance sync pattern in audio data seldom agrees on all of these. The size test also
    // matters to ReadFrameData, which converts the main data size to unsigned.
    if (header->version == version && header->rateIndex == rateIndex && (header->mode == 3) == (mono != 0) &&
        header->MainDataSize() >= 0) {
      *start = offset;
      *end = offset + static_cast<uint64_t>(header->FrameSize());
      return *end <= dataEnd;
    }
    // One byte past the rejected header, so that the same one is not found again.
    input.Seek(offset + 1);
  }
  return false;
}

// Reads n bits, highest first, from the reservoir. Four bytes are loaded and up to 7 bits shifted
// off, so n may be at most 25; the largest read here is 13. Zero must return early, because a
// 32-bit shift by 32 is undefined.
uint32_t LLayer3Decoder::Bits(int n) {
  if (n == 0) return 0;
  // Bits past the main data read as zeros and mark the granule overrun.
  if (bitPosition + n > bitLimit) {
    overrun = true;
    if (bitPosition >= bitLimit) {
      bitPosition += n;
      return 0;
    }
  }
  int64_t byte = bitPosition >> 3;
  uint32_t word = uint32_t{reservoir[byte]} << 24 | uint32_t{reservoir[byte + 1]} << 16 |
                  uint32_t{reservoir[byte + 2]} << 8 | reservoir[byte + 3];
  uint32_t value = (word << (bitPosition & 7)) >> (32 - n);
  bitPosition += n;
  // With 3 bits left, an 8-bit read passes the end by 5: the top 3 bits are kept and the low 5
  // cleared.
  if (bitPosition > bitLimit) value &= ~0u << (bitPosition - bitLimit);  // what lies past the end reads as 0
  return value;
}

// Unpacks the frame's side information into granules and returns false for values the later stages
// cannot take. The field widths add up to the size of the block: MPEG-1 stereo has 20 leading bits
// and four granule records of 59, 256 bits or 32 bytes; MPEG-2 mono has 9 + 63 = 72 bits or 9
// bytes.
bool LLayer3Decoder::ParseSideInfo(const uint8_t* bytes, const LMpegFrameHeader& header) {
  // A private reader over the side information bytes.
  int64_t pos = 0;
  auto bits = [&](int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) v = v << 1 | ((bytes[pos >> 3] >> (7 - (pos & 7))) & 1);
    return static_cast<int32_t>(v);
  };
  mode = header.mode;
  modeExtension = header.modeExtension;
  const int granuleCount = version == 0 ? 2 : 1;
  if (version == 0) {
    mainDataBegin = bits(9);
    // Private bits, skipped only to keep the position right.
    bits(mono ? 5 : 3);
    for (int ch = 0; ch < channels; ++ch) scfsi[ch] = bits(4);
  } else {
    mainDataBegin = bits(8);
    bits(mono ? 1 : 2);
  }
  for (int gr = 0; gr < granuleCount; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      LLayer3Granule& g = granules[gr][ch];
      // Fields that the branches below do not read, such as subblockGain in a normal block or
      // preflag in MPEG-2, must not keep values from an earlier frame.
      g = LLayer3Granule{};
      g.part23Length = bits(12);
      g.bigValues = bits(9);
      g.globalGain = bits(8);
      g.scalefacCompress = bits(version == 0 ? 4 : 9);
      g.windowSwitching = bits(1);
      if (g.windowSwitching) {
        g.blockType = bits(2);
        g.mixed = bits(1);
        for (int i = 0; i < 2; ++i) g.tableSelect[i] = bits(5);
        for (int i = 0; i < 3; ++i) g.subblockGain[i] = bits(3);
        // A switched window of the normal type is not a valid frame.
        if (g.blockType == 0) return false;
        g.region0Count = g.blockType == 2 && !g.mixed ? 8 : 7;
        g.region1Count = 36;
      } else {
        for (int i = 0; i < 3; ++i) g.tableSelect[i] = bits(5);
        g.region0Count = bits(4);
        g.region1Count = bits(3);
      }
      if (version == 0) g.preflag = bits(1);
      g.scalefacScale = bits(1);
      g.count1Table = bits(1);
      // Big values come in pairs, so 288 already covers all 576 lines; more would write past the
      // arrays in DecodeHuffman.
      if (g.bigValues > 288) return false;
    }
  }
  return true;
}

// Reads side information and main data, and joins the latter to the kept tail of earlier frames.
// Returns 1 when the frame can be decoded, 0 when it must be passed over and -1 when the input
// ends early.
int LLayer3Decoder::ReadFrameData(LMpegInput& input, const LMpegFrameHeader& header, uint64_t end) {
  uint8_t side[32] = {};
  const int sideSize = header.SideInfoSize();
  if (input.Read(side, static_cast<uint64_t>(sideSize)) != static_cast<uint64_t>(sideSize)) return -1;
  const int32_t mainSize = header.MainDataSize();
  const bool usable = ParseSideInfo(side, header);
  if (!usable || mainDataBegin > 512 || mainSize >= 1440) {
    // Passed over; its data cannot be trusted as a reservoir either.
    held = 0;
    input.Seek(end);
    return 0;
  }
  // Main data may begin up to mainDataBegin bytes before this frame's own. With 700 bytes held and
  // 300 wanted, the last 300 move to the front and the new data follow. With only 100 held, those
  // are kept and the frame is not decoded.
  int32_t keep = std::min(held, mainDataBegin);
  std::memmove(reservoir, reservoir + held - keep, static_cast<size_t>(keep));
  if (input.Read(reservoir + keep, static_cast<uint64_t>(mainSize)) != static_cast<uint64_t>(mainSize)) return -1;
  // At most 511 + 1439 = 1950 bytes, with 8 zeros after them; the reservoir array must hold both.
  held = keep + mainSize;
  // Bits loads four bytes at a time, so a read near the end touches up to three bytes beyond the
  // data.
  std::memset(reservoir + held, 0, 8);
  if (keep < mainDataBegin) return 0;  // the reservoir is short: its data serve the next frames
  bitPosition = 0;
  bitLimit = int64_t{held} * 8;
  return 1;
}

// Reads one channel's scalefactors from the current bit position, right before its Huffman data.
// Clearing first matters because the last band, long 21 or short 12, is not sent and must count as
// 0.
void LLayer3Decoder::ReadScalefactors(int gr, int ch) {
  LLayer3Granule& g = granules[gr][ch];
  uint8_t* sfl = longScalefactors[gr][ch];
  uint8_t(*sfs)[3] = shortScalefactors[gr][ch];
  std::memset(sfl, 0, 23);
  std::memset(sfs, 0, 13 * 3);
  if (version == 0) {
    const int slen1 = kSlen[0][g.scalefacCompress], slen2 = kSlen[1][g.scalefacCompress];
    if (g.blockType == 2) {
      int sfb = 0;
      if (g.mixed) {
        for (; sfb < 8; ++sfb) sfl[sfb] = static_cast<uint8_t>(Bits(slen1));
        sfb = 3;
      }
      for (; sfb < 12; ++sfb)
        for (int w = 0; w < 3; ++w) sfs[sfb][w] = static_cast<uint8_t>(Bits(sfb < 6 ? slen1 : slen2));
    } else {
      static constexpr int kGroups[5] = {0, 6, 11, 16, 21};
      for (int group = 0; group < 4; ++group) {
        // In the second granule a set bit, the highest for the first group, means the group is not
        // sent and the first granule's values apply. No bits may be read for it, and granule 0
        // must have been read before.
        bool reuse = gr == 1 && (scfsi[ch] >> (3 - group)) & 1;
        for (int sfb = kGroups[group]; sfb < kGroups[group + 1]; ++sfb)
          sfl[sfb] = reuse ? longScalefactors[0][ch][sfb] : static_cast<uint8_t>(Bits(group < 2 ? slen1 : slen2));
      }
    }
    return;
  }
  // MPEG-2 and MPEG-2.5: the compress value gives four lengths and the
  // table of counts.
  int slen[4] = {};
  int table;
  // In joint stereo with intensity on, the right channel's scalefactors are also intensity
  // positions, and its compress value is split up differently.
  const bool intensityRight = ch == 1 && (modeExtension & 1) && mode == 1;
  int sfc = g.scalefacCompress;
  if (!intensityRight) {
    if (sfc < 400) {
      // For example 200: 200 >> 4 = 12 gives lengths 2 and 2, and the low four bits, 8, give 2 and
      // 0. A long block then has 6 + 5 + 5 values of 2 bits, 32 bits in all, and five zeros.
      slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
      table = 0;
    } else if (sfc < 500) {
      sfc -= 400;
      slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
      table = 1;
    } else {
      sfc -= 500;
      slen[0] = sfc / 3, slen[1] = sfc % 3;
      table = 2;
      // MPEG-2 side information has no preflag bit; this range of values implies it.
      g.preflag = 1;
    }
  } else {
    // The lowest bit picks the intensity step and the rest the lengths: 301 gives scale 1 and 150,
    // which splits into lengths 4, 1 and 0.
    intensityScale = sfc & 1;
    sfc >>= 1;
    if (sfc < 180) {
      slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = (sfc % 36) % 6;
      table = 3;
    } else if (sfc < 244) {
      sfc -= 180;
      slen[0] = (sfc & 63) >> 4, slen[1] = (sfc & 15) >> 2, slen[2] = sfc & 3;
      table = 4;
    } else {
      sfc -= 244;
      slen[0] = sfc / 3, slen[1] = sfc % 3;
      table = 5;
    }
  }
  const int kind = g.blockType == 2 ? (g.mixed ? 2 : 1) : 0;
  // The most that is ever sent is 36 values, 12 short bands of 3 windows; a mixed block has 6 + 27
  // = 33 and a long one 21.
  uint8_t flat[40] = {};
  uint8_t limit[40] = {};
  int n = 0;
  for (int part = 0; part < 4; ++part)
    for (int i = 0; i < kLsfCounts[table][kind][part] && n < 40; ++i, ++n) {
      flat[n] = static_cast<uint8_t>(Bits(slen[part]));
      // The largest value of its length marks a band without an intensity position: 7 for 3 bits.
      // With length 0 it is 0, which the unsent value 0 equals, so such a band is not intensity
      // coded.
      limit[n] = static_cast<uint8_t>((1 << slen[part]) - 1);
    }
  // Spread the values over the bands; the right channel keeps each band's
  // illegal intensity position.
  uint8_t* illegal = intensityLimit[gr];
  int k = 0;
  if (kind == 0) {
    for (int sfb = 0; sfb < 21; ++sfb, ++k) sfl[sfb] = flat[k], illegal[sfb] = limit[k];
  } else {
    int sfb = 0;
    if (kind == 2) {
      for (; sfb < 6; ++sfb, ++k) sfl[sfb] = flat[k], illegal[sfb] = limit[k];
      sfb = 3;
    }
    for (; sfb < 12 && k + 2 < 40; ++sfb)
      for (int w = 0; w < 3; ++w, ++k) sfs[sfb][w] = flat[k], illegal[22 + sfb] = limit[k];
  }
}

// Fills the 576 quantised values of a channel: pairs of big values in up to three regions, then
// quadruples of magnitude 0 or 1, then zeros. Reading starts after the scalefactors and no new
// code is begun at or past end.
void LLayer3Decoder::DecodeHuffman(int gr, int ch, int64_t end) {
  const LMpegTables& t = Tables();
  const LLayer3Granule& g = granules[gr][ch];
  int32_t* out = values[ch];
  const int16_t* longBands = kLongBands[sfIndex];
  const int bigEnd = g.bigValues * 2;
  int region1, region2;
  if (g.windowSwitching) {
    region1 = g.blockType == 2 ? 3 * kShortBands[sfIndex][3] : longBands[8];
    region2 = 576;
  } else {
    region1 = longBands[std::min(g.region0Count + 1, 22)];
    region2 = longBands[std::min(g.region0Count + g.region1Count + 2, 22)];
  }
  region1 = std::min(region1, bigEnd);
  region2 = std::min(region2, bigEnd);
  auto decode = [&](const LHuffmanLookup& lookup) -> int {
    if (lookup.bits == 0) return 0;
    // Peek without consuming, then take the code's length.
    int64_t saved = bitPosition;
    // Looking ahead by a full index can pass the end of the data although the code itself does
    // not, so the flag is restored and judged again from the real length.
    bool savedOverrun = overrun;
    uint32_t first = Bits(lookup.bits);
    uint32_t entry = lookup.entries[first];
    if (!(entry & kLink)) {
      int length = (entry >> 8) & 0xFF;
      bitPosition = saved + length;
      overrun = savedOverrun || bitPosition > bitLimit;
      return static_cast<int>(entry & 0xFF);
    }
    int deeper = static_cast<int>((entry >> 24) & 0x7F);
    uint32_t base = entry & 0xFFFFFF;
    int64_t afterFirst = bitPosition;
    uint32_t second = Bits(deeper);
    entry = lookup.entries[base + second];
    // A second-level entry holds only the bits beyond the first index, so the position is counted
    // from after that index, not from the start of the code.
    bitPosition = afterFirst + ((entry >> 8) & 0xFF);
    overrun = savedOverrun || bitPosition > bitLimit;
    return static_cast<int>(entry & 0xFF);
  };
  int i = 0;
  for (; i < bigEnd && bitPosition < end; i += 2) {
    int table = g.tableSelect[i < region1 ? 0 : i < region2 ? 1 : 2];
    // Tables 4 and 14 do not exist: a damaged granule reads as zeros there.
    if (table == 0 || table == 4 || table == 14) {
      out[i] = out[i + 1] = 0;
      continue;
    }
    int v = decode(t.huffman[CodeTableOf(table)]);
    int linbits = kLinbits[table];
    int x = v >> 4, y = v & 15;
    // The order is fixed by the stream: extra bits of x, its sign, then the same for y, and a zero
    // has no sign bit. With table 20, a code of 15 and 3 followed by six bits worth 10 gives x =
    // 25 and y = 3.
    if (x == 15 && linbits) x += static_cast<int>(Bits(linbits));
    if (x && Bits(1)) x = -x;
    if (y == 15 && linbits) y += static_cast<int>(Bits(linbits));
    if (y && Bits(1)) y = -y;
    out[i] = x;
    out[i + 1] = y;
  }
  // Reached with lines left over only if the granule's bits ran out early.
  for (; i < bigEnd; ++i) out[i] = 0;
  i = bigEnd;
  const LHuffmanLookup& quad = t.huffman[g.count1Table ? 33 : 32];
  while (i + 4 <= 576 && bitPosition < end) {
    int v = decode(quad);
    int q[4] = {(v >> 3) & 1, (v >> 2) & 1, (v >> 1) & 1, v & 1};
    for (int& e : q)
      if (e && Bits(1)) e = -1;
    // A quadruple that ran past the granule's end is not part of it.
    if (bitPosition > end) break;
    for (int k = 0; k < 4; ++k) out[i + k] = q[k];
    i += 4;
  }
  // An upper bound for the non-zero lines, as the last pairs or quadruples may be zeros;
  // Requantize uses it to stop early.
  nonzero[ch] = i;
  for (; i < 576; ++i) out[i] = 0;
}

// Turns each integer into sign × magnitude^(4/3) × gain × band factor. A value of -8 with global
// gain 214, scalefactor 2 and the small scale gives -16 × 2 × 0.5 = -16.
void LLayer3Decoder::Requantize(int gr, int ch) {
  const LMpegTables& t = Tables();
  const LLayer3Granule& g = granules[gr][ch];
  const int32_t* in = values[ch];
  float* out = spectrum[ch];
  const int16_t* longBands = kLongBands[sfIndex];
  const int16_t* shortBands = kShortBands[sfIndex];
  // Gain 210 is unity and four steps double the amplitude.
  const double gain = std::exp2(0.25 * (g.globalGain - 210));
  const double multiplier = g.scalefacScale ? 1.0 : 0.5;
  // Lines past the last non-zero value stay zero.
  const int end = nonzero[ch];
  std::memset(out, 0, sizeof(float) * 576);
  auto put = [&](int line, float factor) {
    int32_t v = in[line];
    out[line] = v == 0 ? 0.0f : (v < 0 ? -t.power[-v] : t.power[v]) * factor;
  };
  int longEnd = 576, shortStart = 13;
  if (g.blockType == 2) {
    longEnd = g.mixed ? longBands[version == 0 ? 8 : 6] : 0;
    shortStart = g.mixed ? 3 : 0;
  }
  for (int sfb = 0; sfb < 22 && longBands[sfb] < longEnd && longBands[sfb] < end; ++sfb) {
    int sf = longScalefactors[gr][ch][sfb] + (g.preflag ? kPretab[sfb] : 0);
    float factor = static_cast<float>(gain * std::exp2(-multiplier * sf));
    for (int line = longBands[sfb]; line < std::min<int>(longBands[sfb + 1], longEnd); ++line) put(line, factor);
  }
  for (int sfb = shortStart; sfb < 13; ++sfb) {
    int width = shortBands[sfb + 1] - shortBands[sfb];
    for (int w = 0; w < 3; ++w) {
      int sf = shortScalefactors[gr][ch][sfb][w];
      // Each step of subblock gain divides its window by 4.
      float factor = static_cast<float>(gain * std::exp2(-2.0 * g.subblockGain[w] - multiplier * sf));
      int start = 3 * shortBands[sfb] + w * width;
      for (int line = start; line < start + width; ++line) put(line, factor);
    }
  }
}

// Rebuilds left and right in place once both channels are requantised. Mid/side applies up to the
// right channel's last non-zero band; above that, with intensity on, the left spectrum is shared
// out by the positions in the right channel's scalefactors.
void LLayer3Decoder::Stereo(int gr) {
  const LLayer3Granule& g = granules[gr][1];
  const bool midSide = (modeExtension & 2) != 0;
  const bool intensity = (modeExtension & 1) != 0;
  float* left = spectrum[0];
  float* right = spectrum[1];
  constexpr float kRoot = 0.70710678118654752f;
  auto midSideLines = [&](int from, int to) {
    if (!midSide) return;
    for (int i = from; i < to; ++i) {
      float m = left[i], s = right[i];
      left[i] = (m + s) * kRoot;
      right[i] = (m - s) * kRoot;
    }
  };
  // Intensity factors of a position; false for an illegal position.
  auto factors = [&](int position, int illegal, float* kl, float* kr) {
    if (position == illegal) return false;
    if (version == 0) {
      // Position 6 would need the tangent of a right angle, so its result is set directly:
      // everything to the left. Position 3 has ratio 1 and gives each side half.
      if (position == 6) {
        *kl = 1.0f, *kr = 0.0f;
        return true;
      }
      double ratio = std::tan(position * M_PI / 12.0);
      *kl = static_cast<float>(ratio / (1.0 + ratio));
      *kr = static_cast<float>(1.0 / (1.0 + ratio));
      return true;
    }
    // Odd positions lower the left channel, even ones the right, by powers of this step. With the
    // larger step, position 3 gives left 0.707² = 0.5 and right 1; position 4 gives the reverse.
    double io = intensityScale ? 0.70710678118654752 : 0.84089641525371454;
    if (position == 0) *kl = *kr = 1.0f;
    else if (position & 1) *kl = static_cast<float>(std::pow(io, (position + 1) / 2)), *kr = 1.0f;
    else *kl = 1.0f, *kr = static_cast<float>(std::pow(io, position / 2));
    return true;
  };
  auto intensityBand = [&](int from, int to, int position, int illegal) {
    float kl, kr;
    // A band without a legal position is handled as ordinary mid/side, or left alone if that is
    // off.
    if (!factors(position, illegal, &kl, &kr)) {
      midSideLines(from, to);
      return;
    }
    for (int i = from; i < to; ++i) {
      // Copied first, since both outputs come from the old left line.
      float l = left[i];
      left[i] = l * kl;
      right[i] = l * kr;
    }
  };
  if (!intensity) {
    midSideLines(0, 576);
    return;
  }
  const int16_t* longBands = kLongBands[sfIndex];
  const int16_t* shortBands = kShortBands[sfIndex];
  const uint8_t* illegal = intensityLimit[gr];
  auto illegalLong = [&](int sfb) { return version == 0 ? 7 : illegal[sfb]; };
  auto illegalShort = [&](int sfb) { return version == 0 ? 7 : illegal[22 + sfb]; };
  if (g.blockType != 2) {
    // From the first band above the right channel's last non-zero line.
    int last = -1;
    for (int i = 575; i >= 0; --i)
      if (right[i] != 0.0f) {
        last = i;
        break;
      }
    int sfb = 0;
    while (sfb < 22 && longBands[sfb] <= last) ++sfb;
    midSideLines(0, longBands[sfb]);
    for (; sfb < 22; ++sfb) {
      // The last band has no scalefactor sent, so it takes the position of the one below; the
      // short bands do the same with band 11.
      int source = std::min(sfb, 20);
      intensityBand(longBands[sfb], longBands[sfb + 1], longScalefactors[gr][1][source], illegalLong(source));
    }
    return;
  }
  const int shortStart = g.mixed ? 3 : 0;
  const int longEnd = g.mixed ? longBands[version == 0 ? 8 : 6] : 0;
  bool shortAllZero = true;
  // Each window has its own last non-zero band, so intensity may begin at a different band in
  // each.
  for (int w = 0; w < 3; ++w) {
    int lastBand = shortStart - 1;
    for (int sfb = shortStart; sfb < 13; ++sfb) {
      int width = shortBands[sfb + 1] - shortBands[sfb];
      int start = 3 * shortBands[sfb] + w * width;
      for (int i = start; i < start + width; ++i)
        if (right[i] != 0.0f) lastBand = sfb;
    }
    if (lastBand >= shortStart) shortAllZero = false;
    for (int sfb = shortStart; sfb < 13; ++sfb) {
      int width = shortBands[sfb + 1] - shortBands[sfb];
      int start = 3 * shortBands[sfb] + w * width;
      if (sfb <= lastBand) {
        midSideLines(start, start + width);
      } else {
        int source = std::min(sfb, 11);
        intensityBand(start, start + width, shortScalefactors[gr][1][source][w], illegalShort(source));
      }
    }
  }
  if (longEnd > 0) {
    int last = -1;
    for (int i = longEnd - 1; i >= 0; --i)
      if (right[i] != 0.0f) {
        last = i;
        break;
      }
    int sfb = 0;
    // Anything non-zero in the short part lies above all long lines, so intensity cannot have
    // begun among them.
    if (!shortAllZero) {
      midSideLines(0, longEnd);
      return;
    }
    while (longBands[sfb] < longEnd && longBands[sfb] <= last) ++sfb;
    midSideLines(0, longBands[sfb]);
    for (; longBands[sfb] < longEnd; ++sfb)
      intensityBand(longBands[sfb], std::min<int>(longBands[sfb + 1], longEnd), longScalefactors[gr][1][sfb],
                    illegalLong(sfb));
  }
}

// Turns a channel's spectrum into 18 time slots of 32 subband samples. It must run once per
// granule and channel in order, since each call adds the second half kept by the call before.
void LLayer3Decoder::Hybrid(int gr, int ch) {
  const LMpegTables& t = Tables();
  const LLayer3Granule& g = granules[gr][ch];
  float* x = spectrum[ch];
  float reordered[576];
  int longSubbands = 32;
  if (g.blockType == 2) {
    const int16_t* shortBands = kShortBands[sfIndex];
    int longEnd = g.mixed ? kLongBands[sfIndex][version == 0 ? 8 : 6] : 0;
    longSubbands = longEnd / 18;
    std::memcpy(reordered, x, sizeof(float) * static_cast<size_t>(longEnd));
    for (int sfb = g.mixed ? 3 : 0; sfb < 13; ++sfb) {
      int start = shortBands[sfb], width = shortBands[sfb + 1] - start;
      // From window after window to interleaved, so that the short transform finds line k of
      // window w at 3k + w within its subband.
      for (int w = 0; w < 3; ++w)
        for (int j = 0; j < width; ++j) reordered[3 * (start + j) + w] = x[3 * start + w * width + j];
    }
    x = reordered;
  }
  // Antialias butterflies between the subbands of long blocks.
  for (int sb = 1; sb < longSubbands; ++sb)
    for (int i = 0; i < 8; ++i) {
      float a = x[18 * sb - 1 - i], b = x[18 * sb + i];
      x[18 * sb - 1 - i] = a * t.antialiasCs[i] - b * t.antialiasCa[i];
      x[18 * sb + i] = b * t.antialiasCs[i] + a * t.antialiasCa[i];
    }
  float* out = hybridOut[ch];
  float* prev = overlap[ch];
  for (int sb = 0; sb < 32; ++sb) {
    const float* in = x + 18 * sb;
    float y[36];
    // The low subbands of a mixed block use the normal long window, the rest the short ones.
    int type = sb < longSubbands ? (g.blockType == 2 ? 0 : g.blockType) : 2;
    bool silent = true;
    for (int k = 0; k < 18; ++k) silent = silent && in[k] == 0.0f;
    // Skips only the transform; the kept half of the previous granule must still be output and
    // then replaced by zeros.
    if (silent) {
      std::memset(y, 0, sizeof y);
    } else if (type != 2) {
      // Input by input over all outputs: the inner loop runs four lanes wide.
      for (int i = 0; i < 36; ++i) y[i] = 0.0f;
      for (int k = 0; k < 18; ++k) {
        const float v = in[k];
        const float* c = t.imdctLong[k];
        for (int i = 0; i < 36; ++i) y[i] += v * c[i];
      }
      for (int i = 0; i < 36; ++i) y[i] *= t.longWindows[type][i];
    } else {
      std::memset(y, 0, sizeof y);
      for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 12; ++i) {
          float sum = 0.0f;
          for (int k = 0; k < 6; ++k) sum += in[3 * k + w] * t.imdctShort[i][k];
          // The three short outputs are 12 long and start at 6, 12 and 18, so neighbours overlap
          // by 6 and the outer 6 samples on either side stay zero.
          y[6 + 6 * w + i] += sum * t.shortWindow[i];
        }
    }
    for (int i = 0; i < 18; ++i) {
      // The old half is used before the new one is stored over it.
      float v = y[i] + prev[18 * sb + i];
      prev[18 * sb + i] = y[18 + i];
      // Odd subbands come with their frequencies reversed; negating every other sample turns them
      // round before synthesis.
      if ((sb & 1) && (i & 1)) v = -v;
      out[i * 32 + sb] = v;
    }
  }
}

// Turns each slot of 32 subband samples into 32 output samples per channel. The stereo output is
// interleaved, so an MPEG-1 stereo frame needs room for 2 × 576 × 2 = 2304 values.
void LLayer3Decoder::Synthesize(int gr, int32_t* destination) {
  const LMpegTables& t = Tables();
  for (int slot = 0; slot < 18; ++slot) {
    synthesis.position -= 64;
    // The window reaches over 1024 values from the position. Writing downwards avoids shifting
    // them for each slot; when the start is reached, the newest 960 move to the top, leaving room
    // for 64 new ones at 1024. The position is shared, so both channels move together, before
    // either writes.
    if (synthesis.position < 0) {
      for (int ch = 0; ch < channels; ++ch)
        std::memmove(synthesis.vectors[ch] + 1024 + 64, synthesis.vectors[ch], 960 * sizeof(float));
      synthesis.position = 1024;
    }
    for (int ch = 0; ch < channels; ++ch) {
      float* v = synthesis.vectors[ch] + synthesis.position;
      const float* s = hybridOut[ch] + slot * 32;
      // Matrixing: the 32 distinct rows, input by input (four lanes wide),
      // then the rest by symmetry: V[32 − i] = −V[i], V[96 − i] = V[i].
      float u[32] = {};
      for (int k = 0; k < 32; ++k) {
        const float x = s[k];
        const float* column = t.synthesisColumns[k];
        for (int j = 0; j < 32; ++j) u[j] += column[j] * x;
      }
      for (int i = 0; i < 16; ++i) v[i] = u[i];
      v[16] = 0.0f;
      // The stored rows 33 to 48 sit at u[16] to u[31], hence the offset of 17: v[33] is u[16],
      // and v[49] mirrors v[47], which is u[30].
      for (int i = 17; i <= 32; ++i) v[i] = -u[32 - i];
      for (int i = 33; i <= 48; ++i) v[i] = u[i - 17];
      for (int i = 49; i < 64; ++i) v[i] = u[96 - i - 17];
      float sum[32] = {};
      for (int i = 0; i < 8; ++i) {
        // Of every 128 values the first and last 32 are used, paired with 64 consecutive window
        // entries; the last read is at 896 + 96 + 31 = 1023.
        const float* a = v + 128 * i;
        const float* wa = t.window + 64 * i;
        for (int j = 0; j < 32; ++j) sum[j] += a[j] * wa[j];
        for (int j = 0; j < 32; ++j) sum[j] += a[96 + j] * wa[32 + j];
      }
      int32_t* out = destination + (static_cast<int64_t>(gr) * 576 + slot * 32) * channels + ch;
      for (int j = 0; j < 32; ++j) {
        // Saturated at 16 times full scale, the stream's peak bound.
        out[j * channels] = static_cast<int32_t>(std::clamp(sum[j], -8388608.0f, 8388607.0f));
      }
    }
  }
}

// Decodes one frame, passing over those that lack reservoir data or are damaged. consumed counts
// each frame found, including the skipped ones, and can be above zero when false is returned, so a
// caller can keep its time position right.
bool LLayer3Decoder::DecodeFrame(LMpegInput& input, int32_t* destination, int32_t* consumed, uint64_t dataEnd) {
  *consumed = 0;
  LMpegFrameHeader header;
  for (;;) {
    uint64_t start = 0, end = 0;
    if (!FindMatchingHeader(input, &header, &start, &end, dataEnd)) return false;
    ++*consumed;
    frameStart = start;
    int result = ReadFrameData(input, header, end);
    if (result < 0) return false;
    // The next search starts at the frame's computed end, however much of it was read.
    input.Seek(end);
    if (result > 0) break;
  }
  const int granuleCount = version == 0 ? 2 : 1;
  for (int gr = 0; gr < granuleCount; ++gr) {
    for (int ch = 0; ch < channels; ++ch) {
      const LLayer3Granule& g = granules[gr][ch];
      int64_t start = bitPosition;
      // The length covers scalefactors and Huffman data together, counted from before the
      // scalefactors.
      int64_t end = std::min<int64_t>(start + g.part23Length, bitLimit);
      overrun = false;
      ReadScalefactors(gr, ch);
      DecodeHuffman(gr, ch, end);
      // Goes to the declared end whatever was consumed: if 980 of 1000 bits were used, the other
      // 20 are skipped. A damaged granule therefore cannot shift the start of the next.
      bitPosition = start + g.part23Length;
      Requantize(gr, ch);
    }
    // Needs both channels requantised, and must come before Hybrid, which changes the spectrum in
    // place.
    if (channels == 2 && mode == 1) Stereo(gr);
    for (int ch = 0; ch < channels; ++ch) Hybrid(gr, ch);
    Synthesize(gr, destination);
  }
  return true;
}

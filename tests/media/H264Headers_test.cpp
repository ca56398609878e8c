// H.264 sequence parameter sets: picture sizes with cropping for
// progressive and interlaced pictures, refusals (16 pixels wide, truncated
// VUI), emulation prevention, scaling lists and the bit reader's limits.
#include "media/h264/H264Headers.h"

#include <gtest/gtest.h>

#include <vector>

#include "BitWriter.h"
#include "base/containers/CheckedAlloc.h"
#include "media/h264/H264BitReader.h"

namespace {

// The defaults describe progressive 1080p: 120 macroblocks make 1920 pixels, 68 make 1088 rows,
// and a bottom crop of 4 units of 2 rows leaves 1080. Each test changes just the fields it is
// about.
struct SpsFields {
  int profile = 100;
  uint32_t widthMbsMinus1 = 119;
  uint32_t heightMapUnitsMinus1 = 67;
  int frameMbsOnly = 1;
  bool crop = true;
  uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 4;
  int chromaFormat = 1;
  bool scalingLists = false;
  bool vui = true;
};

// A parameter set NAL unit with a 4-byte start code, in the form x264 writes
// (VUI with timing and bitstream restriction).
std::vector<uint8_t> MakeSps(const SpsFields& f) {
  // The order of the writes below is the syntax order of the standard. No field carries a tag, so
  // one write added, dropped or moved shifts the meaning of everything after it.
  BitWriter w;
  w.Bits(f.profile, 8);
  w.Bits(0, 8);   // constraint flags
  w.Bits(40, 8);  // level 4.0
  w.Ue(0);
  // The chroma format, bit depths and scaling lists exist for High profile and not for Baseline;
  // with profile 66 the fields chromaFormat and scalingLists have no effect.
  if (f.profile == 100) {
    w.Ue(f.chromaFormat);
    // The separate colour plane flag is present for 4:4:4 alone.
    if (f.chromaFormat == 3) w.Bit(0);
    w.Ue(0);
    w.Ue(0);
    w.Bit(0);
    w.Bit(f.scalingLists);
    if (f.scalingLists) {
      // Six lists of 16 entries and two of 64 suit 4:2:0. The standard has twelve lists for 4:4:4,
      // so scalingLists does not go together with chromaFormat 3.
      for (int i = 0; i < 8; ++i) {
        w.Bit(1);
        int size = i < 6 ? 16 : 64;
        // Entries are coded as differences from a running value that starts at 8. A first
        // difference of -8 brings it to 0, which means the default list and ends the list at once,
        // so no further entries are written.
        if (i == 0) {
          w.Se(-8);  // use the default list
        } else {
          for (int j = 0; j < size; ++j) w.Se(j == 0 ? 8 : 1);  // 16, 17, 18, ...
        }
      }
    }
  }
  w.Ue(0);  // log2_max_frame_num_minus4
  w.Ue(2);  // pic_order_cnt_type
  w.Ue(4);  // max_num_ref_frames
  w.Bit(0);
  w.Ue(f.widthMbsMinus1);
  w.Ue(f.heightMapUnitsMinus1);
  w.Bit(f.frameMbsOnly);
  // Pictures that may be coded as fields carry one more flag, for macroblock-adaptive coding.
  if (!f.frameMbsOnly) w.Bit(0);
  w.Bit(1);
  w.Bit(f.crop);
  if (f.crop) {
    w.Ue(f.cropLeft);
    w.Ue(f.cropRight);
    w.Ue(f.cropTop);
    w.Ue(f.cropBottom);
  }
  w.Bit(f.vui);
  if (f.vui) {
    w.Bit(1);  // aspect ratio info
    w.Bits(1, 8);
    w.Bit(0);
    w.Bit(0);
    w.Bit(0);
    w.Bit(1);  // timing
    // Units per tick, then the time scale. The scaling list test expects to read this 50 back.
    w.Bits(1, 32);
    w.Bits(50, 32);
    w.Bit(0);
    w.Bit(0);  // NAL HRD
    w.Bit(0);  // VCL HRD
    w.Bit(0);
    w.Bit(1);  // bitstream restriction
    w.Bit(1);
    w.Ue(0);
    w.Ue(0);
    w.Ue(11);
    w.Ue(11);
    // Reorder depth, then the decoded picture buffer size. The 4 is the last value of the set, so
    // reading it back proves that everything before it was parsed in step.
    w.Ue(2);
    w.Ue(4);
  }
  w.Trailing();
  // The start code and the NAL header stay outside the escaping below, which covers the payload
  // alone.
  std::vector<uint8_t> nal = {0, 0, 0, 1, 0x67};
  // Emulation prevention as an encoder adds it.
  int zeros = 0;
  for (uint8_t b : w.Bytes()) {
    // Two zeros followed by a byte of 0 to 3 could look like a start code, so a 3 goes in between.
    // The count restarts after it: four zeros become 0 0 3 0 0.
    if (zeros >= 2 && b <= 3) {
      nal.push_back(3);
      zeros = 0;
    }
    nal.push_back(b);
    zeros = b == 0 ? zeros + 1 : 0;
  }
  return nal;
}

// One row of the size table; width and height are compared only when ok is true.
struct SizeCase {
  const char* name;
  SpsFields fields;
  bool ok;
  int32_t width, height;
};

TEST(H264Sps, PictureSizes) {
  // Map units cover two macroblock rows when fields are allowed: 34 * 2 * 16 is 1088 rows. The
  // crop unit doubles too, so 2 units of 4 rows leave 1080.
  SpsFields interlaced;
  interlaced.frameMbsOnly = 0;
  interlaced.heightMapUnitsMinus1 = 33;
  interlaced.cropBottom = 2;
  SpsFields narrow;
  narrow.widthMbsMinus1 = 0;
  // 20 by 15 macroblocks, 320 by 240 pixels, which need no crop.
  SpsFields baseline;
  baseline.profile = 66;
  baseline.widthMbsMinus1 = 19;
  baseline.heightMapUnitsMinus1 = 14;
  baseline.crop = false;
  // Without chroma subsampling a crop unit is one pixel, so the odd width 1920 - 3 = 1917 is
  // possible and 8 units take off 8 rows.
  SpsFields chroma444;
  chroma444.chromaFormat = 3;
  chroma444.cropRight = 3;
  chroma444.cropBottom = 8;
  SpsFields lists;
  lists.scalingLists = true;
  // Two macroblocks are 32 pixels; 8 units of 2 pixels from each side leave a width of 0.
  SpsFields cropAll;
  cropAll.widthMbsMinus1 = 1;
  cropAll.cropLeft = 8;
  cropAll.cropRight = 8;
  SpsFields noVui;
  noVui.vui = false;
  const SizeCase cases[] = {
      {"progressive 1080p", SpsFields{}, true, 1920, 1080},
      {"interlaced 1080p", interlaced, true, 1920, 1080},
      {"16 pixels wide", narrow, false, 0, 0},
      {"baseline without crop", baseline, true, 320, 240},
      {"4:4:4 crops in whole pixels", chroma444, true, 1917, 1080},
      {"scaling lists", lists, true, 1920, 1080},
      {"cropped to nothing", cropAll, false, 0, 1080},
      {"without VUI", noVui, true, 1920, 1080},
  };
  for (const SizeCase& c : cases) {
    std::vector<uint8_t> sps = MakeSps(c.fields);
    int32_t w = 0, h = 0;
    EXPECT_EQ(ParseH264SpsPictureSize(sps.data(), sps.size(), &w, &h), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(w, c.width) << c.name;
      EXPECT_EQ(h, c.height) << c.name;
    }
  }
}

TEST(H264Sps, FoundAfterOtherUnitsAndThreeByteStartCodes) {
  std::vector<uint8_t> sps = MakeSps(SpsFields{});
  std::vector<uint8_t> stream = {0, 0, 1, 0x09, 0xF0, 0, 0, 1};  // access unit delimiter
  // Skips the set's own 4-byte start code, since the literal above already ends in a 3-byte one.
  stream.insert(stream.end(), sps.begin() + 4, sps.end());        // 3-byte start code
  stream.insert(stream.end(), {0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB});
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ParseH264SpsPictureSize(stream.data(), stream.size(), &w, &h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  // The low five bits of the header byte give the unit type: 0x68 is a picture parameter set and
  // 0x65 a key picture slice, neither of them the type 7 looked for.
  std::vector<uint8_t> noSps = {0, 0, 1, 0x68, 0xEB, 0, 0, 1, 0x65, 0x88};
  EXPECT_FALSE(ParseH264SpsPictureSize(noSps.data(), noSps.size(), &w, &h));
}

// The size fields stand before the VUI and are still whole in both cuts. A set that ends too early
// is refused all the same, rather than giving the size read so far.
TEST(H264Sps, TruncatedVuiIsRefused) {
  std::vector<uint8_t> sps = MakeSps(SpsFields{});
  int32_t w = 0, h = 0;
  // Cut inside the timing fields of the VUI, and just before its last bit.
  for (size_t keep : {sps.size() - 8, sps.size() - 1}) {
    EXPECT_FALSE(ParseH264SpsPictureSize(sps.data(), keep, &w, &h)) << keep;
  }
  EXPECT_TRUE(ParseH264SpsPictureSize(sps.data(), sps.size(), &w, &h));
}

TEST(H264Sps, EmulationPreventionIsRemoved) {
  // Sizes of 2^15 macroblocks put long runs of zero bits into the set; the
  // escaped set must parse to the values written.
  SpsFields wide;
  // The value plus one is 2^15, coded as 15 zeros, a one and 15 more zeros. Two such values in a
  // row put 30 zeros between their ones, enough for two whole zero bytes at any alignment.
  wide.widthMbsMinus1 = 0x7FFF;
  wide.heightMapUnitsMinus1 = 0x7FFF;
  wide.crop = false;
  wide.vui = false;
  std::vector<uint8_t> sps = MakeSps(wide);
  bool escaped = false;
  for (size_t i = 0; i + 2 < sps.size(); ++i) escaped |= sps[i] == 0 && sps[i + 1] == 0 && sps[i + 2] == 3 && i > 0;
  // Without an escape in the set, the parse below would show nothing about removing one.
  ASSERT_TRUE(escaped);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ParseH264SpsPictureSize(sps.data(), sps.size(), &w, &h));
  EXPECT_EQ(w, 16 * 0x8000);
  EXPECT_EQ(h, 16 * 0x8000);

  // Each 3 that follows at least two zeros goes, also at the very end. The second of the two
  // neighbouring 3s is data and stays, because the dropped one before it restarts the count of
  // zeros.
  const uint8_t data[] = {1, 0, 0, 3, 0, 0, 0, 3, 3, 0, 0, 3};
  uint64_t n = 0;
  uint8_t* out = RemoveEmulationPrevention(data, sizeof data, &n);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(out, out + n), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 3, 0, 0}));
  // The returned buffer belongs to the caller and is released with CheckedFree.
  CheckedFree(out);
}

TEST(H264Sps, ScalingListsKeepScanOrderAndDefaults) {
  SpsFields lists;
  lists.scalingLists = true;
  std::vector<uint8_t> nal = MakeSps(lists);
  uint64_t n = 0;
  // Skips the 4 start code bytes and the NAL header, so that the reader begins at the profile
  // byte.
  uint8_t* rbsp = RemoveEmulationPrevention(nal.data() + 5, nal.size() - 5, &n);
  ASSERT_NE(rbsp, nullptr);
  LH264BitReader reader(rbsp, n);
  LH264Sps sps;
  ParseH264Sps(reader, sps);
  CheckedFree(rbsp);
  EXPECT_EQ(sps.scalingListPresent[0], 1);
  // A default list is flagged as present but stored as zeros; the zeros tell it apart from a list
  // with values of its own.
  for (int j = 0; j < 16; ++j) EXPECT_EQ(sps.scalingList4x4[0][j], 0);  // default
  for (int j = 0; j < 16; ++j) EXPECT_EQ(sps.scalingList4x4[1][j], 16 + j);
  // The second 8x8 list runs from 16 to 79 in the order it was coded, not rearranged into rows.
  EXPECT_EQ(sps.scalingList8x8[1][63], 16 + 63);
  EXPECT_EQ(sps.picWidthInMbsMinus1, 119u);
  EXPECT_EQ(sps.vui.timeScale, 50u);
  EXPECT_EQ(sps.vui.maxDecFrameBuffering, 4u);
}

TEST(H264BitReader, ReadsStopAtTheEnd) {
  const uint8_t data[] = {0xA5, 0x0F};
  // The bits are 10100101 00001111: 101 is 5, then 00101000 is 0x28, and 01111 is left. Asking for
  // 6 bits gives 0 instead of the partial value and leaves the reader at its end.
  LH264BitReader r(data, 2);
  EXPECT_EQ(r.ReadBits(3), 5u);
  EXPECT_EQ(r.ReadBits(8), 0x28u);  // crosses the byte boundary
  EXPECT_EQ(r.ReadBits(6), 0u);     // only 5 bits remain
  EXPECT_FALSE(r.BeforeEnd());
  EXPECT_EQ(r.ReadFlag(), 0u);

  LH264BitReader empty(nullptr, 0);
  EXPECT_EQ(empty.ReadUInt32(), 0u);
  EXPECT_EQ(empty.ReadUe(), 0u);

  // 010 011 010 1: ue 1, se -1, se 1, ue 0, then only zeros.
  const uint8_t golomb[] = {0x4D, 0x40};
  LH264BitReader g(golomb, sizeof golomb);
  // Signed codes map 1 to 1 and 2 to -1, so 011, which is 2 unsigned, reads as -1.
  EXPECT_EQ(g.ReadUe(), 1u);
  EXPECT_EQ(g.ReadSe(), -1);
  EXPECT_EQ(g.ReadSe(), 1);
  EXPECT_EQ(g.ReadUe(), 0u);
  EXPECT_EQ(g.ReadUe(), 0u);
  EXPECT_FALSE(g.BeforeEnd());
  const uint8_t longZeros[] = {0, 0, 0, 0, 0x80};
  LH264BitReader z(longZeros, sizeof longZeros);
  EXPECT_EQ(z.ReadUe(), 0u);  // 32 leading zeros
  const uint8_t shortSuffix[] = {0x01};  // 7 zeros, a 1, no suffix
  // Seven leading zeros call for seven suffix bits; with none left the result is 0.
  LH264BitReader s(shortSuffix, 1);
  EXPECT_EQ(s.ReadUe(), 0u);
}

TEST(H264Numbers, ProfilesAndLevels) {
  // Profile 144 is folded into 244, while 0 stands for a profile that is not accepted.
  EXPECT_EQ(NormalizeH264Profile(144), 244);
  EXPECT_EQ(NormalizeH264Profile(100), 100);
  EXPECT_EQ(NormalizeH264Profile(88), 0);
  // Levels are ten times their written number, so 14 would be 1.4, which does not exist. 9 stands
  // for level 1b, and 52 is the highest accepted here.
  EXPECT_EQ(NormalizeH264Level(14), 0);
  EXPECT_EQ(NormalizeH264Level(9), 9);
  EXPECT_EQ(NormalizeH264Level(52), 52);
  EXPECT_EQ(NormalizeH264Level(53), 0);
}

}  // namespace

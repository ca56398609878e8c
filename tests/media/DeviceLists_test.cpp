// The platform's device and compressor lists (libavcodec's video encoders
// under stable display names) and the compressor state files.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "Utf.h"
#include "media/directshow/CompressorState.h"
#include "media/directshow/DeviceEnumerator.h"

namespace {

TEST(DeviceLists, CompressorsAreLibavcodecsEncodersFoundByTheirExactName) {
  LDeviceEnumerator compressors(LDeviceCategory::kVideoCompressor);
  const std::u16string mpeg4 = std::u16string(kVideoCompressorPrefix) + u"mpeg4";
  int32_t index = -1;
  ASSERT_TRUE(compressors.FindByDisplayName(mpeg4.c_str(), &index));
  char16_t friendly[260];
  ASSERT_TRUE(compressors.GetFriendlyName(mpeg4.c_str(), friendly));
  EXPECT_NE(std::u16string(friendly).find(u"MPEG-4"), std::u16string::npos);
  // The encoder name is what follows the prefix. A display name under another prefix gives an
  // empty string, even when it ends in a known encoder's name.
  EXPECT_EQ(CompressorEncoderName(mpeg4.c_str()), "mpeg4");
  const std::u16string upper = std::u16string(kVideoCompressorPrefix) + u"MPEG4";
  EXPECT_FALSE(compressors.FindByDisplayName(upper.c_str(), &index)) << "names differing in case do not match";
  EXPECT_EQ(CompressorEncoderName(u"@device:sw:other\\mpeg4"), "");

  // The audio capture list is expected to be empty. A display name just found among the
  // compressors must miss here, so lookups stay within their category.
  LDeviceEnumerator capture(LDeviceCategory::kAudioCapture);
  EXPECT_FALSE(capture.Next(friendly, friendly));
  EXPECT_FALSE(capture.FindByDisplayName(mpeg4.c_str(), &index));

  const std::vector<LCompressorChoice> offered = ListVideoCompressors();
  bool found = false;
  for (const LCompressorChoice& c : offered) found = found || c.displayName == mpeg4;
  EXPECT_TRUE(found);
}

TEST(DeviceLists, TheCompressorChoiceLeavesOutAndDecoratesAsTheDialogShows) {
  const std::u16string p(kVideoCompressorPrefix);
  const std::vector<std::pair<std::u16string, std::u16string>> all = {
      {p + u"mrle", u"Microsoft RLE"},
      {p + u"i420", u"Intel 4:2:0 Video V2.50"},
      {p + u"iyuv", u"Intel IYUV codec"},
      {p + u"wmv9", u"WMVideo9 Encoder dmo"},
      {p + u"xvid", u"Xvid MPEG-4 Codec"},
      {u"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\DV Video Encoder", u"DV Video Encoder"},
  };
  // Six entries go in and two come out. The later call with the same i420 suffix but another
  // friendly name keeps its entry, so that suffix alone does not exclude it.
  std::vector<LCompressorChoice> shown = FilterVideoCompressors(all);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].shown, u"Intel IYUV codec (iyuv)");
  EXPECT_EQ(shown[1].shown, u"Xvid MPEG-4 Codec");
  // Only the shown text may gain a suffix such as "(iyuv)"; displayName stays as it was, so it
  // still works as a lookup key.
  EXPECT_EQ(shown[1].displayName, p + u"xvid");
  shown = FilterVideoCompressors({{p + u"i420", u"Other 4:2:0"}});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].shown, u"Other 4:2:0 (i420)");
}

class CompressorStateTest : public ::testing::Test {
 protected:
  // Set before any path is asked for, so state files land in the scratch folder and not in the
  // user's data folder.
  void SetUp() override { setenv("XDG_DATA_HOME", folder_.Native().c_str(), 1); }
  ScratchFolder folder_;
};

std::string FileName(const char16_t* path) {
  // Without a slash, rfind gives npos, and adding 1 wraps to 0, so the whole string is returned.
  std::string p = U8(path);
  return p.substr(p.rfind('/') + 1);
}

TEST_F(CompressorStateTest, NamesAreMadeSafeAndStatesOfOtherSizesOrCodecsIgnored) {
  char16_t path[260];
  ASSERT_TRUE(GetCodecStatePath(u"Codec: A/B?", path));
  EXPECT_EQ(FileName(path), "Codec AB.cfg");
  ASSERT_TRUE(GetCodecStatePath(u"con", path));
  // A name reserved for a device on Windows loses its whole stem, leaving the extension alone.
  EXPECT_EQ(FileName(path), ".cfg");
  EXPECT_FALSE(HasCodecConfigDialog(u"mpeg4"));

  ASSERT_TRUE(GetCodecStatePath(u"mpeg4", path));
  const std::vector<uint8_t> state = {'q', '=', '4'};
  ASSERT_TRUE(WriteCodecState(path, 0x58564944, state));
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadCodecState(path, 0x58564944, &back));
  EXPECT_EQ(back, state);
  EXPECT_FALSE(ReadCodecState(path, 0x34504D46, &back)) << "another codec's state";

  for (uint32_t size : {0u, 32000000u, 5u}) {
    std::ofstream out(U8(path), std::ios::binary | std::ios::trunc);
    // The header is the codec value, then the size, both lowest byte first: 0x44 0x49 0x56 0x58
    // reads as 0x58564944. The codec therefore matches, and only the size can cause the refusal.
    const uint8_t head[8] = {0x44, 0x49, 0x56, 0x58, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16),
                             uint8_t(size >> 24)};
    out.write(reinterpret_cast<const char*>(head), 8);
    out.write("abc", 3);  // short of 5
    // Closing flushes the stream, so the read below sees all 11 bytes.
    out.close();
    EXPECT_FALSE(ReadCodecState(path, 0x58564944, &back)) << size;
    // The earlier successful read filled this vector, so a refused read must not leave old state
    // in it.
    EXPECT_TRUE(back.empty());
  }
}

}  // namespace

// The stabiliser's settings text and its two passes over libvidstab.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "export/stabilise/StabilizeJob.h"
#include "export/stabilise/StabilizerFilter.h"
#include "export/stabilise/StabilizerSettings.h"
#include "frame/VideoFrame.h"

namespace {

// A settings text of the given version with fields 2..50 numbered "f2".."f50".
std::string Numbered(int version) {
  // The opening Config(" belongs to field 1 and the closing ") to the last field. Different names
  // in the fields let a test see exactly which one a call has changed.
  std::string text = "Config(\"" + std::to_string(version);
  for (int i = 2; i <= 50; ++i) text += "|f" + std::to_string(i);
  return text + "\")";
}

TEST(StabilizerSettings, VersionAndFields) {
  EXPECT_EQ(LDeshakerConfig(Numbered(19)).GetVersion(), 19);
  // No version comes out of five digits, an empty first field or another kind of quote; all three
  // give -1.
  EXPECT_EQ(LDeshakerConfig("Config(\"12345|1\")").GetVersion(), -1);
  EXPECT_EQ(LDeshakerConfig("Config(\"|1\")").GetVersion(), -1);
  EXPECT_EQ(LDeshakerConfig("Config('19|1')").GetVersion(), -1);
  // Fields are cut at the bars alone, so the first one keeps its Config(" prefix. Index 0 gives
  // the same field as 1.
  EXPECT_EQ(GetDeshakerField(Numbered(19), 1), "Config(\"19");
  EXPECT_EQ(GetDeshakerField(Numbered(19), 0), "Config(\"19");
  EXPECT_EQ(GetDeshakerField(Numbered(19), 26), "f26");
  EXPECT_EQ(GetDeshakerField(Numbered(19), 51), "");
  LDeshakerConfig c(Numbered(19));
  EXPECT_TRUE(c.SetFieldChar(2, '1'));
  // Only the first character is replaced: f2 becomes 12.
  EXPECT_EQ(GetDeshakerField(c.Text(), 2), "12");
  EXPECT_FALSE(c.SetFieldChar(51, '1'));
  EXPECT_FALSE(c.SetField(50, "x"));  // the last field has no '|' after it
  // A long value is kept whole.
  const std::string longValue(600, 'v');
  EXPECT_TRUE(c.SetField(30, longValue));
  EXPECT_EQ(GetDeshakerField(c.Text(), 30), longValue);
}

TEST(StabilizerSettings, LogPathFieldsByVersion) {
  struct Case {
    int version;
    const char* field25;
    const char* field26;
  } cases[] = {{17, "f25", "/tmp/log.tmp"}, {18, "/tmp/log.tmp", "f26"}, {19, "/tmp/", "log.tmp"}};
  // Version 17 keeps the whole path in field 26 and version 18 in field 25, while 19 splits it
  // into folder and file name. GetLogPath must join the two again.
  for (const Case& k : cases) {
    LDeshakerConfig c(Numbered(k.version));
    ASSERT_TRUE(c.SetLogPath("/tmp/log.tmp")) << k.version;
    EXPECT_EQ(GetDeshakerField(c.Text(), 25), k.field25) << k.version;
    EXPECT_EQ(GetDeshakerField(c.Text(), 26), k.field26) << k.version;
    EXPECT_EQ(c.GetLogPath(), "/tmp/log.tmp");
  }
  LDeshakerConfig c(Numbered(19));
  EXPECT_FALSE(c.SetLogPath("log.tmp"));
  EXPECT_FALSE(c.SetLogPath("/tmp/"));
  EXPECT_FALSE(c.SetLogPath(""));
  // A refused path, whether it lacks a folder, a file name or both, must leave the text as it was,
  // not half written.
  EXPECT_EQ(c.Text(), Numbered(19));
}

TEST(StabilizerSettings, PrevFutureFramesAndPresets) {
  LDeshakerConfig v12(Numbered(12)), v19(Numbered(19));
  ASSERT_TRUE(v12.DisablePrevFutureFrames());
  // The leading character becomes 0, so f45 turns into 045. Version 12 has this pair of fields one
  // place further on than version 19, whose first one is 44.
  EXPECT_EQ(GetDeshakerField(v12.Text(), 45), "045");
  EXPECT_EQ(GetDeshakerField(v12.Text(), 46), "046");
  EXPECT_EQ(GetDeshakerField(v12.Text(), 44), "f44");
  ASSERT_TRUE(v19.DisablePrevFutureFrames());
  EXPECT_EQ(GetDeshakerField(v19.Text(), 44), "044");
  // With three fields there is nothing at the needed places, and the call has to say so.
  EXPECT_FALSE(LDeshakerConfig("Config(\"19|1|2\")").DisablePrevFutureFrames());

  LDeshakerConfig d(DefaultDeshakerSettings());
  EXPECT_EQ(d.GetVersion(), 19);
  struct Case {
    const char* f11;
    const char* f12;
    const char* shown;
  } cases[] = {{"1", "3", "Medium Quality"}, {"3", "3", "Custom..."}, {"2", "4", "Low Quality"},
               {"0", "1", "Ultra Quality"}, {"1x", "3", "Custom..."}};
  for (const Case& k : cases) {
    ASSERT_TRUE(d.SetField(11, k.f11));
    ASSERT_TRUE(d.SetField(12, k.f12));
    // Fields 11 and 12 together pick the name. They have to match whole: 1x with 3 is Custom,
    // although 1 with 3 is Medium.
    EXPECT_STREQ(DeshakerPresetName(FindDeshakerPreset(d)), k.shown) << k.f11 << k.f12;
  }
  // Makes the pair 3 and 3, which is Custom, so that the name found below can only come from the
  // applied preset.
  ASSERT_TRUE(d.SetField(11, "3"));
  ApplyDeshakerPreset(d, 2);
  EXPECT_STREQ(DeshakerPresetName(FindDeshakerPreset(d)), "High Quality");
  const std::string before = d.Text();
  ApplyDeshakerPreset(d, kDeshakerCustomPreset);
  // Custom stands for no values of its own, so applying it changes nothing.
  EXPECT_EQ(d.Text(), before);
}

TEST(StabilizerSettings, DescriptionCarriesTheSettings) {
  const std::string settings = DefaultDeshakerSettings();
  const std::string text = WithStabilizerSettings("name=Stabiliser&zeta=1", settings);
  EXPECT_EQ(StabilizerSettingsOf(text), settings);
  // This also fails when data= is missing, since npos is larger than any position.
  EXPECT_LT(text.find("data="), text.find("name="));
  EXPECT_EQ(StabilizerSettingsOf("name=x"), "");
}

// Value noise: hashed corners of 12-pixel cells, blended bilinearly, so no
// two places look alike (a periodic pattern would fool motion search).
uint8_t Texture(int u, int v) {
  auto hash = [](int a, int b) {
    // Unsigned arithmetic, because these products overflow and only unsigned wrapping is defined.
    uint32_t h = uint32_t(a) * 374761393u + uint32_t(b) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 255);
  };
  // Division and remainder fit the cells only for coordinates of 0 and up. The caller adds 20 and
  // shifts by at most 6, so they stay at 14 or more.
  const int cx = u / 12, cy = v / 12, fx = u % 12, fy = v % 12;
  const int top = hash(cx, cy) * (12 - fx) + hash(cx + 1, cy) * fx;
  const int bottom = hash(cx, cy + 1) * (12 - fx) + hash(cx + 1, cy + 1) * fx;
  // The weights add up to 12 in each direction, so dividing by 144 gives a mean of the four
  // corners that stays within 0 to 255.
  return uint8_t((top * (12 - fy) + bottom * fy) / 144);
}

// A textured picture moved by (dx, dy) each frame.
class ShakySource : public LFrameSource {
 public:
  explicit ShakySource(int frames) : frames_(frames) {
    format.image.Set(kPixelBgra32, 160, 120);
    format.frameRate = 25.0;
    length = frames * 40;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= frames_) return false;
    frame.Prepare(format.image, next_ * 40, true);
    // A function of the frame number alone, so the second pass sees the same shake that the first
    // one measured.
    const int dx = int(std::lround(6 * std::sin(next_ * 1.9))), dy = int(std::lround(5 * std::cos(next_ * 2.7)));
    uint8_t* bits = frame.buffer.GetBits();
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) {
        uint8_t* p = bits + y * frame.buffer.stride0 + x * 4;
        const uint8_t t = Texture(x + dx + 20, y + dy + 20);
        p[0] = p[1] = p[2] = t;
        p[3] = 255;
      }
    ++next_;
    return true;
  }
  bool Seek(int64_t t) override {
    // Times are in milliseconds at 40 ms a frame. This rewind is what allows two passes over one
    // source.
    next_ = int(t / 40);
    return true;
  }

 private:
  int frames_;
  int next_ = 0;
};

// Mean change of a pixel from one frame to the next, lower for a calmer picture. It leaves out 20
// pixels at each edge, where moving the picture can expose a border. It needs at least two frames
// of 160x120, or it would divide by zero.
double MeanFrameDifference(const std::vector<std::vector<uint8_t>>& frames) {
  double sum = 0;
  size_t n = 0;
  for (size_t f = 1; f < frames.size(); ++f)
    for (int y = 20; y < 100; ++y)
      for (int x = 20; x < 140; ++x) {
        sum += std::abs(int(frames[f][y * 160 + x]) - int(frames[f - 1][y * 160 + x]));
        ++n;
      }
  return sum / n;
}

TEST(StabilizerFilter, TwoPassesCalmAShakyPicture) {
  ScratchFolder folder;
  LDeshakerConfig config(DefaultDeshakerSettings());
  ASSERT_TRUE(config.SetLogPath(folder.Native("motion.log")));
  LSilentProgressSink sink;
  LFrameSourcePtr source(new ShakySource(40));
  std::vector<std::vector<uint8_t>> before, after;
  {
    // The block ends this node before the render pass is built, which reads the motion log that
    // the analysis leaves behind.
    LFrameSourcePtr analysis(new LStabilizerFilter(source, config.Text()));
    ASSERT_FALSE(analysis->IsNull());
    LVideoFrame frame;
    while (analysis->ReadFrame(sink, frame, 0)) {
      std::vector<uint8_t> luma(160 * 120);
      LImageBuffer grey;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) luma[y * 160 + x] = frame.buffer.GetBits()[y * frame.buffer.stride0 + x * 4];
      // One byte of each pixel was enough here, as the source writes the same grey to all three
      // colours.
      before.push_back(luma);
    }
  }
  ASSERT_EQ(before.size(), 40u);
  // Both passes share the source, which the analysis has read to its end.
  source->Seek(0);
  // The first character of field 2 selects the pass, and 2 is the one that renders from the log.
  ASSERT_TRUE(config.SetFieldChar(2, '2'));
  LFrameSourcePtr render(new LStabilizerFilter(source, config.Text()));
  ASSERT_FALSE(render->IsNull());
  EXPECT_EQ(render->format.image.format, kPixelI420);
  LVideoFrame frame;
  while (render->ReadFrame(sink, frame, 0)) {
    // The first plane of I420 is luma with one byte a pixel, so x is not multiplied by 4 as it was
    // for the source's BGRA.
    std::vector<uint8_t> luma(160 * 120);
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 160; ++x) luma[y * 160 + x] = frame.buffer.GetBits()[y * frame.buffer.stride0 + x];
    after.push_back(luma);
  }
  ASSERT_EQ(after.size(), 40u);
  // I420 luma is limited range: scale differences back to full range.
  EXPECT_LT(MeanFrameDifference(after) * 255.0 / 219.0, 0.5 * MeanFrameDifference(before));

  // No log: a null node.
  LDeshakerConfig missing(DefaultDeshakerSettings());
  // Asks for the render pass with a log that no analysis has written.
  missing.SetFieldChar(2, '2');
  missing.SetLogPath(folder.Native("none.log"));
  EXPECT_TRUE(LFrameSourcePtr(new LStabilizerFilter(source, missing.Text()))->IsNull());
}

}  // namespace

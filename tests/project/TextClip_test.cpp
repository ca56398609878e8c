// Text clips: the record after the base keys, older records, the look
// keys and their defaults, and rich text winning over the run tables.
#include "project/clips/TextClip.h"

#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"
#include "base/text/CharsetConversion.h"
#include <cstring>

namespace {

// An RTF stand-in: the font table and the text.
void FakeWriteRtf(const LRichText& d, LStringA* out) {
  // A new clip gives "{rtf Arial|}", which the record holds percent-escaped as
  // %7Brtf%20Arial%7C%7D. Format runs are not put into this text.
  out->AppendText("{rtf");
  for (uint64_t i = 0; i < d.fonts.used; ++i) {
    LUtf8Buf f(d.fonts[i]);
    out->AppendText(" ");
    out->AppendText(f.text);
  }
  LUtf8Buf t(d.text);
  out->AppendText("|");
  out->AppendText(t.text);
  out->AppendText("}");
}
// Restores only the text after the bar and leaves fonts and runs untouched, so a test can tell
// whether the run tables were read as well. Without a bar it fails and the document stays as it
// was.
bool FakeReadRtf(const char* rtf, LRichText* d) {
  const char* bar = std::strchr(rtf, '|');
  if (!bar) return false;
  std::string text(bar + 1);
  // Drops one brace only, the one the writer added, so a text that itself ends in a brace keeps
  // it.
  if (!text.empty() && text.back() == '}') text.pop_back();
  d->text.SetUtf8(text.c_str());
  return true;
}
const LRichTextCodec kCodec = {&FakeWriteRtf, &FakeReadRtf, nullptr};

class TextClipTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    SetRichTextCodec(&kCodec);
    SetTextSwitchesForTesting(1, 1);
  }
  void TearDown() override {
    SetRichTextCodec(nullptr);
    SetTextSwitchesForTesting(-1, -1);
    ProjectTest::TearDown();
  }
  // Writes the base keys alone and then the whole record with the same arguments, and cuts off the
  // first part by length. This holds only while WriteParams starts with exactly what
  // WriteBaseParams writes.
  static std::string Own(const LTextClip& clip, bool full) {
    LStringA base, all;
    clip.WriteBaseParams(&base, full, true, nullptr, nullptr);
    clip.WriteParams(&all, full, true, nullptr, nullptr);
    return std::string(all.c_str()).substr(base.length);
  }
  static void Read(LTextClip& clip, const char* record) {
    LParamMap map;
    map.Parse(record);
    clip.ReadParams(map);
  }
};

TEST_F(TextClipTest, NewClipWritesItsLookThenTheRichText) {
  LTextClip clip;
  EXPECT_EQ(Own(clip, true), "&useborder=1&shadoworientation=315.000000&valign=1&halign=1&richtext=%7Brtf%20Arial%7C%7D");
  SetTextSwitchesForTesting(0, 0);
  // With both switches at 0 the only change is that the shadow orientation key is gone.
  EXPECT_EQ(Own(clip, true), "&useborder=1&valign=1&halign=1&richtext=%7Brtf%20Arial%7C%7D");
}

TEST_F(TextClipTest, LookKeys) {
  struct Case {
    const char* record;
    int32_t background;
    uint8_t shadowOpacity;
    float outline;
    float offsetX, offsetY;
  };
  // The background mode needs usebackground: without it the other two keys give 0, with it the
  // full background gives 2 and a bubble tip value of 4 gives 4. Outline and offsets are whole
  // percentages, so 25 becomes 0.25 and -10 becomes -0.1. The float key wins over the integer one,
  // even over 2147483647.
  const Case cases[] = {
      {"usebackground=1&usefullbackground=1", 2, 153, 0.05f, 0, 0},
      {"usebackground=1&usebackgroundbubbletip=4", 4, 153, 0.05f, 0, 0},
      {"usefullbackground=1&usebackgroundbubbletip=4", 0, 153, 0.05f, 0, 0},
      {"shadowopacity=255&outlinescale=25", 0, 255, 0.25f, 0, 0},
      {"offsetx=25&offsety=-10", 0, 153, 0.05f, 0.25f, -0.1f},
      {"offsetx=2147483647&offsetfltx=0.5", 0, 153, 0.05f, 0.5f, 0},
  };
  for (const Case& c : cases) {
    LTextClip clip;
    Read(clip, c.record);
    EXPECT_EQ(clip.look.backgroundMode, c.background) << c.record;
    EXPECT_EQ(clip.look.shadowOpacity, c.shadowOpacity) << c.record;
    EXPECT_FLOAT_EQ(clip.look.outlineScale, c.outline) << c.record;
    EXPECT_FLOAT_EQ(clip.look.offsetX, c.offsetX) << c.record;
    EXPECT_FLOAT_EQ(clip.look.offsetY, c.offsetY) << c.record;
    EXPECT_EQ(clip.look.horizontalAlign, 0) << c.record;  // a record without "halign": left
  }
  LTextClip clip;
  // The way back: 0.25 has to be written as 25.
  clip.look.shadowOpacity = 255;
  clip.look.outlineScale = 0.25f;
  const std::string text = Own(clip, true);
  EXPECT_NE(text.find("&outlinescale=25"), std::string::npos);
  EXPECT_NE(text.find("&shadowopacity=255"), std::string::npos);
}

TEST_F(TextClipTest, OlderRecordsAndRichTextWins) {
  LTextClip clip;
  // An older record has single look keys and no run tables, so the reader builds the runs itself:
  // height=20 becomes {1, 20}, while weight=700 and italic=1 each become a run of value 1. The {0,
  // 0} and {2, 0} runs go with the single font and the default white colour.
  Read(clip, "face=Times%20New%20Roman&height=20&weight=700&italic=1&text=Hi&out=10&duration=3000");
  ASSERT_EQ(clip.document.fonts.used, 1u);
  EXPECT_EQ(std::u16string(clip.document.fonts[0].c_str()), u"Times New Roman");
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (uint64_t i = 0; i < clip.document.runs.used; ++i)
    runs.push_back({clip.document.runs[i].kind, clip.document.runs[i].value});
  EXPECT_EQ(runs, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {1, 20}, {2, 0}, {3, 1}, {4, 1}}));
  EXPECT_EQ(clip.document.colours[0], 0xFFFFFFu);
  EXPECT_EQ(std::u16string(clip.document.text.c_str()), u"Hi");
  // The record's out=10 is not kept against its duration of 3000; the out point equals the length.
  EXPECT_EQ(clip.GetOut(), clip.GetLength());

  LTextClip rich;
  // Both forms are present, and neither the plain text nor the format run gets through, which is
  // why runs stays empty.
  Read(rich, "richtext=%7Brtf%7CFrom%20RTF%7D&formats=1&fmtid0=3&text=ignored");
  EXPECT_EQ(std::u16string(rich.document.text.c_str()), u"From RTF");
  EXPECT_EQ(rich.document.runs.used, 0u);
}

TEST_F(TextClipTest, DescriptionCarriesTheRunTablesAndComparesLooks) {
  LTextClip a;
  a.SetText(u"Hello");
  // With full false the record spells out fonts, colours and runs; 16777215 is 0xFFFFFF, and a new
  // clip has three runs.
  const std::string text = Own(a, false);
  EXPECT_NE(text.find("&fonts=1&font0=Arial&colors=1&color0=16777215&fmtpos0=0&fmtid0=0&fmtparam0=0"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("&formats=3&imgcount=0&text=Hello"), std::string::npos) << text;

  LTextClip b(a);
  EXPECT_TRUE(a.HasSameLook(b));
  b.look.border = false;  // not part of the look comparison
  EXPECT_TRUE(a.HasSameLook(b));
  b.look.textOpacity = 0.5f;
  EXPECT_FALSE(a.HasSameLook(b));
  LTextClip c(a);
  // The look covers the format runs too, so one added run is enough to make the clips differ.
  c.document.AddFormatRun(2, kRunBold, 1);
  EXPECT_FALSE(a.HasSameLook(c));

  // Counts are bounded by the record.
  LTextClip damaged;
  // Each count claims two billion entries, but the record holds just three keys, so no more than
  // three runs may result.
  Read(damaged, "formats=2000000000&fonts=2000000000&colors=2000000000");
  EXPECT_LE(damaged.document.runs.used, 3u);
}

}  // namespace

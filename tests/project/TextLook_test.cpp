// The text look's parameter string, equality and clamps, its overlay
// defaults, and a new text clip's start from the remembered settings.
#include "project/clips/TextLook.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "RichTextRuns.h"
#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "project/ClipSwitches.h"
#include "project/clips/TextClip.h"
#include "project/clips/TextClipDefaults.h"

namespace {

// Seeds the buffer with "stale" before the write, so the exact comparison below also proves that
// WriteTextOverlayParams replaces earlier content instead of appending to it. The result is built
// from pointer and length, so it covers just what the writer counts as its text.
std::string Params(const LTextLook& look) {
  LStringA out;
  out.AppendText("stale");
  WriteTextOverlayParams(look, &out);
  return std::string(out.c_str(), out.length);
}

// Reads into a freshly constructed look, so a key absent from the text shows up in the tests as
// its default value.
LTextLook Parsed(const char* text) {
  LTextLook look;
  ReadTextOverlayParams(&look, text);
  return look;
}

// Pins the whole string: key order, six decimals for fractions, 0 or 1 for flags. A change to any
// of these changes the text that is written out.
TEST(TextLook, ParseDefaultsWriteTheFullStringAndReadBackEqual) {
  const LTextLook defaults = Parsed("");
  const std::string text = Params(defaults);
  EXPECT_EQ(text,
            "ofX=0.000000&ofY=0.000000&hMg=0&vMg=0&hAl=1&vAl=0&bSh=0&bOt=0&crO=0&crS=0&shR=0.000000&shO=0.000000"
            "&shD=0.000000&shA=255&olS=0.050000&bkT=0&crB=0&bkO=255&bkR=0.000000&scD=0&rtD=0.000000&txW=0"
            "&txO=1.000000");
  EXPECT_TRUE(Parsed(text.c_str()).Equals(defaults));

  // The fractions used here, such as -0.25, 12.5 and 0.5, are exact both in binary and in six
  // decimals, so the round trip loses nothing to rounding.
  LTextLook styled = defaults;
  styled.offsetX = -0.25f;
  styled.border = true;
  styled.borderColour = 0xFF;
  styled.shadowRadius = 12.5;
  styled.shadowOrientation = 315.0f;
  styled.backgroundMode = 3;
  styled.rotation = 90.0f;
  styled.wrap = true;
  styled.textOpacity = 0.5f;
  EXPECT_TRUE(Parsed(Params(styled).c_str()).Equals(styled)) << Params(styled);
  EXPECT_FALSE(styled.Equals(defaults));
}

// The first character of the value decides: "10" counts as set because it begins with 1, while "2"
// does not, although it is not zero.
TEST(TextLook, FlagsAreTrueOnlyForALeadingOne) {
  EXPECT_FALSE(Parsed("bSh=2").shadow);
  EXPECT_TRUE(Parsed("bSh=1").shadow);
  EXPECT_TRUE(Parsed("bSh=10").shadow);
  // Both defaults are nonzero, so an empty value that was read as the number 0 would fail here.
  EXPECT_EQ(Parsed("hAl=&shA=").horizontalAlign, 1);  // empty values give the defaults
  EXPECT_EQ(Parsed("hAl=&shA=").shadowOpacity, 255);
}

// Float epsilon is about 1.2e-7, so an offset differing by 1e-8 is equal and one differing by 1e-6
// is not. The shadow radius is a double: 1e-15 lies far below the float tolerance and still makes
// two looks differ.
TEST(TextLook, EqualityToleratesOnlyAFloatsEpsilon) {
  LTextLook a, b;
  b.offsetX = 1e-8f;
  EXPECT_TRUE(a.Equals(b));
  b.offsetX = 1e-6f;
  EXPECT_FALSE(a.Equals(b));
  LTextLook c;
  c.shadowRadius = 1e-15;
  EXPECT_FALSE(a.Equals(c));
}

TEST(TextLook, OutsideValuesAreClamped) {
  // The outline scale is held to 0.01 to 0.5, so 2 gives 0.5 and 0 gives 0.01, but nan gives the
  // default 0.05 and not a bound. The radius ends at 50 for 80 and at 0 for -3 or nan, while the
  // small positive 0.5 is raised to 1. A non-finite offset or rotation becomes 0; a rotation of
  // -45 is kept.
  const struct {
    const char* text;
    float offsetX, rotation, outline;
    double radius;
  } kCases[] = {
      {"ofX=nan&rtD=inf&shR=0.5&olS=2", 0.0f, 0.0f, 0.5f, 1.0},
      {"ofX=0.5&rtD=-45&shR=80&olS=0", 0.5f, -45.0f, 0.01f, 50.0},
      {"shR=-3&olS=0.2", 0.0f, 0.0f, 0.2f, 0.0},
      {"shR=nan&olS=nan", 0.0f, 0.0f, 0.05f, 0.0},
  };
  for (const auto& c : kCases) {
    const LTextLook l = Parsed(c.text);
    EXPECT_EQ(l.offsetX, c.offsetX) << c.text;
    EXPECT_EQ(l.rotation, c.rotation) << c.text;
    EXPECT_FLOAT_EQ(l.outlineScale, c.outline) << c.text;
    EXPECT_EQ(l.shadowRadius, c.radius) << c.text;
  }
  // Sets the field directly and so shows that the clamp works without the parser, on a member the
  // table above does not cover.
  LTextLook l;
  l.offsetY = std::numeric_limits<float>::quiet_NaN();
  ClampTextLook(&l);
  EXPECT_EQ(l.offsetY, 0.0f);
}

// The switches and the settings functions are global, so TearDown sets the switches to -1 and
// detaches the functions to keep one test from affecting the next. The store is a member and
// outlives TearDown, so it still exists while the functions are being detached.
class TextSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSettingsStore();
    SetTextSwitchesForTesting(1, 0);
    SetTextWrapSwitchForTesting(1);
  }
  void TearDown() override {
    SetTextSwitchesForTesting(-1, -1);
    SetTextWrapSwitchForTesting(-1);
    SetSettingsFunctions(nullptr);
  }
  ScopedKeyStore store_;
};

// With nothing stored, the defaults equal those of parsing an empty string. Stored values pass the
// same limits as parsed ones: an outline scale of 9 comes back as 0.5.
TEST_F(TextSettingsTest, OverlayDefaultsComeFromTheirSection) {
  LTextLook l;
  ReadTextOverlayDefaults(&l);
  EXPECT_TRUE(l.Equals(Parsed("")));
  WriteSettingString(u"RichTextOverlay", u"TextHorizontalAlign", u"2");
  WriteSettingString(u"RichTextOverlay", u"TextShadowRadius", u"7.5");
  WriteSettingString(u"RichTextOverlay", u"TextOutlineScale", u"9");
  ReadTextOverlayDefaults(&l);
  EXPECT_EQ(l.horizontalAlign, 2);
  EXPECT_EQ(l.shadowRadius, 7.5);
  EXPECT_FLOAT_EQ(l.outlineScale, 0.5f);
}

// These starting values are separate from the overlay defaults: here the shadow orientation is 315
// and the horizontal alignment 0, where an empty parameter string gives 0 and 1.
TEST_F(TextSettingsTest, ANewClipWithoutSettingsIsBlackArialOfSizeTen) {
  LTextClip clip;
  ApplyNewTextClipSettings(&clip);
  const LRichText& d = clip.document;
  ASSERT_EQ(d.fonts.used, 1u);
  EXPECT_TRUE(d.fonts[0].Equals(u"Arial"));
  // Font and colour runs hold indexes into the document's tables, so 0 means the first entry,
  // Arial or black. Size runs hold twice the size, so 20 stands for ten. A bold value of -1 is
  // what a text that is not bold gives.
  EXPECT_EQ(RunValueAt(d, kRunFont, 0, -1), 0);
  EXPECT_EQ(RunValueAt(d, kRunSize, 0, -1), 20);
  EXPECT_EQ(RunValueAt(d, kRunColour, 0, -1), 0);
  ASSERT_EQ(d.colours.used, 1u);
  EXPECT_EQ(d.colours[0], 0u);
  EXPECT_EQ(RunValueAt(d, kRunBold, 0, -1), -1);
  const LTextLook& l = clip.look;
  EXPECT_FALSE(l.border);
  EXPECT_EQ(l.borderColour, 0xFFFFFF);
  EXPECT_FLOAT_EQ(l.outlineScale, 0.05f);
  EXPECT_FALSE(l.shadow);
  EXPECT_EQ(l.shadowColour, 0);
  EXPECT_EQ(l.shadowOrientation, 315.0f);
  EXPECT_EQ(l.backgroundMode, 0);
  EXPECT_EQ(l.horizontalAlign, 0);
  EXPECT_EQ(l.verticalAlign, 0);
  EXPECT_EQ(l.scrollingMode, 0);
  EXPECT_TRUE(l.wrap);
  char16_t face[260];
  EXPECT_FALSE(ReadSettingString(u"TextClipSettings", u"TextFace", u"", face)) << "a missing face is not written";
}

// A height of 24 gives a size run of 48, and an outline of 80 ends at the upper limit 0.5.
// TextFullBackground has no effect while TextBackground is 0, so the mode stays 0.
TEST_F(TextSettingsTest, RememberedValuesShapeTheNewClip) {
  const struct {
    const char16_t* name;
    const char16_t* value;
  } kValues[] = {{u"TextHeightPercent", u"24"}, {u"TextColor", u"255"},          {u"TextItalic", u"1"},
                 {u"TextBackground", u"0"},     {u"TextFullBackground", u"1"},   {u"OutlineScale", u"80"},
                 {u"TextBorder", u"1"},         {u"TextHorizontalAlign", u"2"}, {u"TextWrap", u"0"}};
  for (const auto& v : kValues) WriteSettingString(u"TextClipSettings", v.name, v.value);
  // Bold begins at a weight of exactly 700; 699 leaves the run value at -1.
  const struct {
    const char16_t* weight;
    int32_t bold;
  } kWeights[] = {{u"699", -1}, {u"700", 1}, {u"900", 1}};
  for (const auto& w : kWeights) {
    WriteSettingString(u"TextClipSettings", u"TextWeight", w.weight);
    LTextClip clip;
    ApplyNewTextClipSettings(&clip);
    // The message narrows exactly three characters of the weight, so each weight in the table
    // needs at least three digits.
    EXPECT_EQ(RunValueAt(clip.document, kRunBold, 0, -1), w.bold) << std::string(w.weight, w.weight + 3);
    EXPECT_EQ(RunValueAt(clip.document, kRunSize, 0, -1), 48);
    EXPECT_EQ(RunValueAt(clip.document, kRunItalic, 0, -1), 1);
    EXPECT_EQ(clip.document.colours[0], 255u);
    EXPECT_EQ(clip.look.backgroundMode, 0);
    EXPECT_TRUE(clip.look.border);
    EXPECT_FLOAT_EQ(clip.look.outlineScale, 0.5f);
    EXPECT_EQ(clip.look.horizontalAlign, 2);
    EXPECT_FALSE(clip.look.wrap);
  }
}

// An empty stored face differs from a missing one: it is replaced by Arial in the settings too,
// while a missing face stays unwritten.
TEST_F(TextSettingsTest, AnEmptyFaceIsRewrittenArial) {
  WriteSettingString(u"TextClipSettings", u"TextFace", u"");
  LTextClip clip;
  ApplyNewTextClipSettings(&clip);
  EXPECT_TRUE(clip.document.fonts[0].Equals(u"Arial"));
  char16_t face[260];
  ASSERT_TRUE(ReadSettingString(u"TextClipSettings", u"TextFace", u"", face));
  EXPECT_EQ(std::u16string(face), u"Arial");

  // Applies the settings to the same clip a second time. The font table must still hold one entry,
  // so the new face takes the place of Arial and is not added after it.
  WriteSettingString(u"TextClipSettings", u"TextFace", u"Liberation Serif");
  ApplyNewTextClipSettings(&clip);
  EXPECT_TRUE(clip.document.fonts[0].Equals(u"Liberation Serif"));
  EXPECT_EQ(clip.document.fonts.used, 1u);
}

}  // namespace

// The text style record (settings, defaults, comparison, copies) and the
// subtitle cue's style keys in its project-file record.
#include <string>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "base/formats/ParamMap.h"
#include "base/system/SettingsAccess.h"
#include "project/ClipSwitches.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"
#include "project/subtitles/TextStyle.h"

namespace {

// Gives each test its own key store, registered before the body runs. The switches are set through
// free functions and would outlive the fixture, so TearDown puts them back to -1 for the next
// test.
class SubtitleStyleTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSettingsStore(); }
  void TearDown() override {
    SetTextSwitchesForTesting(-1, -1);
    SetSubtitleSwitchesForTesting(-1, -1);
  }
  ScopedKeyStore store_;
};

LSubtitleRecordSwitches AllOn() { return {true, true, true}; }

// Takes the length from the string object instead of searching for a terminator.
std::string Record(const LSubtitleClip& cue, const LSubtitleRecordSwitches& sw) {
  LStringA text;
  cue.WriteCueParams(&text, sw);
  return std::string(text.c_str(), text.length);
}

// Keys absent from the text are not left alone: as the tests below show, ReadCueParams gives them
// the record's defaults, so a cue's earlier values mostly do not survive a read.
void ReadRecord(LSubtitleClip* cue, const std::string& text, const LSubtitleRecordSwitches& sw) {
  LParamMap map;
  map.Parse(text.c_str());
  cue->ReadCueParams(map, sw);
}

// The two ways of getting defaults differ in one field, the shadow orientation: 315 after a null
// section, 0 after an empty one. Setting that field by hand and comparing whole records proves
// that the rest agree.
TEST_F(SubtitleStyleTest, ANullSectionGivesTheResetValuesAndAnEmptySectionTheReadDefaults) {
  LTextStyle reset;
  reset.ReadSettings(nullptr);
  EXPECT_FLOAT_EQ(reset.TextShadowOrientation, 315.0f);
  EXPECT_EQ(std::u16string(reset.TextFace), u"Arial");
  LTextStyle read;
  read.ReadSettings(u"SubtitleSettings");
  EXPECT_FLOAT_EQ(read.TextShadowOrientation, 0.0f);
  read.TextShadowOrientation = 315.0f;
  EXPECT_TRUE(read == reset) << "every other read default is the reset value";
}

TEST_F(SubtitleStyleTest, StoredAlignmentsOutOfRangeReadAsTheDefaults) {
  struct Case {
    const char16_t* vertical;
    const char16_t* horizontal;
    int32_t wantV, wantH;
  };
  // Vertical 7 falls back to 2 and horizontal 3 to 1, the defaults, rather than to the nearest
  // limit. The other two cases show that values inside the range, 0 included, are kept.
  for (const Case& c : {Case{u"7", u"3", 2, 1}, Case{u"0", u"0", 0, 0}, Case{u"1", u"2", 1, 2}}) {
    WriteSettingString(u"SubtitleSettings", u"TextVerticalAlign", c.vertical);
    WriteSettingString(u"SubtitleSettings", u"TextHorizontalAlign", c.horizontal);
    LTextStyle s;
    s.ReadSettings(u"SubtitleSettings");
    EXPECT_EQ(s.TextVerticalAlign, c.wantV);
    EXPECT_EQ(s.TextHorizontalAlign, c.wantH);
  }
}

TEST_F(SubtitleStyleTest, FloatsCompareWithinTheirEpsilonAndTheTextExactly) {
  LTextStyle a, b;
  // The two differences bracket the epsilon: 1e-8 still counts as equal, 1e-6 does not.
  b.TextBorderScale = a.TextBorderScale + 1e-8f;
  EXPECT_TRUE(a == b);
  b.TextBorderScale = a.TextBorderScale + 1e-6f;
  EXPECT_FALSE(a == b);
  LTextStyle c;
  c.Text.Assign(u"x");
  EXPECT_FALSE(a == c);
}

TEST_F(SubtitleStyleTest, ALongFaceKeeps259CharactersThroughReadingAndCopies) {
  // One name of 300 characters goes through the settings read, SetFace, the copy constructor and
  // assignment; the final 259 leaves room for a terminator in a 260-character field.
  const std::u16string face(300, u'F');
  WriteSettingString(u"SubtitleSettings", u"TextFace", face.c_str());
  LTextStyle s;
  s.ReadSettings(u"SubtitleSettings");
  s.SetFace(face.c_str());
  LTextStyle copy(s);
  LTextStyle assigned;
  assigned = copy;
  EXPECT_EQ(std::u16string(assigned.TextFace).size(), 259u);
}

TEST_F(SubtitleStyleTest, ANewCueHasShadowOpacity153UnlessItsSectionSaysOtherwise) {
  LSubtitleClip cue;
  EXPECT_EQ(cue.style.TextShadowOpacity, 153);
  // Has to be written before the next cue is made, because the constructor is what reads the
  // section.
  WriteSettingInt(u"SubtitleSettings", u"TextShadowOpacity", 90);
  LSubtitleClip other;
  EXPECT_EQ(other.style.TextShadowOpacity, 90);
}

TEST_F(SubtitleStyleTest, TheRecordRoundTripsEveryStyleKey) {
  LSubtitleClip cue;
  LTextStyle& s = cue.style;
  // The line break, the accented letter, & and = would break or change a key=value&key=value
  // record unless they were escaped.
  s.Text.Assign(u"line one\r\nl\u00e9 & =");
  s.TextColor = 0x123456;
  s.TextShadow = true;
  s.TextBackColor = 0x654321;
  s.TextBackOpacity = 77;
  s.TextBackground = true;
  s.TextFullBackground = true;
  // The fractions used here, such as 0.25, 0.125 and 3.5, are exact in binary, so printing them
  // with six decimals loses nothing.
  s.TextRoundedBackground = 0.25f;
  s.TextBorder = true;
  s.TextBorderColor = 0xABCDEF;
  s.TextBorderScale = 0.125f;
  s.TextHeightPercent = 21;
  s.TextWeight = 700;
  s.TextUnderline = s.TextItalic = s.TextStrikeOut = true;
  s.TextShadowColor = 255;
  s.TextShadowRadius = 3.5;
  s.TextShadowOffset = 0.5f;
  s.TextShadowOrientation = 45.0f;
  s.TextShadowOpacity = 99;
  s.SetFace(u"DejaVu Sans");
  s.TextCharSet = 2;
  s.TextWrap = true;
  s.TextVerticalAlign = 0;
  s.TextHorizontalAlign = 2;
  cue.hmargin = 10;
  cue.vmargin = 20;
  const std::string record = Record(cue, AllOn());
  // Colours are written in decimal: 0xABCDEF is 11259375.
  EXPECT_NE(record.find("&outline=11259375&outlinescale=0.125000&"), std::string::npos) << record;
  LSubtitleClip back;
  ReadRecord(&back, record, AllOn());
  EXPECT_TRUE(back.style == cue.style) << record;
  // The margins belong to the cue, not to its style, so the style comparison above does not cover
  // them.
  EXPECT_EQ(back.hmargin, 10);
  EXPECT_EQ(back.vmargin, 20);
}

TEST_F(SubtitleStyleTest, SwitchesAndMissingKeysGiveTheRecordDefaults) {
  LSubtitleClip cue;
  cue.style.TextRoundedBackground = 0.0f;
  EXPECT_EQ(Record(cue, AllOn()).find("roundedbackground"), std::string::npos) << "a rounded 0 is not written";

  LSubtitleClip read;
  // 7 differs from the 255 in the record, so the field shows whether the key was applied.
  read.style.TextShadowColor = 7;
  ReadRecord(&read, "shadowcolor=255", {true, false, true});
  EXPECT_EQ(read.style.TextShadowColor, 7) << "with GD9d off the shadow colour stays";
  ReadRecord(&read, "shadowcolor=255", AllOn());
  EXPECT_EQ(read.style.TextShadowColor, 255);

  LSubtitleClip bare;
  // A record without the orientation key gives 315, the reset value, not the 0 that ReadSettings
  // gives for an empty section.
  ReadRecord(&bare, "text=hi", AllOn());
  EXPECT_FALSE(bare.style.TextWrap);
  EXPECT_EQ(bare.style.TextHeightPercent, 12);
  EXPECT_EQ(bare.style.TextShadowOpacity, 153);
  EXPECT_FLOAT_EQ(bare.style.TextShadowOrientation, 315.0f);
  EXPECT_EQ(std::u16string(bare.style.TextFace), u"Arial");
  LSubtitleClip emptyFace;
  // A key that is present but empty differs from a missing one: the face becomes empty instead of
  // Arial.
  ReadRecord(&emptyFace, "face=&text=x", AllOn());
  EXPECT_EQ(emptyFace.style.TextFace[0], 0);
}

TEST_F(SubtitleStyleTest, ValuesFromARecordReachTheDrawingOnlyWithinBounds) {
  LSubtitleClip cue;
  // Numbers outside the range go to the nearest limit: height 100000 to 100, hmargin -5 to 0,
  // border scale 7 to 1, radius 1e9 to 50. This differs from the settings read, where a bad
  // alignment gives the default. NaN compares false with every limit, so it needs its own outcome,
  // here 0. Colour -1 has all bits set and ends as its low 24 bits, 0xFFFFFF.
  ReadRecord(&cue,
             "height=100000&hmargin=-5&vmargin=900&borderscale=7&shadowoffset=nan&shadowradius=1e9"
             "&shadoworientation=-20&valign=9&halign=-3&color=-1",
             AllOn());
  const LTextStyle& s = cue.style;
  EXPECT_EQ(s.TextHeightPercent, 100);
  EXPECT_EQ(cue.hmargin, 0);
  EXPECT_EQ(cue.vmargin, 100);
  EXPECT_FLOAT_EQ(s.TextBorderScale, 1.0f);
  EXPECT_FLOAT_EQ(s.TextShadowOffset, 0.0f);
  EXPECT_DOUBLE_EQ(s.TextShadowRadius, 50.0);
  EXPECT_FLOAT_EQ(s.TextShadowOrientation, 0.0f);
  EXPECT_EQ(s.TextVerticalAlign, 2);
  EXPECT_EQ(s.TextHorizontalAlign, 0);
  EXPECT_EQ(s.TextColor, 0xFFFFFF);
}

TEST_F(SubtitleStyleTest, CopiesKeepStartAndStyleButNotTheExportLine) {
  LSubtitleClip cue;
  cue.offset = 1234;
  cue.style.TextColor = 0x00FF00;
  cue.ssaLine.Assign(u"Dialogue: x");
  // The copy constructor carries the start over, whereas CopyFrom below leaves the target's own,
  // 5, in place.
  LSubtitleClip copy(cue);
  EXPECT_EQ(copy.offset, 1234);
  EXPECT_TRUE(copy.style == cue.style);
  EXPECT_TRUE(copy.ssaLine.IsEmpty());
  LSubtitleClip target;
  target.offset = 5;
  target.CopyFrom(cue, false);
  EXPECT_EQ(target.offset, 5) << "CopyFrom leaves the start";
  EXPECT_EQ(target.style.TextColor, 0x00FF00);
}

TEST_F(SubtitleStyleTest, AChannelKeepsItsHandleForANegativeRecordHandle) {
  LSubtitleTrack track;
  const LHandle before = track.handle;
  // The handle from the record is taken up only when acceptable; -4 leaves the one the track
  // already had.
  track.ReadParams("h=-4&name=x");
  EXPECT_EQ(track.handle, before);
}

}  // namespace

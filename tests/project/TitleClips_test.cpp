// Title clips: the type table and factory, each family's record, the
// animation duration rule, comparisons, and renames after a type change.
#include "project/clips/TitleClips.h"

#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"

namespace {

class TitleClipsTest : public OpenProjectTest {
 protected:
  // Resets the switch before the base class takes the project down, so a test that forced the
  // opacity key on or off does not influence later ones.
  void TearDown() override {
    SetTitleOpacitySwitchForTesting(-1);
    OpenProjectTest::TearDown();
  }
  // Returns just the part of the record that the title family adds. It relies on WriteParams
  // beginning with exactly the text of WriteBaseParams for the same arguments, and cuts that many
  // characters off the front.
  static std::string Own(const LClip& clip) {
    LStringA base, all;
    clip.WriteBaseParams(&base, true, true, nullptr, nullptr);
    clip.WriteParams(&all, true, true, nullptr, nullptr);
    return std::string(all.c_str()).substr(base.length);
  }
  // Goes through the parameter map as a stored record would, so escaped values are decoded on the
  // way in.
  static void Read(LClip& clip, const std::string& record) {
    LParamMap map;
    map.Parse(record.c_str());
    clip.ReadParams(map);
  }
};

// Types 12 and 18 have no clip, and the factory answers with null, which callers must check. The
// created clip belongs to the caller, hence the delete.
TEST_F(TitleClipsTest, TypeTable) {
  EXPECT_EQ(std::u16string(GetTitleTypeName(18)), u"");
  EXPECT_EQ(std::u16string(GetTitleTypeName(2)), u"The Wave");
  EXPECT_EQ(CreateTitleClip(12), nullptr);
  EXPECT_EQ(CreateTitleClip(18), nullptr);
  for (int32_t type : {0, 3, 5, 8, 10, 17}) {
    LTitleClip* t = CreateTitleClip(type);
    ASSERT_NE(t, nullptr) << type;
    EXPECT_EQ(t->GetType(), kClipTitle);
    EXPECT_EQ(t->GetTitleType(), type);
    delete t;
  }
  // One class serves several counter types, and the constructor picks the time format from the
  // type.
  LCounterTitleClip stopwatch(kTitleStopwatch), count(kTitleCount);
  EXPECT_EQ(stopwatch.timeFormat, 5u);
  EXPECT_EQ(count.timeFormat, 0u);
}

TEST_F(TitleClipsTest, TypewriterRecord) {
  SetTitleOpacitySwitchForTesting(0);
  LTextTitleClip clip(kTitleTypewriter);
  // Pins the default values and the key order, and shows that the space in the text is written as
  // %20.
  const std::string expected =
      "&titletype=0&animationduration=0&text=Title%20Text&fontname=Arial&fontsize=1000&fontstyle=0&color=16777215"
      "&backwards=0&start=1000&end=0&popupduration=3000&popupsize=15000&popupbackwards=0";
  EXPECT_EQ(Own(clip), expected);
  // The switch controls whether the opacity key is written at all; when it is, it stands between
  // the colour and the backwards flag.
  SetTitleOpacitySwitchForTesting(1);
  EXPECT_NE(Own(clip).find("&color=16777215&opacity=255&backwards=0"), std::string::npos);

  LTextTitleClip back(kTitleTypewriter);
  Read(back, Own(clip));
  EXPECT_TRUE(back.HasSameSettings(clip));
  // Changes one setting to show that the comparison above does look at the text and is not simply
  // true for two clips of the same type.
  back.text.Assign(u"other");
  EXPECT_FALSE(back.HasSameSettings(clip));
}

TEST_F(TitleClipsTest, AnimationDurationAndSpaceOutline) {
  LSpaceTitleClip space;
  // Red sits in the lowest byte, then green, then blue: 10 + 5120 + 1966080 = 1971210. The record
  // writes the three parts under separate keys.
  space.outlineColour = 10 | (20 << 8) | (30 << 16);
  space.in = 1000;
  space.out = 6000;
  const std::string text = Own(space);
  EXPECT_NE(text.find("&rcolorout=10&gcolorout=20&bcolorout=30"), std::string::npos);
  LSpaceTitleClip back;
  // Without a duration key the animation lasts as long as the clip, 6000 - 1000 = 5000. The
  // negative value below falls back in the same way, while a positive one such as 700 is taken as
  // it stands.
  Read(back, "in=1000&out=6000&rcolorout=10&gcolorout=20&bcolorout=30");
  EXPECT_EQ(back.outlineColour, space.outlineColour);
  EXPECT_EQ(back.animationDuration, 5000);
  Read(back, "in=1000&out=6000&animationduration=-5");
  EXPECT_EQ(back.animationDuration, 5000);
  Read(back, "animationduration=700");
  EXPECT_EQ(back.animationDuration, 700);
}

TEST_F(TitleClipsTest, CountersLinesAndTemplatesRoundTrip) {
  LCounterTitleClip counter(kTitleTimer);
  counter.start = 3;
  counter.font.style = 2;
  LCounterTitleClip counterBack(kTitleTimer);
  Read(counterBack, Own(counter));
  EXPECT_TRUE(counterBack.HasSameSettings(counter));

  LLineTitleClip line(kTitleVerticalLine);
  line.size = 0.75;
  LLineTitleClip lineBack(kTitleVerticalLine);
  Read(lineBack, Own(line));
  EXPECT_TRUE(lineBack.HasSameSettings(line));

  LIntroTemplateClip intro;
  intro.templateType = 4;
  // The value contains the record's own separators & and =, so it survives the round trip only if
  // it is escaped on writing and decoded on reading.
  intro.templateData.SetString(u"Title", u"A&B=C");
  LIntroTemplateClip introBack;
  Read(introBack, Own(intro));
  EXPECT_EQ(introBack.templateType, 4);
  EXPECT_EQ(std::u16string(introBack.templateData.Get(u"Title", u"")), u"A&B=C");
  EXPECT_TRUE(introBack.HasSameSettings(intro));

  // Settings carried from a text title to a counter: font and colour.
  LTextTitleClip text(kTitleMobilize);
  text.colour = 0x123456;
  text.animationDuration = 900;
  LCounterTitleClip target(kTitleClock);
  text.CopySettingsTo(target);
  EXPECT_EQ(target.colour, 0x123456);
  EXPECT_EQ(target.animationDuration, 900);
}

// The name of the old type at the front is exchanged for the new one and the number is kept, so
// "Clock (2)" becomes "Timer (2)" when that name is free.
TEST_F(TitleClipsTest, RenameAfterTypeChange) {
  LProject p;
  LCounterTitleClip old(kTitleClock);
  old.name.Assign(u"Clock (2)");
  // The clips share one folder because whether a name is taken is judged within a folder.
  p.ResolveClipFolder(&old.folder, kClipTitle);
  // This clip is never added to the project, so its new name does not block the second rename, and
  // the test has to delete it itself.
  auto* timer = new LCounterTitleClip(kTitleTimer);
  timer->name.Assign(u"Clock (2)");
  timer->folder = old.folder;
  RenameTitleForType(*timer, old, p);
  EXPECT_EQ(std::u16string(timer->name.c_str()), u"Timer (2)");

  // The name is taken in the folder: the first free name of the new type.
  auto* taken = new LCounterTitleClip(kTitleTimer);
  taken->name.Assign(u"Timer (2)");
  taken->folder = old.folder;
  p.AddClip(taken);
  LCounterTitleClip another(kTitleTimer);
  another.name.Assign(u"Clock (2)");
  RenameTitleForType(another, old, p);
  // Leaves the chosen number open: the name has to begin with the new type's name and differ from
  // the one already taken.
  EXPECT_NE(std::u16string(another.name.c_str()), u"Timer (2)");
  EXPECT_EQ(std::u16string(another.name.c_str()).rfind(u"Timer", 0), 0u);
  delete timer;
}

}  // namespace

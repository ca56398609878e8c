// Motion and Zoom effect classes: output sizes, the Zoom switch's keys,
// plain fields, settings copies and the mask type test.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/GeometryEffects.h"
#include "effects/MaskFilter.h"

namespace {

// Builds a Zoom whose corners are percentages of the picture, set directly on the parameters
// without passing through the text reader.
std::unique_ptr<LZoomEffect> Zoom(double x1, double y1, double x2, double y2) {
  auto zoom = MakeAs<LZoomEffect>(kEffectTypeZoom);
  zoom->Number("x1")->value = x1;
  zoom->Number("y1")->value = y1;
  zoom->Number("x2")->value = x2;
  zoom->Number("y2")->value = y2;
  return zoom;
}

TEST(ZoomEffect, OutputSizeFollowsTheRectangle) {
  struct Case {
    double x1, y1, x2, y2;
    int32_t w, h, outW, outH;
  } cases[] = {
      {0, 0, 50, 100, 1920, 1080, 960, 1080},
      {0, 0, 100, 50, 1920, 1080, 1920, 540},
      {50, 0, 50, 100, 1920, 1080, 0, 1080},  // zero width: w recomputed as 0
      {0, 0, 100, 100, 0, 1080, 0, 1080},     // nothing changes for a zero side
      {0, 0, 0.01, 100, 16384, 16384, 2, 16384},
      {0, 0, 100, 0.01, 16384, 16384, 16384, 2},
      {0, 0, 100, 0.004, 16384, 4, 16384, 0},  // zero height: h recomputed as 0
  };
  // The output is the rectangle's share of the input: 50 % of 1920 is 960. 0.01 % of 16384 is
  // about 1.6 and gives 2, while 0.004 % of 4 rows gives 0.
  for (const Case& c : cases) {
    auto zoom = Zoom(c.x1, c.y1, c.x2, c.y2);
    int32_t w = c.w, h = c.h;
    zoom->AdjustOutputSize(&w, &h);
    EXPECT_EQ(w, c.outW) << c.x1 << " " << c.x2 << " " << c.y2;
    EXPECT_EQ(h, c.outH) << c.x1 << " " << c.x2 << " " << c.y2;
  }
  // A tall thin rectangle of a wide picture is capped at 16384 a side.
  auto thin = Zoom(0, 0, 0.01, 100);
  // 0.01 % of two billion is still 200000 columns, so the cap has to act. Just the upper bound is
  // checked, on both sides.
  int32_t w = 2000000000, h = 1000;
  thin->AdjustOutputSize(&w, &h);
  EXPECT_LE(w, 16384);
  EXPECT_LE(h, 16384);
}

TEST(ZoomEffect, SwitchSurvivesAReloadAndOlderTextsRead) {
  auto zoom = Zoom(10, 20, 60, 90);
  zoom->ZoomSwitch()->value = 0;
  *zoom->Int("restraint2") = 2;
  *zoom->Int("maintainaspect") = 1;
  std::string text = Text(*zoom);
  EXPECT_EQ(text.rfind("x1=", 0), 0u);
  // Pins the order of the keys after the rectangle, with the switch following the two plain
  // fields.
  EXPECT_NE(text.find("&restraint2=2&maintainaspect=1&zoomSwitch2="), std::string::npos);
  auto back = MakeAs<LZoomEffect>(kEffectTypeZoom);
  back->ReadParams(text.c_str());
  EXPECT_EQ(back->ZoomSwitch()->value, 0);
  EXPECT_TRUE(back->Equals(*zoom));
  auto older = MakeAs<LZoomEffect>(kEffectTypeZoom);
  // Here the switch comes first and the rectangle is missing. A maintainaspect of 2 reads as 0,
  // while the 1x further down reads as 1.
  older->ReadParams("zoomSwitch=value%3D0&maintainaspect=2");
  EXPECT_EQ(older->ZoomSwitch()->value, 0);
  EXPECT_EQ(*older->Int("maintainaspect"), 0);
  older->ReadParams("maintainaspect=1x");
  EXPECT_EQ(*older->Int("maintainaspect"), 1);
  EXPECT_EQ(Zoom(0, 0, 100, 100)->GetParamCount(), 4);
}

TEST(ZoomEffect, CopySettingsLeavesTheRectangle) {
  auto from = Zoom(10, 20, 60, 90);
  from->ZoomSwitch()->value = 0;
  *from->Int("restraint2") = 5;
  from->flag = 1;
  auto to = Zoom(0, 0, 50, 50);
  // The copy runs from the object to the argument. The switch, restraint2 and flag come across,
  // but x2 stays at 50, so the two effects still differ.
  from->CopySettingsTo(to.get());
  EXPECT_EQ(to->ZoomSwitch()->value, 0);
  EXPECT_EQ(*to->Int("restraint2"), 5);
  EXPECT_EQ(to->flag, 1);
  EXPECT_EQ(to->Number("x2")->value, 50);
  EXPECT_FALSE(to->Equals(*from));
}

TEST(MotionEffect, AlwaysActiveWithItsKeysAndNoOwnSize) {
  EffectPtr motion = Make(kEffectTypeMotion);
  ASSERT_NE(motion, nullptr);
  EXPECT_TRUE(motion->IsActive());
  EXPECT_EQ(motion->GetParamCount(), 6);
  std::string text = Text(*motion);
  for (const char* key : {"positionx=", "&positiony=", "&scale=", "&rotation=", "&originx=", "&originy="})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  int32_t w = 1280, h = 720;
  // Motion writes zero into both sides whatever it is given, so a caller cannot take the result as
  // a usable frame size.
  motion->AdjustOutputSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  // A scale that is not a number must not stop the rotation in the same text from being read.
  motion->ReadParams("rotation=value%3D500&scale=value%3Dnan");
  LStringA param;
  // Parameters count from 0 in the order of the keys above, so 3 is the rotation; 500 comes back
  // as 360.
  motion->GetParam(3)->WriteParams(&param);
  EXPECT_STREQ(param.c_str(), "value=360.000000");  // clamped on read
}

TEST(MaskEffectType, OnlyTheMaskIds) {
  // The ids are one lone value and a run of four, so the second loop tries the neighbours 47 and
  // 114.
  for (int32_t id : {48, 110, 111, 112, 113}) EXPECT_TRUE(IsMaskEffectType(id)) << id;
  for (int32_t id : {47, 114, 400, 0}) EXPECT_FALSE(IsMaskEffectType(id)) << id;
}

}  // namespace

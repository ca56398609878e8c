/*
 * These tests pin down the colour picker from its arithmetic up to its mouse handling. The
 * conversions between RGB and HSV are checked first, then the model that turns typed text, field
 * picks and screen pixels into one current colour, then the stored swatches, and last the field
 * and slider controls. The field control reports a pick as a code and two numbers, and the model's
 * OnFieldPick takes the same three, so the tests on both sides describe one contract. Swatch tests
 * run on a ScopedKeyStore because swatch sets write to the settings and load from them. The
 * eyedropper test needs a virtual X server of its own.
 */
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramOutput.h"
#include "ScopedKeyStore.h"
#include "Xvfb.h"
#include "app/Settings.h"
#include "platform/X11Display.h"
#include "ui/control/ColorPickerControls.h"
#include "ui/control/ColorPickerModel.h"
#include "ui/control/ColorSwatches.h"

namespace {

struct Rgb {
  int r, g, b;
};

// Copies the channels into a value with equality and printing, so one EXPECT_EQ compares a whole
// colour and a failure shows all three numbers.
Rgb Of(const LColorPickerModel& m) { return {m.rgb[0], m.rgb[1], m.rgb[2]}; }
bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
std::ostream& operator<<(std::ostream& o, Rgb c) { return o << c.r << "," << c.g << "," << c.b; }

TEST(HsvToRgb, HueOneIsHueZeroAndGreyIgnoresHue) {
  uint8_t a[3], b[3];
  // Hue 1.0 is a full turn and has to land on the same bytes as hue 0, not run past the last
  // sector of the colour wheel.
  HsvToRgb(1.0f, 0.7f, 0.9f, a);
  HsvToRgb(0.0f, 0.7f, 0.9f, b);
  EXPECT_EQ(Rgb({a[0], a[1], a[2]}), Rgb({b[0], b[1], b[2]}));
  HsvToRgb(0.4f, 0.0f, 0.5f, a);  // 127.5 rounds away from zero
  EXPECT_EQ(Rgb({a[0], a[1], a[2]}), Rgb({128, 128, 128}));
}

// Python's colorsys judges both directions on a 17 x 17 x 17 grid.
TEST(HsvToRgb, AgreesWithPythonColorsysOnAGrid) {
  // Each printed line holds nine numbers: the RGB made from a grid HSV, a grid RGB, and the HSV
  // made from that. h%1.0 folds hue 1.0 to 0, and min() holds the last grid step, 16 * 16 = 256,
  // at 255.
  std::string out = ProgramOutput({"/usr/bin/python3", "-c",
                                   "import colorsys\n"
                                   "for i in range(17):\n"
                                   " for j in range(17):\n"
                                   "  for k in range(17):\n"
                                   "   h,s,v=i/16.0,j/16.0,k/16.0\n"
                                   "   r,g,b=colorsys.hsv_to_rgb(h%1.0,s,v)\n"
                                   "   R,G,B=min(255,i*16),min(255,j*16),min(255,k*16)\n"
                                   "   H,S,V=colorsys.rgb_to_hsv(R/255.0,G/255.0,B/255.0)\n"
                                   "   print(r*255,g*255,b*255,R,G,B,H,S,V)\n"});
  std::istringstream lines(out);
  int count = 0;
  for (int i = 0; i < 17; ++i)
    for (int j = 0; j < 17; ++j)
      for (int k = 0; k < 17; ++k) {
        double r, g, b, hh, ss, vv;
        int R, G, B;
        // The reads must follow the order of the script's print. A missing interpreter or an error
        // text fails on the first read, and the message then shows what came back.
        ASSERT_TRUE(lines >> r >> g >> b >> R >> G >> B >> hh >> ss >> vv) << "python3 gave: " << out.substr(0, 200);
        uint8_t rgb[3];
        HsvToRgb(i / 16.0f, j / 16.0f, k / 16.0f, rgb);
        EXPECT_NEAR(rgb[0], r, 1.0) << i << " " << j << " " << k;
        EXPECT_NEAR(rgb[1], g, 1.0) << i << " " << j << " " << k;
        EXPECT_NEAR(rgb[2], b, 1.0) << i << " " << j << " " << k;
        // And back: the integer HSV the dialog keeps maps to the same
        // colour within one step.
        uint8_t in[3] = {static_cast<uint8_t>(R), static_cast<uint8_t>(G), static_cast<uint8_t>(B)};
        int32_t h, s, v;
        HsvIntsFromRgb(in, &h, &s, &v);
        double hueTurn = hh * 360.0;
        double hueDiff = std::abs(h - hueTurn);
        // Hue is a circle, so the shorter way round counts: 359 against 1 differs by 358, which
        // becomes 2.
        if (hueDiff > 180) hueDiff = 360 - hueDiff;
        // A grey has no hue of its own, so only its saturation and value are compared.
        if (ss > 0) {
          EXPECT_LE(hueDiff, 1.0) << R << "," << G << "," << B;
        }
        EXPECT_NEAR(s, ss * 100.0, 1.0) << R << "," << G << "," << B;
        EXPECT_NEAR(v, vv * 100.0, 1.0) << R << "," << G << "," << B;
        ++count;
      }
  EXPECT_EQ(count, 17 * 17 * 17);
}

TEST(ColorPickerModel, HexTextParsesPadsAndRefusesBadDigits) {
  // bad is the character ParseHexText returns, 0 when the text is accepted. Short text is filled
  // with zeros on the right, so "ff" reads as ff0000, and digits after the sixth are ignored. A
  // refused text leaves the starting colour 10, 20, 30 alone.
  struct Case {
    const char16_t* text;
    char16_t bad;
    Rgb rgb;
  } cases[] = {
      {u"ff", 0, {255, 0, 0}},
      {u"", 0, {0, 0, 0}},
      {u"336699", 0, {0x33, 0x66, 0x99}},
      {u"ABCDEF12", 0, {0xab, 0xcd, 0xef}},
      {u"ffg", u'g', {10, 20, 30}},
  };
  for (const Case& c : cases) {
    LColorPickerModel m(10, 20, 30, 255);
    m.SetRgb(10, 20, 30);
    EXPECT_EQ(m.ParseHexText(c.text), c.bad);
    EXPECT_EQ(Of(m), c.rgb);
  }
  LColorPickerModel m(10, 20, 30, 255);
  m.SetRgb(10, 20, 30);
  // Six digits and the terminator.
  char16_t hex[7];
  m.HexText(hex);
  EXPECT_EQ(std::u16string(hex), u"0a141e");  // what the edit is rewritten with after "ffg"
  char16_t message[200];
  FormatHexError(u'g', message, 200);
  EXPECT_EQ(std::u16string(message),
            u"'g' is not a valid hexadecimal value. Hex digits must be numbers 0-9 or letters A-F.");
}

TEST(ColorPickerModel, TypedHueIsHeldWithinItsRange) {
  LColorPickerModel m(0, 0, 255, 255);
  // The first argument picks the component, 0 for hue and 1 for saturation. 400 is held at 360 and
  // stays 360 instead of wrapping to 0. Saturation and value are full here, so the colour becomes
  // pure red.
  m.SetTypedHsv(0, 400);
  EXPECT_EQ(m.hue, 360);
  EXPECT_EQ(Of(m), Rgb({255, 0, 0}));
  m.SetTypedHsv(1, -5);
  EXPECT_EQ(m.saturation, 0);
}

TEST(ColorPickerModel, FieldPicksFollowTheModeAndNeedASquare) {
  LColorPickerModel m(0, 128, 255, 255);
  Rgb before = Of(m);
  // With no square size there is no scale for turning a position into a component, so the pick is
  // refused and the colour stays.
  EXPECT_FALSE(m.OnFieldPick(kFieldPickSquare, 5, 5));  // S = 0
  EXPECT_EQ(Of(m), before);

  m.squareSize = 210;
  m.mode = kPickModeValue;
  // A strip pick carries its position in the first number. The end at 0 stops just short of full:
  // 253 of 255 is 99.2 percent, kept as 99.
  ASSERT_TRUE(m.OnFieldPick(kFieldPickStrip, 0, 0));
  EXPECT_EQ(m.value, 99);
  m.mode = kPickModeHue;
  ASSERT_TRUE(m.OnFieldPick(kFieldPickStrip, 0, 0));
  // In hue mode the same end of the strip means hue 0.
  EXPECT_EQ(m.hue, 0);
  ASSERT_TRUE(m.OnFieldPick(kFieldPickSquare, 209, 0));
  EXPECT_EQ(m.saturation, 99);  // trunc(209 * 255 / 210) = 253
  EXPECT_EQ(m.value, 99);
  m.mode = kPickModeRed;
  ASSERT_TRUE(m.OnFieldPick(kFieldPickSquare, 0, 209));  // green 0, blue 0
  EXPECT_EQ(m.rgb[1], 0);
  EXPECT_EQ(m.rgb[2], 0);
  // In red mode the strip drives red and the square the other two channels, so this pick reaches
  // 253 by the same truncation as above.
  ASSERT_TRUE(m.OnFieldPick(kFieldPickStrip, 0, 0));
  EXPECT_EQ(m.rgb[0], 253);
}

TEST(ColorPickerModel, TheEyedropperReadsOnePixelOfTheRealScreen) {
  xvfb_test::LXvfb server;
  ASSERT_TRUE(server.Start()) << "Xvfb did not start";
  // The whole root window gets one colour, so the exact pixel picked doesn't matter. xsetroot
  // prints nothing when it succeeds.
  std::string setroot = ProgramOutput({"/usr/bin/xsetroot", "-display", server.Name(), "-solid", "#336699"});
  EXPECT_EQ(setroot, "");
  // The open call is given no display name, so DISPLAY must point at the test server before it.
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  ASSERT_TRUE(PlatformOpenX11Display(&error)) << error;
  LColorPickerModel m(1, 2, 3, 200);
  m.SetRgb(1, 2, 3);
  bool inside = m.PickScreenPixel(640, 512);
  Rgb picked = Of(m);
  // A point off the screen returns false and keeps the colour picked before. Results are held in
  // locals so that the display and server are closed before they are checked.
  bool outside = m.PickScreenPixel(5000, -3);
  Rgb afterOutside = Of(m);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
  server.Stop();
  EXPECT_TRUE(inside);
  EXPECT_EQ(picked, Rgb({0x33, 0x66, 0x99}));
  EXPECT_EQ(m.alpha, 200);
  EXPECT_FALSE(outside);
  EXPECT_EQ(afterOutside, picked);
}

// Answers the question asked when the swatches are full: yes, replace. The context points to the
// bool that becomes the "do not ask" choice.
bool AnswerReplace(void* context, bool* doNotAsk) {
  *doNotAsk = *static_cast<bool*>(context);
  return true;
}

TEST(ColorSwatchSet, FillsInOrderSkipsStoredColoursAndKeepsAlphaOpaqueWithoutOpacity) {
  // Declared before the sets, since a set loads the stored swatches when it is constructed.
  ScopedKeyStore store;
  LColorSwatchSet set(false);
  EXPECT_EQ(set.target, 0);
  for (const LStoredSwatch& s : set.swatches) {
    EXPECT_FALSE(s.filled);
    EXPECT_EQ(Rgb({s.rgb[0], s.rgb[1], s.rgb[2]}), Rgb({255, 255, 255}));
  }
  uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  // StoreOnOk returns the index it filled, or -1 when the colour is already stored.
  EXPECT_EQ(set.StoreOnOk(red, 255, nullptr, nullptr), 0);
  EXPECT_EQ(set.StoreOnOk(blue, 255, nullptr, nullptr), 1);
  EXPECT_EQ(set.StoreOnOk(red, 255, nullptr, nullptr), -1);
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch1_B", -1), 255);
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch1_A", -1), 255);

  // An opacity dialog stores its alpha; a dialog without reads it as opaque.
  LColorSwatchSet withAlpha(true);
  uint8_t green[3] = {0, 255, 0};
  // Index 2 shows that this new set loaded the two swatches stored by the first one.
  EXPECT_EQ(withAlpha.StoreOnOk(green, 40, nullptr, nullptr), 2);
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch2_A", -1), 40);
  LColorSwatchSet reread(false);
  EXPECT_TRUE(reread.swatches[2].filled);
  EXPECT_EQ(reread.swatches[2].alpha, 255);
  EXPECT_EQ(reread.target, 3);
}

TEST(ColorSwatchSet, FullSwatchesAskAndRememberTheAnswer) {
  ScopedKeyStore store;
  LColorSwatchSet set(true);
  for (int i = 0; i < kColorSwatchCount; ++i) {
    // Each colour has its own red value, so none is skipped as a duplicate.
    uint8_t c[3] = {static_cast<uint8_t>(i), 0, 0};
    ASSERT_EQ(set.StoreOnOk(c, 255, nullptr, nullptr), i);
  }
  int32_t where = 0;
  uint8_t fresh[3] = {9, 9, 200};
  // A full set without a match returns 2 and points at the last swatch; an exact match, further
  // down, returns 1.
  EXPECT_EQ(LColorSwatchSet(true).SetToSwatch(fresh, 255, &where), 2);
  EXPECT_EQ(where, kColorSwatchCount - 1);
  // Transparent colours match any transparent swatch.
  uint8_t clear[3] = {1, 2, 3};
  bool remember = true;
  // Replacing returns -2. The row moves down by one, dropping the old swatch 0, and the new colour
  // goes last, so swatch 0 now holds red 1.
  EXPECT_EQ(set.StoreOnOk(fresh, 255, &AnswerReplace, &remember), -2);
  EXPECT_EQ(set.swatches[0].rgb[0], 1);
  EXPECT_EQ(set.swatches[11].rgb[2], 200);
  EXPECT_TRUE(ReadSettingBool(u"Settings", u"SwatchesFullDoNotWarn", false));
  EXPECT_TRUE(ReadSettingBool(u"Settings", u"SwatchesFullReplace", false));
  uint8_t another[3] = {7, 7, 7};
  EXPECT_EQ(set.StoreOnOk(another, 255, nullptr, nullptr), -2);  // remembered: no question
  EXPECT_EQ(set.SetToSwatch(another, 255, &where), 1);
  EXPECT_EQ(where, 11);
  set.swatches[3].alpha = 0;
  // After two replacements swatch 3 holds red 5, so 1, 2, 3 can match it only because both alphas
  // are 0.
  EXPECT_EQ(set.FindMatch(clear, 0), 3);
}

TEST(ColorSwatchSet, ClickingTheTargetAgainKeepsEditsExceptSwatchZero) {
  ScopedKeyStore store;
  LColorSwatchSet set(false);
  uint8_t c[3] = {1, 1, 1}, alpha = 255;
  // True means the swatch's colour was loaded over c and alpha; an unfilled swatch loads white. A
  // second click on swatch 4 returns false so the edited 9 survives, while swatch 0 reloads on
  // every click.
  EXPECT_TRUE(set.Click(4, c, &alpha));
  EXPECT_EQ(c[0], 255);
  EXPECT_TRUE(set.swatches[4].selected);
  c[0] = 9;
  EXPECT_FALSE(set.Click(4, c, &alpha));
  EXPECT_EQ(c[0], 9);
  EXPECT_TRUE(set.Click(0, c, &alpha));
  c[0] = 9;
  EXPECT_TRUE(set.Click(0, c, &alpha));
  EXPECT_EQ(c[0], 255);
}

}  // namespace

namespace {

struct PickLog : LFieldPickSink {
  std::vector<std::string> picks;
  void OnFieldPick(int32_t code, int64_t wparam, int64_t lparam) override {
    picks.push_back(std::to_string(code) + ":" + std::to_string(wparam) + "," + std::to_string(lparam));
  }
};

TEST(ColorField, ADragKeepsTheZoneItStartedInAndClampsToIt) {
  PickLog log;
  LColorField field(0, 0, 0);
  field.sink = &log;
  field.squareSize = 100;
  field.originX = 10, field.originY = 5;
  field.OnMouseMove(50, 50);  // no button: nothing
  field.OnLButtonDown(50, 50);
  field.OnMouseMove(400, -20);  // past the strip: still the square, at its edge
  field.OnLButtonUp(400, -20);
  field.OnLButtonDown(10 + 100 + 20, 300);  // the strip, below its bottom
  field.OnMouseMove(0, 0);
  field.OnLButtonUp(0, 0);
  field.squareSize = 0;
  field.OnLButtonDown(10, 5);
  field.OnLButtonUp(10, 5);
  // With the origin at 10,5 the press at 50,50 becomes 40,45. The square clamps to 0..99, while
  // the strip reports its vertical position in the first number and goes up to 100. With size 0
  // the upper limit is -1, hence the last entry. Button releases add no pick.
  EXPECT_EQ(log.picks, (std::vector<std::string>{"1:40,45", "1:99,0", "2:100,0", "2:0,0", "1:-1,-1"}));
}

TEST(GradientSlider, DragsReportAndAFlatRangeIgnoresTheMouse) {
  LGradientSlider slider;
  slider.width = 200;
  slider.SetRange(360);
  slider.OnLButtonDown(50, 5);
  // 50 of 200 pixels over a range of 360 is 90. A drag past the right end is held at 360.
  EXPECT_FLOAT_EQ(slider.value, 90.0f);
  slider.OnMouseMove(500, 5);
  EXPECT_FLOAT_EQ(slider.value, 360.0f);
  slider.OnLButtonUp(500, 5);
  slider.OnMouseMove(10, 5);  // released: no change
  EXPECT_FLOAT_EQ(slider.value, 360.0f);
  // A range of 0 leaves the value as it was, and presses no longer change it.
  slider.SetRange(0);
  slider.OnLButtonDown(10, 5);
  EXPECT_FLOAT_EQ(slider.value, 360.0f);
}

}  // namespace

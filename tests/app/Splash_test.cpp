// Splash computations: fade levels, the DPI factor and window placement, the
// scaled layout, variants with and without a custom picture, and its texts.
#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "app/SplashArtwork.h"
#include "app/SplashLayout.h"
#include "app/SplashTiming.h"

namespace {

// Splash behaviour is checked as plain computation, without opening a window: times go in and
// brightness levels come out, or monitor and window sizes go in and rectangles, fonts and colours
// come out. Expected values are worked out for fixed inputs, and several sit on a rounding edge.
// The tests that depend on settings or files redirect them to scratch locations first. The artwork
// test installs a process-wide loader and has to remove it again.
TEST(SplashTiming, FadeLevels) {
  struct Case {
    int64_t t;
    int32_t start, end;
    bool cyclic;
    int32_t level;
  } cases[] = {
      {-1, 0, 500, false, 0},      {0, 0, 500, false, 0},       {250, 0, 500, false, 127},
      {499, 0, 500, false, 254},   {500, 0, 500, false, 255},   {90000, 0, 500, false, 255},
      {499, 500, 1000, false, 0},  {750, 500, 1000, false, 127}, {700, 700, 700, false, 255},
      // Cycling every 800 ms: up over 300, down over 300, then dark.
      {150, 0, 300, true, 127},    {300, 0, 300, true, 255},    {450, 0, 300, true, 127},
      {599, 0, 300, true, 0},      {700, 0, 300, true, 0},      {800, 0, 300, true, 0},
      {950, 0, 300, true, 127},    {50, 100, 400, true, 0},     {250, 100, 400, true, 127},
      {1200, 100, 400, true, 255}, {5, 0, 0, true, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplashFadeLevel(c.t, c.start, c.end, c.cyclic), c.level)
        << c.t << " in " << c.start << ".." << c.end << (c.cyclic ? " cyclic" : "");

  int32_t levels[4];
  // Here the four fades run one after another, 500 ms each. At 1250 ms the third is 250 ms in, and
  // 250 * 255 / 500 is cut to 127.
  SplashGlowLevels(1250, false, levels);
  EXPECT_EQ(std::vector<int32_t>(levels, levels + 4), (std::vector<int32_t>{255, 255, 127, 0}));
  // The starts are 0, 100, 200 and 300 ms. At 250 ms the first gives 250 * 255 / 300 = 212.5, cut
  // to 212; the fourth has not begun.
  SplashGlowLevels(250, true, levels);  // fades of 300 ms, 100 ms apart
  EXPECT_EQ(std::vector<int32_t>(levels, levels + 4), (std::vector<int32_t>{212, 127, 42, 0}));
}

TEST(SplashLayout, ScaleFactorAndWindowPlacement) {
  // From 96 dpi up, dpi / 96 is rounded to a whole factor with halves going up: 144 is 1.5 and
  // gives 2, 240 is 2.5 and gives 3. The rows at 48 dpi and below give fractions, and 0 dpi falls
  // back to 1.
  struct Factor {
    double dpi;
    double k;
  } factors[] = {{96, 1}, {120, 1}, {144, 2}, {192, 2}, {240, 3}, {72, 1}, {48, 0.5}, {47, 0.5}, {30, 0.25}, {0, 1}};
  for (const Factor& f : factors) EXPECT_EQ(SplashScaleFactor(f.dpi), f.k) << f.dpi << " dpi";

  // The scaled picture is centred: at 144 dpi it is 842 wide, and (1920 - 842) / 2 = 539. Halves
  // go towards minus infinity, so truncation would be off by one at negative positions. A picture
  // larger than the monitor is allowed to stick out on both sides.
  struct Placement {
    LSplashRect monitor;
    double dpi;
    LSplashRect window;
  } placements[] = {
      {{0, 0, 1920, 1080}, 144, {539, 312, 539 + 842, 312 + 456}},
      {{-1920, 0, 0, 1080}, 96, {-1171, 426, -1171 + 421, 426 + 228}},  // 749.5 rounds down
      {{0, 0, 400, 200}, 96, {-11, -14, -11 + 421, -14 + 228}},          // -10.5 rounds down too
  };
  for (const Placement& p : placements) {
    LSplashRect r = SplashWindowRect(p.monitor, kSplashPictureWidth, kSplashPictureHeight, p.dpi);
    EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int32_t>{p.window.left, p.window.top, p.window.right, p.window.bottom}))
        << p.dpi << " dpi";
  }
}

// As a vector the four edges can be compared in one step and are printed when they differ.
std::vector<int32_t> Edges(const LSplashRect& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST(SplashLayout, PictureUnitsScaleWithTheWindow) {
  LSplashLayout layout;
  // The window is twice the 421 by 228 picture, so one picture unit is two pixels.
  ComputeSplashLayout(842, 456, kSplashPictureWidth, kSplashPictureHeight, LSplashVariant{}, &layout);
  EXPECT_EQ(layout.cx, 2.0);
  EXPECT_EQ(Edges(layout.glow), (std::vector<int32_t>{0, 174, 138, 264}));
  EXPECT_EQ(Edges(layout.chevrons[0]), (std::vector<int32_t>{0, 194, 46, 244}));
  EXPECT_EQ(Edges(layout.chevrons[3]), (std::vector<int32_t>{90, 194, 136, 244}));
  EXPECT_EQ(Edges(layout.logo), (std::vector<int32_t>{664, 320, 818, 430}));  // 154 wide, 600:430
  EXPECT_EQ(Edges(layout.title), (std::vector<int32_t>{180, 182, 816, 254}));
  EXPECT_EQ(Edges(layout.text), (std::vector<int32_t>{20, 320, 818, 456}));
  EXPECT_EQ(std::u16string(layout.titleFont.face), u"MS Shell Dlg 2");
  // Positive, hence the height of the whole character cell by the Windows font convention; the
  // other title font below uses the negative form.
  EXPECT_EQ(layout.titleFont.height, 72);
  EXPECT_EQ(layout.titleFont.weight, 700);
  EXPECT_EQ(layout.textFont.height, 28);

  LSplashVariant white{true, true, false};
  ComputeSplashLayout(842, 456, kSplashPictureWidth, kSplashPictureHeight, white, &layout);
  // The logo is now 96 wide and keeps its ratio: 96 * 430 / 600 = 68.8, cut to a height of 68.
  EXPECT_EQ(Edges(layout.logo), (std::vector<int32_t>{698, 56, 794, 124}));
  EXPECT_EQ(layout.text.top, 308);
  EXPECT_EQ(layout.textFont.height, 26);
  EXPECT_EQ(std::u16string(layout.titleFont.face), u"Segoe UI");
  EXPECT_EQ(layout.titleFont.height, -64);  // character height
  EXPECT_EQ(layout.titleFont.weight, 600);
  // The middle of the chevrons, (194 + 244) / 2, so title and arrows share one axis.
  EXPECT_EQ(layout.titleMiddleY, 219.0);

  LSplashPoint outline[6];
  SplashChevronOutline({0, 194, 46, 244}, outline);
  EXPECT_EQ(outline[1].x, 23.0f);
  EXPECT_EQ(outline[2].y, 219.0f);
  EXPECT_EQ(outline[4].y, 244.0f);
  EXPECT_EQ(outline[5].x, 23.0f);
}

TEST(SplashLayout, CustomPictureRulesOutWhiteAndModernVariants) {
  ScopedKeyStore store;
  // This stored text turns all three flags on, so the second call shows which of them a custom
  // picture takes away.
  WriteSettingString(u"Software", u"SVar", u"GIUfEj7aSbqi");
  LSplashVariant variant = ChooseSplashVariant(false);
  EXPECT_TRUE(variant.white && variant.modernTitle && variant.shortGlow);
  variant = ChooseSplashVariant(true);
  EXPECT_FALSE(variant.white);
  EXPECT_FALSE(variant.modernTitle);
  EXPECT_TRUE(variant.shortGlow);

  ScratchFolder folder;
  // Points the lookup at an empty folder, so a picture in the real user's data folder cannot
  // affect the result.
  ScopedEnv data("XDG_DATA_HOME", folder.Native());
  char16_t path[260];
  EXPECT_FALSE(FindCustomSplashPicture(path));
  // These bytes are no real image: the lookup succeeds without decoding the file.
  WriteBytes(folder.Native("QVX Software/Roduvido/Shared/splash.jpg"), "jpeg");
  ASSERT_TRUE(FindCustomSplashPicture(path));
  EXPECT_EQ(U8(path), folder.Native("QVX Software/Roduvido/Shared/splash.jpg"));
}

TEST(SplashLayout, ColoursByVariant) {
  // Red is the lowest byte, so 0x342820 reads backwards as 32, 40, 52. The white variant uses its
  // own link colour and ignores the one passed in.
  LSplashColors white = ChooseSplashColors({true, false, false}, true, 0x123456);
  EXPECT_EQ(white.title, 0x342820);  // RGB(32, 40, 52)
  EXPECT_EQ(white.text, 0x7A736E);
  EXPECT_EQ(white.link, 0x786450);
  LSplashColors faded = ChooseSplashColors({}, true, kSplashSystemColor);
  EXPECT_EQ(faded.title, kSplashSystemColor);
  EXPECT_EQ(faded.text, 0x646464);
  EXPECT_EQ(faded.link, 0xC00000);  // RGB(0, 0, 192) without themes
  EXPECT_EQ(faded.glowFill, 0x00D6FFu);
  EXPECT_EQ(faded.chevron, 0x00F9FFu);
  // With themes in use, the colour passed in becomes the link colour.
  LSplashColors themed = ChooseSplashColors({}, false, 0x123456);
  EXPECT_EQ(themed.text, kSplashSystemColor);
  EXPECT_EQ(themed.link, 0x123456);
}

TEST(SplashLayout, TextsWithAndWithoutDistributor) {
  ScopedKeyStore store;
  char16_t title[260], version[260], distributor[260], link[260];
  FormatSplashTexts(title, version, distributor, link);
  EXPECT_EQ(U8(title), "Roduvido");
  EXPECT_EQ(U8(version), "Rezorovi Divozidovaru v18.65 64bit");
  EXPECT_EQ(U8(distributor), "Distributed by QVX Software");
  EXPECT_EQ(U8(link), "www.qvxsoftware.example/roduvido");

  const char16_t* key = u"Software\\QVX Software\\Roduvido\\Distributor";
  WriteRegistryString(kKeyRootLocalMachine, key, u"Name", u"Acme Media");
  WriteRegistryString(kKeyRootLocalMachine, key, u"Contact", u"acme.example");
  FormatSplashTexts(title, version, distributor, link);
  EXPECT_EQ(U8(distributor), "Distributed by Acme Media");
  EXPECT_EQ(U8(link), "acme.example");
}

int32_t g_askedFor = 0;
class FakeArtwork : public LSplashArtwork {
 public:
  void Draw(LDrawContext*, const LSplashRect&, bool) override {}
};
// The loader is a plain function without a context argument, so the requested number is passed out
// through a global. The test deletes the object it gets back.
LSplashArtwork* LoadFake(int32_t resource) {
  g_askedFor = resource;
  return new FakeArtwork;
}

TEST(SplashArtwork, LogoOnlyWithARegisteredLoader) {
  EXPECT_EQ(LoadSplashArtwork(kSplashLogoResource), nullptr);
  SetSplashArtworkLoader(&LoadFake);
  LSplashArtwork* artwork = LoadSplashArtwork(kSplashLogoResource);
  EXPECT_NE(artwork, nullptr);
  EXPECT_EQ(g_askedFor, 426);
  delete artwork;
  // The loader would otherwise stay registered for later tests in this process.
  SetSplashArtworkLoader(nullptr);
}

}  // namespace

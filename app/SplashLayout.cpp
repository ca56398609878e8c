/*
 * Works out the splash's variant, window rectangle, scaled layout, colours and texts as plain
 * values, and keeps no state between calls. Whether a custom picture exists feeds the variant
 * choice, and that variant then selects numbers in both the layout and the colours, so both need
 * the same one. The window size comes from a stepped screen scale, while the layout works from
 * whatever client size it is handed.
 */
#include "app/SplashLayout.h"

#include <cmath>

#include "app/Distributor.h"
#include "app/SplitTests.h"
#include "base/files/DataFolders.h"
#include "base/files/FileFacts.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// The logo artwork's view box.
constexpr int32_t kLogoUnitsWide = 600;
constexpr int32_t kLogoUnitsHigh = 430;

// The cast drops the fraction towards zero, for negative font heights too: 13 at 1.5 gives 19, -32
// at 1.3 gives -41.
int32_t Scaled(double units, double factor) { return static_cast<int32_t>(units * factor); }

}  // namespace

bool FindCustomSplashPicture(char16_t* path) {
  char16_t folder[260];
  if (!GetSharedDataFolder(folder)) return false;
  return CombinePath(path, folder, u"splash.jpg") && FileExists(path);
}

LSplashVariant ChooseSplashVariant(bool customPicture) {
  LSplashVariant variant;
  // The switch is asked before customPicture is looked at, so its decision is drawn and stored
  // even when the custom picture then rules the variant out.
  variant.white = IsSplitTestOn(u"GIUf") && !customPicture;
  variant.modernTitle = IsSplitTestOn(u"Ej7a") && !customPicture;
  variant.shortGlow = IsSplitTestOn(u"Sbqi");
  return variant;
}

bool SplashUsesPlainPopup() { return IsSplitTestOn(u"Hyeb"); }

double SplashScaleFactor(double dotsPerInch) {
  double k = dotsPerInch / 96.0;
  if (k >= 1) return std::round(k);  // halves away from zero
  // Rounding the logarithm snaps to a power of two: 60 dots give k = 0.625, 1 / k = 1.6, log2
  // about 0.68, rounded to 1, so 0.5; 72 dots give about 0.42, rounded to 0, so 1. Zero or
  // negative input falls through to 1.
  if (k > 0) return 1.0 / std::exp2(std::round(std::log2(1.0 / k)));
  return 1.0;
}

LSplashRect SplashWindowRect(const LSplashRect& monitor, int32_t pictureWidth, int32_t pictureHeight,
                             double dotsPerInch) {
  double k = SplashScaleFactor(dotsPerInch);
  int32_t width = Scaled(pictureWidth, k);
  int32_t height = Scaled(pictureHeight, k);
  // A picture larger than the monitor makes the difference negative, and plain division would
  // round it up: -3 gives -2 here, not -1.
  auto halfDown = [](int64_t v) { return static_cast<int32_t>(v >= 0 ? v / 2 : -((-v + 1) / 2)); };
  LSplashRect rect;
  rect.left = monitor.left + halfDown(int64_t(monitor.right) - monitor.left - width);
  rect.top = monitor.top + halfDown(int64_t(monitor.bottom) - monitor.top - height);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  return rect;
}

void ComputeSplashLayout(int32_t clientWidth, int32_t clientHeight, int32_t pictureWidth, int32_t pictureHeight,
                         const LSplashVariant& variant, LSplashLayout* layout) {
  double cx = pictureWidth > 0 ? static_cast<double>(clientWidth) / pictureWidth : 1.0;
  double cy = pictureHeight > 0 ? static_cast<double>(clientHeight) / pictureHeight : 1.0;
  layout->cx = cx;
  layout->cy = cy;

  layout->titleFont = variant.modernTitle ? LSplashFont{u"Segoe UI", Scaled(-32, cx), 600}
                                          : LSplashFont{u"MS Shell Dlg 2", Scaled(36, cx), 700};
  layout->textFont = {u"MS Shell Dlg 2", Scaled(variant.white ? 13 : 14, cx), 400};

  LSplashRect& logo = layout->logo;
  logo.left = Scaled(variant.white ? 349 : 332, cx);
  logo.top = Scaled(variant.white ? 28 : 160, cy);
  logo.right = logo.left + Scaled(variant.white ? 48 : 77, cx);
  // The height follows from the already truncated width, not from cy, so the proportion holds when
  // cx and cy differ: 77 wide gives 77 * 430 / 600 = 55.
  logo.bottom = logo.top + (logo.right - logo.left) * kLogoUnitsHigh / kLogoUnitsWide;

  layout->glow = {0, Scaled(87, cy), Scaled(69, cx), Scaled(132, cy)};
  // Boxes 23 wide start 15 apart, so neighbours overlap. The last ends at 45 + 23 = 68, inside the
  // glow's 69; keep it so, because only the glow area is redrawn on a tick.
  for (int32_t i = 0; i < 4; ++i) {
    int32_t x = Scaled(15 * i, cx);
    layout->chevrons[i] = {x, Scaled(97, cy), x + Scaled(23, cx), Scaled(122, cy)};
  }

  layout->title = {Scaled(90, cx), Scaled(91, cy), clientWidth - Scaled(13, cx), Scaled(127, cy)};
  // Halfway between the chevrons' 97 and 122, left unrounded.
  layout->titleMiddleY = 109.5 * cy;
  layout->text = {Scaled(10, cx), Scaled(variant.white ? 154 : 160, cx), clientWidth - Scaled(12, cx), clientHeight};
}

void SplashChevronOutline(const LSplashRect& box, LSplashPoint points[6]) {
  float left = static_cast<float>(box.left), right = static_cast<float>(box.right);
  float top = static_cast<float>(box.top), bottom = static_cast<float>(box.bottom);
  float middleX = (left + right) / 2, middleY = (top + bottom) / 2;
  points[0] = {left, top};
  points[1] = {middleX, top};
  points[2] = {right, middleY};
  points[3] = {middleX, bottom};
  points[4] = {left, bottom};
  points[5] = {middleX, middleY};
}

LSplashColors ChooseSplashColors(const LSplashVariant& variant, bool textFade, int64_t themeLinkColor) {
  LSplashColors colors;
  colors.glowFill = Rgb(255, 214, 0);
  colors.chevron = Rgb(255, 249, 0);
  // The white variant returns early, so textFade and themeLinkColor have no effect on it.
  if (variant.white) {
    colors.title = Rgb(32, 40, 52);
    colors.text = Rgb(110, 115, 122);
    colors.link = Rgb(80, 100, 120);
    return colors;
  }
  if (textFade) colors.text = Rgb(100, 100, 100);
  colors.link = themeLinkColor != kSplashSystemColor ? themeLinkColor : Rgb(0, 0, 192);
  return colors;
}

bool SplashTextFadeOn() { return PickSplitTestVariant(u"LLIBSpltxtfadeon", u"LLIBSpltxtfadeoff"); }

void FormatSplashTexts(char16_t* title, char16_t* versionLine, char16_t* distributorLine, char16_t* link) {
  LFixedStringW target(title, 260);
  target.Append(u"Roduvido");
  target.Terminate();

  target = LFixedStringW(versionLine, 260);
  FormatString(&target, u"%s v18.65 64bit", FormatArgs(u"Rezorovi Divozidovaru").data());
  target.Terminate();

  char16_t name[260];
  ReadDistributorName(name, u"QVX Software");
  target = LFixedStringW(distributorLine, 260);
  FormatString(&target, u"Distributed by %s", FormatArgs(name).data());
  target.Terminate();

  ReadDistributorContact(link);
}

// What the splash window shows and where: its variant, its size on the
// screen, the picture-unit layout scaled to the window, colours and texts.
// The window and its drawing use these; they hold no window state.
#pragma once

#include <cstdint>

// Pixels, {left, top, right, bottom}.
struct LSplashRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct LSplashPoint {
  float x = 0, y = 0;
};

// The built-in picture's size; a custom picture brings its own.
inline constexpr int32_t kSplashPictureWidth = 421;
inline constexpr int32_t kSplashPictureHeight = 228;

// Variant flags, fixed when the window is attached.
struct LSplashVariant {
  bool white = false;        // white background instead of the picture
  bool modernTitle = false;  // the title in "Segoe UI"
  bool shortGlow = false;    // short, cycling chevron fades
};

// The custom picture "splash.jpg" in the shared data folder, into an array of
// 260; false when there is none.
bool FindCustomSplashPicture(char16_t* path);
// Asks the switches "GIUf" (white), "Ej7a" (modern title) and "Sbqi" (short
// glow); a custom picture rules out the white and modern-title variants.
LSplashVariant ChooseSplashVariant(bool customPicture);
// The switch "Hyeb": a plain popup window rather than one with a dialog frame.
bool SplashUsesPlainPopup();

// Screen dots per inch ÷ 96, whole from 1 up (halves away from zero), and
// below 1 the nearest 1 ÷ 2^n.
double SplashScaleFactor(double dotsPerInch);
// The picture scaled by that factor (truncated), centred on the monitor
// (halves rounded down).
LSplashRect SplashWindowRect(const LSplashRect& monitor, int32_t pictureWidth, int32_t pictureHeight,
                             double dotsPerInch);

struct LSplashFont {
  const char16_t* face = nullptr;
  int32_t height = 0;  // negative: character height
  int32_t weight = 0;
};

// Positions in picture units times cx = client width ÷ picture width and
// cy = client height ÷ picture height, truncated to whole pixels.
struct LSplashLayout {
  double cx = 0, cy = 0;
  LSplashFont titleFont;
  LSplashFont textFont;  // the version and distributor lines, and the link
  LSplashRect logo;      // the logo artwork, its 600 × 430 proportion kept
  LSplashRect glow;      // redrawn alone on every animation tick
  LSplashRect chevrons[4];
  // The title's box; in the modern-title variant the drawer moves it so that
  // the middle of the letter "M" sits at titleMiddleY.
  LSplashRect title;
  double titleMiddleY = 0;
  // The text lines start at its top, each moving down by its own height.
  LSplashRect text;
};

void ComputeSplashLayout(int32_t clientWidth, int32_t clientHeight, int32_t pictureWidth, int32_t pictureHeight,
                         const LSplashVariant& variant, LSplashLayout* layout);
// A chevron's closed outline on its box: top-left corner, top middle, right
// middle, bottom middle, bottom-left corner, centre.
void SplashChevronOutline(const LSplashRect& box, LSplashPoint points[6]);

// Colours are 0x00BBGGRR; kSplashSystemColor means the system's text colour.
inline constexpr int64_t kSplashSystemColor = -1;

struct LSplashColors {
  uint32_t glowFill = 0;
  uint32_t chevron = 0;  // drawn from transparent to this at the chevron's level
  int64_t title = kSplashSystemColor;
  int64_t text = kSplashSystemColor;
  int64_t link = kSplashSystemColor;
};

// textFade: the switch pair "LLIBSpltxtfadeon" / "LLIBSpltxtfadeoff";
// themeLinkColor: the theme's hyperlink colour, or kSplashSystemColor when
// themes are off.
LSplashColors ChooseSplashColors(const LSplashVariant& variant, bool textFade, int64_t themeLinkColor);
// Draws the text-fade switch pair.
bool SplashTextFadeOn();

// The title, the two text lines and the link text (the distributor's
// contact), each into an array of 260.
void FormatSplashTexts(char16_t* title, char16_t* versionLine, char16_t* distributorLine, char16_t* link);

/*
 * Reads and writes single user settings, supplying a default or a corrected value where the stored
 * one cannot be used. Numbers go through ReadSettingIntOrDefault, which rejects malformed text
 * instead of reading part of it. The capture functions check stored rectangles and windows against
 * the present screen and windows before returning them. Cache file ids and colour darkening are
 * here too. Two values last for the run: the answer of the split test and the random state, both
 * obtained on first use.
 */
#include "mainwindow/SettingsAccessors.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "app/CacheFolder.h"
#include "app/SplitTests.h"
#include "base/digests/Random.h"
#include "base/files/Paths.h"
#include "base/system/SettingsAccess.h"
#include "base/text/CharsetConversion.h"
#include "frame/ColourModels.h"

namespace {

constexpr const char16_t* kSettings = u"Settings";

// -1 not asked yet, else the switch's answer for the run.
int g_fawg = -1;

}  // namespace

// Accepts optional spaces, one sign, digits and trailing spaces; anything else gives the default,
// so "12px" is not read as 12.
int32_t ReadSettingIntOrDefault(const char16_t* section, const char16_t* name, int32_t defaultValue) {
  char16_t text[260];
  if (!ReadSettingString(section, name, u"", text) || !text[0]) return defaultValue;
  const char16_t* p = text;
  while (*p == u' ') ++p;
  bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  // Also catches a lone sign or text made only of spaces.
  if (*p < u'0' || *p > u'9') return defaultValue;
  int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + (*p - u'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    // 2147483648 passes because with a minus sign it is the smallest int32_t.
    if (value > 2147483648LL) return defaultValue;
  }
  while (*p == u' ') ++p;
  if (*p) return defaultValue;
  value = negative ? -value : value;
  // Rejects 2147483648 without a minus sign, which the loop let through.
  if (value > INT32_MAX || value < INT32_MIN) return defaultValue;
  return static_cast<int32_t>(value);
}

// Positions 4 and 5 count only while the split test is on; otherwise they read as 2. The stored
// setting is left alone, and the test is asked only when one of these values turns up.
int32_t GetAddClipPosition() {
  int32_t position = ReadSettingIntOrDefault(kSettings, u"AddClipPosition", 2);
  if (position == 4 || position == 5) {
    if (g_fawg < 0) g_fawg = IsSplitTestOn(u"Fawg") ? 1 : 0;
    if (!g_fawg) return 2;
  }
  return position;
}

void SetSilenceTrimming(bool on) { WriteSettingBool(kSettings, u"SilenceTrimming", on); }
void SetNormalization(bool on) { WriteSettingBool(kSettings, u"Normalization", on); }
void SetNoiseReduction(bool on) { WriteSettingBool(kSettings, u"NoiseReduction", on); }
void SetDereverb(bool on) { WriteSettingBool(kSettings, u"Dereverb", on); }

bool IsSingleClipPreview() {
  // The narrow layout forces a single preview, so SetSingleClipPreview has no visible effect on
  // this answer while it is on.
  if (ReadSettingBool(kSettings, u"MainWindowNarrowLayout", false)) return true;
  return ReadSettingBool(kSettings, u"SingleClipPreview", true);
}
void SetSingleClipPreview(bool on) { WriteSettingBool(kSettings, u"SingleClipPreview", on); }
bool IsCustomTabShown() { return ReadSettingBool(kSettings, u"ShowCustomTab", true); }
// Only 1 means shown; another number hides it, while missing or malformed text falls back to 1.
bool IsColorClassificationShown() { return ReadSettingIntOrDefault(kSettings, u"Showcolorclassification", 1) == 1; }

namespace {

// Builds the per-preview setting name, so preview 2 uses "PreviewShowPrevNext2". The getter and
// the setter both go through here and so agree on the key. The name must hold 40 units.
void PrevNextName(int32_t preview, char16_t* name) {
  char narrow[40];
  std::snprintf(narrow, sizeof narrow, "PreviewShowPrevNext%d", preview);
  Utf8ToWideN(name, narrow, 40);
}

}  // namespace

bool IsPreviewShowPrevNext(int32_t preview) {
  char16_t name[40];
  PrevNextName(preview, name);
  return ReadSettingBool(kSettings, name, false);
}

void SetPreviewShowPrevNext(int32_t preview, bool on) {
  char16_t name[40];
  PrevNextName(preview, name);
  WriteSettingBool(kSettings, name, on);
}

bool IsSequenceWindowShown() { return ReadSettingBool(kSettings, u"ShowSequenceWindow", true); }
void SetShowSequenceWindow(bool on) { WriteSettingBool(kSettings, u"ShowSequenceWindow", on); }

// Classes other than 1, 2 and 6 share the "Other" colour. Stored colours must be decimal text, as
// hexadecimal is rejected by the parser: 0x62C04A is written 6471754.
uint32_t GetAudioClassColor(int32_t audioClass) {
  const char16_t* name = u"Other";
  int32_t fallback = 0x62C04A;
  if (audioClass == 1) {
    name = u"Voice";
    fallback = 0x538AEB;
  } else if (audioClass == 2) {
    name = u"Music";
    fallback = 0xF58F5E;
  } else if (audioClass == 6) {
    name = u"Percussion";
    fallback = 0xF07B94;
  }
  return static_cast<uint32_t>(ReadSettingIntOrDefault(u"ClipClassificationColor", name, fallback));
}

void GetScreenCaptureSelection(char16_t* out) {
  LScreenRect screen = GetAppWindowHost()->VirtualScreen();
  char narrow[120];
  std::snprintf(narrow, sizeof narrow, "%d x %d Virtual Desktop", screen.right - screen.left,
                screen.bottom - screen.top);
  char16_t fallback[120];
  Utf8ToWideN(fallback, narrow, 120);
  ReadSettingString(kSettings, u"ScreenCaptureSelected", fallback, out);
}

// Returns false and the whole screen when the stored rectangle is empty or inverted; true means
// the result comes from the stored one.
bool FitCaptureRect(const LScreenRect& stored, const LScreenRect& screen, LScreenRect* rect) {
  if (stored.left >= stored.right || stored.top >= stored.bottom) {
    *rect = screen;
    return false;
  }
  // Moved, not shrunk, into the screen unless it is larger than the screen.
  auto fit = [](int32_t low, int32_t high, int32_t screenLow, int32_t screenHigh, int32_t* outLow) {
    // With a screen from 0 to 1920, a stored 1800 to 2200 keeps its size of 400 and moves to 1520
    // to 1920. A stored 100 to 2500 is cut to 1920 and starts at 0.
    int32_t size = std::min(high - low, screenHigh - screenLow);
    if (low < screenLow) {
      *outLow = screenLow;
    } else if (high > screenHigh) {
      *outLow = screenHigh - size;
    } else {
      *outLow = low;
    }
    return size;
  };
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = fit(stored.left, stored.right, screen.left, screen.right, &left);
  int32_t height = fit(stored.top, stored.bottom, screen.top, screen.bottom, &top);
  *rect = {left, top, left + width, top + height};
  return true;
}

// Each missing edge falls back to the same edge of the screen, so with nothing stored the result
// is the full virtual screen.
bool GetScreenCaptureRect(LScreenRect* rect) {
  LScreenRect screen = GetAppWindowHost()->VirtualScreen();
  LScreenRect stored;
  stored.left = ReadSettingIntOrDefault(kSettings, u"ScreenCaptureLeft", screen.left);
  stored.top = ReadSettingIntOrDefault(kSettings, u"ScreenCaptureTop", screen.top);
  stored.right = ReadSettingIntOrDefault(kSettings, u"ScreenCaptureRight", screen.right);
  stored.bottom = ReadSettingIntOrDefault(kSettings, u"ScreenCaptureBottom", screen.bottom);
  return FitCaptureRect(stored, screen, rect);
}

namespace {

// Seeded once per run from the system's random source.
LFastRandomState* g_random = nullptr;

uint64_t NextRandom() {
  if (!g_random) g_random = SeedFastRandom();
  return FastRandomNext(g_random);
}

}  // namespace

// The file name is the id in lowercase hexadecimal without padding, so 255 gives "ff". Fails when
// there is no cache folder.
bool GetCacheFilePath(char16_t* out, uint64_t id) {
  char16_t folder[260];
  if (!GetCacheFolder(folder)) return false;
  char narrow[24];
  std::snprintf(narrow, sizeof narrow, "%llx", static_cast<unsigned long long>(id));
  char16_t name[24];
  Utf8ToWideN(name, narrow, 24);
  return CombinePath(out, folder, name);
}

// Draws random ids until one has no file in the cache folder, and gives up with 0 after 1000
// tries. Zero is skipped as an id because it stands for failure. The file itself is not created
// here.
uint64_t NewCacheFileId() {
  for (int i = 0; i < 1000; ++i) {
    uint64_t id = NextRandom();
    char16_t path[260];
    if (!id || !GetCacheFilePath(path, id)) continue;
    struct stat info;
    if (stat(LUtf8Buf(path).text, &info) != 0) return id;
  }
  return 0;
}

// Scales the luma to 55 percent and passes hue and chroma on unchanged. The lowest byte is the
// first channel on the way in and out, and the top byte of the result is zero.
uint32_t DarkenColor(uint32_t color) {
  const uint8_t rgb[3] = {static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                          static_cast<uint8_t>((color >> 16) & 0xFF)};
  LHueChromaLuma hcy = RgbToHueChromaLuma(rgb);
  uint8_t out[3];
  HueChromaLumaToRgb(hcy.hue, hcy.chroma, hcy.luma * 0.55f, out);
  return out[0] | (out[1] << 8) | (static_cast<uint32_t>(out[2]) << 16);
}

// Returns the stored window only if it still exists and its title equals the stored caption. The
// title is compared because a handle number can later belong to another window; a window that has
// changed its title is therefore refused too.
PlatformWindow GetScreenCaptureWindow() {
  char16_t text[260];
  ReadSettingString(kSettings, u"ScreenCaptureHWND", u"0", text);
  uint64_t handle = 0;
  // Reading stops at the first character that is not a digit, so empty text gives handle 0 and no
  // window.
  for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) handle = handle * 10 + (*p - u'0');
  auto window = static_cast<PlatformWindow>(handle);
  if (!window || !PlatformIsWindow(window)) return 0;
  char16_t stored[260];
  char16_t current[260] = {};
  ReadSettingString(kSettings, u"ScreenCaptureWndCaption", u"", stored);
  PlatformGetWindowText(window, current, 260);
  for (int i = 0; i < 260; ++i) {
    if (stored[i] != current[i]) return 0;
    // Both texts are equal up to a shared terminator here, so what follows it in the buffers must
    // not be compared.
    if (!stored[i]) break;
  }
  return window;
}

// Caption and handle are written as a pair because GetScreenCaptureWindow needs both to match. A
// window that is null or gone stores an empty caption and handle 0, which clears the choice.
void SetScreenCaptureWindow(PlatformWindow window) {
  char16_t title[260] = {};
  bool exists = window && PlatformIsWindow(window);
  if (exists) PlatformGetWindowText(window, title, 260);
  WriteSettingString(kSettings, u"ScreenCaptureWndCaption", title);
  char narrow[24];
  std::snprintf(narrow, sizeof narrow, "%llu", exists ? static_cast<unsigned long long>(window) : 0ULL);
  char16_t text[24];
  Utf8ToWideN(text, narrow, 24);
  WriteSettingString(kSettings, u"ScreenCaptureHWND", text);
}

/*
 * Holds the swatches in memory and writes each stored one straight to the settings, a decimal
 * number per channel. The shared state is target, the slot for an explicit store: Load points it
 * at the first empty slot, or -1 if there is none, and Click moves it. SetToSwatch stores there
 * and sets explicitSwatch, which makes a later StoreOnOk prefer target to an empty slot. Both look
 * for an equal colour first and store nothing when they find one.
 */
#include "ui/control/ColorSwatches.h"

#include <cstdio>

#include "app/Settings.h"
#include "base/system/SettingsAccess.h"

namespace {

const char16_t kPalette[] = u"ColorPalette";

// "Swatch%d_<suffix>" as UTF-16.
void SwatchKey(int32_t index, char suffix, char16_t out[32]) {
  char narrow[32];
  std::snprintf(narrow, sizeof narrow, "Swatch%d_%c", index, suffix);
  int k = 0;
  for (; narrow[k]; ++k) out[k] = static_cast<char16_t>(narrow[k]);
  out[k] = 0;
}

// Sixteen characters hold the longest 32-bit number, eleven with its sign, and the terminator.
void WriteSwatchValue(int32_t index, char suffix, int32_t value) {
  char16_t key[32];
  SwatchKey(index, suffix, key);
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "%d", value);
  char16_t text[16];
  int k = 0;
  for (; narrow[k]; ++k) text[k] = static_cast<char16_t>(narrow[k]);
  text[k] = 0;
  WriteSettingString(kPalette, key, text);
}

int32_t ReadSwatchValue(int32_t index, char suffix) {
  char16_t key[32];
  SwatchKey(index, suffix, key);
  return ReadSettingInt(kPalette, key, 255);
}

}  // namespace

LColorSwatchSet::LColorSwatchSet(bool opacity) : opacity(opacity) { Load(); }

void LColorSwatchSet::Load() {
  target = -1;
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    LStoredSwatch& s = swatches[i];
    char16_t key[32];
    SwatchKey(i, 'R', key);
    // The red key alone decides whether a slot is filled. Other channels missing from the settings
    // read as 255, so a lone red of 10 loads as (10, 255, 255).
    if (SettingExists(kPalette, key)) {
      s.rgb[0] = static_cast<uint8_t>(ReadSwatchValue(i, 'R'));
      s.rgb[1] = static_cast<uint8_t>(ReadSwatchValue(i, 'G'));
      s.rgb[2] = static_cast<uint8_t>(ReadSwatchValue(i, 'B'));
      s.alpha = opacity ? static_cast<uint8_t>(ReadSwatchValue(i, 'A')) : 255;
      s.filled = true;
    } else {
      s = LStoredSwatch{};
      if (target < 0) target = i;
    }
  }
}

int32_t LColorSwatchSet::FindMatch(const uint8_t rgb[3], uint8_t alpha) const {
  for (int32_t i = 0; i < kColorSwatchCount; ++i) {
    const LStoredSwatch& s = swatches[i];
    if (!s.filled) continue;
    // At alpha 0 the colour cannot be seen, so its channels are not compared.
    if (s.alpha == 0 && alpha == 0) return i;
    if (s.rgb[0] == rgb[0] && s.rgb[1] == rgb[1] && s.rgb[2] == rgb[2] && s.alpha == alpha) return i;
  }
  return -1;
}

bool LColorSwatchSet::Click(int32_t index, uint8_t rgb[3], uint8_t* alpha) {
  if (index < 0 || index >= kColorSwatchCount) return false;
  // Clicking the target again keeps the edits made since (swatch 0 always
  // reloads).
  bool load = !(index == target && target != 0);
  // With slots 0 to 4 filled, Load leaves target at 5, so even a first click on 5 keeps the
  // working colour. Clicking a different empty slot loads its default, opaque white.
  if (load) {
    for (int k = 0; k < 3; ++k) rgb[k] = swatches[index].rgb[k];
    *alpha = swatches[index].alpha;
  }
  target = index;
  for (int32_t i = 0; i < kColorSwatchCount; ++i) swatches[i].selected = i == index;
  return load;
}

int32_t LColorSwatchSet::SetToSwatch(const uint8_t rgb[3], uint8_t alpha, int32_t* where) {
  int32_t match = FindMatch(rgb, alpha);
  if (match >= 0) {
    if (where) *where = match;
    return 1;
  }
  // Nothing is stored here, yet the caller still gets a position, the last swatch.
  if (target < 0) {
    if (where) *where = kColorSwatchCount - 1;
    return 2;
  }
  Store(target, rgb, alpha);
  explicitSwatch = true;
  if (where) *where = target;
  return 0;
}

// index must be within 0 to 11. Memory and settings are updated together, and the selected flag is
// left alone.
void LColorSwatchSet::Store(int32_t index, const uint8_t rgb[3], uint8_t alpha) {
  LStoredSwatch& s = swatches[index];
  for (int k = 0; k < 3; ++k) s.rgb[k] = rgb[k];
  // Without opacity the dialog's alpha is always 255, so "_A" is 255.
  s.alpha = opacity ? alpha : 255;
  s.filled = true;
  WriteSwatchValue(index, 'R', s.rgb[0]);
  WriteSwatchValue(index, 'G', s.rgb[1]);
  WriteSwatchValue(index, 'B', s.rgb[2]);
  WriteSwatchValue(index, 'A', s.alpha);
}

int32_t LColorSwatchSet::StoreOnOk(const uint8_t rgb[3], uint8_t alpha, LSwatchesFullQuestion ask, void* context) {
  bool doNotWarn = ReadSettingBool(u"Settings", u"SwatchesFullDoNotWarn", false);
  bool replace = ReadSettingBool(u"Settings", u"SwatchesFullReplace", false);
  int32_t firstEmpty = -1;
  for (int32_t i = 0; i < kColorSwatchCount && firstEmpty < 0; ++i)
    if (!swatches[i].filled) firstEmpty = i;
  // All slots are full and the remembered answer is not to replace, so the user is not asked.
  if (firstEmpty < 0 && doNotWarn && !replace) return -1;
  if (FindMatch(rgb, alpha) >= 0) return -1;
  if (explicitSwatch && target >= 0) {
    Store(target, rgb, alpha);
    return target;
  }
  if (firstEmpty >= 0) {
    Store(firstEmpty, rgb, alpha);
    return firstEmpty;
  }
  if (!doNotWarn) {
    bool never = false;
    // Without a question function the answer counts as no.
    bool yes = ask && ask(context, &never);
    WriteSettingBool(u"Settings", u"SwatchesFullDoNotWarn", never);
    // The answer is remembered only when the user asked not to be asked again; otherwise it
    // applies to this OK alone.
    if (never) WriteSettingBool(u"Settings", u"SwatchesFullReplace", yes);
    if (!yes) return -1;
  }
  // Swatch 0 is dropped and the rest move down one. The loop must run upwards: each slot is read
  // before it is overwritten, whereas running downwards would copy the last swatch into all the
  // others.
  for (int32_t i = 0; i + 1 < kColorSwatchCount; ++i) Store(i, swatches[i + 1].rgb, swatches[i + 1].alpha);
  Store(kColorSwatchCount - 1, rgb, alpha);
  return -2;
}

// The colour picker's twelve swatches kept in the settings (section
// "ColorPalette"): loading, a click that loads one into the dialog, "Set to
// Swatch" and the store made by OK. The dialog shows them in its patches.
#pragma once

#include <cstdint>

inline constexpr int32_t kColorSwatchCount = 12;
inline constexpr int32_t kFirstColorSwatchId = 2045;

struct LStoredSwatch {
  uint8_t rgb[3] = {255, 255, 255};
  uint8_t alpha = 255;
  bool filled = false;
  bool selected = false;
};

// What the OK path needs to ask the user when every swatch is in use:
// true to replace; *doNotAsk receives the "Do not ask me again" box.
using LSwatchesFullQuestion = bool (*)(void* context, bool* doNotAsk);

class LColorSwatchSet {
 public:
  // Loads the twelve from the settings; without opacity every alpha is 255.
  explicit LColorSwatchSet(bool opacity);

  void Load();
  // The index of the first filled swatch holding the colour (equal R, G, B
  // and alpha, or both alphas 0), else -1.
  int32_t FindMatch(const uint8_t rgb[3], uint8_t alpha) const;
  // A click on swatch i: true when the working colour must take the
  // swatch's colour (copied into rgb and alpha); the target becomes i.
  bool Click(int32_t index, uint8_t rgb[3], uint8_t* alpha);
  // "Set to Swatch": 0 stored into the target, 1 already stored (the
  // matching index in *where), 2 no target (every swatch filled and none
  // clicked).
  int32_t SetToSwatch(const uint8_t rgb[3], uint8_t alpha, int32_t* where);
  // OK: stores the colour where it belongs; the index stored, or -1 when
  // nothing was stored (-2 when all twelve shifted).
  int32_t StoreOnOk(const uint8_t rgb[3], uint8_t alpha, LSwatchesFullQuestion ask, void* context);

  LStoredSwatch swatches[kColorSwatchCount];
  int32_t target = 0;
  bool explicitSwatch = false;
  bool opacity = false;

 private:
  void Store(int32_t index, const uint8_t rgb[3], uint8_t alpha);
};

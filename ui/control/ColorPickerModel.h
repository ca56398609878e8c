// The colour picker's arithmetic: HsvToRgb, and LColorPickerModel, the
// dialog's working colour kept in step with its whole-number hue,
// saturation and value, the picks of the colour field, the hex text and
// the eyedropper's sample. The dialog's controls show what the model holds.
#pragma once

#include <cstdint>

// h in 0..1 (1 or more counts as 0), s and v in 0..1; rgb as R, G, B.
void HsvToRgb(float h, float s, float v, uint8_t rgb[3]);

// The field's modes: the ids of the dialog's mode radio buttons.
inline constexpr int32_t kPickModeHue = 2002;
inline constexpr int32_t kPickModeSaturation = 2008;
inline constexpr int32_t kPickModeValue = 2014;
inline constexpr int32_t kPickModeRed = 2020;
inline constexpr int32_t kPickModeGreen = 2026;
inline constexpr int32_t kPickModeBlue = 2032;

// The field's picks, as the codes of its two private messages.
inline constexpr int32_t kFieldPickSquare = 1;
inline constexpr int32_t kFieldPickStrip = 2;

// Hue 0..360, saturation and value 0..100 from a colour: round(h * 360),
// round(s * 100), round(v * 100 / 255).
void HsvIntsFromRgb(const uint8_t rgb[3], int32_t* hue, int32_t* saturation, int32_t* value);

// The position an up-down with that range reports after a number was
// typed into its edit: the number held within the range.
int32_t SpinPositionFor(int64_t typed, int32_t minimum, int32_t maximum);

class LColorPickerModel {
 public:
  LColorPickerModel(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);

  // From the colour: hue, saturation and value.
  void UpdateHsvFromRgb();
  // From hue, saturation and value: the colour (alpha kept).
  void UpdateRgbFromHsv();
  // The colour becomes (r, g, b), alpha kept, then UpdateHsvFromRgb.
  void SetRgb(uint8_t r, uint8_t g, uint8_t b);
  // A typed hue, saturation or value (index 0, 1, 2), held within its
  // range as the up-down holds it, then UpdateRgbFromHsv.
  void SetTypedHsv(int32_t index, int64_t typed);

  // A pick of the field (kFieldPickSquare with x, y inside the square, or
  // kFieldPickStrip with y) in the current mode; false and nothing changed
  // while the square has no size.
  bool OnFieldPick(int32_t code, int64_t wparam, int64_t lparam);

  // Six lower-case hex digits of the colour, NUL-terminated.
  void HexText(char16_t out[7]) const;
  // The typed hex text: 0 when taken (the first six digits, a shorter text
  // padded on the right with '0'), else the first character that is not a
  // hex digit, and the colour is unchanged.
  char16_t ParseHexText(const char16_t* text);

  // The eyedropper's release at a point of the screen: the colour takes
  // that one pixel (alpha kept); false and nothing changed when the point
  // lies outside the screen or nothing can be read there.
  bool PickScreenPixel(int32_t screenX, int32_t screenY);

  uint8_t rgb[3];
  uint8_t alpha;
  int32_t hue = 0;         // 0..360
  int32_t saturation = 0;  // 0..100
  int32_t value = 0;       // 0..100
  int32_t squareSize = 0;  // S, set by the dialog's layout
  int32_t mode = kPickModeHue;
};

// The balloon text for a character that is not a hex digit.
void FormatHexError(char16_t bad, char16_t* out, int32_t capacity);

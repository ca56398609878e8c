// LColorPickerDialog: the modal "Edit Colors" dialog. The colour shows in
// six synchronised ways (the field with its strip, a slider and a number
// for each of hue, saturation, value, red, green and blue), as six hex
// digits and in the "New"/"Current" preview; the eyedropper samples the
// pixel under the pointer anywhere on the screen and twelve swatches are
// kept in the settings. RunColorPickerModal opens it over the main window.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/control/ColorPickerControls.h"
#include "ui/control/ColorPickerModel.h"
#include "ui/control/ColorSwatches.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kColorFieldId = 2001;
inline constexpr int32_t kColorPreviewId = 2038;
inline constexpr int32_t kEyedropperId = 2039;
inline constexpr int32_t kOpacityTrackbarId = 2040;
inline constexpr int32_t kHexEditId = 2043;
inline constexpr int32_t kSetToSwatchId = 2061;

class LColorPickerDialog : public LWindow, public LFieldPickSink {
 public:
  // Without opacity: alpha stays 255.
  LColorPickerDialog(uint8_t r, uint8_t g, uint8_t b);
  // With the opacity controls.
  LColorPickerDialog(uint8_t r, uint8_t g, uint8_t b, uint8_t alpha);
  ~LColorPickerDialog() override;

  void OnInitDialog() override;
  void OnDestroy() override;
  bool OnOK() override;
  void OnHelp() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override;
  void OnFieldPick(int32_t code, int64_t wparam, int64_t lparam) override;
  // Places the controls in the client area and sizes the field's square.
  void Relayout();

  // The eyedropper: armed by its button, sampling at the next release.
  void ArmEyedropper();
  void ReleaseEyedropper(int32_t screenX, int32_t screenY);

  // After OK: the chosen colour.
  LColorPickerModel model;
  uint8_t start[3];
  uint8_t startAlpha;
  bool opacity;
  LColorSwatchSet swatches;
  bool eyedropperArmed = false;
  // The tips of the dialog's controls.
  PlatformWindow tooltip = 0;

  LColorField field;
  LColorPatch preview;
  LColorPatch swatchPatches[kColorSwatchCount];
  LGradientSlider sliders[6];  // hue, saturation, value, red, green, blue

 private:
  // Every control from the model, guarded against their notifications.
  void ShowColour(bool writeHex = true);
  void ReadSlider(int32_t index);
  void ReadEdit(int32_t index);
  int32_t busy = 0;
  LBalloonTip balloon;
};

// Where RunColorPickerModal finds the main window (registered at start-up
// by the layer that owns it).
using LMainWindowSource = PlatformWindow (*)();
void SetColorPickerMainWindowSource(LMainWindowSource source);
// Opens the dialog over owner (the main window when 0) on the colour
// (COLORREF); true and the colour written back on OK; false without an
// owner.
bool RunColorPickerModal(uint32_t* colorref, PlatformWindow owner = 0);

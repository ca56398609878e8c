// The "Format" page of the subtitle editor: the style of the selected
// subtitles (face, bold, italic, underline, colours, size, alignment,
// margins, outline, shadow, background). It owns no style: it keeps the
// values its controls show and the last value of each, and forwards a
// change to the editor as a command only when the value really changed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

class LSubtitlesDialog;
class LSubtitleClip;
class LWindowBase;

// Control ids, which are also the command ids the editor receives.
enum : uint16_t {
  kFmtBold = 1004,
  kFmtItalic = 1005,
  kFmtUnderline = 1006,
  kFmtTextColor = 1008,
  kFmtOutlineColor = 1010,
  kFmtShowOutline = 1011,
  kFmtShowShadow = 1012,
  kFmtSizeSpin = 1014,
  kFmtSizeField = 1015,
  kFmtScope = 1016,
  kFmtAlignTop = 1018,
  kFmtAlignBottom = 1020,
  kFmtAlignLeft = 1021,
  kFmtAlignRight = 1023,
  kFmtHMarginSpin = 1026,
  kFmtHMarginField = 1027,
  kFmtVMarginSpin = 1028,
  kFmtVMarginField = 1029,
  kFmtShowBackground = 1030,
  kFmtBackColor = 1031,
  kFmtBackOpacitySpin = 1034,
  kFmtBackOpacityField = 1035,
  kFmtFontList = 1003,
  kFmtFaceChanged = 3001,
};

// What the controls show.
struct LFormatControlValues {
  int32_t scope = 0;  // 0 "All subtitles", 1 "Selected subtitles"
  std::u16string face;
  bool bold = false, italic = false, underline = false;
  bool outline = false, shadow = false, background = false;
  int32_t size = 10, hmargin = 0, vmargin = 0, backOpacity = 100;
  int32_t textColor = 0xFFFFFF, outlineColor = 0, shadowColor = 0, backColor = 0;
  int32_t vAlign = 2, hAlign = 1;  // the pressed buttons
};

// Shown percentage of a stored opacity: ceil(max(v, 1) * 100 / 255).
int32_t OpacityPercent(int32_t stored);
// Stored opacity of a percentage p (its low byte): trunc(p * 0.01 * 255).
uint8_t OpacityFromPercent(int32_t percent);
// The number fields' rule: not empty, one optional leading "-", digits only,
// within [minimum, maximum]; a lone "-" reads as 0.
bool IsValidSpinText(const std::u16string& text, int32_t minimum, int32_t maximum);

class LSubtitleFormatPanel {
 public:
  LSubtitleFormatPanel() = default;
  // The editor; without one every command and load is ignored.
  void SetEditor(LSubtitlesDialog* editor) { editor_ = editor; }

  // A control changed (the user, or a load): compares with the remembered
  // value and forwards the command to the editor when it differs.
  void OnCommand(uint16_t id);
  // Loads a subtitle's style into the controls (one subtitle selected).
  void ShowSubtitleStyle(const LSubtitleClip* subtitle);
  void RememberStyle(const LSubtitleClip& subtitle);
  void ClearButtons();
  void ClearHorizontalAlignButtons() { values.hAlign = -1; }
  void ClearVerticalAlignButtons() { values.vAlign = -1; }

  // The user's side, as the window's notifications call it and tests do:
  // set the control's value, then OnCommand.
  void SetSpin(uint16_t spinId, int32_t position);
  void SetCheck(uint16_t id, bool checked);
  void PressAlignment(uint16_t id);
  void ChooseFace(const std::u16string& face);
  void SetScope(int32_t scope) { values.scope = scope; }  // changes no subtitle

  // The window's controls follow the values (once the editor's window
  // exists; its template holds them).
  void AttachWindow(LWindowBase* window);
  void ShowControls(bool visible);
  void PushToControls();
  // Reads the control into the values and runs OnCommand; from the window.
  void OnControlNotify(uint16_t id, uint16_t code);
  // Enable rules: "selected" means the editor's list has a selected row.
  void UpdateEnabled(bool selected);

  LFormatControlValues values;

 private:
  void Forward(uint16_t id);
  void PressAlignmentButton(uint16_t id, uint16_t first, int32_t LFormatControlValues::*field,
                            void (LSubtitlesDialog::*set)(uint16_t));

  LSubtitlesDialog* editor_ = nullptr;
  PlatformWindow parent_ = 0;
  LWindowBase* window_ = nullptr;
  bool pushing_ = false;
  // The remembered values: a notification that repeats one is not forwarded.
  LFormatControlValues remembered_{0, u"", false, false, false, false, false, false, 0, 0, 0, 100};
};

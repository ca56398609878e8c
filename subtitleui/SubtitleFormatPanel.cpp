/*
 * Keeps two copies of the format values, the ones on show and the ones last passed on, and turns
 * control events into editor commands. A window event enters through OnControlNotify, which reads
 * the control into the shown values; OnCommand then compares them with the remembered copy and
 * forwards a difference, and the editor reads the new value back from the panel. In the other
 * direction ShowSubtitleStyle loads a clip and PushToControls writes the values to the window,
 * with pushing_ blocking the events this causes. Alignment buttons call the editor's setters
 * directly. Commands need an editor and control updates need a window.
 */
#include "subtitleui/SubtitleFormatPanel.h"

#include <algorithm>
#include <cmath>

#include "base/text/TextCompare.h"
#include "platform/Dialog.h"
#include "platform/controls/StandardControls.h"
#include "project/subtitles/SubtitleClip.h"
#include "subtitleui/SubtitlesDialog.h"
#include "subtitleui/SubtitleRows.h"
#include "ui/dark/DarkCheckBox.h"
#include "ui/window/WindowBase.h"

namespace {

// The controls of the page, first to last id (labels included).
constexpr int32_t kFirstPageId = 1002;
constexpr int32_t kLastPageId = 1038;

// The value a spin or check control of the page shows; null for others.
int32_t LFormatControlValues::*SpinField(uint16_t id) {
  // A pointer to member lets the caller read the same field in both the shown and the remembered
  // values. Only the spin ids are known here, not those of the edit fields beside them.
  switch (id) {
    case kFmtSizeSpin: return &LFormatControlValues::size;
    case kFmtHMarginSpin: return &LFormatControlValues::hmargin;
    case kFmtVMarginSpin: return &LFormatControlValues::vmargin;
    case kFmtBackOpacitySpin: return &LFormatControlValues::backOpacity;
    default: return nullptr;
  }
}

bool LFormatControlValues::*CheckField(uint16_t id) {
  switch (id) {
    case kFmtBold: return &LFormatControlValues::bold;
    case kFmtItalic: return &LFormatControlValues::italic;
    case kFmtUnderline: return &LFormatControlValues::underline;
    case kFmtShowOutline: return &LFormatControlValues::outline;
    case kFmtShowShadow: return &LFormatControlValues::shadow;
    case kFmtShowBackground: return &LFormatControlValues::background;
    default: return nullptr;
  }
}

}  // namespace

int32_t OpacityPercent(int32_t stored) {
  // Raising 0 to 1 makes the lowest percentage 1. Adding 254 rounds up: 128 gives 13054 / 255 =
  // 51, and 255 gives exactly 100.
  const int32_t v = stored < 1 ? 1 : stored;
  return (v * 100 + 254) / 255;
}

uint8_t OpacityFromPercent(int32_t percent) {
  // Only the low byte counts, so 300 is taken as 44 and gives 112. The cast cuts the fraction: 50
  // gives 127.5 and is stored as 127, which OpacityPercent shows as 50 again.
  const int32_t n = percent & 0xFF;
  return static_cast<uint8_t>(static_cast<int32_t>(n * 0.01 * 255));
}

bool IsValidSpinText(const std::u16string& text, int32_t minimum, int32_t maximum) {
  if (text.empty()) return false;
  size_t i = text[0] == u'-' ? 1 : 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    // The cap keeps a long run of digits from overflowing. It lies far above any int32_t maximum,
    // so a capped number still fails the range check.
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{1} << 40);
  }
  if (text[0] == u'-') value = -value;
  return value >= minimum && value <= maximum;
}

// Only the id is passed. The editor takes the value itself from the panel, so it must be set
// before this call.
void LSubtitleFormatPanel::Forward(uint16_t id) {
  if (editor_) editor_->ApplyFormatSetting(id);
}

void LSubtitleFormatPanel::OnCommand(uint16_t id) {
  if (!editor_) return;
  switch (id) {
    case kFmtBold:
    case kFmtItalic:
    case kFmtUnderline:
    case kFmtShowOutline:
    case kFmtShowShadow:
    case kFmtShowBackground: {
      bool LFormatControlValues::*flag = CheckField(id);
      if (values.*flag == remembered_.*flag) return;
      // Remembered before forwarding, so a repeat of the same value that arrives while the editor
      // is at work is dropped.
      remembered_.*flag = values.*flag;
      Forward(id);
      return;
    }
    case kFmtSizeSpin:
    case kFmtHMarginSpin:
    case kFmtVMarginSpin:
    case kFmtBackOpacitySpin: {
      int32_t LFormatControlValues::*field = SpinField(id);
      if (values.*field == remembered_.*field) return;
      remembered_.*field = values.*field;
      Forward(id);
      return;
    }
    case kFmtFaceChanged:
      // Faces are compared without regard to case: "arial" after "Arial" is no change.
      if (TextEqualsNoCase(values.face.c_str(), remembered_.face.c_str())) return;
      remembered_.face = values.face;
      Forward(id);
      return;
    default:
      // The two button groups have adjoining id ranges, 1018 to 1020 and 1021 to 1023. Ids outside
      // both are ignored.
      if (id >= kFmtAlignTop && id <= kFmtAlignBottom) {
        PressAlignmentButton(id, kFmtAlignTop, &LFormatControlValues::vAlign, &LSubtitlesDialog::SetVerticalAlign);
      } else if (id >= kFmtAlignLeft && id <= kFmtAlignRight) {
        PressAlignmentButton(id, kFmtAlignLeft, &LFormatControlValues::hAlign, &LSubtitlesDialog::SetHorizontalAlign);
      }
      return;
  }
}

// Serves both alignment groups: first turns the id into an index (1019 - 1018 = 1), field names
// the value to compare, and set is the editor's setter for that direction.
void LSubtitleFormatPanel::PressAlignmentButton(uint16_t id, uint16_t first, int32_t LFormatControlValues::*field,
                                                void (LSubtitlesDialog::*set)(uint16_t)) {
  if (id - first == remembered_.*field) {
    // The click released the pressed button: press it again, send nothing.
    values.*field = remembered_.*field;
    PushToControls();
    return;
  }
  remembered_.*field = id - first;
  // The setters record no undo state and refresh neither preview nor recovery text, so these steps
  // are done here, with the undo state taken before the clips change.
  editor_->PushUndo();
  (editor_->*set)(id);
  editor_->SchedulePreviewRefresh();
  editor_->SaveRecoveryText();
}

void LSubtitleFormatPanel::SetSpin(uint16_t spinId, int32_t position) {
  int32_t LFormatControlValues::*field = SpinField(spinId);
  if (!field) return;
  // Positions are held to 0 to 100, and size to at least 1: 250 becomes 100, a size of 0 becomes
  // 1. The controls are updated before the command so that they show the limited number.
  values.*field = std::clamp(position, spinId == kFmtSizeSpin ? 1 : 0, 100);
  PushToControls();
  OnCommand(spinId);
}

void LSubtitleFormatPanel::SetCheck(uint16_t id, bool checked) {
  bool LFormatControlValues::*flag = CheckField(id);
  if (!flag) return;
  values.*flag = checked;
  PushToControls();
  OnCommand(id);
}

// Does not update the controls itself; both outcomes of PressAlignmentButton do, either directly
// or through the editor's setter.
void LSubtitleFormatPanel::PressAlignment(uint16_t id) {
  if (id >= kFmtAlignTop && id <= kFmtAlignBottom) values.vAlign = id - kFmtAlignTop;
  if (id >= kFmtAlignLeft && id <= kFmtAlignRight) values.hAlign = id - kFmtAlignLeft;
  OnCommand(id);
}

void LSubtitleFormatPanel::ChooseFace(const std::u16string& face) {
  values.face = face;
  PushToControls();
  OnCommand(kFmtFaceChanged);
}

void LSubtitleFormatPanel::ClearButtons() {
  // No button has index -1, so both alignment groups show nothing pressed.
  values.hAlign = values.vAlign = -1;
  values.bold = values.italic = values.underline = false;
  PushToControls();
}

// Uses the same conversions as ShowSubtitleStyle, so that OnCommand compares like with like.
// Colours and scope are left out because OnCommand never compares them.
void LSubtitleFormatPanel::RememberStyle(const LSubtitleClip& s) {
  remembered_.size = std::clamp(s.style.TextHeightPercent, 1, 100);
  remembered_.hmargin = s.hmargin;
  remembered_.vmargin = s.vmargin;
  remembered_.backOpacity = OpacityPercent(s.style.TextBackOpacity);
  // Bold means a weight of exactly 700; a clip with 600 shows as not bold.
  remembered_.bold = s.style.TextWeight == 700;
  remembered_.italic = s.style.TextItalic;
  remembered_.underline = s.style.TextUnderline;
  remembered_.outline = s.style.TextBorder;
  remembered_.shadow = s.style.TextShadow;
  remembered_.background = s.style.TextBackground;
  remembered_.vAlign = s.style.TextVerticalAlign;
  remembered_.hAlign = s.style.TextHorizontalAlign;
  remembered_.face = s.style.TextFace;
}

void LSubtitleFormatPanel::ShowSubtitleStyle(const LSubtitleClip* subtitle) {
  if (!subtitle || !editor_) return;
  const int32_t scope = values.scope;
  // The editor picks its clips by this value, so it is set to the selected subtitles for the whole
  // load and the user's choice is put back afterwards.
  values.scope = 1;
  values.face = subtitle->style.TextFace[0] ? subtitle->style.TextFace : u"Arial";
  // A clip without a face is shown as Arial, and the command passes that on to the editor when the
  // remembered face differs.
  if (!subtitle->style.TextFace[0]) OnCommand(kFmtFaceChanged);
  values.bold = subtitle->style.TextWeight == 700;
  values.italic = subtitle->style.TextItalic;
  values.underline = subtitle->style.TextUnderline;
  values.textColor = subtitle->style.TextColor;
  values.outlineColor = subtitle->style.TextBorderColor;
  values.shadowColor = subtitle->style.TextShadowColor;
  values.backColor = subtitle->style.TextBackColor;
  values.outline = subtitle->style.TextBorder;
  values.shadow = subtitle->style.TextShadow;
  values.background = subtitle->style.TextBackground;
  // Loading the numbers reaches the editor like any change, but records no
  // undo state and touches the selected subtitles only.
  const bool undoable = editor_->FormatEditsUndoable();
  editor_->SetFormatEditsUndoable(false);
  values.size = std::clamp(subtitle->style.TextHeightPercent, 1, 100);
  OnCommand(kFmtSizeSpin);
  values.backOpacity = OpacityPercent(subtitle->style.TextBackOpacity);
  OnCommand(kFmtBackOpacitySpin);
  values.hmargin = subtitle->hmargin;
  OnCommand(kFmtHMarginSpin);
  values.vmargin = subtitle->vmargin;
  OnCommand(kFmtVMarginSpin);
  // Restores the setting found above rather than true, so a caller that had undo switched off
  // keeps it off.
  editor_->SetFormatEditsUndoable(undoable);
  // Calls the setter directly because OnCommand would push an undo state for an alignment. A
  // stored value outside 0 to 2 is limited first, so 5 becomes 2, and is written to the selected
  // clips in that form.
  editor_->SetVerticalAlign(static_cast<uint16_t>(kFmtAlignTop + std::clamp(subtitle->style.TextVerticalAlign, 0, 2)));
  editor_->SetHorizontalAlign(static_cast<uint16_t>(kFmtAlignLeft + std::clamp(subtitle->style.TextHorizontalAlign, 0, 2)));
  values.scope = scope;
  // Comes last so that the next control event is compared with this clip and not with the one
  // shown before.
  RememberStyle(*subtitle);
  PushToControls();
}

void LSubtitleFormatPanel::AttachWindow(LWindowBase* window) {
  // A null window detaches the panel: with parent_ at 0 the methods that touch controls return at
  // once, while the values go on working.
  window_ = window;
  parent_ = window ? window->hwnd : 0;
}

void LSubtitleFormatPanel::ShowControls(bool visible) {
  if (!parent_) return;
  for (int32_t id = kFirstPageId; id <= kLastPageId; ++id) {
    // Ids in the range that have no control are skipped.
    if (PlatformWindow item = PlatformGetDlgItem(parent_, id)) PlatformShowWindow(item, visible ? SW_SHOW : SW_HIDE);
  }
}

void LSubtitleFormatPanel::PushToControls() {
  if (!parent_ || pushing_) return;
  // Setting a field's text can raise EN_CHANGE. While this flag is up OnControlNotify ignores such
  // events, which would otherwise read half-updated controls back into the values.
  pushing_ = true;
  // Through SetCheckBox: the dark theme's buttons keep their own state.
  auto check = [&](int32_t id, bool on) { SetCheckBox(window_, id, on ? 1 : 0); };
  check(kFmtBold, values.bold);
  check(kFmtItalic, values.italic);
  check(kFmtUnderline, values.underline);
  check(kFmtShowOutline, values.outline);
  check(kFmtShowShadow, values.shadow);
  check(kFmtShowBackground, values.background);
  for (int32_t i = 0; i < 3; ++i) {
    check(kFmtAlignTop + i, values.vAlign == i);
    check(kFmtAlignLeft + i, values.hAlign == i);
  }
  PlatformSetDlgItemText(parent_, kFmtSizeField, DecimalText(values.size).c_str());
  PlatformSetDlgItemText(parent_, kFmtBackOpacityField, DecimalText(values.backOpacity).c_str());
  PlatformSetDlgItemText(parent_, kFmtHMarginField, DecimalText(values.hmargin).c_str());
  PlatformSetDlgItemText(parent_, kFmtVMarginField, DecimalText(values.vmargin).c_str());
  PlatformSendDlgItemMessage(parent_, kFmtScope, CB_SETCURSEL, static_cast<uint64_t>(values.scope), 0);
  if (!values.face.empty()) {
    const int64_t at = PlatformSendDlgItemMessage(parent_, kFmtFontList, CB_FINDSTRINGEXACT, static_cast<uint64_t>(-1),
                                                  reinterpret_cast<int64_t>(values.face.c_str()));
    // A face missing from the list selects the first entry, but values.face keeps its name.
    PlatformSendDlgItemMessage(parent_, kFmtFontList, CB_SETCURSEL, static_cast<uint64_t>(at < 0 ? 0 : at), 0);
  }
  pushing_ = false;
}

void LSubtitleFormatPanel::OnControlNotify(uint16_t id, uint16_t code) {
  if (!parent_ || pushing_) return;
  auto checked = [&](int32_t item) { return IsCheckBoxChecked(window_, item); };
  auto number = [&](int32_t item) {
    char16_t text[260] = {};
    PlatformGetDlgItemText(parent_, item, text, 260);
    int32_t value = 0;
    // Reads up to the first character that is not a digit. The cap of 100000 keeps the next
    // multiplication within int32_t.
    for (const char16_t* p = text; *p >= u'0' && *p <= u'9'; ++p) value = std::min(value * 10 + (*p - u'0'), 100000);
    return value;
  };
  switch (id) {
    case kFmtBold:
    case kFmtItalic:
    case kFmtUnderline:
    case kFmtShowOutline:
    case kFmtShowShadow:
    case kFmtShowBackground:
      if (code == BN_CLICKED) SetCheck(id, checked(id));
      break;
    case kFmtSizeField:
    case kFmtHMarginField:
    case kFmtVMarginField:
    case kFmtBackOpacityField:
      if (code == EN_CHANGE) {
        char16_t text[260] = {};
        PlatformGetDlgItemText(parent_, id, text, 260);
        const int32_t low = id == kFmtSizeField ? 1 : 0;
        // Each edit field's id is one above its spin's, such as 1015 and 1014, hence id - 1. Text
        // that is empty or out of range while the user types is ignored and the last good value
        // stays.
        if (IsValidSpinText(text, low, 100)) SetSpin(static_cast<uint16_t>(id - 1), number(id));
      }
      break;
    case kFmtScope:
      if (code == CBN_SELCHANGE) {
        values.scope = static_cast<int32_t>(PlatformSendDlgItemMessage(parent_, kFmtScope, CB_GETCURSEL, 0, 0));
      }
      break;
    case kFmtFontList:
      if (code == CBN_SELCHANGE) {
        char16_t text[260] = {};
        PlatformGetDlgItemText(parent_, kFmtFontList, text, 260);
        ChooseFace(text);
      }
      break;
    default:
      if (code == BN_CLICKED && ((id >= kFmtAlignTop && id <= kFmtAlignBottom) || (id >= kFmtAlignLeft && id <= kFmtAlignRight))) {
        PressAlignment(id);
      }
      break;
  }
}

void LSubtitleFormatPanel::UpdateEnabled(bool selected) {
  if (!parent_) return;
  auto enable = [&](int32_t first, int32_t last, bool on) {
    for (int32_t id = first; id <= last; ++id) {
      if (PlatformWindow item = PlatformGetDlgItem(parent_, id)) PlatformEnableWindow(item, on);
    }
  };
  // The order matters: this wide range is set first and later calls narrow parts of it. Moving it
  // down would undo them.
  enable(1002, 1025, selected);
  enable(1024, 1024, selected && values.hAlign != 1);
  // The horizontal margin is switched off for the middle alignment, index 1. With no button
  // pressed (-1) it stays available. The vertical margin follows the same rule.
  enable(1026, 1027, selected && values.hAlign != 1);
  enable(1025, 1025, selected && values.vAlign != 1);
  enable(1028, 1029, selected && values.vAlign != 1);
  enable(1030, 1038, selected);
  enable(1009, 1010, selected && values.outline);
  // Starts at 1031, after the background check box at 1030, which must stay usable to turn the
  // background on.
  enable(1031, 1035, selected && values.background);
  // The scope list lies inside the first range but must work without a selection, since "All
  // subtitles" needs none.
  enable(kFmtScope, kFmtScope, true);
}

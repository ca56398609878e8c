/*
 * Runs transition dialogs around a shared duration field that shows seconds while the caller's
 * value is in milliseconds. RunTransitionDialog registers the templates and opens the dialog,
 * InitTransitionDialog fills the field, and ValidateTransitionDuration checks it on OK and writes
 * the result back. The frame only borrows the caller's duration pointer, which must stay valid
 * while the dialog runs.
 */
#include "effectsui/TransitionDurationDialog.h"

#include <cstdio>
#include <string>

#include "effectsui/TransitionDialogTemplates.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/window/ControlValues.h"
#include "ui/window/DialogRunners.h"

namespace {

// Widens byte by byte, which is enough for the plain ASCII message it is used on.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

}  // namespace

LTransitionDialogFrame::LTransitionDialogFrame(PlatformWindow parent, int64_t* duration, int64_t maximum,
                                                     int32_t labelId, int32_t spinId)
    : labelId(labelId),
      spinId(spinId),
      duration(duration),
      maximum(maximum),
      parent(parent),
      emptyAllowed(duration && *duration == 0) {}

void LTransitionDialogFrame::OnInitDialog() { InitTransitionDialog(this, u"Transition Duration"); }

bool LTransitionDialogFrame::OnOK() { return ValidateTransitionDuration(this); }

void LTransitionDialogFrame::OnHelp() { OpenHelpTopic(u"transitions"); }

// Runs the same check as the OK button, so a bad duration keeps the dialog open here too.
void LTransitionDialogFrame::OnEnter() {
  if (OnOK()) End(IDOK);
}

void InitTransitionDialog(LTransitionDialogFrame* dialog, const char16_t* title) {
  SetWindowTitle(dialog, title);
  dialog->field.owner = dialog;
  dialog->field.Attach(dialog, dialog->spinId);
  // A dialog that sets decimals to 0 gets 3.
  dialog->field.decimals = static_cast<uint8_t>(dialog->decimals == 0 ? 3 : dialog->decimals);
  dialog->field.Step(0);
  dialog->field.minimum = dialog->minimum * 0.001;
  dialog->field.maximum = dialog->maximum * 0.001;
  if (dialog->emptyAllowed) {
    // The field starts empty: an untouched OK keeps the caller's 0.
    PlatformSetDlgItemText(dialog->hwnd, dialog->spinId + 1, u"");
    return;
  }
  const double seconds = *dialog->duration * 0.001;
  // A duration outside the range is not put into the field.
  if (seconds >= dialog->field.minimum && seconds <= dialog->field.maximum) dialog->field.SetValue(seconds);
}

bool ValidateTransitionDuration(LTransitionDialogFrame* dialog) {
  const int32_t editId = dialog->spinId + 1;
  if (dialog->emptyAllowed) {
    std::u16string text;
    GetItemTextString(dialog, editId, &text);
    // Returns without writing, so the caller's duration stays 0.
    if (text.empty()) return true;
  }
  const double ms = GetBuddyEditDouble(dialog, dialog->spinId) * 1000.0;
  // The extra 1.0 admits a fraction that the cast then cuts: with a maximum of 5000, 5000.9 is
  // stored as 5000 and 5001 is refused. Checking the range as a double first keeps huge values and
  // NaN away from the cast.
  if (ms >= static_cast<double>(dialog->minimum) && ms < static_cast<double>(dialog->maximum) + 1.0) {
    const auto whole = static_cast<int64_t>(ms);
    if (whole >= dialog->minimum && whole <= dialog->maximum) {
      *dialog->duration = whole;
      return true;
    }
  }
  char message[128];
  std::snprintf(message, sizeof message, "Please input a number between %.3f and %.3f", dialog->minimum * 0.001,
                dialog->maximum * 0.001);
  ShowBalloonTipOnItem(dialog->hwnd, &dialog->balloon, dialog->spinId, Widen(message).c_str(), TTI_WARNING,
                       u"Invalid duration");
  return false;
}

bool RunTransitionDialog(LTransitionDialogFrame* dialog, int32_t templateId) {
  // The pointer is checked before the dialog opens because InitTransitionDialog reads through it.
  if (!dialog->duration || !RegisterTransitionDialogTemplates()) return false;
  const bool ok = RunResourceDialogModal(dialog, dialog->parent, templateId);
  DestroyBalloonTip(&dialog->balloon);
  return ok;
}

bool RunTransitionDurationDialog(PlatformWindow parent, int64_t* duration, int64_t maximum) {
  LTransitionDialogFrame dialog(parent, duration, maximum, 103, 101);
  return RunTransitionDialog(&dialog, kDurationDialogTemplate);
}

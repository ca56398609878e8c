// "Transition Duration" and the frame every transition properties dialog is
// built on: the duration field in seconds (3 decimals, at least 2 ms, at
// most the caller's maximum), its OK check with the "Invalid duration"
// balloon, and the transitions help topic.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/dark/NumericEdit.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kDurationDialogTemplate = 121;
inline constexpr int64_t kShortestTransitionMs = 2;

class LTransitionDialogFrame : public LWindow, public LNumberEditOwner {
 public:
  // duration is the caller's, in milliseconds, written only by a good OK;
  // a duration of 0 starts the field empty and lets an empty field pass.
  LTransitionDialogFrame(PlatformWindow parent, int64_t* duration, int64_t maximum, int32_t labelId,
                            int32_t spinId);
  void OnInitDialog() override;
  bool OnOK() override;
  bool OnCancel() override { return true; }
  void OnHelp() override;
  // Enter in the duration field is OK.
  void OnEnter() override;

  int32_t labelId;
  int32_t spinId;
  LNumberEdit field;
  int64_t* duration;
  int64_t minimum = kShortestTransitionMs;
  int64_t maximum;
  PlatformWindow parent;
  int32_t decimals = 3;
  bool emptyAllowed;
  LBalloonTip balloon;
};

// Title, the field bound to its up-down and edit, its range in seconds and
// the caller's duration when it lies in that range.
void InitTransitionDialog(LTransitionDialogFrame* dialog, const char16_t* title);
// The OK check every transition dialog ends with: true stores the field's
// milliseconds (fraction cut) in the caller's duration; false leaves the
// dialog open with the balloon on the field.
bool ValidateTransitionDuration(LTransitionDialogFrame* dialog);

// Runs "Transition Duration" modally; true when the user confirmed, the
// duration then holding the new value.
bool RunTransitionDurationDialog(PlatformWindow parent, int64_t* duration, int64_t maximum);

// Runs a derived dialog on its template, after making sure the templates
// are known; true on OK.
bool RunTransitionDialog(LTransitionDialogFrame* dialog, int32_t templateId);

/*
 * Lets the user edit a transition's corner and duration in one dialog shared by page curl and page
 * flip. RunCornerDialog unpacks the two flag characters and the duration into the dialog's
 * members, OnInitDialog shows them, and OnOK reads the controls back into the members. The
 * transition itself is written only after the dialog ends with OK, so cancelling leaves it
 * untouched. Durations are milliseconds in the data and seconds on screen.
 */
#include "ui/window/CornerTransitionDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/window/DialogItems.h"
#include "ui/window/DialogRunners.h"

namespace {

constexpr int64_t kShortestDurationMs = 2;
// The order is part of the logic: an entry's index is 2 for a top corner plus 1 for a left one,
// which OnInitDialog and OnOK both compute with.
const char16_t* const kCorners[] = {u"Bottom Right", u"Bottom Left", u"Top Right", u"Top Left"};

std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The edit's text as seconds; false when it is not a number.
bool ParseSeconds(const char16_t* text, double* seconds) {
  std::string narrow;
  for (const char16_t* p = text; *p; ++p) {
    if (*p > 0x7F) return false;
    narrow.push_back(static_cast<char>(*p));
  }
  char* end = nullptr;
  *seconds = std::strtod(narrow.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // Something must have been parsed, and only spaces or tabs may follow it: "1.5 " passes, while
  // "1.5s" and an empty text fail.
  return end && end != narrow.c_str() && *end == 0;
}

bool RunCornerDialog(LCornerTransition* transition, PlatformWindow owner, int64_t maximumMs, bool flip) {
  if (!transition || transition->flags.size() != 2) return false;
  // A stored duration above the maximum is lowered before it is shown. A duration of 0 means none
  // is set, and only then may the field be left empty.
  const int64_t duration = std::min(transition->durationMs, maximumMs);
  LPageCurlDialog dialog(flip, transition->flags[0] == u'1', transition->flags[1] == u'1', duration,
                         kShortestDurationMs, maximumMs, duration == 0);
  if (!RunResourceDialogModal(&dialog, owner, kCornerDialogId)) return false;
  transition->flags = {dialog.left ? u'1' : u'0', dialog.top ? u'1' : u'0'};
  transition->durationMs = dialog.durationMs;
  return true;
}

}  // namespace

LPageCurlDialog::LPageCurlDialog(bool flip, bool left, bool top, int64_t durationMs, int64_t minimumMs,
                                 int64_t maximumMs, bool emptyAllowed)
    : flip(flip),
      left(left),
      top(top),
      durationMs(durationMs),
      minimumMs(minimumMs),
      maximumMs(maximumMs),
      emptyAllowed(emptyAllowed) {}

void LPageCurlDialog::OnInitDialog() {
  PlatformSetWindowText(hwnd, flip ? u"Page Flip Properties" : u"Page Curl Properties");
  const PlatformWindow combo = PlatformGetDlgItem(hwnd, kCornerComboId);
  for (const char16_t* corner : kCorners) PlatformSendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(corner));
  // Top left gives 2 + 1 = 3, the last entry.
  PlatformSendMessage(combo, CB_SETCURSEL, static_cast<uint64_t>((top ? 2 : 0) + (left ? 1 : 0)), 0);
  char text[32] = "";
  // An unset duration shows as an empty field rather than 0.000; 1500 ms shows as 1.500.
  if (durationMs != 0 || !emptyAllowed) std::snprintf(text, sizeof text, "%.3f", durationMs / 1000.0);
  SetDialogItemText(this, kCornerDurationEditId, Widen(text).c_str());
}

bool LPageCurlDialog::OnOK() {
  const int64_t selection = PlatformSendDlgItemMessage(hwnd, kCornerComboId, CB_GETCURSEL, 0, 0);
  // With no selection the corner stays as it was. The corner is taken even when the duration below
  // is refused, but it reaches only the dialog's members.
  if (selection >= 0) {
    top = selection > 1;
    left = (selection & 1) != 0;
  }
  char16_t text[260] = {};
  GetDialogItemText(this, kCornerDurationEditId, text);
  // An accepted empty field leaves durationMs at the value the dialog was opened with.
  if (text[0] == 0 && emptyAllowed) return true;
  double seconds = 0;
  const bool number = ParseSeconds(text, &seconds);
  const double ms = seconds * 1000.0;
  // The half millisecond on each side admits values that round into the range: with a minimum of
  // 2, an entry of 0.0016 is 1.6 ms and is accepted as 2.
  if (!number || ms < static_cast<double>(minimumMs) - 0.5 || ms > static_cast<double>(maximumMs) + 0.5) {
    char message[128];
    std::snprintf(message, sizeof message, "Please input a number between %.3f and %.3f", minimumMs / 1000.0,
                  maximumMs / 1000.0);
    ShowBalloonTipOnItem(hwnd, &balloon, kCornerDurationEditId, Widen(message).c_str(), TTI_ERROR,
                         u"Invalid duration");
    return false;
  }
  // Adding 0.5 rounds to the nearest millisecond. The clamp catches the upper edge: with a maximum
  // of 5000, 5000.5 would otherwise become 5001.
  durationMs = std::clamp<int64_t>(static_cast<int64_t>(ms + 0.5), minimumMs, maximumMs);
  return true;
}

bool RunPageCurlDialog(LCornerTransition* transition, PlatformWindow owner, int64_t maximumMs) {
  return RunCornerDialog(transition, owner, maximumMs, false);
}

bool RunPageFlipDialog(LCornerTransition* transition, PlatformWindow owner, int64_t maximumMs) {
  return RunCornerDialog(transition, owner, maximumMs, true);
}

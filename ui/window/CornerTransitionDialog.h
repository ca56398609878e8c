// The properties dialogs of the page-curl and page-flip transitions: the
// corner the effect starts from and the transition's duration. The
// transition keeps the corner as two "1"/"0" characters (a left corner,
// then a top corner) and the duration in milliseconds.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kCornerDialogId = 123;
inline constexpr int32_t kCornerDurationSpinId = 101;
inline constexpr int32_t kCornerDurationEditId = 102;
inline constexpr int32_t kCornerDurationLabelId = 103;
inline constexpr int32_t kCornerComboId = 104;

// What the dialogs change of a transition.
struct LCornerTransition {
  std::u16string flags;  // exactly two characters, else no dialog opens
  int64_t durationMs = 0;
};

// The page: "Page Curl Properties" or "Page Flip Properties", the four
// corners and the duration field (seconds with 3 decimals).
class LPageCurlDialog : public LWindow {
 public:
  LPageCurlDialog(bool flip, bool left, bool top, int64_t durationMs, int64_t minimumMs, int64_t maximumMs,
                  bool emptyAllowed);
  void OnInitDialog() override;
  // Takes the corner, then refuses a duration outside the range with a
  // balloon on the edit.
  bool OnOK() override;

  bool flip;
  bool left, top;
  int64_t durationMs, minimumMs, maximumMs;
  bool emptyAllowed;
  LBalloonTip balloon;
};

// Shows the dialog for the transition over owner (maximum in ms); true and
// the transition changed when the user chose OK.
bool RunPageCurlDialog(LCornerTransition* transition, PlatformWindow owner, int64_t maximumMs);
bool RunPageFlipDialog(LCornerTransition* transition, PlatformWindow owner, int64_t maximumMs);

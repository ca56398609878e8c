// A small modal dialog asking for one line of text: the caption, a label
// over the edit field, OK, Cancel and Help (shown only with a help topic).
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/BalloonTip.h"
#include "ui/window/WindowBase.h"

// The caller's buffer: its text is the start value and receives the result
// (at most 259 characters and the NUL).
inline constexpr int32_t kTextInputCapacity = 260;

inline constexpr int32_t kTextInputLabel = 101;
inline constexpr int32_t kTextInputEdit = 102;

class LTextInputDialog : public LWindow {
 public:
  void OnInitDialog() override;
  bool OnOK() override;
  void OnHelp() override;
  void Layout(int32_t x, int32_t y, int32_t width, int32_t height) override;

  char16_t* text = nullptr;
  const char16_t* title = u"";
  const char16_t* label = nullptr;      // null: the title and a colon
  const char16_t* helpTopic = nullptr;  // null: no Help button
  const char16_t* cueText = nullptr;
  const char16_t* okText = u"OK";
  const char16_t* emptyError = nullptr;  // null: an empty text is taken
  LBalloonTip balloon;
};

// True when the dialog ended with OK.
bool ShowTextInputDialog(char16_t* text, const char16_t* title, PlatformWindow owner, const char16_t* label,
                         const char16_t* helpTopic);
// "Enter User Preset Name": refuses an empty name with "Please provide a
// preset name.".
bool AskPresetName(char16_t* text, PlatformWindow owner, const char16_t* helpTopic);

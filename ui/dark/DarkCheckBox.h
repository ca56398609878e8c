// Dark check boxes and radio buttons: owner-drawn "Button" controls whose
// check state lives in an LDarkButton on their user data, and the two
// operations the whole program uses to set and read a check box, dark or
// native.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

class LDarkButton {
 public:
  explicit LDarkButton(PlatformWindow button, bool radio);
  // Stores the state and repaints; checking a radio button unchecks the
  // other dark radio buttons ("Style" 9) of its group.
  void SetChecked(uint8_t state);

  PlatformWindow button = 0;
  uint8_t hot = 0;
  uint8_t check = 0;
  uint8_t pressed = 0;
};

// The state object of a dark check box or radio button, or null.
LDarkButton* DarkButtonOf(PlatformWindow button);

void DarkThemeCheckBox(LWindowBase* window, int32_t id);
void DarkThemeRadioButton(LWindowBase* window, int32_t id);
// Dark: the state object's check byte (push-like: user data bit 0 and the
// native state); otherwise the native state. 0 when a dark control has no
// state object.
int32_t SetCheckBox(LWindowBase* window, int32_t id, uint8_t state);
bool IsCheckBoxChecked(LWindowBase* window, int32_t id);

int64_t DarkCheckBoxProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t DarkRadioButtonProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);

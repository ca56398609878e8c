// The dark-theme installers the run-time control creation hands each new
// control to. Each does nothing when the window's dark theme is off. Each
// lives with its control: DarkStatic.h, DarkPushButton.h, DarkEdit.h,
// DarkComboBox.h, DarkTabControl.cpp (tab controls and size grips).
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

// A static's style words.
struct LStaticStyle {
  uint32_t style = 0;
  uint32_t exStyle = 0;
};

void DarkThemeStatic(LWindowBase* window, int32_t id, const LStaticStyle& style, uint32_t textColour,
                     uint32_t background, uint32_t secondColour);
void DarkThemeButton(LWindowBase* window, int32_t id);
void DarkThemeSeparator(LWindowBase* window, int32_t id);
void DarkThemeMultilineEdit(LWindowBase* window, int32_t id);
void DarkThemeComboBox(LWindowBase* window, int32_t id);
// DarkThemeTrackbar is the real one, in DarkTrackbar.h.
void DarkThemeTabControl(LWindowBase* window, int32_t id);
void DarkThemeSizeGrip(LWindowBase* window, PlatformWindow grip);

// The subclass of a command link drawn as a radio button: keeps the note
// static ("SubControlId") just below the button ("ControlId") of its
// "DialogParent" whenever the button moves, and takes its properties away
// when the button is destroyed.
int64_t CommandLinkEmulationProc(PlatformWindow button, uint32_t message, uint64_t wparam, int64_t lparam);

// "LDBEdit": a horizontal level bar in decibels with a draggable thumb and,
// in its usual form, a right-aligned field at its left where the level is
// typed ("-6dB"). Level, range and reference live in the window's extra
// bytes as words at 0, 2 (maximum), 4 (minimum) and 6 (reference), low byte
// signed dB; the field's handle at 8. Style bits 0xB make the bar-only form.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

inline constexpr const char16_t* kDbEditClassName = u"LDBEdit";
inline constexpr int32_t kDbEditFieldId = 100;
inline constexpr int32_t kDbEditFieldWidth = 56;

// Registers the class once; later calls change nothing.
void RegisterDBEditClass();
int64_t DBEditProc(PlatformWindow control, uint32_t message, uint64_t wparam, int64_t lparam);

class LDBEdit {
 public:
  static int32_t Level(PlatformWindow control);
  static int32_t Minimum(PlatformWindow control);
  static int32_t Maximum(PlatformWindow control);
  // Clamped to the range; repaints the span between old and new thumb.
  // Sends no notification.
  static void SetLevel(PlatformWindow control, int32_t level);
  // The level into the field as "%ddB".
  static void UpdateText(PlatformWindow control);
  static void SetLevelFromX(PlatformWindow control, int32_t x);
  // The field's text read leniently: digits, '-' signs, everything else
  // skipped; empty is 0 dB. A changed level is set and notified once.
  static void ReadBuddyText(PlatformWindow control);
  static PlatformWindow Buddy(PlatformWindow control);
  // The level a field's text gives (-127..127).
  static int32_t ParseLevelText(const char16_t* text);
};

// Nothing on a light window: otherwise the control is painted dark and its
// field gets the dark colours and border.
void DarkThemeDBEdit(LWindowBase* window, int32_t id);
int64_t DarkDBEditProc(PlatformWindow control, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t DarkDBEditInputProc(PlatformWindow field, uint32_t message, uint64_t wparam, int64_t lparam);

// Dark combo boxes: the closed field, its drop button and the list's items
// painted dark, for drop-down lists and for drop-down combos with an edit.
// A combo without owner-drawn items is made anew with them (only while it
// holds no items). Item separators drawn as a line under listed items.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
struct LMessageArgs;
struct LMessageHandlerData;

struct LDarkComboState {
  PlatformWindow combo = 0;
  PlatformWindow edit = 0;  // the editable form's edit
  PlatformWindow list = 0;
  uint8_t pressed = 0;
  uint8_t hot = 0;
  uint8_t ownerDrawsItems = 1;
  uint8_t editable = 0;
};

void DarkThemeComboBox(LWindowBase* window, int32_t id);
void DarkThemeEditableComboBox(LWindowBase* window, int32_t id);
// The state of a dark combo, or null.
LDarkComboState* DarkComboStateOf(PlatformWindow combo);
// Keeps up to ten item indexes on the combo's "Separator" record; the
// eleventh is ignored. The first raises the item height by 3.
void AddComboSeparator(LWindowBase* window, int32_t id, int32_t item);
// Raises the combo's item height to its font's ascent + descent.
void FitComboItemHeight(LWindowBase* window, int32_t id);

int64_t DarkComboProc(PlatformWindow combo, uint32_t message, uint64_t wparam, int64_t lparam);
int64_t DrawDarkComboItem(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);

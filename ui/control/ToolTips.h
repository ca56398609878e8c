// Tooltips of dialog controls: one "tooltips_class32" window per dialog,
// made on the first tool, with a tool per control; a control whose id is in
// the dialog's key table shows "text (key)". And the tracking tip that keeps
// its whole width on the screen.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"
#include "ui/window/KeyTable.h"

class LWindow;
struct LTrackingToolTip;

// One {key code, command or control id} entry of a key table.
using LKeyBinding = LKeyTableEntry;

struct LToolTipPair {
  int32_t controlId = 0;
  const char16_t* text = nullptr;
};

inline constexpr int32_t kToolTipTextMax = 259;
inline constexpr int64_t kNarrowTipWidth = 240;

// "text (key)" when the id has an entry in the table, else the text; at
// most 259 characters.
std::u16string ShortcutTipText(const char16_t* text, int32_t id, const LKeyBinding* keys, int32_t keyCount);

// Adds the control's tool, making the dialog's tooltip window on first use.
// False when the window could not be made or there is no control.
bool AddToolTip(LWindow* dialog, PlatformWindow* tooltip, PlatformWindow control, const char16_t* text);
bool AddShortcutToolTip(LWindow* dialog, PlatformWindow* tooltip, int32_t controlId, const char16_t* text,
                        const LKeyBinding* keys, int32_t keyCount);
// Pairs whose control is missing are skipped.
void AddToolTips(LWindow* dialog, PlatformWindow* tooltip, const LToolTipPair* pairs, int32_t pairCount,
                 const LKeyBinding* keys, int32_t keyCount);
// Changes an existing tool's text; nothing before the first tool.
void SetToolTipText(LWindow* dialog, PlatformWindow* tooltip, int32_t controlId, const char16_t* text,
                    const LKeyBinding* keys, int32_t keyCount);
void SetToolTipTextNoShortcut(LWindow* dialog, PlatformWindow* tooltip, int32_t controlId, const char16_t* text);
// The text of the control's tool ("" without one).
std::u16string GetToolTipText(PlatformWindow tooltip, PlatformWindow owner, PlatformWindow control);

// Changes the tracking tip's text only when it differs, so an unchanged
// tip does not flicker; true when it changed.
bool SetTrackingToolTipText(LTrackingToolTip& tip, const char16_t* text);
// The x at which a tip of that width starting at (x, y) stays inside the
// work area of the monitor nearest the point.
int32_t KeepTipOnScreenX(int32_t x, int32_t y, int32_t tipWidth);
// Shows the tracking tip at the screen point, moved left where its width
// would pass the screen's right edge; hidden while the dialog is hidden or
// its top window minimised.
bool MoveTrackingToolTip(PlatformWindow dialog, LTrackingToolTip& tip, const char16_t* text, int32_t x, int32_t y);

// The walk that themes a dialog's children by window class at
// WM_INITDIALOG, ShowDialogItem (a control shown or hidden with its dark
// companions) and the small drawing routines the dark controls share.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

// The installer the walk picks for a child; kNone leaves it to the
// dialog's own code.
enum class LDarkInstaller {
  kNone,
  kCheckBox,
  kGroupBox,
  kRadioButton,
  kButton,
  kSeparator,
  kLinkStatic,
  kStatic,
  kEditableComboBox,
  kComboBox,
  kTrackbar,
  kMultilineEdit,
  kEdit,
  kTabControl,
  kDbEdit,
};
// Reads the child's class (without regard to case), style and id. An edit
// with id 100 carrying "SkipInputInit" loses the property and is passed
// over; an "LDBEdit" without the edit-form bits marks its buddy so.
LDarkInstaller DarkInstallerFor(PlatformWindow child);

// Shows (hide false) or hides the dialog's control with its companions: a
// dark edit's scroll bar at id + 10000, a report list's or a tree's at id +
// 10000 and id + 20000; a dark scroll bar shows or hides its overlay and stays
// hidden itself, and so does a dark up-down with its replacement. The
// result of the last ShowWindow (a plain up-down is left alone).
bool ShowDialogItem(PlatformWindow dialog, int32_t id, bool hide);

// A 1-pixel outline inside the rectangle, and a 1-pixel line.
void DrawFrameRect(PlatformDc dc, const LRect& rect, uint32_t colour);
void DrawLine(PlatformDc dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
// The 16 x 16 arrow glyph of the dark bars centred in the box: 0 up,
// 1 down, 2 left, 3 right. Its pen lives for the process.
void DrawDarkArrow(PlatformDc dc, const LRect& box, int32_t direction);
// DrawText flags of a static's style word: word breaks unless an ellipsis
// bit is set, the alignment, SS_CENTERIMAGE as one centred line,
// SS_NOPREFIX.
uint32_t StaticTextFlags(uint32_t style);
// At most 259 characters of the text in the colour, left-aligned text.
void DrawStaticText(PlatformDc dc, const LRect& rect, const char16_t* text, uint32_t colour, uint32_t style);

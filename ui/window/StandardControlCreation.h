// Standard controls a window makes at run time: each is created in the
// window's font (CreateDialogControl) and handed to its dark-theme
// installer, which leaves it alone while the window's dark theme is off.
// Positions are the layout's; every operation answers the control, 0 when
// it could not be made.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/dark/DarkInstallers.h"

class LWindowBase;

PlatformWindow CreateStaticControl(LWindowBase* window, int32_t id, const char16_t* text, const LStaticStyle& style);
// A visible static that reports clicks (SS_NOTIFY).
PlatformWindow CreateNotifyStatic(LWindowBase* window, int32_t id, const char16_t* text);
// A static of the record's style without extended style.
PlatformWindow CreateStaticStyled(LWindowBase* window, int32_t id, const char16_t* text, const LStaticStyle& style);
// An icon static whose text names the icon resource ("#id").
PlatformWindow CreateIconStatic(LWindowBase* window, int32_t id, int32_t iconId);
// An empty "LPC" control of the record's styles.
PlatformWindow CreateCustomControl(LWindowBase* window, int32_t id, const LStaticStyle& style);
PlatformWindow CreateEtchedLine(LWindowBase* window, int32_t id);
// A multi-line edit without a text limit.
PlatformWindow CreateMultilineEdit(LWindowBase* window, int32_t id);
// A drop-down list; owner-drawn while the window's dark theme is on.
PlatformWindow CreateComboBoxControl(LWindowBase* window, int32_t id);
// An owner-drawn drop-down list; an item height other than 0 registers
// the measure handler first (negative: 16 vertical dialog units).
PlatformWindow CreateOwnerDrawList(LWindowBase* window, int32_t id, int32_t itemHeight);
// A horizontal trackbar without ticks and with a fixed thumb length (20
// pixels under Wine), or of the record's style.
PlatformWindow CreateTrackbar(LWindowBase* window, int32_t id);
PlatformWindow CreateTrackbarStyled(LWindowBase* window, int32_t id, const LStaticStyle& style);
// A tab control; the window stops clipping its children so the pages
// painted over the tabs show.
PlatformWindow CreateTabControl(LWindowBase* window, int32_t id);
// "OK" (default, id 1) and "Cancel" (id 2); with Help (id 9); the
// WithText forms give button 1 the caller's caption.
void CreateOkCancel(LWindowBase* window);
void CreateOkCancelHelp(LWindowBase* window);
void CreateOkCancelWithText(LWindowBase* window, const char16_t* okText);
void CreateOkCancelHelpWithText(LWindowBase* window, const char16_t* okText);
// A command link with its note under the text; where the system has no
// command links (before version 6, or under Wine) a top-aligned auto
// radio button with the note in a static at id + 1000 kept below it.
PlatformWindow CreateCommandLink(LWindowBase* window, int32_t id, const char16_t* text, const char16_t* note);

// What the shortcut tips dialog shows (the first start-up suggestion): its
// texts, the list of frequently used tools with their keys, and its layout
// in dialog units. The window framework builds the dialog from these.
#pragma once

#include <cstdint>

struct LShortcutTip {
  const char16_t* command;
  const char16_t* keys;
};

inline constexpr LShortcutTip kShortcutTips[] = {
    {u"New Project", u"Ctrl + N"},        {u"Open Project", u"Ctrl + O"},
    {u"Save Project", u"Ctrl + S"},       {u"Export Video", u"Ctrl + B"},
    {u"Undo", u"Ctrl + Z"},               {u"Redo", u"Ctrl + Y"},
    {u"Add File(s)", u"Ctrl + M"},        {u"Add Text Clip", u"Ctrl + T"},
    {u"Play/Pause Sequence", u"Space"},   {u"Split Selected Clip", u"Shift + L"},
};

inline constexpr char16_t kShortcutTipsTitle[] = u"Shortcut For Frequently Used Tools";
inline constexpr char16_t kShortcutTipsHeading[] = u"Boost your workflow with shortcuts.";
inline constexpr char16_t kShortcutTipsBody[] =
    u"Save time and work more efficiently by using keyboard shortcuts. Here's a handy list of the "
    u"shortcuts you rely on the most.";

// Controls: the frame line above the buttons, the heading, the body text;
// the buttons' ids are the dialog's results.
inline constexpr int32_t kShortcutTipsFrameId = 100;
inline constexpr int32_t kShortcutTipsHeadingId = 101;
inline constexpr int32_t kShortcutTipsBodyId = 102;
inline constexpr int32_t kShortcutTipsViewAll = 1;  // "View All Shortcuts": open the help page
inline constexpr int32_t kShortcutTipsClose = 2;    // "Close"
inline constexpr char16_t kShortcutTipsViewAllText[] = u"View All Shortcuts";
inline constexpr char16_t kShortcutTipsCloseText[] = u"Close";

// Layout in dialog units: the client area, the margins, and the key column
// to the right of the command names. The heading is 1.5 times the dialog
// font's height; without a dialog font it is "MS Shell Dlg 2", 8 points.
inline constexpr int32_t kShortcutTipsWidth = 260;
inline constexpr int32_t kShortcutTipsHeight = 224;
inline constexpr int32_t kShortcutTipsMargin = 7;
inline constexpr int32_t kShortcutTipsKeyColumn = 100;
inline constexpr double kShortcutTipsHeadingScale = 1.5;
inline constexpr char16_t kShortcutTipsFallbackFont[] = u"MS Shell Dlg 2";
inline constexpr int32_t kShortcutTipsFallbackPoints = 8;

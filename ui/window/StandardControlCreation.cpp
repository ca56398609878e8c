/*
 * Wraps control creation so that each kind gets its styles, any messages it needs at the start and
 * its dark theming in one call. Most functions pass through CreateDialogControl and, if that gives
 * a control, hand the window and id to a theme installer; the icon, custom and owner-drawn list
 * functions leave theming out. Two functions reach beyond the new control: the tab control changes
 * the parent's style, and the command link may add a second control and replace a window
 * procedure.
 */
#include "ui/window/StandardControlCreation.h"

#include <string>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/dark/DarkTrackbar.h"
#include "ui/window/DialogItems.h"
#include "ui/window/ReadyMadeHandlers.h"
#include "ui/window/WindowBase.h"

namespace {

// The three bytes are equal in each of these colours, so the order of red and blue makes no
// difference.
constexpr uint32_t kDarkText = 0xFFFFFF;
constexpr uint32_t kDarkBackground = 0x4B4B4B;
constexpr uint32_t kDarkSecond = 0x303030;
constexpr uint32_t kListStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST;
// CBS_HASSTRINGS keeps the item texts in the control although the owner paints them; without it an
// owner-drawn list stores only item data.
constexpr uint32_t kOwnerDrawBits = CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
constexpr uint32_t kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CENTER;
// The note below an emulated command link takes the button's id plus this, so button 120 also
// occupies 1120 and the window must keep that id free.
constexpr int32_t kNoteIdOffset = 1000;

PlatformWindow MakeStatic(LWindowBase* window, int32_t id, const char16_t* text, const LStaticStyle& style) {
  PlatformWindow made = CreateDialogControl(window, id, kStaticClassName, text, style.style, style.exStyle);
  if (made) DarkThemeStatic(window, id, style, kDarkText, kDarkBackground, kDarkSecond);
  return made;
}

void MakeButton(LWindowBase* window, int32_t id, const char16_t* text, uint32_t style) {
  if (CreateDialogControl(window, id, kButtonClassName, text, style, 0)) DarkThemeButton(window, id);
}

// Each button stands alone: if one cannot be made, the others are still tried and the caller is
// not told.
void MakeStandardButtons(LWindowBase* window, const char16_t* okText, bool help) {
  MakeButton(window, IDOK, okText, kButtonStyle | BS_DEFPUSHBUTTON);
  MakeButton(window, IDCANCEL, u"Cancel", kButtonStyle);
  if (help) MakeButton(window, IDHELP, u"Help", kButtonStyle);
}

}  // namespace

PlatformWindow CreateStaticControl(LWindowBase* window, int32_t id, const char16_t* text, const LStaticStyle& style) {
  return MakeStatic(window, id, text, style);
}

PlatformWindow CreateNotifyStatic(LWindowBase* window, int32_t id, const char16_t* text) {
  return MakeStatic(window, id, text, {WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0});
}

PlatformWindow CreateStaticStyled(LWindowBase* window, int32_t id, const char16_t* text, const LStaticStyle& style) {
  return MakeStatic(window, id, text, {style.style, 0});
}

PlatformWindow CreateIconStatic(LWindowBase* window, int32_t id, int32_t iconId) {
  const std::string digits = std::to_string(iconId);
  // A static with SS_ICON reads its text as a resource name, and "#" marks a number: 101 becomes
  // "#101". The digits are ASCII, so widening them one by one is enough.
  const std::u16string name = u"#" + std::u16string(digits.begin(), digits.end());
  return CreateDialogControl(window, id, kStaticClassName, name.c_str(), WS_CHILD | WS_VISIBLE | SS_ICON, 0);
}

PlatformWindow CreateCustomControl(LWindowBase* window, int32_t id, const LStaticStyle& style) {
  return CreateDialogControl(window, id, kLpcClassName, u"", style.style, style.exStyle);
}

PlatformWindow CreateEtchedLine(LWindowBase* window, int32_t id) {
  PlatformWindow made = CreateDialogControl(window, id, kStaticClassName, u"", WS_CHILD | WS_VISIBLE | SS_ETCHEDFRAME,
                                            WS_EX_TRANSPARENT);
  if (made) DarkThemeSeparator(window, id);
  return made;
}

PlatformWindow CreateMultilineEdit(LWindowBase* window, int32_t id) {
  PlatformWindow made =
      CreateDialogControl(window, id, kEditClassName, u"",
                          WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | ES_WANTRETURN | ES_MULTILINE,
                          WS_EX_CLIENTEDGE);
  if (!made) return 0;
  // Zero does not forbid typing; it lifts the default limit to the largest the control supports.
  PlatformSendMessage(made, EM_LIMITTEXT, 0, 0);
  DarkThemeMultilineEdit(window, id);
  return made;
}

PlatformWindow CreateComboBoxControl(LWindowBase* window, int32_t id) {
  // The theme is looked at before creation because a combo box cannot be made owner-drawn
  // afterwards. A list made while the theme is off therefore stays a plain one.
  const bool dark = window && window->darkTheme;
  PlatformWindow made =
      CreateDialogControl(window, id, kComboBoxClassName, u"", kListStyle | (dark ? kOwnerDrawBits : 0), 0);
  if (made && dark) DarkThemeComboBox(window, id);
  return made;
}

PlatformWindow CreateOwnerDrawList(LWindowBase* window, int32_t id, int32_t itemHeight) {
  // The measure request for a fixed-height list arrives while the control is being created, so a
  // handler added afterwards would miss it.
  if (itemHeight != 0) AddItemHeightHandler(window, id, itemHeight);
  return CreateDialogControl(window, id, kComboBoxClassName, u"", kListStyle | kOwnerDrawBits, 0);
}

PlatformWindow CreateTrackbar(LWindowBase* window, int32_t id) {
  return CreateTrackbarStyled(window, id, {WS_CHILD | WS_VISIBLE | TBS_NOTICKS | TBS_FIXEDLENGTH, 0});
}

PlatformWindow CreateTrackbarStyled(LWindowBase* window, int32_t id, const LStaticStyle& style) {
  // Only the normal style of the record is used; its extended style is ignored.
  PlatformWindow made = CreateDialogControl(window, id, kTrackbarClassName, u"", style.style, 0);
  if (!made) return 0;
  // The thumb length takes effect only with TBS_FIXEDLENGTH, which CreateTrackbar sets; callers
  // passing their own style need it too.
  if (IsRunningUnderWine()) PlatformSendMessage(made, TBM_SETTHUMBLENGTH, 20, 0);
  // The trackbar class of this layer has no background brush to clear:
  // it never erases, and its paint fills with the parent's colour brush.
  DarkThemeTrackbar(window, id);
  return made;
}

PlatformWindow CreateTabControl(LWindowBase* window, int32_t id) {
  PlatformWindow made = CreateDialogControl(window, id, kTabControlClassName, u"",
                                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0);
  if (!made) return 0;
  const int64_t style = PlatformGetWindowLong(window->hwnd, GWL_STYLE);
  // This changes the parent, not the tab control, and only once the control exists. The complement
  // is taken in 64 bits so that just this one bit is cleared.
  PlatformSetWindowLong(window->hwnd, GWL_STYLE, style & ~int64_t{WS_CLIPCHILDREN});
  DarkThemeTabControl(window, id);
  return made;
}

void CreateOkCancel(LWindowBase* window) { MakeStandardButtons(window, u"OK", false); }
void CreateOkCancelHelp(LWindowBase* window) { MakeStandardButtons(window, u"OK", true); }
void CreateOkCancelWithText(LWindowBase* window, const char16_t* okText) {
  MakeStandardButtons(window, okText, false);
}
void CreateOkCancelHelpWithText(LWindowBase* window, const char16_t* okText) {
  MakeStandardButtons(window, okText, true);
}

// A null text counts as an empty caption, and a null or empty note as none. The returned handle is
// the button in both forms; the emulated form's note is reached only by its own id.
PlatformWindow CreateCommandLink(LWindowBase* window, int32_t id, const char16_t* text, const char16_t* note) {
  const std::u16string caption = text ? text : u"";
  const bool hasNote = note && note[0];
  if (CurrentSystemVersion().major > 5 && !IsRunningUnderWine()) {
    // Caption and note share one text, split by a line break: "Save" with "Keep a copy" becomes
    // "Save\nKeep a copy".
    const std::u16string shown = hasNote ? caption + u"\n" + note : caption;
    PlatformWindow made =
        CreateDialogControl(window, id, kButtonClassName, shown.c_str(), kButtonStyle | BS_COMMANDLINK, 0);
    if (made) DarkThemeButton(window, id);
    return made;
  }
  PlatformWindow button = CreateDialogControl(window, id, kButtonClassName, caption.c_str(),
                                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_TOP | BS_AUTORADIOBUTTON, 0);
  // Leaving here means no note is made without its button.
  if (!button) return 0;
  if (hasNote) CreateStaticControl(window, id + kNoteIdOffset, note, {WS_CHILD | WS_VISIBLE, 0});
  // The property doubles as the mark of a button already subclassed. A second pass would record
  // the emulation procedure as its own predecessor.
  if (!PlatformGetProp(button, u"OldWndProc")) {
    // The procedure gets no object of its own, so the window and both ids travel as properties,
    // set before it is installed.
    PlatformSetProp(button, u"DialogParent", static_cast<int64_t>(window->hwnd));
    PlatformSetProp(button, u"ControlId", id);
    PlatformSetProp(button, u"SubControlId", id + kNoteIdOffset);
    // The previous procedure is kept before the subclass can be called.
    PlatformSetProp(button, u"OldWndProc", PlatformGetWindowLong(button, GWLP_WNDPROC));
    PlatformSetWindowLong(button, GWLP_WNDPROC, reinterpret_cast<int64_t>(&CommandLinkEmulationProc));
  }
  return button;
}

/*
 * Picks the dark installer for a child control from its window class, style bits and id, shows or
 * hides a control together with the dark windows tied to it, and holds the drawing routines the
 * dark controls share. Classifying is not a pure read: an "ldbedit" leaves a property on its
 * sibling with id 100, and the later look at that sibling uses the property up, so the result
 * depends on the order in which children are visited.
 */
#include "ui/dark/DarkThemeWalk.h"

#include <algorithm>
#include <string>

#include "platform/WindowClassName.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkScrollBar.h"
#include "ui/dark/DarkUpDown.h"

namespace {

// Folds only A to Z, by adding 32, so "LDBEdit" becomes "ldbedit"; the class tests in
// DarkInstallerFor therefore compare with lower-case names.
std::u16string Folded(PlatformWindow w) {
  char16_t name[261] = {};
  int32_t n = PlatformGetClassName(w, name, 261);
  std::u16string s(name, static_cast<size_t>(n));
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return s;
}

std::u16string Exact(PlatformWindow w) {
  char16_t name[261] = {};
  int32_t n = PlatformGetClassName(w, name, 261);
  return std::u16string(name, static_cast<size_t>(n));
}

constexpr const char16_t* kUpDownClass = u"msctls_updown32";
constexpr const char16_t* kSkipInputInit = u"SkipInputInit";

void ShowCompanion(PlatformWindow dialog, int32_t id, int32_t command) {
  if (LDarkScrollBar* dark = DarkScrollBarOf(PlatformGetDlgItem(dialog, id))) dark->ShowOverlay(command != SW_HIDE);
}

}  // namespace

LDarkInstaller DarkInstallerFor(PlatformWindow child) {
  const std::u16string name = Folded(child);
  const uint32_t style = static_cast<uint32_t>(PlatformGetWindowLong(child, GWL_STYLE));
  const int32_t id = static_cast<int32_t>(PlatformGetWindowLong(child, GWLP_ID));
  if (name == u"button") {
    // The low four bits hold one button type as a number, not separate flags, so the whole value
    // is compared: BS_AUTOCHECKBOX is 3 and BS_AUTORADIOBUTTON is 9. A push-like check box falls
    // through to kButton.
    uint32_t kind = style & 0xF;
    if (kind == BS_AUTOCHECKBOX && !(style & BS_PUSHLIKE)) return LDarkInstaller::kCheckBox;
    if (kind == BS_GROUPBOX) return LDarkInstaller::kGroupBox;
    if (kind == BS_AUTORADIOBUTTON) return LDarkInstaller::kRadioButton;
    return LDarkInstaller::kButton;
  }
  if (name == u"static") {
    // The SS_NOTIFY test comes before the picture test: a clickable icon
    // is link text.
    if ((style & SS_TYPEMASK) == SS_ETCHEDFRAME) return LDarkInstaller::kSeparator;
    if (style & SS_NOTIFY) return LDarkInstaller::kLinkStatic;
    // The first test matches types 14 and 15, the second each type with both low bits set, such as
    // 3 (SS_ICON).
    if ((style & 0xE) == 0xE || (style & 3) == 3) return LDarkInstaller::kNone;
    return LDarkInstaller::kStatic;
  }
  if (name == u"combobox") {
    if ((style & 3) == CBS_DROPDOWN) return LDarkInstaller::kEditableComboBox;
    if ((style & 3) == CBS_DROPDOWNLIST) return LDarkInstaller::kComboBox;
    return LDarkInstaller::kNone;
  }
  if (name == u"msctls_trackbar32") return LDarkInstaller::kTrackbar;
  if (name == u"edit") {
    if (style & ES_MULTILINE) return LDarkInstaller::kMultilineEdit;
    // An up-down's installer themes its buddy edit.
    PlatformWindow parent = PlatformGetAncestor(child, GA_PARENT);
    // The up-down is looked for one id below its buddy: for an edit with id 1001 the control 1000
    // is examined.
    PlatformWindow before = parent ? PlatformGetDlgItem(parent, id - 1) : 0;
    if (before && Exact(before) == kUpDownClass) return LDarkInstaller::kNone;
    if (id == 100 && PlatformGetProp(child, kSkipInputInit)) {
      // The mark works once; if it stayed, a later call for this edit would pass it over again.
      PlatformRemoveProp(child, kSkipInputInit);
      return LDarkInstaller::kNone;
    }
    return LDarkInstaller::kEdit;
  }
  if (name == u"systabcontrol32") return LDarkInstaller::kTabControl;
  if (name == u"ldbedit") {
    if (!(style & 0xB)) {
      PlatformWindow parent = PlatformGetAncestor(child, GA_PARENT);
      // The mark has to be set before the walk reaches the control with id 100, or that edit has
      // already been given kEdit.
      if (PlatformWindow buddy = parent ? PlatformGetDlgItem(parent, 100) : 0) PlatformSetProp(buddy, kSkipInputInit, 1);
    }
    return LDarkInstaller::kDbEdit;
  }
  return LDarkInstaller::kNone;
}

bool ShowDialogItem(PlatformWindow dialog, int32_t id, bool hide) {
  PlatformWindow control = PlatformGetDlgItem(dialog, id);
  if (!control) return false;
  const int32_t command = hide ? SW_HIDE : SW_SHOW;
  const std::u16string name = Exact(control);
  // A themed scroll bar stays hidden: its overlay shows for it. A plain
  // up-down or scroll bar has no dark window standing for it.
  if (name == kScrollBarClassName) {
    if (LDarkScrollBar* dark = DarkScrollBarOf(control)) {
      // Read before the overlay changes, so that the caller gets the earlier visibility, as from
      // ShowWindow.
      bool was = PlatformIsWindowVisible(dark->overlay);
      dark->ShowOverlay(!hide);
      return was;
    }
    return false;
  }
  if (name == kUpDownClass) {
    // The up-down stays hidden; its dark replacement shows for it.
    LDarkUpDown* dark = DarkUpDownOf(control);
    return dark && dark->replacement && PlatformShowWindow(dark->replacement, command);
  }
  // For an edit with id 1005 the companion is 11005; a list or tree with that id also has 21005.
  // An id without a dark scroll bar is skipped by ShowCompanion.
  if (name == kEditClassName) ShowCompanion(dialog, id + 10000, command);
  if (name == u"SysListView32" || name == u"SysTreeView32") {
    ShowCompanion(dialog, id + 10000, command);
    ShowCompanion(dialog, id + 20000, command);
  }
  return PlatformShowWindow(control, command);
}

void DrawFrameRect(PlatformDc dc, const LRect& r, uint32_t colour) {
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, colour);
  PlatformGdiObject old = PlatformSelectObject(dc, pen);
  // Right and bottom lie outside the rectangle, hence the minus one: {0, 0, 10, 5} has its far
  // corner at (9, 4). The fifth point closes the outline.
  const LPoint points[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                           {r.left, r.bottom - 1}, {r.left, r.top}};
  PlatformPolyline(dc, points, 5);
  // The old pen goes back first, because GDI does not delete an object still selected into a
  // device context.
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(pen);
}

void DrawLine(PlatformDc dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, colour);
  PlatformGdiObject old = PlatformSelectObject(dc, pen);
  PlatformMoveTo(dc, x1, y1, nullptr);
  PlatformLineTo(dc, x2, y2);
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(pen);
}

void DrawDarkArrow(PlatformDc dc, const LRect& box, int32_t direction) {
  static const PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, 0xC8C8C8);
  PlatformGdiObject old = PlatformSelectObject(dc, pen);
  const int32_t cx = box.left + box.Width() / 2, cy = box.top + box.Height() / 2;
  const bool vertical = direction < 2;
  const bool back = direction == 0 || direction == 2;
  for (int32_t i = 0; i < 4; ++i) {
    // Each step moves one pixel from the tip and spreads one pixel further to both sides. For up
    // in a 16 x 16 box at the origin the centre is (8, 8): the tip is at y 6 and the last strokes
    // at y 9, around x 5 and 11.
    int32_t along = back ? -2 + i : 1 - i;  // the tip first
    for (int32_t side : {-1, 1}) {
      int32_t across = side * i;
      if (vertical) {
        PlatformMoveTo(dc, cx + across - 1, cy + along, nullptr);
        PlatformLineTo(dc, cx + across + 1, cy + along);
      } else {
        PlatformMoveTo(dc, cx + along, cy + across - 1, nullptr);
        PlatformLineTo(dc, cx + along, cy + across + 1);
      }
    }
  }
  PlatformSelectObject(dc, old);
}

uint32_t StaticTextFlags(uint32_t style) {
  uint32_t flags = 0;
  if (!(style & (SS_ENDELLIPSIS | SS_PATHELLIPSIS))) flags |= DT_WORDBREAK;
  // SS_RIGHT is 2 and SS_CENTER is 1, tested as bits, so right alignment wins when both are set.
  if (style & SS_RIGHT) flags |= DT_RIGHT;
  else if (style & SS_CENTER) flags |= DT_CENTER;
  if (style & SS_CENTERIMAGE) flags |= DT_VCENTER | DT_SINGLELINE;
  if (style & SS_PATHELLIPSIS) flags |= DT_PATH_ELLIPSIS;
  if (style & SS_ENDELLIPSIS) flags |= DT_END_ELLIPSIS;
  if (style & SS_NOPREFIX) flags |= DT_NOPREFIX;
  return flags;
}

void DrawStaticText(PlatformDc dc, const LRect& rect, const char16_t* text, uint32_t colour, uint32_t style) {
  char16_t copy[260] = {};
  int32_t n = 0;
  // A null text leaves the length at 0, and the limit of 259 keeps the last element of the buffer
  // as the terminator.
  while (text && text[n] && n < 259) {
    copy[n] = text[n];
    ++n;
  }
  PlatformSetTextAlign(dc, TA_LEFT);
  PlatformSetTextColor(dc, colour);
  LRect r = rect;
  PlatformDrawText(dc, copy, n, &r, StaticTextFlags(style));
}

// How the tabbed toolbar answers the mouse and the keys: hover and
// tooltips, tabs, items (plain, toggles, radio groups, drop-downs, split
// buttons), the fixed controls, the overflow, hidden-tabs and full menus,
// and balloons pointing at items.
#include <algorithm>

#include "platform/Menu.h"
#include "platform/MenuEdit.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/KeyInput.h"
#include "ui/toolbar/TabbedToolbar.h"
#include "ui/window/CaptionToolbar.h"
#include "ui/window/WindowBase.h"

namespace {

// A press this soon after a menu closed is the click that closed it.
constexpr uint32_t kMenuCloseGraceMs = 2;

// The right and bottom edges are left out, so two items placed edge to edge never both claim a
// point: an item at 100 with width 60 takes x from 100 to 159.
bool Within(const LToolbarItem& item, int32_t x, int32_t y) {
  return x >= item.x && x < item.x + item.width && y >= item.y && y < item.y + item.height;
}

// The arrow strip ends 3 pixels before the item's right edge. With x 100 and width 60 it runs H(7)
// pixels back from 157 with both ends counted, so 158 and 159 still belong to the plain part.
bool OnArrowPart(const LTabbedToolbar& bar, const LToolbarItem& item, int32_t x) {
  const int32_t frameRight = item.x + item.width - 3;
  return x >= frameRight - bar.H(7) && x <= frameRight;
}

// With swapped buttons the right button is the primary one. The mask keeps the top bit, which
// means down; the low bit is a toggle state and would mislead here.
bool PrimaryButtonDown() {
  const uint32_t vk = PlatformGetSystemMetrics(23 /* SM_SWAPBUTTON */) ? VK_RBUTTON : VK_LBUTTON;
  return (PlatformGetKeyState(vk) & 0x8000) != 0;
}

// Unlike Within, the right and bottom edges count. An all-zero rectangle therefore contains the
// point 0,0.
bool Contains(const LRect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

// Runs the owner's handler to its end before returning, so a caller can rely on its effects and on
// any menu it tracked being closed. Without an owner window nothing happens.
void LTabbedToolbar::SendToOwner(int32_t command) const {
  if (owner && owner->hwnd) PlatformSendMessage(owner->hwnd, WM_COMMAND, static_cast<uint16_t>(command), 0);
}

// Queues the command instead, so the mouse handler can finish resetting its press state before the
// owner acts on it.
void LTabbedToolbar::PostToOwner(int32_t command) const {
  if (owner && owner->hwnd) PlatformPostWindowMessage(owner->hwnd, WM_COMMAND, static_cast<uint16_t>(command), 0);
}

int32_t LTabbedToolbar::HitTestControl(int32_t x, int32_t y) const {
  if (badgeShown && Contains(badgeRect, x, y)) return kToolbarBetaBadge;
  // The width test keeps an empty rectangle from matching, since Contains counts its edges.
  if (helpRect.right > helpRect.left && Contains(helpRect, x, y)) return kToolbarHelpButton;
  if (helpMenuRect.right > helpMenuRect.left && Contains(helpMenuRect, x, y)) return kToolbarHelpMenuButton;
  if (tabOverflowShown && Contains(tabOverflowRect, x, y)) return kToolbarTabOverflow;
  // The right and bottom of expandRect are not used: the hit area is a fixed H(68) by V(10) from
  // its top left corner.
  if (compactForm && Contains({expandRect.left, expandRect.top, expandRect.left + H(68), expandRect.top + V(10)}, x, y))
    return kToolbarExpandCollapse;
  return kToolbarNoControl;
}

// Tab 0 never becomes the current tab; it stands for the full menu, which opens if its pressed
// flag is still set. For other tabs currentTab changes before the owner is told, so the handler
// already sees the new tab. Choosing the current tab again just redraws.
void LTabbedToolbar::SelectTab(int32_t index) {
  if (index < 0 || index >= TabCount()) return;
  if (owner && index != currentTab && index != 0) {
    currentTab = index;
    SendToOwner(tabs[static_cast<size_t>(index)].id);
  }
  if (hwnd) Redraw();
  if (index == 0 && (tabs[0].flags & kTabPressed)) ShowFullMenu();
}

// Points at or beyond tabAreaRight belong to no tab, even where a tab's own rectangle reaches
// further. Returns -1 for no tab.
int32_t LTabbedToolbar::TabFromPoint(int32_t x, int32_t y) const {
  if (x >= tabAreaRight) return -1;
  for (int32_t i = 0; i < TabCount(); ++i) {
    const LToolbarTab& tab = tabs[static_cast<size_t>(i)];
    if (!tab.Shown()) continue;
    if (tab.x <= x && x < tab.x + tab.width && metrics.tabTop <= y && y < metrics.tabRowHeight) return i;
  }
  return -1;
}

// The margin widens the tab on all sides, so a click that slides slightly off still counts. With
// margin 4, a tab at 10 with width 50 accepts x from 6 to 63.
bool LTabbedToolbar::IsPointInTab(int32_t index, int32_t x, int32_t y, int32_t margin) const {
  if (index < 0 || index >= TabCount()) return false;
  const LToolbarTab& tab = tabs[static_cast<size_t>(index)];
  if (!tab.Shown()) return false;
  return x >= tab.x - margin && x < tab.x + tab.width + margin && y >= metrics.tabTop - margin &&
         y < metrics.tabRowHeight + margin;
}

// The result is the new state, but false also comes back when the toolbar is not in compact form
// and nothing was toggled.
bool LTabbedToolbar::ToggleCollapsed() {
  if (!compactForm) return false;
  collapsed = !collapsed;
  return collapsed;
}

void LTabbedToolbar::HideMenuBar() {
  if (!owner || !owner->hwnd) return;
  PlatformSetMenu(owner->hwnd, 0);
  // The owner is sent its own client size so that it lays itself out again without the menu. The
  // height goes in the high word and the width in the low one: 800 by 600 gives 600 << 16 | 800. A
  // minimized window has no useful client size.
  if (!PlatformIsIconic(owner->hwnd)) {
    LRect client;
    PlatformGetClientRect(owner->hwnd, &client);
    PlatformSendMessage(owner->hwnd, WM_SIZE, SIZE_RESTORED,
                        static_cast<int64_t>(static_cast<uint32_t>(client.bottom) << 16 | static_cast<uint16_t>(client.right)));
  }
}

void LTabbedToolbar::OnCommand(uint16_t id, uint32_t code) {
  (void)code;
  if (id == kRemoveMenuBarCommand) HideMenuBar();
}

// Drops press marks left from before the pointer went away. SelectTab needs the mark for tab 0, so
// a press that left the bar and came back no longer opens the full menu.
void LTabbedToolbar::OnMouseEnter() {
  for (LToolbarTab& tab : tabs) tab.flags &= static_cast<uint8_t>(~kTabPressed);
}

// Also called by PressDropDownItem once a menu has closed, to wipe the press and hover looks.
void LTabbedToolbar::OnMouseLeave() {
  if (hoverTab >= 0) InvalidateTab(hoverTab);
  hoverTab = -1;
  for (LToolbarTab& tab : tabs) tab.flags &= static_cast<uint8_t>(~kTabPressed);
  if (LToolbarTab* tab = CurrentTab()) {
    for (LToolbarItem& item : tab->items) {
      bool changed = item.hover;
      item.hover = false;
      // An activated item keeps its pressed look, because its menu may still be open while the
      // pointer is outside the bar.
      if (!item.activated && (item.pressed || item.arrowPressed)) {
        item.pressed = item.arrowPressed = false;
        changed = true;
      }
      if (item.tooltipShown) {
        item.tooltipShown = false;
        tooltipText.clear();
      }
      if (changed) InvalidateItem(item);
    }
  }
  if (hotControl) {
    hotControl = pressedControl = tooltipControl = 0;
    pressedInside = false;
    if (hwnd) Redraw();
  }
  SyncTooltip();
}

// Brings the tooltip window in line with tooltipText. tipWindowText holds what was last pushed, so
// mouse moves that change nothing cost one comparison.
void LTabbedToolbar::SyncTooltip() {
  if (!hwnd || tooltipText == tipWindowText) return;
  // The tip can be destroyed along with its owner window; a dead handle is dropped so that a new
  // tip is made below.
  if (tipWindow && !PlatformIsWindow(tipWindow)) tipWindow = 0;
  LToolInfo info;
  // With this flag the tooltip control watches the bar's mouse messages by itself, so none need
  // relaying. A single tool covers the whole bar, and its text is swapped as the pointer moves.
  info.flags = TTF_SUBCLASS;
  info.window = hwnd;
  info.id = 0;
  info.rect = {0, 0, width, height};
  if (!tipWindow) {
    PlatformRegisterStandardControls();
    const PlatformWindow ownerWindow = owner && owner->hwnd ? owner->hwnd : hwnd;
    tipWindow = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                                     0, 0, 0, ownerWindow, 0, nullptr);
    // tipWindowText is still the old text here, so a later call with a text to show tries again.
    if (!tipWindow) return;
    PlatformSetWindowPos(tipWindow, kWindowTopmost, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    info.text = u"";
    PlatformSendMessage(tipWindow, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  }
  tipWindowText = tooltipText;
  // The pointer goes into the member string, not a local, so it outlives this call.
  info.text = tipWindowText.c_str();
  // The bar may have been resized since the tool was added, so its rectangle goes along with the
  // new text.
  PlatformSendMessage(tipWindow, TTM_NEWTOOLRECTW, 0, reinterpret_cast<int64_t>(&info));
  PlatformSendMessage(tipWindow, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
}

// MoveMouse has many early returns; wrapping it makes sure the tooltip is brought up to date after
// each of them.
void LTabbedToolbar::OnMouseMove(int32_t x, int32_t y) {
  MoveMouse(x, y);
  SyncTooltip();
}

// Works in order of priority: a captured item, then the item already pressed or hovered, the tabs,
// a pressed control, and last the hot control and tooltip. An early return means that nothing
// further down may change.
void LTabbedToolbar::MoveMouse(int32_t x, int32_t y) {
  LToolbarTab* tab = CurrentTab();
  if (capturedItem) {
    // Another window took the capture during the press. lostCapture makes the coming OnLButtonUp
    // drop the click instead of running a command.
    if (hwnd && PlatformGetCapture() != hwnd) {
      lostCapture = true;
      LToolbarItem* item = capturedItem;
      capturedItem = nullptr;
      if (item->pressed) {
        item->pressed = false;
        InvalidateItem(*item);
      }
      return;
    }
    // The pressed look follows the pointer: off the item it lifts, back on it returns.
    // ReleaseItems asks for this flag, so releasing elsewhere cancels the click.
    capturedItem->pressed = InItemBand(y) && x >= capturedItem->x && x < capturedItem->x + capturedItem->width;
    InvalidateItem(*capturedItem);
    return;
  }
  if (tab) {
    for (LToolbarItem& item : tab->items) {
      if (item.pressed || item.arrowPressed) {
        const bool hadHover = item.hover;
        item.hover = false;
        if (hadHover) InvalidateItem(item);
        if (Within(item, x, y)) return;
        if (!item.activated) {
          item.pressed = item.arrowPressed = false;
          InvalidateItem(item);
        }
      } else if (item.hover) {
        // Still on the hovered item, so nothing changes. Once off it the hover goes, and
        // ChooseTooltip at the end can light the next item.
        if (Within(item, x, y)) return;
        item.hover = false;
        InvalidateItem(item);
      }
    }
  }
  if (y >= metrics.tabTop && y <= metrics.tabRowHeight) {
    if (tab) {
      for (LToolbarItem& item : tab->items)
        if (item.tooltipShown) {
          // Clearing the mark lets ChooseTooltip set the text again when the pointer comes back to
          // the same item.
          item.tooltipShown = false;
          break;
        }
    }
    for (int32_t i = 0; i < TabCount(); ++i) {
      const LToolbarTab& t = tabs[static_cast<size_t>(i)];
      if (!t.Shown() || x < t.x || x > t.x + t.width) continue;
      // The current tab gets no hover look. Leaving the loop instead of returning lets the code
      // below clear the hover of another tab.
      if (i == currentTab) break;
      if (i == hoverTab) return;
      const int32_t old = hoverTab;
      hoverTab = i;
      InvalidateTab(old);
      InvalidateTab(i);
      tooltipText = t.description;
      return;
    }
  }
  if (pressedControl) {
    // While a fixed control is held down, the move only tells whether the pointer is still on it;
    // hover and tooltips wait until the release.
    pressedInside = HitTestControl(x, y) == pressedControl;
    if (hwnd) Redraw();
    return;
  }
  const int32_t hit = HitTestControl(x, y);
  if (hit != hotControl) {
    hotControl = hit;
    if (hwnd) Redraw();
  }
  if (hoverTab >= 0) {
    InvalidateTab(hoverTab);
    hoverTab = -1;
    tooltipText.clear();
  }
  ChooseTooltip(x, y);
}

void LTabbedToolbar::ChooseTooltip(int32_t x, int32_t y) {
  // The control under the pointer already has its tip; going on would clear the text below.
  if (hotControl != 0 && hotControl == tooltipControl) return;
  if (tooltipControl == 0 && hotControl != kToolbarNoControl && hotControl != kToolbarTabOverflow) {
    tooltipControl = hotControl;
    switch (hotControl) {
      case kToolbarHelpButton: {
        char16_t f1[kShortcutTextSize] = {};
        FormatShortcutKeyText(VK_F1, f1);
        tooltipText = u"Show the program help pages (" + std::u16string(f1) + u")";
        break;
      }
      case kToolbarHelpMenuButton: tooltipText = u"Show the help menu"; break;
      case kToolbarBetaBadge:
        tooltipText = u"This is a new beta release of Roduvido. Click to find out more or report problems.";
        break;
      case kToolbarExpandCollapse:
        tooltipText = IsCollapsed() ? u"Expand the toolbar" : u"Collapse the toolbar";
        break;
      default: break;
    }
    return;
  }
  LToolbarTab* tab = CurrentTab();
  if (tab && InItemBand(y)) {
    bool onItem = false;
    for (LToolbarItem& item : tab->items) {
      // laidOut is set by DrawItem, so items that found no room on the bar cannot be hit.
      if (!item.laidOut || item.hidden || item.IsSeparatorLike()) continue;
      if (Within(item, x, y)) {
        onItem = true;
        // No hover lights up while the button is held, so dragging across the bar does not flash
        // the items on the way.
        if (!PrimaryButtonDown() && !item.pressed && !item.hover) {
          item.hover = true;
          InvalidateItem(item);
        }
        // The text is built once per visit; the mark falls as soon as the pointer is on another
        // item. A tooltip "Open" with shortcut "Ctrl+O" reads "Open (Ctrl+O)".
        if (!item.tooltipShown) {
          item.tooltipShown = true;
          tooltipText = item.shortcutText.empty() ? item.tooltip : item.tooltip + u" (" + item.shortcutText + u")";
        }
      } else {
        item.tooltipShown = false;
      }
    }
    if (onItem) return;
  }
  tooltipText.clear();
  if (hotControl == 0) tooltipControl = 0;
}

// Tabs and the fixed controls come before items. A tab press is just recorded here and acted on by
// OnLButtonUp, while drop-down items and controls with menus act at once.
void LTabbedToolbar::OnLButtonDown(int32_t x, int32_t y) {
  if (!owner) return;
  lostCapture = false;
  hotControl = 0;
  hoverTab = -1;
  pressedTab = TabFromPoint(x, y);
  const uint32_t now = ToolbarTick();
  if (pressedTab == 0) {
    // This press is the click that closed the last menu. Forgetting the tab keeps the release from
    // opening the menu again.
    if (now - LastDropDownTick() < kMenuCloseGraceMs) {
      pressedTab = -1;
      return;
    }
    LastDropDownTick() = now;
  }
  if (pressedTab >= 0) {
    tabs[static_cast<size_t>(pressedTab)].flags |= kTabPressed;
    if (softTab != -1) softTab = -1;
    return;
  }
  // The badge, the help menu and the tab overflow act now and clear their press themselves. The
  // help button and the expand control stay pressed until the release.
  pressedControl = HitTestControl(x, y);
  pressedInside = pressedControl != 0;
  switch (pressedControl) {
    case kToolbarBetaBadge:
      PostToOwner(kBetaInfoCommand);
      pressedControl = 0;
      pressedInside = false;
      break;
    case kToolbarHelpMenuButton: {
      if (hwnd) Redraw();
      const PlatformMenu bar = owner->hwnd ? PlatformGetMenu(owner->hwnd) : 0;
      for (int32_t i = 0; bar && i < PlatformGetMenuItemCount(bar); ++i) {
        char16_t text[260] = {};
        PlatformGetMenuString(bar, static_cast<uint32_t>(i), text, 260, MF_BYPOSITION);
        // The caption must match exactly, ampersand included; with any other caption no menu
        // opens.
        if (std::u16string(text) != u"&Help") continue;
        LPoint p = helpMenuAnchor;
        PlatformClientToScreen(hwnd, &p);
        PlatformTrackPopupMenu(PlatformGetSubMenu(bar, i), TPM_RIGHTALIGN | TPM_LEFTBUTTON, p.x,
                               p.y + GetCaptionToolbarHeight(owner->hwnd), owner->hwnd);
        break;
      }
      pressedControl = 0;
      pressedInside = false;
      break;
    }
    case kToolbarTabOverflow:
      if (hwnd) Redraw();
      ShowHiddenTabsMenu(tabOverflowRect.left + V(10), tabOverflowRect.top + V(10));
      pressedControl = 0;
      pressedInside = false;
      break;
    default: break;
  }
  if (ToolbarTick() - LastDropDownTick() > kMenuCloseGraceMs) PressDropDownItem(x, y);
  // The clock is read again because PressDropDownItem may have just shown a menu and stamped the
  // tick. Then this same click must not also press a plain item.
  if (!IsCollapsed() && ToolbarTick() - LastDropDownTick() > kMenuCloseGraceMs) PressPlainItem(x, y);
}

void LTabbedToolbar::PressDropDownItem(int32_t x, int32_t y) {
  LToolbarTab* tab = CurrentTab();
  if (!tab || !InItemBand(y)) return;
  LToolbarItem* hit = nullptr;
  for (LToolbarItem& item : tab->items) {
    if (!item.laidOut || item.hidden || item.IsSeparatorLike() || !Within(item, x, y)) {
      item.hover = false;
      continue;
    }
    // A split item counts only when its arrow is hit; its plain part is left to PressPlainItem,
    // which makes the opposite test, so one press goes to one of the two.
    if ((item.style & kItemDropDown) || item.overflowButton || ((item.style & kItemSplit) && OnArrowPart(*this, item, x)))
      hit = &item;
  }
  if (!hit) return;
  if (hit->style & kItemSplit) hit->arrowPressed = true;
  else hit->pressed = true;
  // Keeps the item looking pressed while its menu is open, since MoveMouse and OnMouseLeave spare
  // activated items.
  hit->activated = true;
  InvalidateItem(*hit);
  if (hit->overflowButton) {
    ShowOverflowMenu();
  } else {
    // Sent, not posted: the call returns after the owner's handler is done, so the tick below
    // marks the time the menu closed. An item that is both split and drop-down sends its plain
    // command.
    SendToOwner((hit->style & kItemDropDown) ? hit->command : hit->menuCommand);
    LastDropDownTick() = ToolbarTick();
  }
  // This has to come before OnMouseLeave, which would otherwise leave the pressed look in place.
  hit->activated = false;
  OnMouseLeave();
}

void LTabbedToolbar::PressPlainItem(int32_t x, int32_t y) {
  LToolbarTab* tab = CurrentTab();
  if (!tab || !InItemBand(y)) return;
  for (LToolbarItem& item : tab->items) {
    if (!item.laidOut || item.hidden || item.IsSeparatorLike() || !Within(item, x, y)) continue;
    if ((item.style & kItemDropDown) || item.overflowButton || ((item.style & kItemSplit) && OnArrowPart(*this, item, x)))
      continue;
    // With the capture, moves and the release arrive even from outside the window. The command
    // itself waits for ReleaseItems.
    if (hwnd) PlatformSetCapture(hwnd);
    // Points into the tab's item list, so that list must stay unchanged until the release.
    capturedItem = &item;
    item.hover = false;
    item.pressed = true;
    InvalidateItem(item);
    return;
  }
}

void LTabbedToolbar::OnLButtonUp(int32_t x, int32_t y) {
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  if (!owner) return;
  // MoveMouse saw the capture go, so the click is void; at most a held control is let go.
  if (lostCapture) {
    if (!pressedControl) return;
    pressedControl = 0;
    pressedInside = false;
    if (hwnd) Redraw();
    return;
  }
  if (IsCollapsed()) {
    const int32_t t = TabFromPoint(x, y);
    // A click on a tab of a collapsed toolbar also expands it. Being posted, this runs after the
    // tab has been selected below.
    if (t > 0) PostToOwner(kToggleCollapsedCommand);
  }
  if (pressedTab >= 0 && IsPointInTab(pressedTab, x, y, H(4))) {
    const int32_t t = pressedTab;
    // Cleared before SelectTab, which runs the owner's handler or a menu, so that no old press is
    // pending meanwhile.
    pressedTab = -1;
    SelectTab(t);
    // The flag must outlast SelectTab, which reads it for tab 0. The index is tested again because
    // the owner's handler may have changed the tabs.
    if (t >= 0 && t < TabCount()) tabs[static_cast<size_t>(t)].flags &= static_cast<uint8_t>(~kTabPressed);
    return;
  }
  pressedTab = -1;
  // A control acts only if the button comes up on the same control it went down on.
  if (pressedControl && HitTestControl(x, y) == pressedControl) {
    if (pressedControl == kToolbarHelpButton) owner->OnHelp();
    if (pressedControl == kToolbarExpandCollapse) PostToOwner(kToggleCollapsedCommand);
  }
  if (pressedControl) {
    pressedControl = 0;
    pressedInside = false;
    if (hwnd) Redraw();
  }
  // Must run before the captured item is reset, because it finds the clicked item by its pressed
  // flag.
  ReleaseItems(x, y);
  // Catches the press that ReleaseItems leaves alone, for example when the button came up outside
  // the item band.
  if (capturedItem) {
    if (capturedItem->pressed) {
      capturedItem->pressed = false;
      InvalidateItem(*capturedItem);
    }
    capturedItem = nullptr;
  }
  if (hwnd) Redraw();
}

void LTabbedToolbar::ReleaseItems(int32_t x, int32_t y) {
  LToolbarTab* tab = CurrentTab();
  if (!tab || !InItemBand(y)) return;
  for (LToolbarItem& item : tab->items) {
    if (!item.laidOut || item.IsSeparatorLike() || (item.style & kItemDropDown)) continue;
    if ((item.style & kItemSplit) && OnArrowPart(*this, item, x)) continue;
    if (!item.pressed || !Within(item, x, y)) continue;
    // A plain toggle flips. A radio item is set and stays set when clicked again, while all other
    // radio items of the tab are cleared: a tab holds one radio group. The state is settled before
    // the command is posted.
    if (item.style & kItemToggle) {
      if (item.style & kItemRadio) {
        item.checked = true;
        for (LToolbarItem& other : tab->items) {
          if (&other == &item || !(other.style & kItemRadio)) continue;
          other.checked = other.activated = false;
          InvalidateItem(other);
        }
      } else {
        item.checked = !item.checked;
      }
      item.pressed = false;
    }
    item.activated = true;
    if (item.command > 0) PostToOwner(item.command);
    break;
  }
  for (LToolbarItem& item : tab->items) {
    // A checked toggle is passed over; the one just clicked had its press cleared above.
    if ((item.style & kItemToggle) && item.checked) continue;
    if (item.pressed || item.arrowPressed) {
      item.pressed = item.arrowPressed = false;
      InvalidateItem(item);
    }
  }
}

// Lists the items that want to be shown but found no room. Those hidden on purpose are left out.
std::vector<LTabbedToolbar::LMenuEntry> LTabbedToolbar::OverflowMenuEntries() const {
  std::vector<LMenuEntry> out;
  const LToolbarTab* tab = CurrentTab();
  if (!tab) return out;
  bool pendingSeparator = false;
  for (const LToolbarItem& item : tab->items) {
    if (item.laidOut || item.hidden || item.overflowButton) continue;
    if (item.IsSeparatorLike()) {
      // A separator is held back until an item follows it, and ignored while the list is empty. So
      // separator, A, separator, separator, B, separator gives A, separator, B.
      pendingSeparator = !out.empty();
      continue;
    }
    if (pendingSeparator) out.push_back({0, u"", false});
    pendingSeparator = false;
    const bool split = (item.style & kItemSplit) && !(item.style & kItemDropDown);
    std::u16string text = item.label + (item.style & kItemSplit ? u"..." : u"");
    if (!item.shortcutText.empty()) text += u"\t" + item.shortcutText;
    // A split item has no arrow to click in a menu, so its entry runs the menu command, as the
    // arrow would.
    out.push_back({split ? item.menuCommand : item.command, text, (item.style & kItemToggle) && item.checked});
  }
  return out;
}

void LTabbedToolbar::ShowOverflowMenu() {
  const std::vector<LMenuEntry> entries = OverflowMenuEntries();
  const uint32_t now = ToolbarTick();
  // The click that closed this menu must not open it again, so the tick stamped at the end is
  // checked here.
  if (entries.empty() || now - LastOverflowMenuTick() < kMenuCloseGraceMs || !owner || !owner->hwnd) return;
  const PlatformMenu menu = PlatformCreatePopupMenu();
  for (const LMenuEntry& e : entries) {
    // Id 0 with no text is how OverflowMenuEntries marks a separator.
    if (e.id == 0 && e.text.empty()) PlatformAppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    else PlatformAppendMenu(menu, MF_STRING | (e.checked ? MF_CHECKED : 0), static_cast<uint64_t>(e.id), e.text.c_str());
  }
  LPoint p = overflowAnchor;
  PlatformClientToScreen(hwnd, &p);
  PlatformTrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_LEFTBUTTON, p.x, p.y + GetCaptionToolbarHeight(owner->hwnd),
                         owner->hwnd);
  PlatformDestroyMenu(menu);
  LastOverflowMenuTick() = ToolbarTick();
}

std::vector<LTabbedToolbar::LMenuEntry> LTabbedToolbar::HiddenTabsMenuEntries() const {
  std::vector<LMenuEntry> out;
  // The records counted with the closing record of the tab array.
  const int32_t records = TabCount() + 1;
  // Counting the closing record, at most 20 are accepted: 19 tabs still give a menu, 20 tabs give
  // an empty list.
  if (records < 1 || records > 20) return out;
  // Tab 0 is the full menu and is never listed. The tab's index is added to the base command, so
  // the receiver can subtract it to find the tab.
  for (int32_t i = 1; i < TabCount(); ++i) {
    const LToolbarTab& tab = tabs[static_cast<size_t>(i)];
    if (!(tab.flags & kTabNoRoom) || (tab.flags & kTabHidden) || tab.name.empty()) continue;
    std::u16string text = tab.name;
    if (keys) text = TextWithShortcut(tab.name.c_str(), static_cast<uint16_t>(kSelectHiddenTabCommand + i), keys, keyCount);
    out.push_back({kSelectHiddenTabCommand + i, text, i == currentTab});
  }
  return out;
}

void LTabbedToolbar::ShowHiddenTabsMenu(int32_t x, int32_t y) {
  const std::vector<LMenuEntry> entries = HiddenTabsMenuEntries();
  if (entries.empty() || !owner || !owner->hwnd) return;
  const PlatformMenu menu = PlatformCreatePopupMenu();
  for (const LMenuEntry& e : entries)
    PlatformAppendMenu(menu, MF_STRING | (e.checked ? MF_CHECKED : 0), static_cast<uint64_t>(e.id), e.text.c_str());
  LPoint p{x, y + 2};
  PlatformClientToScreen(hwnd, &p);
  PlatformTrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_LEFTBUTTON, p.x, p.y + GetCaptionToolbarHeight(owner->hwnd),
                         owner->hwnd);
  PlatformDestroyMenu(menu);
}

void LTabbedToolbar::ShowFullMenu() {
  if (!owner || !owner->hwnd) return;
  const PlatformMenu bar = PlatformGetMenu(owner->hwnd);
  if (!bar) return;
  // Gives the owner the chance to update checks and greyed entries, as it would before its own
  // menu bar opens.
  PlatformSendMessage(owner->hwnd, WM_INITMENU, bar, 0);
  const PlatformMenu menu = PlatformCreatePopupMenu();
  int32_t added = 0;
  for (int32_t i = 0; i < PlatformGetMenuItemCount(bar); ++i) {
    char16_t text[260] = {};
    PlatformGetMenuString(bar, static_cast<uint32_t>(i), text, 260, MF_BYPOSITION);
    if (!text[0] || PlatformGetMenuItemID(bar, i) == kBetaInfoCommand) continue;
    const PlatformMenu sub = PlatformGetSubMenu(bar, i);
    // The submenu is shared with the menu bar, not copied, which is why it has to be detached
    // before this popup is destroyed.
    if (sub) PlatformAppendMenu(menu, MF_POPUP, sub, text);
    else PlatformAppendMenu(menu, MF_STRING, static_cast<uint64_t>(PlatformGetMenuItemID(bar, i)), text);
    ++added;
  }
  if (added) {
    LPoint p{tabs.empty() ? 0 : tabs[0].x, metrics.tabRowHeight - 1};
    PlatformClientToScreen(hwnd, &p);
    PlatformTrackPopupMenu(menu, TPM_LEFTBUTTON, p.x, p.y + GetCaptionToolbarHeight(owner->hwnd), owner->hwnd);
    // If Alt is down now, it is probably what closed the menu. Its release must then not open the
    // menu again, and HandleKey skips that one release.
    altAlone = (PlatformGetKeyState(VK_MENU) & 0x8000) == 0;
  }
  // The submenus belong to the bar: take them out before the popup goes.
  while (PlatformGetMenuItemCount(menu) > 0) PlatformRemoveMenu(menu, 0, MF_BYPOSITION);
  PlatformDestroyMenu(menu);
}

bool LTabbedToolbar::HandleKey(uint32_t message, uint32_t key) {
  // While an item is held with the mouse, keys are swallowed.
  if (hwnd && PlatformGetCapture() == hwnd) return true;
  if (message == WM_SYSKEYUP && key == VK_MENU) {
    if (altAlone) ShowFullMenu();
    else altAlone = true;
    return true;
  }
  altAlone = true;
  return false;
}

void LTabbedToolbar::ShowItemBalloon(int32_t command, const char16_t* text, const char16_t* title) {
  LToolbarTab* tab = CurrentTab();
  if (!tab) return;
  LToolbarItem* item = nullptr;
  for (LToolbarItem& i : tab->items)
    if (i.command == command) {
      item = &i;
      break;
    }
  if (!item) return;
  // An item without room is represented by the overflow button, the last of the list. If that is
  // not on the bar either, there is nothing to point at.
  if (!item->laidOut) {
    if (item->hidden || tab->items.empty() || !tab->items.back().laidOut) return;
    item = &tab->items.back();
  }
  DestroyBalloonTip(&balloon.balloon);
  const int32_t rowH = GetItemRowHeight();
  balloon.itemRect = {item->x, metrics.tabRowHeight, item->x + item->width, metrics.tabRowHeight + rowH};
  balloon.text = text ? text : u"";
  balloon.title = title ? title : u"";
  LPoint origin{0, 0};
  if (hwnd) PlatformClientToScreen(hwnd, &origin);
  // Screen coordinates: the middle of the item, but no further right than H(4) before the bar's
  // edge. With origin 100, width 400 and H(4) as 4, an item at 380 of width 60 would give 510 and
  // is held at 496.
  balloon.stem = {std::min(origin.x + width - H(4), origin.x + item->x + item->width / 2),
                  origin.y + metrics.tabRowHeight + rowH / 2};
  if (owner && owner->hwnd && hwnd)
    CreateBalloonTip(owner->hwnd, &balloon.balloon, kToolbarControlId, balloon.text.c_str(), 1, balloon.title.c_str());
}

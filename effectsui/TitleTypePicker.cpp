/*
 * Shows the kinds of title as a grouped icon list in a popup and reports the chosen one to the
 * owner window. OnInitDialog fills the list from the static tables and stores each entry's value
 * in its list item. A click reaches DialogProc, which turns it into an internal command. OnCommand
 * reads the value back from the selected item, OnTitleTypeChosen translates it through
 * TitleTypeNoticeOf and notifies the owner, and then the popup closes.
 */
#include "effectsui/TitleTypePicker.h"

#include <iterator>
#include <string_view>

#include "platform/Dialog.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkListView.h"
#include "ui/window/ParentMessages.h"

namespace {

// Raised by DialogProc itself for a click in the list, so that the choosing code sits in
// OnCommand.
constexpr uint16_t kChooseCommand = 4001;

// The row order is the display order within the groups. The value travels with the item, so moving
// a row does not change what it chooses; Horizontal, for instance, stands before Vertical although
// their values are 9 and 8.
const LTitleTypeEntry kEntries[] = {
    {1, u"Simple Text Overlay", 1000, 2463},
    {1, u"Scrolling Bottom to Top", 1001, 2464},
    {1, u"Scrolling Top to Bottom", 1002, 2465},
    {1, u"Scrolling Right to Left", 1003, 2466},
    {1, u"Scrolling Left to Right", 1004, 2467},
    {2, u"Typewriter", 0, 2452},
    {2, u"Mobilize", 1, 2453},
    {2, u"The Wave", 2, 2454},
    {3, u"Count", 3, 2455},
    {3, u"Clock", 4, 2456},
    {3, u"Stopwatch", 5, 2457},
    {3, u"Timer", 6, 2458},
    {3, u"Digital Timer", 7, 2459},
    {4, u"Horizontal", 9, 2460},
    {4, u"Vertical", 8, 2461},
    {5, u"Space", 10, 2462},
    {5, u"360 Degree Billboard", 1005, 2477},
    {6, u"Scroll", 18, 2476},
};
const char16_t* const kGroups[] = {u"Text", u"Character Animation", u"Counter", u"Drawing", u"3D", u"End Credits"};

struct LDescription {
  int32_t value;
  const char16_t* text;
};
// Looked up by value, so the order is free. It also covers 1006 to 1013, which have no row in
// kEntries but are handled by TitleTypeNoticeOf.
const LDescription kDescriptions[] = {
    {1000, u"Simple Text Overlay\nApply text or an Animated Title overlay"},
    {1001, u"Scrolling Bottom to Top\nAdd text scrolling from bottom to top"},
    {1002, u"Scrolling Top to Bottom\nAdd text scrolling from top to bottom"},
    {1003, u"Scrolling Right to Left\nAdd text scrolling from right to left"},
    {1004, u"Scrolling Left to Right\nAdd text scrolling from left to right"},
    {0, u"Typewriter\nTitle is added as if being typed by a keyboard"},
    {1, u"Mobilize\nSpacing of characters in the title expands or contracts"},
    {2, u"The Wave\nCharacters grow and then shrink simultaneously"},
    {3, u"Count\nPick the first and last number you want to count through"},
    {4, u"Clock\nShow time passing one second at a time"},
    {5, u"Stopwatch\nShow the precise passage of time"},
    {6, u"Timer\nSet the timer and watch it count down second by second"},
    {7, u"Digital Timer\nPrecision count down to the centisecond"},
    {9, u"Horizontal Line\nDraw a horizontal line across the frame"},
    {8, u"Vertical Line\nDraw a vertical line across the frame"},
    {10, u"Space Title\nYour text moves up and away"},
    {1005, u"360 Degree Billboard\nText with the Place in 360 effect applied"},
    {18, u"End Credits Scrolling\nCredits shown at the end, scrolling from bottom to top"},
    {1006, u"Scrolling Top to Center\nAdd text scrolling from top to center"},
    {1007, u"Scrolling Left to Center\nAdd text scrolling from left to center"},
    {1008, u"Scrolling Top-Left to Center\nAdd text scrolling from top-left to center"},
    {1009, u"Scrolling Right to Center\nAdd text scrolling from right to center"},
    {1010, u"Scrolling Top-Right to center\nAdd text scrolling from top-right to center"},
    {1011, u"Scrolling Bottom-Left to Center\nAdd text scrolling from bottom-left to center"},
    {1012, u"Scrolling Bottom-right to Center\nAdd text scrolling from bottom-right to center"},
    {1013, u"Scrolling Bottom to Center\nAdd text scrolling from bottom to center"},
};

}  // namespace

const LTitleTypeEntry* TitleTypeEntries(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kEntries));
  return kEntries;
}

// Groups count from 1, so group 1 reads kGroups[0]. A number outside 1 to 6 gives an empty name
// instead of reading past the table.
const char16_t* TitleTypeGroupName(int32_t group) {
  return group >= 1 && group <= 6 ? kGroups[group - 1] : u"";
}

std::u16string TitleTypeDescription(int32_t value) {
  for (const LDescription& d : kDescriptions)
    if (d.value == value) return d.text;
  return u"";
}

// Values 1005 and 18 must be picked out before the last line, which treats whatever is left as a
// plain title type and passes the value on unchanged.
LTitleTypeNotice TitleTypeNoticeOf(int32_t value) {
  // The scroll directions of the text style, in the order of the values.
  static const uint64_t kScrolls[] = {0, 2, 1, 4, 3};
  if (value == 1005) return {true, 0, 0};
  if (value == 18) return {false, kAddEndCreditsMessage, 0};
  // The first five directions are not in value order, hence the table: 1001 gives kScrolls[1],
  // which is 2, and 1003 gives 4.
  if (value >= 1000 && value <= 1004) return {false, kAddScrollingTextMessage, kScrolls[value - 1000]};
  // These directions follow on from the five above: 1006 becomes 5 and 1013 becomes 12.
  if (value >= 1006 && value <= 1013) return {false, kAddScrollingTextMessage, static_cast<uint64_t>(value - 1001)};
  // Going through uint32_t keeps a negative value within 32 bits instead of extending its sign
  // over the whole wParam.
  return {false, kAddTitleMessage, static_cast<uint64_t>(static_cast<uint32_t>(value))};
}

LTitleTypePicker::~LTitleTypePicker() {
  // The handle may outlive its window, so it is checked before the window is destroyed.
  if (hwnd && PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
}

bool LTitleTypePicker::Open(PlatformWindow owner) {
  ownerWindow = owner;
  return CreatePopup(owner);
}

void LTitleTypePicker::OnInitDialog() {
  // Six columns of 42 + 10 dialog units beside a vertical scroll bar, 320
  // dialog units high; the list's border lies outside the client area.
  LRect size{0, 0, 6 * 42 + 6 * 10, 320};
  // Turns dialog units into pixels for the dialog's font. The scroll bar width is added only
  // afterwards because the system metric is already in pixels.
  PlatformMapDialogRect(hwnd, &size);
  const int32_t width = size.right + PlatformGetSystemMetrics(SM_CXVSCROLL), height = size.bottom;
  // The two flags make the call ignore the zero position and the zero insert-after handle, so only
  // the size changes.
  PlatformSetWindowPos(hwnd, 0, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  LRect client{};
  // Read after the resize, since the list is sized from the new client area.
  PlatformGetClientRect(hwnd, &client);
  // Starting at -1 and adding 2 pushes a one-pixel border out on all four sides: a client 300 wide
  // gets a list from -1 to 301.
  list = PlatformCreateWindow(0, kListViewClassName, u"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_ICON | LVS_SINGLESEL |
                                  LVS_SHOWSELALWAYS,
                              -1, -1, client.right - client.left + 2, client.bottom - client.top + 2, hwnd,
                              kTitleTypeListId, nullptr);
  if (!list) return;
  DarkThemeListView(this, kTitleTypeListId);
  PlatformSendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
  // Group view and the groups come before the items, because each item names its group by id when
  // it is inserted.
  PlatformSendMessage(list, LVM_ENABLEGROUPVIEW, 1, 0);
  for (int32_t g = 1; g <= 6; ++g) {
    // The group structure takes a pointer to writable text, so the name is copied. The copy has to
    // live until the send returns.
    std::u16string header = TitleTypeGroupName(g);
    LListViewGroup group;
    group.mask = LVGF_HEADER | LVGF_GROUPID;
    group.header = header.data();
    group.groupId = g;
    // An index of -1 appends, which keeps the groups in the order of their ids.
    PlatformSendMessage(list, LVM_INSERTGROUP, static_cast<uint64_t>(-1), reinterpret_cast<int64_t>(&group));
  }
  int32_t index = 0;
  for (const LTitleTypeEntry& entry : kEntries) {
    std::u16string caption = entry.caption;
    LListViewItem item;
    item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_GROUPID;
    item.item = index++;
    item.text = caption.data();
    // OnCommand reads this back, so a choice depends on neither the item's position nor its
    // caption.
    item.param = entry.value;
    item.groupId = entry.group;
    PlatformSendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<int64_t>(&item));
  }
  PlatformShowWindow(hwnd, SW_SHOW);
}

int32_t LTitleTypePicker::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_NOTIFY && lparam) {
    const auto* header = reinterpret_cast<const LNotifyHeader*>(lparam);
    // Only a click in this popup's own list counts. The notification still goes on to the base
    // class afterwards.
    if (header->from == list && header->code == NM_CLICK) OnCommand(kChooseCommand, 0);
  }
  return LModelessWindow::DialogProc(message, wparam, lparam);
}

void LTitleTypePicker::OnCommand(uint16_t id, uint32_t) {
  if (id != kChooseCommand || !list) return;
  // Searching from -1 starts before the first item. The list allows a single selection, so the
  // first hit is the only one.
  const int64_t selected = PlatformSendMessage(list, LVM_GETNEXTITEM, static_cast<uint64_t>(-1), LVNI_SELECTED);
  if (selected < 0) return;  // a click between entries chooses nothing
  LListViewItem item;
  item.mask = LVIF_PARAM;
  item.item = static_cast<int32_t>(selected);
  PlatformSendMessage(list, LVM_GETITEMW, 0, reinterpret_cast<int64_t>(&item));
  // The owner is notified before the popup closes.
  OnTitleTypeChosen(static_cast<int32_t>(item.param));
  Close();
}

// The billboard command is posted and handled later, while the other notices are sent, so the
// owner has finished with them when this returns. Without an owner window, nothing is sent.
void LTitleTypePicker::OnTitleTypeChosen(int32_t value) {
  const LTitleTypeNotice notice = TitleTypeNoticeOf(value);
  if (notice.post) {
    PostCommandToParent(this, kAddBillboardTitleCommand);
    return;
  }
  if (ownerWindow) PlatformSendMessage(ownerWindow, notice.message, notice.wparam, 0);
}

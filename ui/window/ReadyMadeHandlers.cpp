/*
 * Ready-made message handlers that turn control notifications and system broadcasts into plain
 * WM_COMMAND messages, or answer owner-draw requests. The Add functions register a handler
 * together with three numbers, key, value and extra, whose meaning depends on the handler; the
 * window's dispatch passes them back with each message. A handler first checks that the message is
 * meant for it and returns 0 if not, so several can share one message. Pointers and window handles
 * stored in these numbers are not owned and must stay valid as long as the handler can be called.
 */
#include "ui/window/ReadyMadeHandlers.h"

#include <algorithm>
#include <string>

#include "base/containers/CheckedAlloc.h"
#include "platform/DeviceBroadcast.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowClassName.h"
#include "platform/WindowConstants.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/StatusBar.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

// Packs both ids into one key, control above command: control 0x3E9 and command 0x7D2 give
// 0x3E907D2. The casts to 16 bits keep a negative id such as -1 from spreading into the other
// half.
uint64_t Pair(int32_t controlId, int32_t commandId) {
  return (static_cast<uint64_t>(static_cast<uint16_t>(controlId)) << 16) | static_cast<uint16_t>(commandId);
}
uint16_t ControlOf(uint64_t key) { return static_cast<uint16_t>(key >> 16); }
uint16_t CommandOf(uint64_t key) { return static_cast<uint16_t>(key & 0xFFFF); }

// The command is sent, not posted, so it has run by the time the handler returns. Handlers use the
// high word of wparam for a small extra value.
void SendCommand(LWindowBase* window, uint64_t wparam) {
  if (window && window->hwnd) PlatformSendMessage(window->hwnd, WM_COMMAND, wparam, 0);
}

// False for a null window or when the handler could not be stored; the latter is also reported as
// an allocation failure.
bool Add(LWindowBase* window, uint32_t message, LMessageHandlerProc handler, uint64_t key, uint64_t value,
         uint64_t extra) {
  if (!window) return false;
  if (window->AddMessageHandler(message, handler, key, value, extra)) return true;
  ReportAllocationFailure();
  return false;
}

// Gives the notification if it has the registered code and control id, else null. Notification
// codes are negative and were sign-extended into the 64-bit value, so the cast back to 32 bits
// restores them.
const LNotifyListView* ListChange(LMessageArgs* args, LMessageHandlerData* data) {
  auto* nm = reinterpret_cast<const LNotifyListView*>(args->lparam);
  if (!nm || nm->header.code != static_cast<int32_t>(data->value) || nm->header.id != ControlOf(data->key))
    return nullptr;
  return nm;
}

int64_t ComboSelectHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if ((args->wparam & 0xFFFF) != ControlOf(data->key) || ((args->wparam >> 16) & 0xFFFF) != data->value) return 0;
  PlatformWindow combo = PlatformGetDlgItem(window->hwnd, ControlOf(data->key));
  const int64_t index = combo ? PlatformSendMessage(combo, CB_GETCURSEL, 0, 0) : -1;
  // At CBN_SELCHANGE the edit field still shows the old text. The chosen item's text is copied
  // into it first, so that the command's receiver can simply read the combo box.
  if (index >= 0) {
    const int64_t length = PlatformSendMessage(combo, CB_GETLBTEXTLEN, static_cast<uint64_t>(index), 0);
    // One place more for the terminating null. A length of -1, the list's error answer, gives a
    // one-character buffer that is then not used.
    std::u16string text(static_cast<size_t>(std::max<int64_t>(length, 0)) + 1, u'\0');
    if (length >= 0 &&
        PlatformSendMessage(combo, CB_GETLBTEXT, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(text.data())) >= 0)
      PlatformSendMessage(combo, WM_SETTEXT, 0, reinterpret_cast<int64_t>(text.c_str()));
  }
  SendCommand(window, CommandOf(data->key));
  return 1;
}

int64_t ListSelectionHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const LNotifyListView* nm = ListChange(args, data);
  // Only a flip of the selected bit counts; a row that merely gains or loses the focus is ignored.
  if (!nm || !(nm->changed & LVIF_STATE) || !((nm->oldState ^ nm->newState) & LVIS_SELECTED)) return 0;
  const uint64_t selected = (nm->newState & LVIS_SELECTED) ? 1 : 0;
  // The high word tells the direction: for command 0x7D2 a newly selected row sends 0x107D2, a
  // deselected one 0x7D2.
  SendCommand(window, (selected << 16) | CommandOf(data->key));
  return 1;
}

int64_t ListCheckHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const LNotifyListView* nm = ListChange(args, data);
  // The check box is kept as a state image number, 1 for unchecked and 2 for checked, so ticking a
  // row changes 0x1000 to 0x2000. The command does not carry the new state; its receiver has to
  // ask the list.
  if (!nm || !((nm->oldState ^ nm->newState) & LVIS_STATEIMAGEMASK)) return 0;
  SendCommand(window, CommandOf(data->key));
  return 1;
}

int64_t RightClickHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* nm = reinterpret_cast<const LNotifyHeader*>(args->lparam);
  if (!nm || nm->code != NM_RCLICK) return 0;
  const auto list = static_cast<PlatformWindow>(data->extra);
  // The click counts when it comes from the control id, from the list itself or from a direct
  // child of the list. With a list of 0 only the id decides.
  const bool fromList = nm->id == ControlOf(data->key) || (list && nm->from == list) ||
                        (list && nm->from && PlatformGetParent(nm->from) == list);
  if (!fromList) return 0;
  char16_t className[64] = {};
  // The column header is a child of the list and could pass the test above, but a click there does
  // not concern a row.
  if (nm->from && PlatformGetClassName(nm->from, className, 64) > 0 &&
      std::u16string(className) == kHeaderClassName)
    return 0;
  SendCommand(window, CommandOf(data->key));
  return 1;
}

int64_t ScrollBarHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  const auto bar = static_cast<PlatformWindow>(args->lparam);
  // The bar's window comes in lparam, which is 0 for a window's built-in scroll bar; those are
  // left alone.
  if (!bar || PlatformGetDlgCtrlID(bar) != static_cast<int32_t>(data->key)) return 0;
  LScrollInfo info;
  info.mask = SIF_ALL;
  if (!PlatformGetScrollInfo(bar, SB_CTL, &info)) return 0;
  const int32_t page = static_cast<int32_t>(info.page);
  // A line step is a quarter of a larger page, at least 1: a page of 40 moves by 10, one of 8 by
  // 2, one of 7 by 1.
  const int32_t line = page > 7 ? page / 4 : 1;
  // The thumb of a horizontal bar is as wide as the bar is high.
  const int32_t bigStep = std::max(PlatformGetSystemMetrics(SM_CYHSCROLL), page);
  uint64_t command = data->extra;
  int64_t pos = info.pos;
  switch (args->wparam & 0xFFFF) {
    case SB_LINEUP:
      pos -= line;
      break;
    case SB_LINEDOWN:
      pos += line;
      break;
    case SB_PAGEUP:
      pos -= bigStep;
      break;
    case SB_PAGEDOWN:
      pos += bigStep;
      break;
    // Tracking has already moved the bar along with the thumb, so the release keeps info.pos and
    // only sends the final command.
    case SB_THUMBPOSITION:
      break;
    case SB_THUMBTRACK:
      // Taken from the scroll info because the message itself carries just 16 bits of the
      // position.
      pos = info.trackPos;
      command = data->value;
      break;
    case SB_TOP:
      pos = info.min;
      break;
    case SB_BOTTOM:
      pos = info.max;
      break;
    default:
      return 0;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow. With a range of 0 to 100, 98 plus a step of 10 ends at 100.
  pos = std::clamp<int64_t>(pos, info.min, std::max(info.min, info.max));
  // The bar is moved before the command goes out, so the receiver can read the new position from
  // it.
  PlatformSendMessage(bar, SBM_SETPOS, static_cast<uint64_t>(pos), 1);
  SendCommand(window, command);
  return 1;
}

int64_t ResumeHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (args->wparam != data->key) return 0;
  // The flag is read anew with each message, so its owner can switch the refusal on and off at any
  // time. While it is set no command is sent.
  auto* refuse = reinterpret_cast<const uint8_t*>(data->value);
  if (refuse && *refuse) return BROADCAST_QUERY_DENY;
  SendCommand(window, data->extra);
  return 1;
}

int64_t VolumeHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (args->wparam != data->key) return 0;
  // This event has no volume data with it, so the command goes out without a drive letter.
  if (data->key == DBT_DEVNODES_CHANGED) {
    SendCommand(window, data->value);
    return 1;
  }
  auto* header = reinterpret_cast<const LDeviceBroadcastHeader*>(args->lparam);
  // The header is common to all device types; the volume fields may be read only after this check.
  if (!header || header->deviceType != DBT_DEVTYP_VOLUME) return 0;
  auto* volume = reinterpret_cast<const LDeviceBroadcastVolume*>(args->lparam);
  if (volume->flags & DBTF_NET) return 0;
  // With extra set, only a change of the medium in a drive counts, not the coming or going of the
  // drive itself.
  if (data->extra && !(volume->flags & DBTF_MEDIA)) return 0;
  int32_t drive = 0;
  while (drive < 26 && !(volume->unitMask & (1u << drive))) ++drive;
  if (drive == 26) return 0;
  // Bit 0 of the mask is drive A, and the lowest set bit wins: a mask of 0x10 gives drive 4, the
  // letter E (0x45), and command 0x7D2 goes out as 0x4507D2.
  const uint64_t letter = static_cast<uint64_t>(u'A' + drive);
  SendCommand(window, (letter << 16) | static_cast<uint16_t>(data->value));
  return 1;
}

int64_t ItemHeightHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* measure = reinterpret_cast<LMeasureItemStruct*>(args->lparam);
  if (!measure || measure->ctlId != data->key) return 0;
  auto height = static_cast<int32_t>(static_cast<int64_t>(data->value));
  // Zero or less asks for a height that follows the dialog's font: 16 vertical dialog units are
  // two character heights, 32 pixels where the font's base height is 16.
  if (height <= 0) {
    LRect r{0, 0, 0, 16};
    PlatformMapDialogRect(window->hwnd, &r);
    height = r.bottom;
  }
  measure->itemHeight = static_cast<uint32_t>(height);
  return 1;
}

// All five are greys with three equal bytes, so the order of red and blue in a GDI colour makes no
// difference.
constexpr uint32_t kDarkFace = 0x4B4B4B;
constexpr uint32_t kDarkPressed = 0x303030;
constexpr uint32_t kDarkHot = 0x646464;
constexpr uint32_t kDarkText = 0xFFFFFF;
constexpr uint32_t kDarkDisabledText = 0xA0A0A0;

// Draws the whole button in dark colours: face, frame unless it is flat, then the text placed by
// the button's own style bits. The pressed state changes the face, the focus the frame, and the
// disabled state only the text.
int64_t OwnerDrawButtonHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* item = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  if (!item || item->ctlId != data->key || !item->dc) return 0;
  const auto button = static_cast<PlatformWindow>(item->menu);
  const auto style = static_cast<uint32_t>(PlatformGetWindowLong(button, GWL_STYLE));
  const bool pressed = item->itemState & ODS_SELECTED;
  const bool disabled = item->itemState & ODS_DISABLED;
  PlatformGdiObject face = PlatformCreateSolidBrush(pressed ? kDarkPressed : kDarkFace);
  PlatformFillRect(item->dc, item->rcItem, face);
  PlatformDeleteObject(face);
  if (!(style & BS_FLAT)) {
    PlatformGdiObject frame = PlatformCreateSolidBrush((item->itemState & ODS_FOCUS) ? kDarkText : kDarkHot);
    PlatformFrameRect(item->dc, item->rcItem, frame);
    PlatformDeleteObject(frame);
  }
  char16_t text[260] = {};
  const int32_t length = button ? PlatformGetWindowText(button, text, 260) : 0;
  uint32_t flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
  // BS_CENTER is both the left and the right bit together, so it serves as the mask. With neither
  // bit set the text stays centred.
  if ((style & BS_CENTER) == BS_LEFT) flags = (flags & ~DT_CENTER) | DT_LEFT;
  if ((style & BS_CENTER) == BS_RIGHT) flags = (flags & ~DT_CENTER) | DT_RIGHT;
  // DT_TOP is 0, so taking the centring away is enough.
  if ((style & BS_VCENTER) == BS_TOP) flags &= ~DT_VCENTER;
  if ((style & BS_VCENTER) == BS_BOTTOM) flags = (flags & ~DT_VCENTER) | DT_BOTTOM;
  if (style & BS_MULTILINE) flags = (flags & ~DT_SINGLELINE) | DT_WORDBREAK;
  LRect r{item->rcItem.left + 4, item->rcItem.top + 2, item->rcItem.right - 4, item->rcItem.bottom - 2};
  PlatformSetBkMode(item->dc, TRANSPARENT);
  PlatformSetTextColor(item->dc, disabled ? kDarkDisabledText : kDarkText);
  PlatformDrawText(item->dc, text, length, &r, flags);
  return 1;
}

// Lets the painter draw the item into a bitmap and copies it to the screen in one step, which
// avoids flicker. An empty rectangle or a failed bitmap still counts as handled, with nothing
// drawn.
int64_t OffscreenItemHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* item = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  auto* painter = reinterpret_cast<LOffscreenItemPainter*>(data->value);
  if (!item || item->ctlId != data->key || !painter || !item->dc) return 0;
  const int32_t width = item->rcItem.Width();
  const int32_t height = item->rcItem.Height();
  if (width <= 0 || height <= 0) return 1;
  PlatformDc memory = PlatformCreateCompatibleDc(item->dc);
  // Made to match the item's DC: a new memory DC holds a one-pixel monochrome bitmap, and a bitmap
  // made to match that would lose the colours.
  PlatformGdiObject bitmap = PlatformCreateCompatibleBitmap(item->dc, width, height);
  if (!memory || !bitmap) {
    if (memory) PlatformDeleteDc(memory);
    if (bitmap) PlatformDeleteObject(bitmap);
    return 1;
  }
  PlatformGdiObject oldBitmap = PlatformSelectObject(memory, bitmap);
  LLogFont twelvePixels;
  // A negative height asks for the character height without the internal leading, here 12 pixels.
  // If the font cannot be made, the DC's default font stays.
  twelvePixels.height = -12;
  PlatformGdiObject font = PlatformCreateFontIndirect(twelvePixels);
  PlatformGdiObject oldFont = font ? PlatformSelectObject(memory, font) : 0;
  {
    LDrawContext context;
    // The painter works from 0,0 whatever the item's place in the control; the copy below moves
    // the picture to the item.
    context.Attach(memory, {0, 0, width, height});
    painter->Draw(&context, static_cast<int32_t>(data->key));
  }
  PlatformBitBlt(item->dc, item->rcItem.left, item->rcItem.top, width, height, memory, 0, 0, SRCCOPY);
  if (font) {
    PlatformSelectObject(memory, oldFont);
    PlatformDeleteObject(font);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  PlatformSelectObject(memory, oldBitmap);
  PlatformDeleteObject(bitmap);
  PlatformDeleteDc(memory);
  return 1;
}

}  // namespace

bool AddComboSelectCommand(LWindowBase* window, int32_t controlId, int32_t commandId) {
  return Add(window, WM_COMMAND, &ComboSelectHandler, Pair(controlId, commandId), CBN_SELCHANGE, 0);
}

bool AddListItemChangedHandler(LWindowBase* window, PlatformWindow list, int32_t controlId, int32_t commandId) {
  return Add(window, WM_NOTIFY, &ListSelectionHandler, Pair(controlId, commandId),
             static_cast<uint64_t>(int64_t{LVN_ITEMCHANGED}), static_cast<uint64_t>(list));
}

bool AddListCheckCommand(LWindowBase* window, int32_t controlId, int32_t commandId) {
  return Add(window, WM_NOTIFY, &ListCheckHandler, Pair(controlId, commandId),
             static_cast<uint64_t>(int64_t{LVN_ITEMCHANGED}), 0);
}

bool AddRightClickHandler(LWindowBase* window, PlatformWindow list, int32_t controlId, int32_t commandId) {
  return Add(window, WM_NOTIFY, &RightClickHandler, Pair(controlId, commandId),
             static_cast<uint64_t>(int64_t{NM_RCLICK}), static_cast<uint64_t>(list));
}

bool AddScrollBarCommand(LWindowBase* window, int32_t controlId, int32_t commandId) {
  // Tracking and the other movements could send different commands through value and extra; here
  // both get the same one. The key is the plain control id, not a pair.
  return Add(window, WM_HSCROLL, &ScrollBarHandler, static_cast<uint64_t>(controlId),
             static_cast<uint64_t>(commandId), static_cast<uint64_t>(commandId));
}

// Registers one handler for each of the two resume events, both with the same flag. The flag may
// be null, which means never refuse.
bool AddResumeCommands(LWindowBase* window, const uint8_t* refuse) {
  const auto value = reinterpret_cast<uint64_t>(refuse);
  return Add(window, WM_POWERBROADCAST, &ResumeHandler, PBT_APMRESUMESUSPEND, value, kResumeCommand) &&
         Add(window, WM_POWERBROADCAST, &ResumeHandler, PBT_APMRESUMECRITICAL, value, kResumeCommand);
}

bool AddVolumeRemovedCommand(LWindowBase* window, int32_t commandId, bool mediaOnly) {
  return Add(window, WM_DEVICECHANGE, &VolumeHandler, DBT_DEVICEREMOVECOMPLETE, static_cast<uint64_t>(commandId),
             mediaOnly ? 1 : 0);
}

bool AddVolumeArrivedCommand(LWindowBase* window, int32_t commandId, bool mediaOnly) {
  return Add(window, WM_DEVICECHANGE, &VolumeHandler, DBT_DEVICEARRIVAL, static_cast<uint64_t>(commandId),
             mediaOnly ? 1 : 0);
}

// For a fixed-height owner-drawn list or combo box in a dialog, WM_MEASUREITEM comes before
// WM_INITDIALOG, so the handler has to be added before the window is created.
bool AddItemHeightHandler(LWindowBase* window, int32_t controlId, int32_t height) {
  return Add(window, WM_MEASUREITEM, &ItemHeightHandler, static_cast<uint64_t>(controlId),
             static_cast<uint64_t>(int64_t{height}), 0);
}

bool AddOwnerDrawHandler(LWindowBase* window, int32_t controlId) {
  return Add(window, WM_DRAWITEM, &OwnerDrawButtonHandler, static_cast<uint64_t>(controlId), 0, 0);
}

bool AddOwnerDrawItemHandler(LWindowBase* window, int32_t controlId, LOffscreenItemPainter* painter) {
  if (!Add(window, WM_DRAWITEM, &OffscreenItemHandler, static_cast<uint64_t>(controlId),
           reinterpret_cast<uint64_t>(painter), 0))
    return false;
  // Unlike the registration, this step needs the control to exist already; without it the handler
  // is still added and the result is true. The other bits of the user data are kept.
  if (PlatformWindow control = PlatformGetDlgItem(window->hwnd, controlId))
    PlatformSetWindowLong(control, GWLP_USERDATA, PlatformGetWindowLong(control, GWLP_USERDATA) | 2);
  return true;
}

/*
 * Owner-draws push buttons in dark and light looks and supplies the subclass procedures that give
 * them hover, toggle, drop-down and press/release behaviour. An installer such as DarkThemeButton
 * or SetupDropButton subclasses the button, makes it BS_OWNERDRAW and registers a WM_DRAWITEM
 * handler on the window. That handler picks a painter from style, text and user data, and the
 * painter lays down face and frame before picture and text. Per-button state lives in window
 * properties and user data, while the hot button and drop zone width are shared by the process.
 */
#include "ui/dark/DarkPushButton.h"

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/IconInfo.h"
#include "platform/gdi/PngBitmap.h"
#include "ui/control/ButtonPictures.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/draw/InterfaceBitmap.h"
#include "ui/window/WindowBase.h"

namespace {

// Holds a raw LWindowBase pointer that IsDark dereferences, so the window object has to outlive
// the property.
constexpr const char16_t* kParentProp = u"Parent";
constexpr const char16_t* kDefPushProp = u"DefPush";
constexpr const char16_t* kDropCommandProp = u"DropCommand";
constexpr const char16_t* kUpCommandProp = u"UpCommand";
constexpr const char16_t* kDownCommandProp = u"DownCommand";
// Set on buttons that go without the permanent dark outline or the light focus rectangle; the hot
// frame still shows.
constexpr const char16_t* kBorderFrameProp = u"BorderFrame";
constexpr const char16_t* kButtonIconProp = u"ButtonIconPtr";
// While set, DrawIcon draws the button's icon as it is, with no greying even for a disabled
// button.
constexpr const char16_t* kDisabledImagesProp = u"DisabledImages";
// RepeatButtonProc keeps the replaced procedure under its own name, apart from the property the
// other button procedures use.
constexpr const char16_t* kRepeatOldProc = u"OldUpDownWndProc";

// At most one button in the process is hot. It is cleared when that button is destroyed, so a
// reused handle does not start out hot.
PlatformWindow g_hotButton = 0;
// Width in pixels of the arrow area at a drop button's right edge. It is 0 until SetupDropButton
// first runs and stays fixed afterwards.
int32_t g_dropZone = 0;

// The button's handle arrives in the field named menu.
PlatformWindow ButtonOf(const LDrawItemStruct& item) { return static_cast<PlatformWindow>(item.menu); }
uint32_t StyleOf(PlatformWindow w) { return static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE)); }
uint64_t UserDataOf(PlatformWindow w) { return static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_USERDATA)); }

LWindowBase* ParentObjectOf(PlatformWindow w) {
  return reinterpret_cast<LWindowBase*>(PlatformGetProp(w, kParentProp));
}

// Painted dark when the button's owner is dark; buttons that never met an
// installer ask their parent's window object.
bool IsDark(PlatformWindow w) {
  LWindowBase* owner = ParentObjectOf(w);
  if (!owner) owner = OwningWindowOf(w);
  return owner && owner->darkTheme;
}

bool Pressed(const LDrawItemStruct& item) {
  // Bit 1 of the user data is the latched state of a toggle button. An owner-drawn button has no
  // check state of its own, so DarkButtonProc flips this bit; ODS_SELECTED covers the moment of
  // pressing.
  return (UserDataOf(ButtonOf(item)) & 1) || (item.itemState & ODS_SELECTED);
}
bool Hot(const LDrawItemStruct& item) { return g_hotButton && g_hotButton == ButtonOf(item); }
bool Disabled(const LDrawItemStruct& item) { return item.itemState & ODS_DISABLED; }

// Space the painters leave free on the right: the drop zone for buttons with a drop command, or
// for any button when always is set, otherwise 0.
int32_t DropWidth(PlatformWindow w, bool always) {
  return always || PlatformGetProp(w, kDropCommandProp) ? g_dropZone : 0;
}

uint32_t Scaled(uint32_t rgb, double factor) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    // Each channel is scaled alone and capped at 255, so it cannot spill into its neighbour: 0xF0
    // times 1.05 gives 252, and 250 times 1.05 would be 262 but stays 255.
    const auto c = static_cast<uint32_t>(std::min(255.0, ((rgb >> shift) & 0xFF) * factor));
    out |= c << shift;
  }
  return out;
}

uint32_t LightFace() {
  const uint32_t ref = PlatformGetSysColor(COLOR_BTNFACE);
  // System colours have red in the low byte, while the gradient code takes red in the high one, so
  // the outer bytes change places.
  return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

LSize IconSize(PlatformGdiObject icon) {
  LIconInfo info;
  if (!PlatformGetIconInfo(icon, &info)) return {0, 0};
  LBitmapFacts facts;
  PlatformGetBitmapFacts(info.color, &facts);
  // PlatformGetIconInfo hands over copies of both bitmaps, and the caller has to delete them or
  // each paint would leak two handles.
  PlatformDeleteObject(info.color);
  PlatformDeleteObject(info.mask);
  return {facts.width, facts.height};
}

LSize BitmapSize(PlatformGdiObject bitmap) {
  LBitmapFacts facts;
  if (!bitmap || !PlatformGetBitmapFacts(bitmap, &facts)) return {0, 0};
  return {facts.width, facts.height};
}

// Measures the font currently selected in dc, so painters create their LButtonFont first.
int32_t TextHeight(PlatformDc dc) {
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  return tm.height;
}

// The button's font selected for the painter's life.
class LButtonFont {
 public:
  LButtonFont(PlatformWindow w, PlatformDc dc) : dc_(dc) {
    // A button with no font set keeps whatever dc already has, and old_ stays 0 so the destructor
    // has nothing to restore.
    if (auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0)))
      old_ = PlatformSelectObject(dc, font);
  }
  ~LButtonFont() {
    if (old_) PlatformSelectObject(dc_, old_);
  }
  LButtonFont(const LButtonFont&) = delete;
  LButtonFont& operator=(const LButtonFont&) = delete;

 private:
  PlatformDc dc_;
  PlatformGdiObject old_ = 0;
};

// Tries three looks in turn: the plain icon for DisabledImages, the prepared grey picture on a
// dark disabled button, then the system's own drawing. With darkDisabledOnly, a dark disabled
// button lacking a grey picture shows no icon at all.
void DrawIcon(const LDrawItemStruct& item, PlatformGdiObject icon, int32_t x, int32_t y, bool darkDisabledOnly) {
  PlatformWindow w = ButtonOf(item);
  if (PlatformGetProp(w, kDisabledImagesProp)) {
    PlatformDrawState(item.dc, icon, x, y, 0, 0, DST_ICON);
    return;
  }
  if (Disabled(item) && IsDark(w)) {
    if (auto* pair = reinterpret_cast<LStateBitmap*>(PlatformGetProp(w, kButtonIconProp))) {
      if (pair->disabled()) {
        LBitmap greyed;
        greyed.Replace(pair->disabled());
        greyed.AlphaBlendTo(item.dc, x, y);
        // The picture still belongs to the pair, so the temporary wrapper is emptied before it
        // goes out of scope.
        greyed.Replace(0);
        return;
      }
    }
    if (darkDisabledOnly) return;
  }
  PlatformDrawState(item.dc, icon, x, y, 0, 0, DST_ICON | (Disabled(item) ? DSS_DISABLED : DSS_NORMAL));
}

void DrawBitmap(const LDrawItemStruct& item, PlatformGdiObject bitmap, int32_t x, int32_t y) {
  PlatformDrawState(item.dc, bitmap, x, y, 0, 0, DST_BITMAP | (Disabled(item) ? DSS_DISABLED : DSS_NORMAL));
}

PlatformGdiObject IconOf(PlatformWindow w) {
  return static_cast<PlatformGdiObject>(PlatformSendMessage(w, BM_GETIMAGE, IMAGE_ICON, 0));
}
PlatformGdiObject BitmapOf(PlatformWindow w) {
  return static_cast<PlatformGdiObject>(PlatformSendMessage(w, BM_GETIMAGE, IMAGE_BITMAP, 0));
}

void DrawTextIn(const LDrawItemStruct& item, char16_t* text, int32_t length, LRect r, uint32_t flags) {
  // While the system hides keyboard cues, the ampersand is still removed from the text but its
  // underline is not drawn.
  if (item.itemState & ODS_NOACCEL) flags |= DT_HIDEPREFIX;
  PlatformDrawText(item.dc, text, length, &r, flags);
}

// Tracks the process-wide hot button for owner-drawn buttons.
void TrackHot(PlatformWindow w, uint32_t message) {
  // Acts only on entering a new button, so further moves over the same one cause no repaint. The
  // old button is invalidated first to lose its highlight.
  if (message == WM_MOUSEMOVE && g_hotButton != w) {
    if (g_hotButton) PlatformInvalidateRect(g_hotButton, nullptr, false);
    g_hotButton = w;
    PlatformInvalidateRect(w, nullptr, false);
    // A leave request is used up once it has fired, so it is made again at every entry. Without it
    // WM_MOUSELEAVE would not come and the button would stay hot.
    PlatformTrackMouseEvent(w, TME_LEAVE, 0);
  } else if (message == WM_MOUSELEAVE && g_hotButton) {
    PlatformInvalidateRect(g_hotButton, nullptr, false);
    g_hotButton = 0;
  }
}

void ForgetHot(PlatformWindow w) {
  if (g_hotButton == w) g_hotButton = 0;
}

void SendCommand(PlatformWindow w, int64_t command) {
  if (PlatformWindow parent = PlatformGetParent(w))
    PlatformSendMessage(parent, WM_COMMAND, static_cast<uint64_t>(command & 0xFFFF), static_cast<int64_t>(w));
}

// The over-text painters: the text's top, the text centred at cx.
int32_t DrawTextUnder(const LDrawItemStruct& item, int32_t right) {
  PlatformWindow w = ButtonOf(item);
  char16_t text[260];
  ShortWindowText(w, text);
  LRect r = item.rcItem;
  r.right = right;
  int32_t length = FitTextWithDots(text, r, item.dc);
  const int32_t th = TextHeight(item.dc);
  // Leaves half a line below the text: with a height of 16 and a bottom of 60, the text starts at
  // 36 and ends at 52.
  const int32_t top = item.rcItem.bottom - th * 3 / 2;
  PlatformSetTextAlign(item.dc, TA_CENTER);
  PlatformExtTextOut(item.dc, (item.rcItem.left + right) / 2, top, 0, nullptr, text, length);
  // The alignment is put back because it stays with the device context and would shift later text.
  PlatformSetTextAlign(item.dc, TA_LEFT);
  return top;
}

void PaintPictureOverText(const LDrawItemStruct& item, bool drop, bool icon) {
  PrepareButtonPaint(item);
  PlatformWindow w = ButtonOf(item);
  LButtonFont font(w, item.dc);
  const int32_t dz = drop ? g_dropZone : 0;
  const int32_t textTop = DrawTextUnder(item, drop ? item.rcItem.right - dz + 2 : item.rcItem.right);
  const int32_t width = item.rcItem.Width() - dz;
  if (icon) {
    PlatformGdiObject i = IconOf(w);
    if (!i) return;
    const LSize s = IconSize(i);
    // The icon is centred between the button's top edge and the text, 2 pixels low. With the text
    // at 36 the centre is (0 + 36 + 4) / 2 = 20, so a 32-pixel icon starts at 4.
    const int32_t centre = (item.rcItem.top + textTop + 4) / 2;
    DrawIcon(item, i, item.rcItem.left + (width - s.cx) / 2, centre - s.cy / 2, false);
  } else {
    PlatformGdiObject b = BitmapOf(w);
    if (!b) return;
    const LSize s = BitmapSize(b);
    // For a 24-pixel bitmap and text at 36 this gives 4 + (36 - 24 - 4) / 2 = 8.
    const int32_t top = item.rcItem.top + 4 + (textTop - item.rcItem.top - s.cy - 4) / 2;
    DrawBitmap(item, b, item.rcItem.left + (width - s.cx) / 2, top);
  }
}

}  // namespace

PlatformWindow HotButton() { return g_hotButton; }
int32_t DropZoneWidth() { return g_dropZone; }

void SubclassDlgItem(LWindowBase* window, int32_t id, PlatformWindowProc procedure) {
  if (!window || !window->hwnd) return;
  PlatformWindow control = PlatformGetDlgItem(window->hwnd, id);
  if (!control) return;
  PlatformSetProp(control, kParentProp, reinterpret_cast<int64_t>(window));
  // One saved procedure fits under the property, so an earlier subclass is taken off before the
  // new one goes on.
  if (PlatformGetProp(control, kOldWndProcProp)) UnsubclassControl(control);
  SubclassControl(control, procedure);
}

// Turns an existing dialog button into a dark owner-drawn one. What the original kind meant is
// saved first, in user data and the DefPush property, because the switch to BS_OWNERDRAW wipes the
// kind from the style.
void DarkThemeButton(LWindowBase* window, int32_t id) {
  PlatformWindow button = DarkControlOf(window, id);
  if (!button) return;
  SubclassControl(button, &DarkButtonProc);
  PlatformSetProp(button, kParentProp, reinterpret_cast<int64_t>(window));
  const uint32_t before = StyleOf(button);
  uint32_t style = before;
  uint64_t data = UserDataOf(button);
  // A kind with both low bits set starts out unlatched.
  if ((style & 3) == 3) data &= ~uint64_t{1};
  if ((style & 0xE) == 0xE) {
    // Bit 4 marks a command link, and DrawDarkButton tests it before any style. Such a button also
    // gets BS_ICON unless it already has a picture style.
    data |= 4;
    style &= ~0xEu;
    if (!(style & (BS_ICON | BS_BITMAP))) style |= BS_ICON;
  }
  PlatformSetWindowLong(button, GWLP_USERDATA, static_cast<int64_t>(data));
  // The kind becomes owner-drawn whatever it was: OR-ing the bits into a
  // radio or three-state kind would make a command link of it.
  style = (style & ~BS_TYPEMASK) | BS_OWNERDRAW;
  PlatformSetWindowLong(button, GWL_STYLE, style);
  window->AddMessageHandler(WM_DRAWITEM, &DrawDarkButton, static_cast<uint64_t>(id), 0, 0);
  // Uses the style read at the start; by now the button's kind is BS_OWNERDRAW.
  if ((before & 0xF) == BS_DEFPUSHBUTTON) PlatformSetProp(button, kDefPushProp, 1);
  PlatformInvalidateRect(button, nullptr, true);
}

int64_t DarkButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY:
      ForgetHot(w);
      // Unlike in ClassicButtonProc the subclass goes first, so the message is then sent through
      // the window's current procedure and not through CallKeptProc.
      UnsubclassControl(w);
      PlatformRemoveProp(w, kParentProp);
      PlatformRemoveProp(w, kDefPushProp);
      return PlatformCallWindowProc(reinterpret_cast<PlatformWindowProc>(PlatformGetWindowLong(w, GWLP_WNDPROC)), w,
                                    message, wparam, lparam);
    case WM_GETDLGCODE:
      // An owner-drawn button no longer reports itself as the default one, so the answer comes
      // from the property and Enter keeps working in the dialog.
      if (PlatformGetProp(w, kDefPushProp)) return DLGC_DEFPUSHBUTTON;
      break;
    case BM_SETSTYLE:
      // Dialogs send this message to move the default look between buttons, and obeying it would
      // replace BS_OWNERDRAW with another kind. Swallowing it keeps the button owner-drawn.
      if (PlatformGetProp(w, kDefPushProp)) return 0;
      break;
    case WM_ERASEBKGND:
      // No separate erase is needed, as the painters fill the whole item rectangle; this avoids
      // flicker.
      return 0;
    case WM_KEYUP:
      // BS_OWNERDRAW is 0xB and has both low bits set, so on a converted button this mask comes
      // down to the 0x1000 style bit.
      if (wparam == VK_SPACE && PlatformGetFocus() == w && (StyleOf(w) & 0x1003) == 0x1003 &&
          PlatformGetCapture() == w)
        PlatformSetWindowLong(w, GWLP_USERDATA, static_cast<int64_t>(UserDataOf(w) ^ 1));
      break;
    case WM_LBUTTONUP: {
      // Capture is tested before CallKeptProc, because the button's own handling of the release
      // gives it up. Flipping the bit first also means the new state is in place when the click is
      // reported.
      if ((StyleOf(w) & 0x1003) == 0x1003 && PlatformGetCapture() == w) {
        LRect client;
        PlatformGetClientRect(w, &client);
        const auto x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
        // Letting go outside the button cancels the press, so the latched state stays as it was.
        // The coordinates are signed, since a captured mouse can be left of or above the client
        // area.
        if (x >= client.left && x < client.right && y >= client.top && y < client.bottom)
          PlatformSetWindowLong(w, GWLP_USERDATA, static_cast<int64_t>(UserDataOf(w) ^ 1));
      }
      break;
    }
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
      TrackHot(w, message);
      break;
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}

// The common base for PressReleaseButtonProc and DropButtonProc, which pass on what they do not
// finish themselves. It adds hover tracking and takes the subclass off at the end.
int64_t ClassicButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE) TrackHot(w, message);
  if (message == WM_DESTROY) {
    ForgetHot(w);
    // The kept procedure is called while its saved address is still there; UnsubclassControl comes
    // afterwards.
    const int64_t r = CallKeptProc(w, message, wparam, lparam);
    UnsubclassControl(w);
    return r;
  }
  return CallKeptProc(w, message, wparam, lparam);
}

// Sends one command when the button goes down and another when it comes up, so the window can act
// for as long as it is held. The button handles each message first and therefore already has its
// new state when the command arrives.
int64_t PressReleaseButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      SendCommand(w, PlatformGetProp(w, kDownCommandProp));
      return r;
    }
    case WM_LBUTTONUP: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      SendCommand(w, PlatformGetProp(w, kUpCommandProp));
      return r;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (wparam == VK_RETURN) {
        const int64_t r = CallKeptProc(w, message, wparam, lparam);
        SendCommand(w, PlatformGetProp(w, message == WM_KEYDOWN ? kDownCommandProp : kUpCommandProp));
        return r;
      }
      break;
    case WM_GETDLGCODE:
      // Dialogs normally take Enter for their default button. Claiming it here lets WM_KEYDOWN and
      // WM_KEYUP for that key reach the cases above.
      if (wparam == VK_RETURN) return DLGC_WANTALLKEYS;
      break;
    case WM_DESTROY:
      PlatformRemoveProp(w, kDownCommandProp);
      PlatformRemoveProp(w, kUpCommandProp);
      break;
    default:
      break;
  }
  return ClassicButtonProc(w, message, wparam, lparam);
}

int64_t DropButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_LBUTTONDOWN) {
    LRect client;
    PlatformGetClientRect(w, &client);
    const auto x = static_cast<int16_t>(lparam & 0xFFFF);
    // Only the drop zone counts: with a client width of 80 and a zone of 16, x from 64 to 79 opens
    // the drop-down.
    if (x >= client.right - g_dropZone && x < client.right) {
      SendCommand(w, PlatformGetProp(w, kDropCommandProp));
      // Stops here so the button is not pressed and sends no click of its own next to the drop
      // command.
      return 0;
    }
  }
  if (message == WM_DESTROY) PlatformRemoveProp(w, kDropCommandProp);
  return ClassicButtonProc(w, message, wparam, lparam);
}

int64_t RepeatButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_LBUTTONDOWN) {
    // With the capture held, the release arrives even if the pointer has left the button, so each
    // down command gets its up command.
    PlatformSetCapture(w);
    SendCommand(w, PlatformGetProp(w, kDownCommandProp));
  } else if (message == WM_LBUTTONUP) {
    if (PlatformGetCapture() == w) PlatformReleaseCapture();
    SendCommand(w, PlatformGetProp(w, kUpCommandProp));
  } else if (message == WM_DESTROY) {
    // The kept procedure runs before its property is removed, and every call here names
    // kRepeatOldProc to find the right one.
    const int64_t r = CallKeptProc(w, message, wparam, lparam, kRepeatOldProc);
    PlatformRemoveProp(w, kDownCommandProp);
    PlatformRemoveProp(w, kUpCommandProp);
    UnsubclassControl(w, kRepeatOldProc);
    return r;
  }
  return CallKeptProc(w, message, wparam, lparam, kRepeatOldProc);
}

// Chooses the painter for buttons set up by DarkThemeButton: command link first, then bitmap, text
// only, and icon. Text decides between the plain and the combined form of a picture button.
int64_t DrawDarkButton(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* item = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  // Every WM_DRAWITEM handler on the window can be offered the message, so the control id is
  // compared with the key before anything is drawn.
  if (!item || args->wparam != data->key || !item->dc || !ButtonOf(*item)) return 0;
  PlatformWindow w = ButtonOf(*item);
  const uint32_t style = StyleOf(w);
  char16_t text[260];
  const bool hasText = ShortWindowText(w, text) > 0;
  if (UserDataOf(w) & 4) PaintCommandLink(*item);
  else if (style & BS_BITMAP) hasText ? PaintImageTextButton(*item) : PaintImageButton(*item);
  else if (!(style & BS_ICON)) PaintTextButton(*item);
  else hasText ? PaintIconTextButton(*item) : PaintIconButton(*item);
  return 1;
}

// The counterpart for drop and press/release buttons. It adds two layouts: a picture above its
// text, and an arrow on the right.
int64_t DrawOwnerDrawButton(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* item = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  if (!item || args->wparam != data->key || !item->dc || !ButtonOf(*item)) return 0;
  PlatformWindow w = ButtonOf(*item);
  const uint32_t style = StyleOf(w);
  char16_t text[260];
  const bool hasText = ShortWindowText(w, text) > 0;
  // Any horizontal alignment bit together with text selects the picture-over-text layout, since
  // BS_CENTER is BS_LEFT and BS_RIGHT combined.
  const bool over = (style & BS_CENTER) && hasText;
  const bool arrow = style & BS_FLAT;
  if (style & BS_ICON) {
    if (over) {
      arrow ? PaintIconOverTextDropButton(*item) : PaintIconOverTextButton(*item);
      // Returns early because the over-text drop painters already draw the arrow; going on would
      // draw it twice.
      return 1;
    }
    hasText ? PaintIconTextButton(*item) : PaintIconButton(*item);
  } else if (style & BS_BITMAP) {
    if (over) {
      arrow ? PaintImageOverTextDropButton(*item) : PaintImageOverTextButton(*item);
      return 1;
    }
    hasText ? PaintImageTextButton(*item) : PaintImageButton(*item);
  } else {
    PaintTextButton(*item);
  }
  if (arrow) PaintDropArrow(*item);
  return 1;
}

// Turns a split button's drop-down notification into a WM_COMMAND carrying the handler's value, so
// the window deals with it like any other command. The result is 0 even after sending.
int64_t OnButtonDropDownNotify(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* header = reinterpret_cast<LNotifyHeader*>(args->lparam);
  if (!header || header->id != data->key || header->code != BCN_DROPDOWN) return 0;
  if (window && window->hwnd)
    PlatformSendMessage(window->hwnd, WM_COMMAND, data->value & 0xFFFF, static_cast<int64_t>(header->from));
  return 0;
}

void DrawItemFrame(const LDrawItemStruct& item, uint32_t rgb) { DrawFrameRect(item.dc, item.rcItem, DarkRgb(rgb)); }

void PaintButtonFace(const LDrawItemStruct& item) {
  PlatformWindow w = ButtonOf(item);
  if (!IsDark(w)) {
    const uint32_t face = LightFace();
    // The light face runs from slightly brighter than the system colour at the top to darker at
    // the bottom.
    FillVerticalGradient(item.dc, item.rcItem, Scaled(face, 1.05), Scaled(face, 0.87));
    return;
  }
  const bool hot = Hot(item);
  // The order sets the priority: disabled hides both the hot and the default look. The button with
  // control id 1, IDOK, has its own pair of flat colours.
  if (Disabled(item)) FillVerticalGradient(item.dc, item.rcItem, kDarkDisabledFace, kDarkDisabledFace);
  else if (item.ctlId == 1) {
    const uint32_t c = hot ? kDarkDefaultHot : kDarkDefaultFace;
    FillVerticalGradient(item.dc, item.rcItem, c, c);
  } else if (hot) FillVerticalGradient(item.dc, item.rcItem, kDarkHotTop, kDarkHotBottom);
  else FillVerticalGradient(item.dc, item.rcItem, kLightLine, kLightLine);
}

void PaintPressedButtonFace(const LDrawItemStruct& item) {
  if (!IsDark(ButtonOf(item))) {
    const uint32_t face = Scaled(LightFace(), 1.05);
    FillVerticalGradient(item.dc, item.rcItem, face, face);
    return;
  }
  // A disabled default button takes the ordinary pressed gradient and loses its accent colour.
  if (item.ctlId == 1 && !Disabled(item)) FillVerticalGradient(item.dc, item.rcItem, kDarkDefaultPressed, kDarkDefaultPressed);
  else FillVerticalGradient(item.dc, item.rcItem, kDarkDisabledFace, kDarkDialog);
}

void PaintButtonFrame(const LDrawItemStruct& item) {
  if (item.rcItem.Width() <= 0 || item.rcItem.Height() <= 0) return;
  PlatformWindow w = ButtonOf(item);
  const bool dark = IsDark(w);
  if (Pressed(item)) {
    PaintPressedButtonFace(item);
    if (!dark) {
      // Works on a copy, because the call takes a modifiable rectangle and item must keep its
      // bounds for the frame drawn next.
      LRect r = item.rcItem;
      PlatformDrawEdge(item.dc, &r, EDGE_SUNKEN, BF_RECT);
      DrawItemFrame(item, 0xD1D1D1);
    }
  } else {
    PaintButtonFace(item);
    if (!dark) {
      LRect r = item.rcItem;
      PlatformDrawEdge(item.dc, &r, EDGE_RAISED, BF_RECT);
      DrawItemFrame(item, 0x818287);
    }
  }
  // A dark button without BorderFrame is finished here. The inset hot frame below is therefore for
  // light buttons and for BorderFrame ones.
  if (dark && !PlatformGetProp(w, kBorderFrameProp)) {
    DrawItemFrame(item, kDarkLine);
    return;
  }
  if (Hot(item)) {
    const LRect inset{item.rcItem.left + 1, item.rcItem.top + 1, item.rcItem.right - 1, item.rcItem.bottom - 1};
    DrawFrameRect(item.dc, inset, DarkRgb(kDarkHotFrame));
  }
}

// The first step of nearly every painter: it fills the face and frame, then sets a transparent
// background and the text colour. It has to come before any picture or text, which the fill would
// cover.
void PrepareButtonPaint(const LDrawItemStruct& item) {
  PlatformWindow w = ButtonOf(item);
  PaintButtonFrame(item);
  PlatformSetBkMode(item.dc, TRANSPARENT);
  if (IsDark(w)) {
    PlatformSetTextColor(item.dc, DarkRgb(Disabled(item) ? kDarkDisabledText : kDarkText));
    return;
  }
  // No visual-styles theme here: the light look is the classic frame.
  if ((item.itemState & ODS_FOCUS) && !PlatformGetProp(w, kBorderFrameProp)) {
    const LRect focus{item.rcItem.left + 2, item.rcItem.top + 2, item.rcItem.right - 2, item.rcItem.bottom - 2};
    PlatformDrawFocusRect(item.dc, focus);
  }
  PlatformSetTextColor(item.dc, PlatformGetSysColor(Disabled(item) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
}

// Shortens text in place until it fits and returns the new length. The caller's buffer needs 260
// units, as the terminator may land at index 259. The limit is rect.right less 4, not the
// rectangle's width.
int32_t FitTextWithDots(char16_t* text, const LRect& rect, PlatformDc dc) {
  int32_t length = 0;
  while (length < 259 && text[length]) ++length;
  text[length] = 0;
  LSize size;
  PlatformGetTextExtentPoint(dc, text, length, &size);
  // Each pass drops one character and rewrites the dots: "Browse" becomes "Bro..", then "Br..",
  // then "B..". Three characters are the shortest result, even if they are still too wide.
  while (size.cx > rect.right - 4 && length >= 4) {
    text[length - 3] = u'.';
    text[length - 2] = u'.';
    text[--length] = 0;
    PlatformGetTextExtentPoint(dc, text, length, &size);
  }
  return length;
}

void PaintTextButton(const LDrawItemStruct& item) {
  PrepareButtonPaint(item);
  PlatformWindow w = ButtonOf(item);
  LButtonFont font(w, item.dc);
  char16_t text[260];
  ShortWindowText(w, text);
  // Fitting comes after the font has been selected, or the widths would be measured in the wrong
  // font.
  const int32_t length = FitTextWithDots(text, item.rcItem, item.dc);
  LRect r = item.rcItem;
  r.top = (item.rcItem.Height() - TextHeight(item.dc)) / 2;
  r.right -= DropWidth(w, false);
  // Neither bit or both bits mean centred text, so only a lone BS_LEFT or BS_RIGHT moves it to a
  // side.
  const uint32_t align = StyleOf(w) & BS_CENTER;
  DrawTextIn(item, text, length, r, align == BS_LEFT ? DT_LEFT : align == BS_RIGHT ? DT_RIGHT : DT_CENTER);
}

void PaintIconButton(const LDrawItemStruct& item) {
  PrepareButtonPaint(item);
  PlatformWindow w = ButtonOf(item);
  PlatformGdiObject icon = IconOf(w);
  if (!icon) return;
  const LSize s = IconSize(icon);
  // The picture is centred in what is left of the drop zone: an 80-wide button with a 16-pixel
  // zone and a 32-pixel icon puts it at (64 - 32) / 2 = 16.
  const int32_t width = item.rcItem.Width() - DropWidth(w, false);
  DrawIcon(item, icon, item.rcItem.left + (width - s.cx) / 2, item.rcItem.top + (item.rcItem.Height() - s.cy) / 2,
           false);
}

void PaintImageButton(const LDrawItemStruct& item) {
  PrepareButtonPaint(item);
  PlatformWindow w = ButtonOf(item);
  PlatformGdiObject bitmap = BitmapOf(w);
  if (!bitmap) return;
  const LSize s = BitmapSize(bitmap);
  const int32_t width = item.rcItem.Width() - DropWidth(w, false);
  DrawBitmap(item, bitmap, item.rcItem.left + (width - s.cx) / 2, item.rcItem.top + (item.rcItem.Height() - s.cy) / 2);
}

void PaintImageTextButton(const LDrawItemStruct& item) {
  if (item.rcItem.Width() <= 0 || item.rcItem.Height() <= 0) return;
  PrepareButtonPaint(item);
  PlatformWindow w = ButtonOf(item);
  LButtonFont font(w, item.dc);
  if (PlatformGdiObject bitmap = BitmapOf(w)) {
    const LSize s = BitmapSize(bitmap);
    // The bitmap is centred on the whole face and the text is drawn over it afterwards, so the
    // bitmap acts as a background.
    DrawBitmap(item, bitmap, item.rcItem.left + (item.rcItem.Width() - s.cx) / 2,
               item.rcItem.top + (item.rcItem.Height() - s.cy) / 2);
  }
  char16_t text[260];
  ShortWindowText(w, text);
  const int32_t length = FitTextWithDots(text, item.rcItem, item.dc);
  LRect r = item.rcItem;
  r.left += DialogUnitsX(PlatformGetParent(w), 6) + 5;
  r.right -= 5;
  r.top = (item.rcItem.Height() - TextHeight(item.dc)) / 2;
  DrawTextIn(item, text, length, r, DT_LEFT);
}

void PaintIconTextButton(const LDrawItemStruct& item) {
  PrepareButtonPaint(item);
  PlatformWindow w = ButtonOf(item);
  LButtonFont font(w, item.dc);
  char16_t text[260];
  ShortWindowText(w, text);
  const int32_t length = FitTextWithDots(text, item.rcItem, item.dc);
  PlatformGdiObject icon = IconOf(w);
  if (!icon) return;
  const int32_t m4 = DialogUnitsX(PlatformGetParent(w), 4);
  const LSize s = IconSize(icon);
  // From left to right: a margin of eight dialog units, the icon, a gap of four units, then the
  // text up to the drop zone.
  const int32_t x = item.rcItem.left + 2 * m4;
  DrawIcon(item, icon, x, item.rcItem.top + (item.rcItem.Height() - s.cy) / 2, true);
  LRect r{x + s.cx + m4, (item.rcItem.Height() - TextHeight(item.dc)) / 2,
          item.rcItem.right - m4 - DropWidth(w, false), item.rcItem.bottom};
  DrawTextIn(item, text, length, r, DT_LEFT);
}

void PaintIconOverTextButton(const LDrawItemStruct& item) { PaintPictureOverText(item, false, true); }
void PaintImageOverTextButton(const LDrawItemStruct& item) { PaintPictureOverText(item, false, false); }
void PaintIconOverTextDropButton(const LDrawItemStruct& item) {
  PaintPictureOverText(item, true, true);
  PaintDropArrow(item);
}
void PaintImageOverTextDropButton(const LDrawItemStruct& item) {
  PaintPictureOverText(item, true, false);
  PaintDropArrow(item);
}

// Draws the separator and the arrow over a finished button, so it has to run after the face has
// been painted.
void PaintDropArrow(const LDrawItemStruct& item) {
  PlatformWindow w = ButtonOf(item);
  const int32_t dz = g_dropZone;
  const int32_t h = item.rcItem.Height();
  const bool disabled = Disabled(item);
  // A BorderFrame button shows the separator only while hot or pressed; others always have it.
  if (Pressed(item) || Hot(item) || !PlatformGetProp(w, kBorderFrameProp)) {
    const int32_t x = item.rcItem.right - dz;
    DrawLine(item.dc, x, dz / 5, x, h - dz / 5, DarkRgb(disabled ? 0xC8C8C8 : 0x808080));
  }
  uint32_t colour = IsDark(w) ? (disabled ? kDarkDisabledText : kDarkCaption) : (disabled ? 0x808080 : 0);
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, DarkRgb(colour));
  PlatformGdiObject oldPen = PlatformSelectObject(item.dc, pen);
  const int32_t cx = item.rcItem.right - dz + dz / 2, y0 = h / 2;
  // The filled triangle as rows narrowing to its tip.
  for (int32_t row = 0; row <= dz / 4; ++row) {
    const int32_t half = dz / 4 - row;
    PlatformMoveTo(item.dc, cx - half, y0 + row, nullptr);
    PlatformLineTo(item.dc, cx + half + 1, y0 + row);
  }
  // The pen is taken out of the device context before it is deleted.
  PlatformSelectObject(item.dc, oldPen);
  PlatformDeleteObject(pen);
}

// Draws a title in bold with an optional note below it. The dark form fills its own flat
// background and has no outline until hot; the light form uses the common button face.
void PaintCommandLink(const LDrawItemStruct& item) {
  PlatformWindow w = ButtonOf(item);
  const bool dark = IsDark(w);
  if (dark) {
    PlatformFillRect(item.dc, item.rcItem, SharedDarkBrush(kDarkDialog));
    if (Hot(item)) {
      const LRect inset{item.rcItem.left + 1, item.rcItem.top + 1, item.rcItem.right - 1, item.rcItem.bottom - 1};
      DrawFrameRect(item.dc, inset, DarkRgb(kDarkHotFrame));
    }
    PlatformSetBkMode(item.dc, TRANSPARENT);
    PlatformSetTextColor(item.dc, DarkRgb(Disabled(item) ? kDarkDisabledText : kDarkText));
  } else {
    PrepareButtonPaint(item);
  }
  const int32_t middle = item.rcItem.top + item.rcItem.Height() / 2;
  // This size holds the text's place when the button has no icon.
  LSize iconSize{16, 16};
  if (PlatformGdiObject icon = IconOf(w)) {
    iconSize = IconSize(icon);
    PlatformDrawState(item.dc, icon, item.rcItem.left + 10, middle - iconSize.cy, 0, 0,
                      DST_ICON | (Disabled(item) ? DSS_DISABLED : DSS_NORMAL));
  }
  char16_t text[260];
  const int32_t length = ShortWindowText(w, text);
  int32_t split = 0;
  // The title ends at the first line break ("\r\n", or "\n" as run-time
  // creation writes it).
  while (split < length && text[split] != u'\r' && text[split] != u'\n') ++split;
  const char16_t* note = split < length ? text + split + 1 : u"";
  int32_t noteLength = split < length ? length - split - 1 : 0;
  // Skips the second half of a "\r\n" pair, so the note does not begin with a line feed.
  if (noteLength > 0 && text[split] == u'\r' && note[0] == u'\n') ++note, --noteLength;
  LLogFont base;
  if (auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0))) PlatformGetLogFont(font, &base);
  LLogFont bold = base;
  // Negative heights measure characters and positive ones cells, so the title grows by moving away
  // from zero: -12 becomes -14 and 12 becomes 14.
  bold.height = base.height < 0 ? base.height - 2 : base.height + 2;
  bold.weight = 700;
  PlatformGdiObject titleFont = PlatformCreateFontIndirect(bold);
  PlatformGdiObject noteFont = PlatformCreateFontIndirect(base);
  PlatformGdiObject oldFont = PlatformSelectObject(item.dc, titleFont);
  const int32_t titleHeight = TextHeight(item.dc);
  const int32_t left = item.rcItem.left + iconSize.cx + 18;
  // Centres the title on the icon, whose bottom edge is at middle. With middle 40, a 32-pixel icon
  // and a 20-pixel title, the icon spans 8 to 40 and the title 14 to 34.
  const int32_t top = middle + (iconSize.cy - titleHeight) / 2 - iconSize.cy;
  const LRect titleClip{left, top, item.rcItem.right - 5, top + titleHeight};
  PlatformExtTextOut(item.dc, left, top, ETO_CLIPPED, &titleClip, text, split);
  PlatformSelectObject(item.dc, noteFont);
  const LRect noteClip{left, titleClip.bottom + 5, item.rcItem.right - 5, item.rcItem.bottom};
  if (noteLength > 0) PlatformExtTextOut(item.dc, left, noteClip.top, ETO_CLIPPED, &noteClip, note, noteLength);
  // The original font goes back first, so neither new font is still selected when it is deleted.
  PlatformSelectObject(item.dc, oldFont);
  PlatformDeleteObject(titleFont);
  PlatformDeleteObject(noteFont);
}

// dropCommand is sent when the arrow area is clicked; a non-zero borderFrame gives the button the
// frame that shows only when hot.
void SetupDropButton(LWindowBase* window, int32_t id, uint16_t dropCommand, uint8_t borderFrame) {
  if (!window || !window->hwnd) return;
  PlatformWindow button = PlatformGetDlgItem(window->hwnd, id);
  if (!button) return;
  // Eleven dialog units in the first window's measure, converted once and then used for every drop
  // button in the process.
  if (!g_dropZone) g_dropZone = DialogUnitsX(window->hwnd, 11);
  // No native split button here: the drop button is always owner-drawn.
  PlatformSetProp(button, kDropCommandProp, dropCommand);
  SubclassDlgItem(window, id, &DropButtonProc);
  PlatformSetWindowLong(button, GWL_STYLE, (StyleOf(button) & ~BS_TYPEMASK) | BS_OWNERDRAW);
  window->AddMessageHandler(WM_DRAWITEM, &DrawOwnerDrawButton, static_cast<uint64_t>(id), 0, 0);
  if (borderFrame) PlatformSetProp(button, kBorderFrameProp, borderFrame);
}

void SetupPressReleaseButton(LWindowBase* window) {
  constexpr int32_t kButton = 10008;
  if (!window || !window->hwnd) return;
  PlatformWindow button = PlatformGetDlgItem(window->hwnd, kButton);
  if (!button) return;
  // Both commands are stored before the subclass is installed, so the procedure finds them from
  // its first message on.
  PlatformSetProp(button, kDownCommandProp, 10010);
  PlatformSetProp(button, kUpCommandProp, 10011);
  SubclassDlgItem(window, kButton, &PressReleaseButtonProc);
  PlatformSetWindowLong(button, GWL_STYLE, (StyleOf(button) & ~BS_TYPEMASK) | BS_OWNERDRAW);
  window->AddMessageHandler(WM_DRAWITEM, &DrawOwnerDrawButton, static_cast<uint64_t>(kButton), 0, 0);
}

void SetButtonIcon(LWindowBase* window, int32_t id, int32_t iconResource) {
  if (!window || !window->hwnd) return;
  PlatformWindow button = PlatformGetDlgItem(window->hwnd, id);
  if (!button) return;
  PlatformGdiObject bitmap = PlatformLoadBitmapResource(iconResource);
  if (!bitmap) return;
  PlatformGdiObject icon = PlatformCreateIconFromBitmap(bitmap);
  // The icon has been made from the bitmap, so the loaded bitmap is no longer needed, whether or
  // not that succeeded.
  PlatformDeleteObject(bitmap);
  if (!icon) return;
  // Setting an image returns the previous one, which is freed here because nothing else would
  // release it.
  if (auto old = static_cast<PlatformGdiObject>(
          PlatformSendMessage(button, BM_SETIMAGE, IMAGE_ICON, static_cast<int64_t>(icon))))
    PlatformDeleteObject(old);
  InstallButtonBitmapCleanup(button);
  // Only dark windows need the grey picture; elsewhere DrawIcon lets the system grey the icon.
  if (!window->darkTheme || PlatformGetProp(button, kButtonIconProp)) return;
  // The pair lives as long as the process: buttons are few and their icons
  // are drawn until the dialog goes.
  auto* pair = new LStateBitmap;
  // On failure the property stays unset, and DrawIcon falls back on its other ways of showing a
  // disabled icon.
  if (!pair->CreateFromIcon(icon)) {
    delete pair;
    return;
  }
  pair->MakeDisabledImage();
  PlatformSetProp(button, kButtonIconProp, reinterpret_cast<int64_t>(pair));
}

// Gives the button its own copy, so the caller keeps the bitmap it passed in and may delete it
// right after the call.
void SetButtonBitmap(LWindowBase* window, int32_t id, PlatformGdiObject bitmap) {
  if (!window || !window->hwnd || !bitmap) return;
  PlatformWindow button = PlatformGetDlgItem(window->hwnd, id);
  if (!button) return;
  const LSize s = BitmapSize(bitmap);
  PlatformDc screen = PlatformCreateCompatibleDc(0);
  PlatformDc from = PlatformCreateCompatibleDc(0);
  PlatformGdiObject copy = PlatformCreateCompatibleBitmap(screen, s.cx, s.cy);
  PlatformGdiObject oldTo = PlatformSelectObject(screen, copy);
  PlatformGdiObject oldFrom = PlatformSelectObject(from, bitmap);
  PlatformBitBlt(screen, 0, 0, s.cx, s.cy, from, 0, 0, SRCCOPY);
  // Both bitmaps are taken out of their device contexts first: a bitmap can be selected into only
  // one at a time, and the button will want to select the copy.
  PlatformSelectObject(screen, oldTo);
  PlatformSelectObject(from, oldFrom);
  PlatformDeleteDc(screen);
  PlatformDeleteDc(from);
  if (auto old = static_cast<PlatformGdiObject>(
          PlatformSendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, static_cast<int64_t>(copy))))
    PlatformDeleteObject(old);
  // The button owns its copy: freed when it goes.
  InstallButtonBitmapCleanup(button);
}

void SetEyedropperButtonBitmap(LWindowBase* window) {
  constexpr int32_t kEyedropperButton = 2039, kEyedropperBitmap = 478;
  PlatformGdiObject bitmap = PlatformLoadBitmapResource(kEyedropperBitmap);
  if (!bitmap) return;
  SetButtonBitmap(window, kEyedropperButton, bitmap);
  // SetButtonBitmap made a copy, so the loaded original is freed here.
  PlatformDeleteObject(bitmap);
}

/*
 * Builds a toolbar in a dialog, paints it in the light or dark theme and moves buttons that do not
 * fit into a "More..." menu. CreateDialogToolbar has to come first; the other buttons are added
 * after it, and each goes both into the control and into the toolbar's own slots.
 * LayoutDialogToolbar then fixes the button sizes once and decides what is hidden, storing a
 * hidden button's width in its param, which BuildMoreMenu reads to find the overflow. The message
 * handlers keep a raw pointer to the toolbar, so it must stay in place while the dialog can still
 * call them.
 */
#include "ui/window/DialogToolbar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Tooltip.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PngBitmap.h"
#include "ui/KeyInput.h"
#include "ui/window/CaptionToolbar.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kThemeChangedMessage = 0x031A;
constexpr uint64_t kProgramBitmaps = 1;  // TB_ADDBITMAP: the program's resources
// A pixel with all three channels at this value counts as background and becomes transparent in
// GreyedSquare.
constexpr uint8_t kStandardGrey = 192;

// Red goes in the lowest byte, as GDI colours want it: Rgb(1, 2, 3) is 0x030201. The 32-bit bitmap
// pixels below have red and blue the other way round.
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint32_t>(r) | g << 8 | static_cast<uint32_t>(b) << 16; }

int32_t DialogUnitsY(PlatformWindow dialog, int32_t units) {
  LRect r{0, 0, 0, units};
  // If the dialog cannot convert, a base height of 13 pixels is assumed: 30 units give 390 / 8 =
  // 48.
  return PlatformMapDialogRect(dialog, &r) ? r.bottom : units * 13 / 8;
}

int32_t DialogUnitsX(PlatformWindow dialog, int32_t units) {
  LRect r{0, 0, units, 0};
  // The fallback assumes a base width of 6 pixels, so 12 units give 18.
  return PlatformMapDialogRect(dialog, &r) ? r.right : units * 6 / 4;
}

int32_t AddStringToPool(PlatformWindow bar, const char16_t* label) {
  // An index of -1 stands for a button without a label.
  if (!label) return -1;
  std::u16string pool = label;
  pool.push_back(u'\0');
  // TB_ADDSTRINGW reads a list of strings that ends with an empty one, hence the extra terminator.
  // The answer is the index of the new string, which goes into the button.
  pool.push_back(u'\0');
  return static_cast<int32_t>(PlatformSendMessage(bar, TB_ADDSTRINGW, 0, reinterpret_cast<int64_t>(pool.data())));
}

int32_t AddOwnBitmap(PlatformWindow bar, int32_t id) {
  LTbAddBitmap add{kProgramBitmaps, static_cast<uint64_t>(id)};
  return static_cast<int32_t>(PlatformSendMessage(bar, TB_ADDBITMAP, 1, reinterpret_cast<int64_t>(&add)));
}

void CopyText(char16_t* out, const char16_t* text) {
  std::u16string t = text ? text : u"";
  // Longer text is cut to leave room for the terminator; null becomes an empty string.
  const size_t n = std::min<size_t>(t.size(), kToolbarTextSize - 1);
  t.copy(out, n);
  out[n] = u'\0';
}

void AddTool(LDialogToolbar* toolbar, uint16_t command, const char16_t* text) {
  auto tips = static_cast<PlatformWindow>(PlatformSendMessage(toolbar->window, TB_GETTOOLTIPS, 0, 0));
  if (!tips || !text) return;
  LToolInfo info;
  // TTF_SUBCLASS lets the tooltip control watch the bar's mouse messages itself, so nothing has to
  // be relayed.
  info.flags = TTF_SUBCLASS;
  info.window = toolbar->window;
  info.id = command;
  info.text = text;
  PlatformSendMessage(tips, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
}

// Adds one button and keeps it in the next slot.
bool AddSlot(LDialogToolbar* toolbar, const LTbButton& button, const char16_t* name, const char16_t* text,
             int16_t image) {
  if (!toolbar->window || toolbar->count >= kDialogToolbarMaxButtons) return false;
  // The slot is taken only once the control has accepted the button, so the two lists stay in the
  // same order. When the slots are full, neither changes.
  if (!PlatformSendMessage(toolbar->window, TB_ADDBUTTONSW, 1, reinterpret_cast<int64_t>(&button))) return false;
  LDialogToolbarSlot& slot = toolbar->buttons[toolbar->count++];
  slot.name = name;
  CopyText(slot.text, text);
  slot.button = button;
  slot.image = image;
  return true;
}

// A button of our own bitmap with a label and a tooltip (the tip with the
// dialog's shortcuts, as the dialog gave them).
void AddOwnButton(LDialogToolbar* toolbar, uint16_t command, int32_t bitmap, const char16_t* label,
                  const char16_t* tooltip, const char16_t* name, const char16_t* text) {
  if (!toolbar->window) return;
  LTbButton b;
  b.image = AddOwnBitmap(toolbar->window, bitmap);
  b.command = command;
  b.state = TBSTATE_ENABLED;
  b.style = BTNS_BUTTON;
  b.string = AddStringToPool(toolbar->window, label);
  if (tooltip) {
    char16_t tip[kToolbarTextSize];
    // CreateDialogToolbar puts its own F1 entry at the end of the table. Leaving that entry out
    // keeps the Help tip, which already spells out its key, from showing it twice.
    const int32_t dialogKeys = static_cast<int32_t>(toolbar->shortcuts.size()) - 1;
    ShortcutTipText(command, tooltip, toolbar->shortcuts.data(), dialogKeys, tip, kToolbarTextSize);
    AddTool(toolbar, command, tip);
  }
  // A negative image number marks a bitmap resource of the program: 922 is kept as -922, and
  // MakeDisabledImages turns it back. Zero and up are places in the standard strip.
  AddSlot(toolbar, b, name, text, static_cast<int16_t>(-bitmap));
}

// The grey, partly transparent copy of a square image of the bitmap at x.
PlatformGdiObject GreyedSquare(PlatformGdiObject source, int32_t x, int32_t size) {
  LBitmapFacts facts;
  if (!source || !PlatformGetBitmapFacts(source, &facts) || !facts.bits || facts.bitsPerPixel != 32) return 0;
  // The whole square must lie inside the bitmap: at x 48 and size 24 the width has to be at least
  // 72.
  if (x < 0 || x + size > facts.width || size > facts.height) return 0;
  uint8_t* bits = nullptr;
  // The negative height asks for a section whose first row is the top one.
  PlatformGdiObject grey = PlatformCreateDibSection(size, -size, &bits);
  LBitmapFacts made;
  if (!grey || !bits || !PlatformGetBitmapFacts(grey, &made)) {
    if (grey) PlatformDeleteObject(grey);
    return 0;
  }
  for (int32_t y = 0; y < size; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(facts.bits + static_cast<int64_t>(y) * facts.stride) + x;
    auto* out = reinterpret_cast<uint32_t*>(bits + static_cast<int64_t>(y) * made.stride);
    for (int32_t i = 0; i < size; ++i) {
      const uint32_t p = in[i];
      const uint8_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (r == kStandardGrey && g == kStandardGrey && b == kStandardGrey) {
        // Zero alpha as well as zero colour, so the bar shows through.
        out[i] = 0;
        continue;
      }
      // The weights add up to 1, so the brightness stays within a byte.
      const auto v = static_cast<uint32_t>(0.30 * r + 0.59 * g + 0.11 * b);
      // An alpha of 85 is one third, and the colour is scaled by it because image blending expects
      // premultiplied pixels. For (200, 100, 50) v is 124 and pv is 124 * 85 / 255 = 41, giving
      // 0x55292929.
      const uint32_t a = 85, pv = v * a / 255;  // premultiplied
      out[i] = a << 24 | pv << 16 | pv << 8 | pv;
    }
  }
  // The caller owns the bitmap and deletes it.
  return grey;
}

void MakeDisabledImages(LDialogToolbar* toolbar) {
  auto images = static_cast<PlatformImageList>(PlatformSendMessage(toolbar->window, TB_GETIMAGELIST, 0, 0));
  if (!images) return;
  // A duplicate keeps every image at its index, so a button whose picture cannot be greyed still
  // has one in the disabled list.
  PlatformImageList disabled = PlatformImageListDuplicate(images);
  if (!disabled) return;  // the control greys them itself
  const int32_t size = toolbar->smallIcons ? 16 : 24;
  PlatformGdiObject standard = PlatformLoadCommonControlsBitmap(toolbar->smallIcons ? 120 : 121);
  for (int64_t i = 0; i < toolbar->count; ++i) {
    const LDialogToolbarSlot& slot = toolbar->buttons[i];
    // Separators and buttons without a picture have no entry in the image list to replace.
    if ((slot.button.style & BTNS_SEP) || slot.button.image < 0) continue;
    PlatformGdiObject grey = 0;
    if (slot.image < 0) {
      PlatformGdiObject own = PlatformLoadBitmapResource(-slot.image);
      grey = GreyedSquare(own, 0, size);
      if (own) PlatformDeleteObject(own);
    } else {
      // Standard images lie side by side in one strip, so image 3 at size 24 starts at x 72. A
      // strip that failed to load gives 0 here and the button is passed over.
      grey = GreyedSquare(standard, slot.image * size, size);
    }
    if (grey) {
      // The image list copies the pixels, so the bitmap can be deleted at once. No mask is needed,
      // as transparency is in the alpha channel.
      PlatformImageListReplace(disabled, slot.button.image, grey, 0);
      PlatformDeleteObject(grey);
    }
  }
  if (standard) PlatformDeleteObject(standard);
  auto replaced =
      static_cast<PlatformImageList>(PlatformSendMessage(toolbar->window, TB_SETDISABLEDIMAGELIST, 0, static_cast<int64_t>(disabled)));
  // The control does not free the list it gives up, so that falls to this code.
  if (replaced && replaced != disabled) PlatformImageListDestroy(replaced);
}

// The light background, into the memory DC at the bar's size.
void PaintToolbarBackground(LDialogToolbar* toolbar) {
  if (!toolbar->backgroundDc) return;
  LRect c;
  PlatformGetClientRect(toolbar->window, &c);
  // A bar that has no size yet still gets a bitmap of one pixel.
  const int32_t w = std::max(1, c.Width()), h = std::max(1, c.Height());
  PlatformGdiObject bitmap = PlatformCreateCompatibleBitmap(toolbar->backgroundDc, w, h);
  if (!bitmap) return;
  PlatformGdiObject old = PlatformSelectObject(toolbar->backgroundDc, bitmap);
  // The first bitmap taken out is the DC's own. It is kept so the destructor can put it back;
  // later ones are ours.
  if (!toolbar->previousBitmap) toolbar->previousBitmap = old;
  // Deleted only now, after the new bitmap has taken its place, because a bitmap cannot be deleted
  // while it is selected into a DC.
  if (toolbar->backgroundBitmap) PlatformDeleteObject(toolbar->backgroundBitmap);
  toolbar->backgroundBitmap = bitmap;
  // Windows 8 and later get one flat colour; older systems and Wine get the gradient.
  if (IsWindowsVersionAtLeast(6, 2) && !IsRunningUnderWine()) {
    PlatformGdiObject face = PlatformCreateSolidBrush(Rgb(251, 251, 251));
    PlatformFillRect(toolbar->backgroundDc, {0, 0, w, h}, face);
    PlatformDeleteObject(face);
    return;
  }
  // White to RGB(229, 233, 238) over all rows but the last, then a line.
  const int32_t rows = std::max(1, h - 1);
  for (int32_t y = 0; y < rows; ++y) {
    // Runs from 0 to just under 1. With h 41 there are 40 rows, and row 20 has t 0.5, which gives
    // (242, 244, 246).
    const double t = static_cast<double>(y) / rows;
    auto mix = [t](int32_t to) { return static_cast<uint8_t>(255 + (to - 255) * t); };
    PlatformGdiObject row = PlatformCreateSolidBrush(Rgb(mix(229), mix(233), mix(238)));
    PlatformFillRect(toolbar->backgroundDc, {0, y, w, y + 1}, row);
    PlatformDeleteObject(row);
  }
  PlatformGdiObject line = PlatformCreateSolidBrush(Rgb(139, 144, 159));
  PlatformFillRect(toolbar->backgroundDc, {0, h - 1, w, h}, line);
  PlatformDeleteObject(line);
}

LDialogToolbar* ToolbarOf(LMessageHandlerData* data) { return reinterpret_cast<LDialogToolbar*>(data->value); }

int64_t DragOutHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  auto* n = reinterpret_cast<LNotifyToolbar*>(args->lparam);
  LDialogToolbar* toolbar = ToolbarOf(data);
  if (!n || !toolbar || n->header.from != toolbar->window || n->header.code != TBN_DRAGOUT) return 0;
  // The answer is -1 for an unknown command, which would otherwise look like a state with all bits
  // set.
  const int64_t state = PlatformSendMessage(toolbar->window, TB_GETSTATE, static_cast<uint64_t>(n->item), 0);
  // Dragging off a button can leave it looking pressed, so that one bit is cleared and the other
  // state bits are kept.
  if (state >= 0 && (state & TBSTATE_PRESSED))
    PlatformSendMessage(toolbar->window, TB_SETSTATE, static_cast<uint64_t>(n->item), state & ~TBSTATE_PRESSED);
  return 0;
}

int64_t Answer(LWindowBase* dialog, int64_t value) {
  // A dialog procedure cannot return a notification's result directly. The value goes into
  // DWLP_MSGRESULT, and the 1 says that the message was handled.
  PlatformSetWindowLong(dialog->hwnd, DWLP_MSGRESULT, value);
  return 1;
}

void DrawDropDownArrow(PlatformDc dc, const LRect& r, bool enabled) {
  // A small icon width of 16 gives 4 rows, 7, 5, 3 and 1 pixels wide, narrowing to a point at the
  // bottom.
  const int32_t rows = std::max(1, PlatformGetSystemMetrics(SM_CXSMICON) / 4);
  const int32_t right = r.right - 3, top = (r.top + r.bottom - rows) / 2;
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, enabled ? Rgb(255, 255, 255) : Rgb(160, 160, 160));
  PlatformGdiObject old = PlatformSelectObject(dc, pen);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t half = rows - 1 - i;
    const int32_t centre = right - rows;
    PlatformMoveTo(dc, centre - half, top + i, nullptr);
    // PlatformLineTo leaves out its end point, hence the + 1. The last row has half 0 and still
    // draws one pixel.
    PlatformLineTo(dc, centre + half + 1, top + i);
  }
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(pen);
}

int64_t CustomDrawHandler(LWindowBase* dialog, LMessageArgs* args, LMessageHandlerData* data) {
  auto* cd = reinterpret_cast<LNotifyToolbarCustomDraw*>(args->lparam);
  LDialogToolbar* toolbar = ToolbarOf(data);
  if (!cd || !toolbar || cd->common.header.code != NM_CUSTOMDRAW || cd->common.header.id != kDialogToolbarId)
    return 0;
  const bool dark = dialog->darkTheme != 0;
  switch (cd->common.drawStage) {
    case CDDS_PREPAINT: {
      const LRect& r = cd->common.rect;
      // Source and target use the same offsets, so a partial repaint lines up with the rest of the
      // background.
      if (toolbar->backgroundDc)
        PlatformBitBlt(cd->common.dc, r.left, r.top, r.Width(), r.Height(), toolbar->backgroundDc, r.left, r.top,
                       SRCCOPY);
      // The default answer ends custom drawing for this paint: the control draws its buttons
      // itself over the copied background. Only the dark theme asks to be called for each item.
      if (!dark) return Answer(dialog, CDRF_DODEFAULT);
      PlatformGdiObject face = PlatformCreateSolidBrush(Rgb(75, 75, 75));
      PlatformFillRect(cd->common.dc, r, face);
      PlatformDeleteObject(face);
      return Answer(dialog, CDRF_NOTIFYITEMDRAW);
    }
    case CDDS_ITEMPREPAINT: {
      if (!dark) return Answer(dialog, CDRF_DODEFAULT);
      if (auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(dialog->hwnd, WM_GETFONT, 0, 0)))
        PlatformSelectObject(cd->common.dc, font);
      PlatformSetTextColor(cd->common.dc, Rgb(255, 255, 255));
      cd->textColour = Rgb(255, 255, 255);
      const uint32_t state = cd->common.itemState;
      // Checked buttons look like held ones, and this look wins over the hover colours when both
      // apply.
      const bool pressed = state & (CDIS_SELECTED | CDIS_CHECKED);
      const bool lit = pressed || (state & CDIS_HOT);
      // CDRF_NEWFONT tells the control that the font in its DC was changed above;
      // CDRF_NOTIFYPOSTPAINT brings the later stage where the arrow and chevron are drawn.
      int64_t result = CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT;
      if (lit) {
        PlatformGdiObject fill = PlatformCreateSolidBrush(pressed ? Rgb(48, 48, 48) : Rgb(100, 100, 100));
        PlatformGdiObject frame = PlatformCreateSolidBrush(pressed ? Rgb(32, 32, 32) : Rgb(125, 125, 125));
        PlatformFillRect(cd->common.dc, cd->common.rect, fill);
        PlatformFrameRect(cd->common.dc, cd->common.rect, frame);
        PlatformDeleteObject(fill);
        PlatformDeleteObject(frame);
        // Without these flags the control would paint its own edges and background over the fill
        // and frame.
        result |= TBCDRF_NOEDGES | TBCDRF_NOBACKGROUND;
      }
      // Makes the control take the text colour from the structure, which is why textColour was set
      // as well as the DC's colour.
      if (IsWindowsVistaOrLater() && !IsRunningUnderWine()) result |= TBCDRF_USECDCOLORS;
      return Answer(dialog, result);
    }
    case CDDS_ITEMPOSTPAINT: {
      if (!dark) return Answer(dialog, CDRF_DODEFAULT);
      const auto command = static_cast<uint64_t>(cd->common.itemSpec);
      LTbButtonInfo info;
      info.mask = TBIF_STYLE | TBIF_STATE;
      info.mask |= TBIF_IMAGE;
      // A negative answer means that no button has this command, so info holds nothing to go by.
      if (PlatformSendMessage(toolbar->window, TB_GETBUTTONINFOW, command, reinterpret_cast<int64_t>(&info)) < 0)
        return Answer(dialog, CDRF_DODEFAULT);
      // Drawn after the button itself, so the arrow ends up on top, white when enabled and grey
      // when not.
      if (info.style & BTNS_DROPDOWN)
        DrawDropDownArrow(cd->common.dc, cd->common.rect, (info.state & TBSTATE_ENABLED) != 0);
      // Without its picture the chevron is drawn as text, so "More..." can
      // still be found.
      if (command == kMoreCommand && info.image < 0) {
        char16_t chevron[] = u"\u00BB";
        LRect box = cd->common.rect;
        PlatformSetBkMode(cd->common.dc, TRANSPARENT);
        PlatformSetTextColor(cd->common.dc, Rgb(255, 255, 255));
        PlatformDrawText(cd->common.dc, chevron, 1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      }
      return Answer(dialog, CDRF_DODEFAULT);
    }
    default:
      return 0;
  }
}

int64_t ThemeChangedHandler(LWindowBase*, LMessageArgs*, LMessageHandlerData* data) {
  LDialogToolbar* toolbar = ToolbarOf(data);
  // A theme change before the first layout is ignored, so it cannot fix the button sizes early.
  // Later ones lay out again and rebuild the background.
  if (toolbar && toolbar->laidOut) LayoutDialogToolbar(toolbar);
  return 0;
}

int64_t DropDownHandler(LWindowBase* dialog, LMessageArgs* args, LMessageHandlerData* data) {
  auto* n = reinterpret_cast<LNotifyToolbar*>(args->lparam);
  LDialogToolbar* toolbar = ToolbarOf(data);
  if (!n || !toolbar || n->header.from != toolbar->window || n->header.code != TBN_DROPDOWN ||
      static_cast<uint64_t>(n->item) != data->key)
    return 0;
  // The handler's key is the button and its extra value the command, so the arrow can run
  // something other than the button's face. It is sent, so the command has finished before the
  // notification is answered.
  PlatformSendMessage(dialog->hwnd, WM_COMMAND, data->extra, 0);
  return Answer(dialog, TBDDRET_DEFAULT);
}

LTbButtonInfo InfoAt(PlatformWindow bar, int64_t index, char16_t* text = nullptr) {
  LTbButtonInfo info;
  // TBIF_BYINDEX makes the button's position the address, which also reaches separators. A text
  // buffer, when given, must hold kToolbarTextSize characters.
  info.mask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_STATE | TBIF_STYLE | TBIF_LPARAM | TBIF_SIZE;
  if (text) {
    info.mask |= TBIF_TEXT;
    info.text = text;
    info.textMax = kToolbarTextSize;
  }
  PlatformSendMessage(bar, TB_GETBUTTONINFOW, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&info));
  return info;
}

int32_t ItemWidth(PlatformWindow bar, int64_t index) {
  LRect r{};
  // The control gives no rectangle for a hidden button, so its width has to be saved before
  // hiding.
  if (!PlatformSendMessage(bar, TB_GETITEMRECT, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&r))) return 0;
  return r.Width();
}

void SetHidden(PlatformWindow bar, int64_t index, bool hidden, int32_t savedWidth) {
  // Read first so that only the hidden bit changes; enabled, checked and the rest are written back
  // as they were.
  LTbButtonInfo info = InfoAt(bar, index);
  info.mask = TBIF_BYINDEX | TBIF_STATE | TBIF_LPARAM;
  info.state = static_cast<uint8_t>(hidden ? (info.state | TBSTATE_HIDDEN) : (info.state & ~TBSTATE_HIDDEN));
  // A nonzero param means that the layout hid the button and gives its width when shown. Showing
  // it again clears the mark.
  info.param = hidden ? static_cast<uint64_t>(savedWidth) : 0;
  PlatformSendMessage(bar, TB_SETBUTTONINFOW, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&info));
}

}  // namespace

LDialogToolbar::~LDialogToolbar() {
  if (backgroundDc) {
    // Puts the DC's first bitmap back, so ours is no longer selected anywhere and can be deleted
    // below.
    if (previousBitmap) PlatformSelectObject(backgroundDc, previousBitmap);
    PlatformDeleteDc(backgroundDc);
  }
  if (backgroundBitmap) PlatformDeleteObject(backgroundBitmap);
}

void ShortcutTipText(uint16_t command, const char16_t* text, const LKeyTableEntry* table, int32_t count,
                     char16_t* out, int32_t capacity) {
  if (!out || capacity <= 0) return;
  out[0] = u'\0';
  if (!text || !*text) return;
  std::u16string shown = text;
  // A key is added in brackets only if the command is in the table and its key has a name: "Open"
  // with a key named F2 becomes "Open (F2)". The result is then cut to the buffer, key included.
  if (const LKeyTableEntry* key = FindCommandKey(table, count, command)) {
    char16_t name[kShortcutTextSize] = {};
    FormatShortcutKeyText(key->key, name);
    if (name[0]) shown += u" (" + std::u16string(name) + u")";
  }
  const size_t n = std::min<size_t>(shown.size(), static_cast<size_t>(capacity - 1));
  shown.copy(out, n);
  out[n] = u'\0';
}

bool CreateDialogToolbar(LDialogToolbar* toolbar, LWindowBase* dialog, const LToolbarButtonDesc* descs,
                         int32_t count, const LKeyTableEntry* shortcuts, int32_t shortcutCount) {
  if (!toolbar || !dialog || !dialog->hwnd) return false;
  toolbar->dialog = dialog;
  toolbar->window = PlatformCreateToolbarEx(dialog->hwnd, WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | TBSTYLE_TOOLTIPS | TBSTYLE_FLAT,
                                            kDialogToolbarId, 0, kCommonControlsModule, IDB_STD_LARGE_COLOR, nullptr, 0,
                                            22, 24, 22, 24);
  if (!toolbar->window) return false;
  dialog->AddMessageHandler(WM_NOTIFY, &DragOutHandler, 0, reinterpret_cast<uint64_t>(toolbar), 0);
  LTbMetrics metrics;
  metrics.mask = TBMF_BARPAD;
  metrics.barPadX = 0;
  metrics.barPadY = 2;
  PlatformSendMessage(toolbar->window, TB_SETMETRICS, 0, reinterpret_cast<int64_t>(&metrics));
  PlatformSendMessage(toolbar->window, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  // A null table or a negative count gives an empty list. The entries are copied, so the toolbar
  // does not depend on the caller's table later.
  toolbar->shortcuts.assign(shortcuts, shortcuts + (shortcuts ? std::max(0, shortcutCount) : 0));
  // Must stay the last entry, because AddOwnButton leaves out exactly one from the end.
  toolbar->shortcuts.push_back({VK_F1, kToolbarHelpCommand});
  for (int32_t i = 0; descs && i < count; ++i) {
    const LToolbarButtonDesc& d = descs[i];
    LTbButton b;
    b.image = d.image;
    // A negative image is a resource id with its sign turned, and the control's index for it
    // replaces it. The gap has no picture, so its -1 is not loaded as a resource.
    if (d.image < 0) b.image = d.command == kToolbarGapCommand ? -1 : AddOwnBitmap(toolbar->window, -d.image);
    b.command = d.command;
    // The gap is only a spacer, so it is left disabled and cannot be clicked.
    b.state = d.command == kToolbarGapCommand ? 0 : TBSTATE_ENABLED;
    b.style = d.style;
    b.string = AddStringToPool(toolbar->window, d.label);
    if (d.tooltip) {
      char16_t tip[kToolbarTextSize];
      // Uses the caller's table, which does not have the F1 entry added above.
      ShortcutTipText(d.command, d.tooltip, shortcuts, shortcutCount, tip, kToolbarTextSize);
      AddTool(toolbar, d.command, tip);
    }
    AddSlot(toolbar, b, nullptr, d.label ? d.label : d.tooltip, d.image);
  }
  // Comes after the loop because it walks the filled slots and replaces images already in the
  // control's list.
  MakeDisabledImages(toolbar);
  PlatformDc screen = PlatformCreateDisplayDc();
  // The memory DC does not need the screen DC once it is made, so that one is released straight
  // away. The background painting needs this DC and the window.
  toolbar->backgroundDc = PlatformCreateCompatibleDc(screen);
  PlatformDeleteDc(screen);
  PaintToolbarBackground(toolbar);
  dialog->AddMessageHandler(WM_NOTIFY, &CustomDrawHandler, kDialogToolbarId, reinterpret_cast<uint64_t>(toolbar), 0);
  dialog->AddMessageHandler(kThemeChangedMessage, &ThemeChangedHandler, 0, reinterpret_cast<uint64_t>(toolbar), 0);
  return true;
}

void AddSuiteButton(LDialogToolbar* toolbar) {
  if (!toolbar) return;
  // The bitmap depends on smallIcons, so that has to be set before the button is added.
  AddOwnButton(toolbar, kSuiteCommand, toolbar->smallIcons ? 905 : 323, u"Suite", u"Open the QVX Suite", u"QVX Suite",
               u"QVX Suite");
}

void AddToolbarGap(LDialogToolbar* toolbar) {
  if (!toolbar || !toolbar->window) return;
  LTbButton separator;
  separator.image = 0;
  separator.state = TBSTATE_ENABLED;
  separator.style = BTNS_SEP;
  // A separator and then an empty, disabled button. LayoutDialogToolbar stretches the empty one
  // over the spare width, which pushes whatever follows to the right edge.
  AddSlot(toolbar, separator, u"", u"", -1);
  LTbButton gap;
  gap.image = -1;
  gap.command = kToolbarGapCommand;
  gap.state = 0;
  gap.style = BTNS_BUTTON;
  AddSlot(toolbar, gap, u"", u"", -1);
}

void AddHelpButton(LDialogToolbar* toolbar) {
  if (!toolbar) return;
  // The gap goes in first, so Help ends up at the right side of the bar.
  AddToolbarGap(toolbar);
  AddOwnButton(toolbar, kToolbarHelpCommand, toolbar->smallIcons ? 921 : 922, u"Help", u"Display the manual (F1)",
               u"Help", u"Display the manual (F1)");
}

void AddMoreButton(LDialogToolbar* toolbar, LWindowBase* dialog) {
  if (!toolbar || !toolbar->window || !dialog) return;
  AddTool(toolbar, kMoreCommand, u"More...");
  LTbButton more;
  more.image = AddOwnBitmap(toolbar->window, 316);
  more.command = kMoreCommand;
  // Starts hidden, and the layout shows it only when the buttons do not fit.
  more.state = TBSTATE_ENABLED | TBSTATE_HIDDEN;
  // A check button stays down while its menu is open; ShowMoreMenu releases it afterwards.
  more.style = BTNS_CHECK;
  if (!AddSlot(toolbar, more, nullptr, u"More...", -316)) return;
  LTbButtonInfo size;
  size.mask = TBIF_SIZE;
  // A fixed width, which the layout reads back as the room to reserve when the button is shown.
  size.cx = static_cast<uint16_t>(DialogUnitsX(dialog->hwnd, 12));
  PlatformSendMessage(toolbar->window, TB_SETBUTTONINFOW, kMoreCommand, reinterpret_cast<int64_t>(&size));
}

bool AddDropDownCommand(LDialogToolbar* toolbar, LWindowBase* dialog, uint16_t button, uint16_t command) {
  if (!toolbar || !dialog) return false;
  return dialog->AddMessageHandler(WM_NOTIFY, &DropDownHandler, button, reinterpret_cast<uint64_t>(toolbar), command);
}

void LayoutDialogToolbar(LDialogToolbar* toolbar) {
  if (!toolbar || !toolbar->window || !toolbar->dialog) return;
  PlatformWindow bar = toolbar->window;
  const auto buttons = PlatformSendMessage(bar, TB_BUTTONCOUNT, 0, 0);
  // Sizes are measured on the first call only; later calls just decide again what is visible.
  if (!toolbar->laidOut) {
    int32_t largest = 0, smallest = INT32_MAX;
    for (int64_t i = 0; i < buttons; ++i) {
      const LTbButtonInfo info = InfoAt(bar, i);
      if ((info.style & BTNS_SEP) || info.command == kMoreCommand || info.command == kToolbarGapCommand ||
          (info.state & TBSTATE_HIDDEN))
        continue;
      const int32_t w = ItemWidth(bar, i);
      largest = std::max(largest, w);
      smallest = std::min(smallest, w);
    }
    if (largest > 0) {
      const int32_t height = DialogUnitsY(toolbar->dialog->hwnd, toolbar->smallIcons ? 20 : 30);
      // Height goes in the high word and width in the low one. The next message packs the largest
      // width high and the smallest low, so widths 30 to 60 are sent as 60 << 16 | 30.
      PlatformSendMessage(bar, TB_SETBUTTONSIZE, 0, (static_cast<int64_t>(height) << 16) | largest);
      PlatformSendMessage(bar, TB_SETBUTTONWIDTH, 0, (static_cast<int64_t>(largest) << 16) | smallest);
    }
    toolbar->laidOut = true;
  }
  LRect client;
  PlatformGetClientRect(toolbar->dialog->hwnd, &client);
  int32_t width = client.Width();
  int64_t suite = -1, gap = -1, more = -1;
  int32_t moreWidth = 0, sum = 0;
  std::vector<int32_t> widths(static_cast<size_t>(std::max<int64_t>(0, buttons)), 0);
  for (int64_t i = 0; i < buttons; ++i) {
    const LTbButtonInfo info = InfoAt(bar, i);
    // A button hidden by an earlier layout has its width in param. One hidden for another reason
    // has 0 there, and the loop below then leaves it alone.
    int32_t w = (info.state & TBSTATE_HIDDEN) ? static_cast<int32_t>(info.param) : ItemWidth(bar, i);
    if (info.command == kSuiteCommand) suite = i;
    if (info.command == kToolbarGapCommand && !(info.style & BTNS_SEP)) {
      gap = i;
      // The gap takes only what is left over, so it must not count towards the sum.
      w = 0;
    }
    if (info.command == kMoreCommand) {
      more = i;
      moreWidth = info.cx;
      // Not part of the sum either; its width is taken from the room only if it has to be shown.
      continue;
    }
    widths[static_cast<size_t>(i)] = w;
    sum += w;
  }
  if (more >= 0) {
    const bool fits = IsRunningUnderWine() || width >= sum;
    PlatformSendMessage(bar, TB_HIDEBUTTON, kMoreCommand, fits ? 1 : 0);
    if (!fits) width -= moreWidth;
  }
  auto decide = [&](int64_t i) {
    const int32_t w = widths[static_cast<size_t>(i)];
    // With 300 pixels, "More..." 18 wide, the suite button 80 and four buttons of 60, the sum is
    // 320 and the room 282. Hiding the suite button brings the sum to 240, and the other four
    // stay.
    if (width < sum) {
      SetHidden(bar, i, true, w);
      sum -= w;
    } else {
      SetHidden(bar, i, false, 0);
    }
  };
  // The suite button is given up first wherever it stands; after it the buttons go from right to
  // left, so the leftmost stay longest.
  if (suite >= 0 && widths[static_cast<size_t>(suite)] > 0) decide(suite);
  for (int64_t i = buttons - 1; i >= 0; --i) {
    if (i == suite || i == gap || i == more || widths[static_cast<size_t>(i)] == 0) continue;
    decide(i);
  }
  if (gap >= 0) {
    const int32_t room = width - sum;
    LTbButtonInfo info = InfoAt(bar, gap);
    info.mask = TBIF_BYINDEX | TBIF_STATE | TBIF_SIZE;
    // Written here and not through SetHidden, so param stays 0 and a hidden gap does not turn up
    // in the menu.
    info.state = static_cast<uint8_t>(room <= 0 ? (info.state | TBSTATE_HIDDEN) : (info.state & ~TBSTATE_HIDDEN));
    info.cx = static_cast<uint16_t>(std::max(room, 0));
    PlatformSendMessage(bar, TB_SETBUTTONINFOW, static_cast<uint64_t>(gap), reinterpret_cast<int64_t>(&info));
  }
  PlatformSendMessage(bar, TB_AUTOSIZE, 0, 0);
  // After the autosize, since the background is made at the bar's final size.
  PaintToolbarBackground(toolbar);
  PlatformInvalidateRect(bar, nullptr, true);
}

PlatformMenu BuildMoreMenu(LDialogToolbar* toolbar) {
  if (!toolbar || !toolbar->window) return 0;
  PlatformMenu menu = PlatformCreatePopupMenu();
  PlatformWindow bar = toolbar->window;
  const auto buttons = PlatformSendMessage(bar, TB_BUTTONCOUNT, 0, 0);
  for (int64_t i = 0; i < buttons; ++i) {
    char16_t label[kToolbarTextSize] = {};
    const LTbButtonInfo info = InfoAt(bar, i, label);
    // Takes only what the layout hid. The "More..." button and the gap can be hidden too, but they
    // have no width in param.
    if (!(info.state & TBSTATE_HIDDEN) || !info.param) continue;
    if (info.style & BTNS_SEP) {
      // A separator is added only after some item, so the menu does not open with a line.
      if (PlatformGetMenuItemCount(menu) > 0) PlatformAppendMenu(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    char16_t text[kToolbarTextSize];
    // The full table is used here, with the F1 entry, because the label comes without a key.
    ShortcutTipText(static_cast<uint16_t>(info.command), label, toolbar->shortcuts.data(),
                    static_cast<int32_t>(toolbar->shortcuts.size()), text, kToolbarTextSize);
    const bool enabled = PlatformSendMessage(bar, TB_ISBUTTONENABLED, static_cast<uint64_t>(info.command), 0) != 0;
    PlatformAppendMenu(menu, MF_STRING | (enabled ? 0 : MF_GRAYED), static_cast<uint64_t>(info.command), text);
  }
  // The caller owns the menu and destroys it.
  return menu;
}

void ShowMoreMenu(LDialogToolbar* toolbar, LWindowBase* dialog) {
  if (!toolbar || !toolbar->window || !dialog) return;
  PlatformMenu menu = BuildMoreMenu(toolbar);
  LRect r{};
  PlatformSendMessage(toolbar->window, TB_GETRECT, kMoreCommand, reinterpret_cast<int64_t>(&r));
  LPoint corner{r.right, r.bottom};
  PlatformClientToScreen(dialog->hwnd, &corner);
  corner.y += GetCaptionToolbarHeight(dialog->hwnd);
  // Returns only once the menu is closed, so the menu can be destroyed right after. Its right edge
  // is aligned with the button's, and the choice goes to the dialog as a command.
  PlatformTrackPopupMenu(menu, TPM_RIGHTALIGN, corner.x, corner.y, dialog->hwnd);
  PlatformDestroyMenu(menu);
  PlatformSendMessage(toolbar->window, TB_CHECKBUTTON, kMoreCommand, 0);
}

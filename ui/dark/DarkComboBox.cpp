/*
 * Paints a native combo box dark by subclassing it, while the native procedure keeps the items,
 * the selection and the drop-down. Install makes the combo owner-drawn if needed, hangs an
 * LDarkComboState on its user data and puts DarkComboProc in front, which paints the closed field;
 * the parent window's WM_DRAWITEM leads to DrawDarkComboItem for the listed items.
 * AddComboSeparator stacks a second subclass on top, so a combo is themed before it gets items or
 * separators. Each subclass frees its own record on WM_NCDESTROY.
 */
#include "ui/dark/DarkComboBox.h"

#include <cassert>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/ComboListScrollBar.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kSeparatorProp = u"Separator";
// The separator subclass keeps its previous procedure under a name of its own, so it can sit on
// top of the dark subclass, which uses kOldWndProcProp, without overwriting that entry.
constexpr const char16_t* kSeparatorOldProc = u"PDLWndProcPrev";
// CBS_HASSTRINGS makes an owner-drawn combo keep its items' text; without it CB_GETLBTEXT would
// give item data instead of a string.
constexpr uint32_t kOwnerDrawBits = CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;

struct LComboSeparators {
  int32_t index[10] = {};
  uint8_t count = 0;
};

LComboSeparators* SeparatorsOf(PlatformWindow combo) {
  return reinterpret_cast<LComboSeparators*>(PlatformGetProp(combo, kSeparatorProp));
}

// Returns the number of characters put in text, at most 259 plus the terminator; 0 for an empty
// item or an index the combo rejects with a negative length. A 300-character item is read into 301
// units, cut to 259 and reported as 259.
int32_t ItemText(PlatformWindow combo, int64_t index, char16_t (&text)[260]) {
  text[0] = 0;
  const int64_t length = PlatformSendMessage(combo, CB_GETLBTEXTLEN, static_cast<uint64_t>(index), 0);
  if (length < 0) return 0;
  if (length < 260) {
    PlatformSendMessage(combo, CB_GETLBTEXT, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(text));
    return static_cast<int32_t>(length);
  }
  // A longer item is read whole and cut: the buffer never overflows.
  std::u16string whole(static_cast<size_t>(length) + 1, u'\0');
  PlatformSendMessage(combo, CB_GETLBTEXT, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(whole.data()));
  whole.copy(text, 259);
  text[259] = 0;
  return 259;
}

void PaintCombo(PlatformWindow w, const LDarkComboState& s) {
  if (s.editable && s.edit) PlatformInvalidateRect(s.edit, nullptr, false);
  LDarkPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  PlatformSetBkMode(dc, TRANSPARENT);
  const LRect c = paint.client();
  // The last column and row are left to the light edge: a client area of 120 by 24 gives an inner
  // rectangle ending at 119 and 23, and the two lines run along x = 119 and y = 23.
  const LRect inner{c.left, c.top, c.right - 1, c.bottom - 1};
  const bool enabled = PlatformIsWindowEnabled(w);
  PlatformFillRect(dc, inner, SharedDarkBrush(!enabled ? kDarkDialog : s.hot ? kDarkDisabledFace : kDarkField));
  DrawFrameRect(dc, inner, 0);
  DrawLine(dc, c.right - 1, c.top, c.right - 1, c.bottom - 1, DarkRgb(kLightLine));
  DrawLine(dc, c.right - 1, c.bottom - 1, c.left - 1, c.bottom - 1, DarkRgb(kLightLine));
  const LRect button{inner.right - PlatformGetSystemMetrics(SM_CXVSCROLL), inner.top, inner.right, inner.bottom};
  if (s.pressed) FillVerticalGradient(dc, button, kDarkDisabledFace, kDarkHotBottom);
  else if (s.hot) FillVerticalGradient(dc, button, kLightLine, kDarkDialog);
  else FillVerticalGradient(dc, button, kDarkHotBottom, kDarkDisabledFace);
  DrawFrameRect(dc, button, DarkRgb(kDarkLine));
  DrawDarkArrow(dc, button, 1);
  const int64_t selection = PlatformSendMessage(w, CB_GETCURSEL, 0, 0);
  char16_t text[260];
  // ItemText comes last in the test, so text is read only for a real selection; an editable combo
  // shows its text in the edit child instead.
  if (selection >= 0 && !s.editable && ItemText(w, selection, text) > 0) {
    auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0));
    PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
    PlatformSetTextColor(dc, DarkRgb(enabled ? kDarkText : kDarkDisabledText));
    LRect r{c.left + 4, c.top, button.left, c.bottom};
    PlatformDrawText(dc, text, -1, &r, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    if (old) PlatformSelectObject(dc, old);
  }
  if (!enabled) DrawDisabledVeil(dc, {c.left - 1, c.top - 1, c.right, c.bottom});
}

void Repaint(PlatformWindow w) { PlatformInvalidateRect(w, nullptr, false); }

void Install(LWindowBase* window, int32_t id, bool editable) {
  PlatformWindow combo = DarkControlOf(window, id);
  // A combo made anew during the dialog's walk is met by the walk again.
  if (!combo || DarkComboStateOf(combo)) return;
  if (editable) window->AddMessageHandler(WM_CTLCOLOREDIT, &DarkColorHandler, static_cast<uint64_t>(id), 0, 0);
  const int64_t style = PlatformGetWindowLong(combo, GWL_STYLE);
  // CBS_OWNERDRAWFIXED takes effect when a combo is created, so setting the bits on the living
  // window would not do; both must be present to skip the replacement.
  if ((style & kOwnerDrawBits) != kOwnerDrawBits) {
    // Made anew with owner-drawn items, only while it holds none: the items
    // would go with the old window.
    const int64_t count = PlatformSendMessage(combo, CB_GETCOUNT, 0, 0);
    assert(count <= 0 && "a combo box is themed before its items are added");
    if (count <= 0) {
      LRect r;
      PlatformGetWindowRect(combo, &r);
      LPoint at{r.left, r.top};
      PlatformScreenToClient(window->hwnd, &at);
      PlatformDestroyWindow(combo);
      combo = CreateDialogControl(window, id, kComboBoxClassName, u"", static_cast<uint32_t>(style) | kOwnerDrawBits, 0);
      if (!combo) return;
      PlatformMoveWindow(combo, at.x, at.y, r.Width(), r.Height(), true);
    }
  }
  LRect r;
  PlatformGetWindowRect(combo, &r);
  LPoint at{r.left, r.top};
  PlatformScreenToClient(window->hwnd, &at);
  PlatformSetWindowPos(combo, 0, at.x, at.y, r.Width(), r.Height(), SWP_NOCOPYBITS | SWP_NOZORDER);
  FitComboItemHeight(window, id);
  auto* state = new (std::nothrow) LDarkComboState;
  if (!state) {
    OnAllocationFailure();
    return;
  }
  state->combo = combo;
  state->editable = editable ? 1 : 0;
  LComboBoxInfo info;
  if (PlatformGetComboBoxInfo(combo, &info)) {
    state->list = info.list;
    state->edit = editable ? info.edit : 0;
    if (info.list) InstallComboListScrollBar(info.list);
  }
  window->AddMessageHandler(WM_DRAWITEM, &DrawDarkComboItem, static_cast<uint64_t>(id), 0, 0);
  // The state must be filled in and in user data before the subclass starts, since DarkComboProc
  // passes messages on untouched while it finds none.
  PlatformSetWindowLong(combo, GWLP_USERDATA, reinterpret_cast<int64_t>(state));
  SubclassControl(combo, &DarkComboProc);
  Repaint(combo);
}

}  // namespace

// The procedure is checked first because user data means an LDarkComboState only under
// DarkComboProc. Once a separator subclass is on top this gives null, which is why
// DrawDarkComboItem reads user data itself.
LDarkComboState* DarkComboStateOf(PlatformWindow combo) {
  if (!combo || reinterpret_cast<PlatformWindowProc>(PlatformGetWindowLong(combo, GWLP_WNDPROC)) != &DarkComboProc)
    return nullptr;
  return reinterpret_cast<LDarkComboState*>(PlatformGetWindowLong(combo, GWLP_USERDATA));
}

void DarkThemeComboBox(LWindowBase* window, int32_t id) { Install(window, id, false); }
void DarkThemeEditableComboBox(LWindowBase* window, int32_t id) { Install(window, id, true); }

// Works on native combos too, as it needs no dark state. It only raises: with ascent 13 and
// descent 3, a height of 15 becomes 16 and one of 18 stays.
void FitComboItemHeight(LWindowBase* window, int32_t id) {
  if (!window || !window->hwnd) return;
  PlatformWindow combo = PlatformGetDlgItem(window->hwnd, id);
  if (!combo) return;
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(combo, WM_GETFONT, 0, 0));
  PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  if (old) PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  const int32_t wanted = tm.ascent + tm.descent;
  if (PlatformSendMessage(combo, CB_GETITEMHEIGHT, 0, 0) < wanted) PlatformSendMessage(combo, CB_SETITEMHEIGHT, 0, wanted);
}

// Stores a position, not an item: inserting or deleting items above it later leaves the line at
// the old index. A repeated index takes another of the ten slots.
void AddComboSeparator(LWindowBase* window, int32_t id, int32_t item) {
  if (!window || !window->hwnd) return;
  PlatformWindow combo = PlatformGetDlgItem(window->hwnd, id);
  if (!combo) return;
  LComboSeparators* record = SeparatorsOf(combo);
  if (!record) {
    // Kept for the combo's life; freed with it by the separator subclass.
    record = new (std::nothrow) LComboSeparators;
    if (!record) {
      OnAllocationFailure();
      return;
    }
    PlatformSetProp(combo, kSeparatorProp, reinterpret_cast<int64_t>(record));
    const int64_t height = PlatformSendMessage(combo, CB_GETITEMHEIGHT, 0, 0);
    // Room for the line, added once with the record: an item height of 16 becomes 19, and later
    // separators leave it so.
    PlatformSendMessage(combo, CB_SETITEMHEIGHT, 0, height + 3);
    // Frees the record when the combo goes.
    static const PlatformWindowProc freer = [](PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) -> int64_t {
      if (m == WM_NCDESTROY) {
        delete SeparatorsOf(w);
        PlatformRemoveProp(w, kSeparatorProp);
        // The message goes on to the procedure underneath, where a dark combo frees its state; the
        // property naming that procedure is removed only after the call that needs it.
        const int64_t r = CallKeptProc(w, m, wp, lp, kSeparatorOldProc);
        PlatformRemoveProp(w, kSeparatorOldProc);
        return r;
      }
      return CallKeptProc(w, m, wp, lp, kSeparatorOldProc);
    };
    SubclassControl(combo, freer, kSeparatorOldProc);
  }
  if (record->count >= 10) return;
  record->index[record->count++] = item;
}

int64_t DrawDarkComboItem(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* item = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  if (!window || !item || args->wparam != data->key || item->ctlType != ODT_COMBOBOX || !item->dc) return 0;
  auto combo = static_cast<PlatformWindow>(item->menu);
  // The combo may be subclassed by the separator record after us.
  LDarkComboState* s = nullptr;
  if (PlatformWindow c = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key)))
    s = reinterpret_cast<LDarkComboState*>(PlatformGetWindowLong(c, GWLP_USERDATA));
  if (!s || s->combo != combo || !s->ownerDrawsItems) return 0;
  // An index of -1 means no item, and the closed field belongs to PaintCombo; both count as
  // handled with nothing drawn.
  if (item->itemId == 0xFFFFFFFF || (item->itemState & ODS_COMBOBOXEDIT)) return 1;
  PlatformDc dc = item->dc;
  PlatformSetBkMode(dc, TRANSPARENT);
  const bool selected = item->itemState & ODS_SELECTED;
  PlatformFillRect(dc, item->rcItem, SharedDarkBrush(selected ? kDarkDisabledFace : kDarkField));
  PlatformSetTextColor(dc, DarkRgb(selected ? kDarkText : kDarkCaption));
  char16_t text[260];
  if (ItemText(combo, item->itemId, text) > 0) {
    auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(combo, WM_GETFONT, 0, 0));
    PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
    LRect r = item->rcItem;
    r.left += 2;
    PlatformDrawText(dc, text, -1, &r, s->editable ? DT_SINGLELINE | DT_VCENTER : DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    if (old) PlatformSelectObject(dc, old);
  }
  if (const LComboSeparators* record = SeparatorsOf(combo)) {
    for (uint8_t i = 0; i < record->count; ++i) {
      if (record->index[i] == static_cast<int32_t>(item->itemId)) {
        // With an item rectangle from 0 to 19 the line lies at y = 17, inside the space
        // AddComboSeparator added.
        const int32_t y = item->rcItem.bottom - 2;
        DrawLine(dc, item->rcItem.left + 2, y, item->rcItem.right - 2, y, DarkRgb(kLightLine));
        break;
      }
    }
  }
  return 1;
}

int64_t DarkComboProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto* s = reinterpret_cast<LDarkComboState*>(PlatformGetWindowLong(w, GWLP_USERDATA));
  if (!s || s->combo != w) return CallKeptProc(w, message, wparam, lparam);
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // Native handling goes first, so that the repaint forced right after it covers what it may
      // have drawn for the focus change.
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      PlatformInvalidateRect(w, nullptr, true);
      PlatformUpdateWindow(w);
      return r;
    }
    case WM_PAINT:
      PaintCombo(w, *s);
      return 1;
    case WM_ERASEBKGND:
      return 0;
    case WM_NCDESTROY: {
      // User data is cleared before the delete, so a late message fails the test at the top
      // instead of reaching freed memory. The old procedure is read before UnsubclassControl and
      // called directly to finish the destruction.
      PlatformSetWindowLong(w, GWLP_USERDATA, 0);
      delete s;
      auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldWndProcProp));
      UnsubclassControl(w);
      return old ? PlatformCallWindowProc(old, w, message, wparam, lparam) : 0;
    }
    case WM_COMMAND: {
      const auto code = static_cast<uint32_t>(wparam >> 16);
      // The pressed look ends here or on WM_MOUSELEAVE; the button's release has no case of its
      // own. Codes 4 and 8 clear it ahead of the native handling, other codes repaint after it.
      if (code == 4 || code == 8) {
        s->pressed = 0;
        Repaint(w);
      }
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      if (code != 4 && code != 8) Repaint(w);
      return r;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      auto dc = static_cast<PlatformDc>(wparam);
      PlatformSetTextColor(dc, DarkRgb(kDarkText));
      PlatformSetBkColor(dc, DarkRgb(kDarkField));
      return static_cast<int64_t>(SharedDarkBrush(kDarkField));
    }
    case CB_SETCURSEL: {
      // The selection already shown: nothing to repaint.
      if (!s->editable && PlatformSendMessage(w, CB_GETCURSEL, 0, 0) == static_cast<int64_t>(wparam)) return 1;
      // An editable combo gets here even for the same index, since its edit may hold typed text
      // that differs from the selected item. PlatformUpdateWindow below then paints the new
      // selection at once.
      PlatformInvalidateRect(w, nullptr, true);
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      PlatformUpdateWindow(w);
      return r;
    }
    case WM_MOUSEMOVE:
      if (!s->hot) {
        s->hot = 1;
        Repaint(w);
        // Leave tracking fires once, so it is asked for on each entry; hot, cleared on leave,
        // marks that it is armed.
        PlatformTrackMouseEvent(w, TME_LEAVE, 0);
      }
      break;
    case WM_LBUTTONDOWN:
      s->pressed = 1;
      Repaint(w);
      break;
    case WM_MOUSELEAVE:
      // Repaint only invalidates; the painting comes later and sees both flags cleared.
      if (s->hot || s->pressed) Repaint(w);
      s->hot = s->pressed = 0;
      break;
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}

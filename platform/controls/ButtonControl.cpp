// "Button": push, default, check, radio, group box, owner-draw, command
// link, split, push-like, icon and bitmap buttons. The style is read at
// paint time, so a kind set after creation (BS_OWNERDRAW) takes effect.
#include <algorithm>

#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/controls/ControlCommon.h"

namespace controls {
namespace {

// Draws the button kinds and turns mouse, keyboard and messages into clicks for the parent.
// ButtonProc attaches an LButtonState at WM_NCCREATE and detaches it at WM_NCDESTROY; handlers
// that use it test for null. Input changes the pressed look through BM_SETSTATE and the check
// through BM_SETCHECK, which store the value and invalidate, and Paint later draws from that state
// and the current style. A completed mouse click, the space bar and BM_CLICK meet in Click, which
// updates automatic kinds before it notifies the parent.
struct LButtonState {
  uint32_t check = BST_UNCHECKED;
  // The pressed look only. During mouse tracking it follows the pointer in and out of the button.
  bool pushed = false;
  // From the press of the left button until its release or the loss of capture; pushed may be
  // false meanwhile.
  bool tracking = false;
  // The space key went down while this button had the focus, so its release counts as a click.
  bool spaceDown = false;
  bool hot = false;
  bool focused = false;
  PlatformGdiObject font = 0;
  PlatformGdiObject image = 0;
  uint32_t imageKind = IMAGE_BITMAP;
};

constexpr int32_t kSplitWidth = 16;
// PaintBox draws its marks at fixed offsets that suit this size; change them together.
constexpr int32_t kBoxSize = 13;

// The kind is a number in the masked bits, not a set of flags, so kinds are compared with == and
// never tested with &.
uint32_t KindOf(uint32_t style) { return style & BS_TYPEMASK; }

bool IsCheck(uint32_t kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsRadio(uint32_t kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsSplit(uint32_t kind) { return kind == BS_SPLITBUTTON || kind == BS_DEFSPLITBUTTON; }
bool IsDefault(uint32_t kind) {
  return kind == BS_DEFPUSHBUTTON || kind == BS_DEFSPLITBUTTON || kind == BS_DEFCOMMANDLINK;
}

// Tells the dialog code how to treat the button. CheckInGroup relies on the radio bit too, which
// manual and automatic radio buttons both carry.
int64_t DialogCode(uint32_t style) {
  uint32_t kind = KindOf(style);
  if (kind == BS_GROUPBOX) return DLGC_STATIC;
  if (IsRadio(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
  if (IsCheck(kind)) return DLGC_BUTTON;
  if (kind == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
  return DLGC_BUTTON | (IsDefault(kind) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

LRect SplitPart(const LRect& client) { return {client.right - kSplitWidth, client.top, client.right, client.bottom}; }

// An automatic radio button checks itself and unchecks the other radio
// buttons of its group.
void CheckInGroup(PlatformWindow w) {
  PlatformWindow parent = ParentOf(w);
  PlatformSendMessage(w, BM_SETCHECK, BST_CHECKED, 0);
  // The group is walked as a ring: the loop ends when it comes back to w, or at 0 when there is no
  // next item.
  for (PlatformWindow other = PlatformGetNextDlgGroupItem(parent, w, false); other && other != w;
       other = PlatformGetNextDlgGroupItem(parent, other, false)) {
    if (DialogCode(StyleOf(other)) & DLGC_RADIOBUTTON) PlatformSendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Manual check and radio kinds change nothing here; their parent sets the check itself. The
// notification goes last, so a parent that asks with BM_GETCHECK sees the new value, and s is not
// used after the parent's code has run.
void Click(PlatformWindow w) {
  uint32_t kind = KindOf(StyleOf(w));
  LButtonState* s = StateOf<LButtonState>(w);
  if (!s) return;
  if (kind == BS_AUTOCHECKBOX) {
    // Anything other than checked becomes checked, an indeterminate box included.
    PlatformSendMessage(w, BM_SETCHECK, s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
  } else if (kind == BS_AUTO3STATE) {
    // Cycles unchecked 0, checked 1, indeterminate 2 and back to 0.
    PlatformSendMessage(w, BM_SETCHECK, (s->check + 1) % 3, 0);
  } else if (kind == BS_AUTORADIOBUTTON) {
    CheckInGroup(w);
  }
  NotifyParent(w, BN_CLICKED);
}

// Sends BCN_DROPDOWN in place of a click. The record lives on this stack frame, so the parent may
// use its address only while it handles the message.
void DropDown(PlatformWindow w) {
  LNotifyDropDown n;
  n.header.from = w;
  n.header.id = static_cast<uint64_t>(PlatformGetWindowLong(w, GWLP_ID));
  n.header.code = BCN_DROPDOWN;
  LRect client;
  PlatformGetClientRect(w, &client);
  n.button = SplitPart(client);
  if (PlatformWindow parent = ParentOf(w))
    PlatformSendMessage(parent, WM_NOTIFY, n.header.id, reinterpret_cast<int64_t>(&n));
}

uint32_t TextFormat(uint32_t style, uint32_t kind) {
  uint32_t f = 0;
  uint32_t h = style & BS_CENTER;
  bool pushLike = !IsCheck(kind) && !IsRadio(kind) && kind != BS_GROUPBOX;
  // BS_CENTER is the left and right bits together, so the masked value is compared as a whole.
  // With no alignment given, push and split buttons are centred while check boxes, radio buttons
  // and command links stay left.
  if (h == BS_CENTER || (h == 0 && pushLike && kind != BS_COMMANDLINK && kind != BS_DEFCOMMANDLINK)) f |= DT_CENTER;
  if (h == BS_RIGHT) f |= DT_RIGHT;
  if (!(style & BS_MULTILINE)) {
    f |= DT_SINGLELINE;
    uint32_t v = style & BS_VCENTER;
    // Without a vertical style a single line is centred. Multi-line text gets no vertical flag;
    // DrawLabel centres it.
    f |= v == BS_TOP ? 0 : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
  } else {
    f |= DT_WORDBREAK;
  }
  return f;
}

// DT_VCENTER works on single lines only, so wrapped text is measured first and moved down by half
// the spare height: 24 high in a 40 high area starts 8 lower. Text taller than the area starts at
// its top.
void DrawLabel(PlatformDc dc, std::u16string text, LRect r, uint32_t format) {
  if ((format & DT_WORDBREAK) && (format & DT_VCENTER) == 0) {
    LRect measure = r;
    PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &measure, format | DT_CALCRECT);
    int32_t shift = (r.Height() - measure.Height()) / 2;
    if (shift > 0) r.top += shift;
  }
  PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &r, format);
}

void DrawImage(PlatformDc dc, const LButtonState& s, const LRect& r, bool disabled) {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(s.image, &facts) && s.imageKind != IMAGE_ICON) return;
  int32_t width = facts.width, height = facts.height;
  // An icon whose size is not known is centred as 32 by 32. A bitmap without facts has already
  // been given up above.
  if (s.imageKind == IMAGE_ICON && width == 0) width = height = 32;
  int32_t x = r.left + (r.Width() - width) / 2;
  int32_t y = r.top + (r.Height() - height) / 2;
  PlatformDrawState(dc, s.image, x, y, 0, 0, (s.imageKind == IMAGE_ICON ? DST_ICON : DST_BITMAP) |
                                                 (disabled ? DSS_DISABLED : DSS_NORMAL));
}

// Leaves the whole client area to the parent: nothing is filled or drawn here, not even a
// background. The struct is on the stack and valid only during the send.
void PaintOwnerDrawn(PlatformWindow w, const LButtonState& s, PlatformDc dc, const LRect& client) {
  LDrawItemStruct d;
  d.ctlType = ODT_BUTTON;
  d.ctlId = static_cast<uint32_t>(PlatformGetWindowLong(w, GWLP_ID));
  d.itemAction = ODA_DRAWENTIRE;
  d.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) |
                (PlatformIsWindowEnabled(w) ? 0 : ODS_DISABLED);
  // For a button this field carries the window handle.
  d.menu = w;
  d.dc = dc;
  d.rcItem = client;
  if (PlatformWindow parent = ParentOf(w)) PlatformSendMessage(parent, WM_DRAWITEM, d.ctlId, reinterpret_cast<int64_t>(&d));
}

// Draws the mark for check, radio and three-state kinds into a square of kBoxSize. The face
// darkens while pushed, and the edge colour also fills the mark, so a disabled box is grey
// throughout.
void PaintBox(PlatformDc dc, const LButtonState& s, uint32_t kind, const LRect& box, bool enabled) {
  uint32_t edge = enabled ? 0x333333 : kDisabledText;
  PlatformGdiObject face = SharedBrush(s.pushed ? kPressedFace : 0xFFFFFF);
  PlatformGdiObject mark = SharedBrush(edge);
  if (IsRadio(kind)) {
    PlatformGdiObject oldPen = PlatformSelectObject(dc, SharedPen(edge));
    PlatformGdiObject oldBrush = PlatformSelectObject(dc, face);
    PlatformEllipse(dc, box.left, box.top, box.right, box.bottom);
    if (s.check == BST_CHECKED) {
      PlatformSelectObject(dc, mark);
      // Three pixels in on each side leave a dot 7 wide in the 13 wide circle.
      PlatformEllipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
    }
    PlatformSelectObject(dc, oldBrush);
    PlatformSelectObject(dc, oldPen);
    return;
  }
  PlatformFillRect(dc, box, face);
  PlatformFrameRect(dc, box, mark);
  if (s.check == BST_CHECKED) {
    // A tick of two strokes, two pixels thick.
    PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(edge));
    // With the box at 0,0 the strokes run (3,6) to (5,8) to (10,3); the second pass repeats them
    // one pixel lower.
    for (int32_t t = 0; t < 2; ++t) {
      PlatformMoveTo(dc, box.left + 3, box.top + 6 + t, nullptr);
      PlatformLineTo(dc, box.left + 5, box.top + 8 + t);
      PlatformLineTo(dc, box.left + 10, box.top + 3 + t);
    }
    PlatformSelectObject(dc, old);
  } else if (s.check == BST_INDETERMINATE) {
    PlatformFillRect(dc, {box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, mark);
  }
}

// Reads style and state afresh on each paint. Three layouts follow: group box, box with label, and
// face with border. Push-like check and radio buttons take the last one, where being checked shows
// as a pressed face.
void Paint(PlatformWindow w) {
  LControlPaint paint(w);
  LButtonState* s = StateOf<LButtonState>(w);
  PlatformDc dc = paint.dc();
  if (!dc || !s) return;
  const LRect client = paint.client();
  uint32_t style = StyleOf(w);
  uint32_t kind = KindOf(style);
  bool enabled = PlatformIsWindowEnabled(w);
  if (kind == BS_OWNERDRAW) {
    PaintOwnerDrawn(w, *s, dc, client);
    return;
  }
  bool boxed = (IsCheck(kind) || IsRadio(kind)) && !(style & BS_PUSHLIKE);
  PlatformGdiObject back = ControlBrush(w, dc, boxed || kind == BS_GROUPBOX ? WM_CTLCOLORSTATIC : WM_CTLCOLORBTN,
                                        COLOR_BTNFACE);
  PlatformGdiObject oldFont = PlatformSelectObject(dc, FontOr(s->font));
  PlatformSetBkMode(dc, TRANSPARENT);
  // Set after ControlBrush has had the dc, so that the disabled colour wins over a text colour
  // chosen there.
  if (!enabled) PlatformSetTextColor(dc, kDisabledText);
  std::u16string text = WindowTextOf(w);
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  // A group box lies over the controls it groups: it leaves its inside alone.
  if (kind != BS_GROUPBOX) PlatformFillRect(dc, client, back);

  if (kind == BS_GROUPBOX) {
    // The top line of the frame runs through the middle of the caption: with text 16 high it lies
    // 8 below the client top.
    int32_t half = tm.height / 2;
    LRect frame = {client.left, client.top + half, client.right, client.bottom};
    PlatformFrameRect(dc, frame, SharedBrush(0xDCDCDC));
    if (!text.empty()) {
      LRect label = {client.left + 8, client.top, client.right - 8, client.top + tm.height};
      PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &label, DT_SINGLELINE | DT_CALCRECT);
      // The measured caption is widened by 2 on each side and filled, which cuts a gap into the
      // frame line. A caption 50 wide at x = 8 clears 6 to 60, and the text then starts at 8
      // again.
      label = {label.left - 2, label.top, label.right + 2, label.bottom};
      PlatformFillRect(dc, label, back);
      label.left += 2;
      PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &label, DT_SINGLELINE);
    }
  } else if (boxed) {
    LRect box;
    // A client area 20 high puts the box at (20 - 13) / 2 = 3, so it covers rows 3 to 16.
    box.top = client.top + (client.Height() - kBoxSize) / 2;
    box.bottom = box.top + kBoxSize;
    bool left = style & BS_LEFTTEXT;
    box.left = left ? client.right - kBoxSize : client.left;
    box.right = box.left + kBoxSize;
    PaintBox(dc, *s, kind, box, enabled);
    LRect label = left ? LRect{client.left, client.top, box.left - 4, client.bottom}
                       : LRect{box.right + 4, client.top, client.right, client.bottom};
    // Centring is masked out so that the text stays next to its box even with BS_CENTER set.
    DrawLabel(dc, text, label, TextFormat(style, kind) & ~DT_CENTER);
    if (s->focused && !text.empty()) {
      LRect focus = label;
      // Measures the text so that the focus rectangle hugs it and not the whole label. Its height
      // comes from the font: a label 20 high with text 16 high gives rows 1 to 19.
      PlatformDrawText(dc, text.data(), static_cast<int32_t>(text.size()), &focus, DT_SINGLELINE | DT_CALCRECT);
      focus = {focus.left - 1, label.top + (label.Height() - tm.height) / 2 - 1, focus.right + 1,
               label.top + (label.Height() + tm.height) / 2 + 1};
      PlatformDrawFocusRect(dc, focus);
    }
  } else {
    // Push buttons, push-like check and radio buttons, split buttons and
    // command links: a flat face with a border, blue for the default one.
    bool down = s->pushed || ((style & BS_PUSHLIKE) && s->check == BST_CHECKED);
    bool flat = style & BS_FLAT;
    LRect face = client;
    uint32_t border = (IsDefault(kind) || s->hot) && enabled ? kHotBorderColour : 0xADADAD;
    // A flat button shows a face and border only while it is pressed, checked as push-like or hot;
    // otherwise just the background filled above is seen.
    if (!flat || down || s->hot) {
      PlatformFillRect(dc, face, SharedBrush(down ? kPressedFace : 0xE1E1E1));
      PlatformFrameRect(dc, face, SharedBrush(border));
      // A second frame one pixel further in makes the default button's border two pixels thick.
      if (IsDefault(kind) && enabled)
        PlatformFrameRect(dc, {face.left + 1, face.top + 1, face.right - 1, face.bottom - 1}, SharedBrush(border));
    }
    LRect label = {face.left + 4, face.top + 2, face.right - 4, face.bottom - 2};
    if (IsSplit(kind)) {
      LRect part = SplitPart(client);
      label.right = part.left - 2;
      PlatformGdiObject old = PlatformSelectObject(dc, SharedPen(0xADADAD));
      PlatformMoveTo(dc, part.left, part.top + 3, nullptr);
      PlatformLineTo(dc, part.left, part.bottom - 3);
      PlatformSelectObject(dc, SharedPen(enabled ? 0x333333 : kDisabledText));
      int32_t cx = part.left + part.Width() / 2, cy = part.top + part.Height() / 2 - 1;
      // Three shrinking lines form the arrow, with spans of 7, 5 and 3 around cx.
      for (int32_t i = 0; i < 3; ++i) {
        PlatformMoveTo(dc, cx - 3 + i, cy + i, nullptr);
        PlatformLineTo(dc, cx + 4 - i, cy + i);
      }
      PlatformSelectObject(dc, old);
    }
    // Moves the content's top left corner by one pixel so that it seems to sink with the face.
    if (down) {
      label.left += 1;
      label.top += 1;
    }
    // The image replaces the text, but only when both the handle and the style bit are set; with
    // one missing the text is drawn.
    if (s->image && (style & (BS_ICON | BS_BITMAP))) {
      DrawImage(dc, *s, label, !enabled);
    } else if (kind == BS_COMMANDLINK || kind == BS_DEFCOMMANDLINK) {
      // "text\nnote": the text large, the note under it.
      size_t cut = text.find(u'\n');
      // Without a line break cut is npos, so head takes the whole text and note stays empty.
      std::u16string head = text.substr(0, cut);
      std::u16string note = cut == std::u16string::npos ? u"" : text.substr(cut + 1);
      LRect top = {label.left + 20, label.top + 4, label.right, label.top + 4 + tm.height + 4};
      PlatformSetTextColor(dc, enabled ? 0x993300 : kDisabledText);
      PlatformDrawText(dc, head.data(), static_cast<int32_t>(head.size()), &top, DT_SINGLELINE | DT_VCENTER);
      PlatformSetTextColor(dc, enabled ? 0x333333 : kDisabledText);
      LRect below = {top.left, top.bottom, label.right, label.bottom};
      PlatformDrawText(dc, note.data(), static_cast<int32_t>(note.size()), &below, DT_WORDBREAK);
    } else {
      DrawLabel(dc, text, label, TextFormat(style, kind));
    }
    if (s->focused) PlatformDrawFocusRect(dc, {face.left + 3, face.top + 3, face.right - 3, face.bottom - 3});
  }
  // Puts back the font that was selected before; the early returns above happen before ours goes
  // in.
  PlatformSelectObject(dc, oldFont);
}

}  // namespace

// The state pointer is fetched before the switch, so it is null in WM_NCCREATE, before the state
// is attached there.
int64_t ButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LButtonState* s = StateOf<LButtonState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LButtonState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      DetachState<LButtonState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_GETDLGCODE:
      return DialogCode(StyleOf(w));
    case WM_NCHITTEST:
      // A group box lets the mouse through to the controls it surrounds.
      return KindOf(StyleOf(w)) == BS_GROUPBOX ? HTTRANSPARENT : HTCLIENT;
    case WM_SETFONT:
      if (s) s->font = static_cast<PlatformGdiObject>(wparam);
      if (lparam) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_GETFONT:
      return s ? static_cast<int64_t>(s->font) : 0;
    case WM_SETTEXT: {
      // The new text must be stored before the repaint is requested, since Paint reads it back
      // from the window.
      int64_t r = PlatformDefWindowProc(w, message, wparam, lparam);
      PlatformInvalidateRect(w, nullptr, true);
      return r;
    }
    case WM_ENABLE:
    case WM_STYLECHANGED:
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case BM_GETCHECK:
      return s ? s->check : 0;
    case BM_SETCHECK:
      // An unchanged value causes no repaint; BM_SETSTATE does the same, which matters as it is
      // sent on each mouse move while tracking.
      if (s && s->check != wparam) {
        s->check = static_cast<uint32_t>(wparam);
        PlatformInvalidateRect(w, nullptr, true);
      }
      return 0;
    case BM_GETSTATE:
      // The check value occupies the low bits and the flags lie above it: checked (1) with focus
      // (8) gives 9.
      return s ? s->check | (s->pushed ? BST_PUSHED : 0) | (s->focused ? BST_FOCUS : 0) : 0;
    case BM_SETSTATE:
      if (s && s->pushed != (wparam != 0)) {
        s->pushed = wparam != 0;
        PlatformInvalidateRect(w, nullptr, true);
      }
      return 0;
    case BM_SETSTYLE: {
      // Only the low 16 bits, which hold the button styles, are replaced; the general window
      // styles stay. 0x50010000 with wparam 1 becomes 0x50010001.
      uint32_t style = (StyleOf(w) & 0xFFFF0000) | static_cast<uint16_t>(wparam);
      PlatformSetWindowLong(w, GWL_STYLE, style);
      if (lparam) PlatformInvalidateRect(w, nullptr, true);
      return 0;
    }
    case BM_GETIMAGE:
      return s && s->imageKind == wparam ? static_cast<int64_t>(s->image) : 0;
    case BM_SETIMAGE: {
      if (!s) return 0;
      PlatformGdiObject old = s->image;
      s->image = static_cast<PlatformGdiObject>(lparam);
      s->imageKind = static_cast<uint32_t>(wparam);
      PlatformInvalidateRect(w, nullptr, true);
      // The previous handle goes back to the caller; the button does not delete it.
      return static_cast<int64_t>(old);
    }
    case BM_CLICK:
      if (PlatformIsWindowEnabled(w)) Click(w);
      return 0;
    case WM_SETFOCUS:
      if (s) s->focused = true;
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_KILLFOCUS:
      if (s) {
        s->focused = false;
        s->spaceDown = false;
        // A press held by the space bar ends with the focus and without a click. A mouse press
        // goes on, because the capture and not the focus governs it.
        if (s->pushed && !s->tracking) s->pushed = false;
      }
      PlatformInvalidateRect(w, nullptr, true);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_SPACE && s && KindOf(StyleOf(w)) != BS_GROUPBOX) {
        s->spaceDown = true;
        PlatformSendMessage(w, BM_SETSTATE, 1, 0);
      }
      return 0;
    case WM_KEYUP:
      // A space released here but pressed elsewhere does not click.
      if (wparam == VK_SPACE && s && s->spaceDown) {
        s->spaceDown = false;
        PlatformSendMessage(w, BM_SETSTATE, 0, 0);
        Click(w);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_LBUTTONDOWN:
    // A double click's second press counts as an ordinary one, so fast clicking loses no clicks.
    case WM_LBUTTONDBLCLK: {
      if (!s) return 0;
      uint32_t kind = KindOf(StyleOf(w));
      if (kind == BS_GROUPBOX) return 0;
      LRect client;
      PlatformGetClientRect(w, &client);
      // The arrow part acts on the press: no capture, no pressed look and no BN_CLICKED.
      if (IsSplit(kind) && Inside(SplitPart(client), PointX(lparam), PointY(lparam))) {
        PlatformSetFocus(w);
        DropDown(w);
        return 0;
      }
      PlatformSetFocus(w);
      // With the capture the button hears of the release even outside its area; otherwise it could
      // stay pressed.
      PlatformSetCapture(w);
      s->tracking = true;
      PlatformSendMessage(w, BM_SETSTATE, 1, 0);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s && s->tracking) {
        LRect client;
        PlatformGetClientRect(w, &client);
        PlatformSendMessage(w, BM_SETSTATE, Inside(client, PointX(lparam), PointY(lparam)) ? 1 : 0, 0);
      } else if (s && !s->hot) {
        s->hot = true;
        // The leave message must be asked for each time, so it is requested whenever the button
        // turns hot.
        PlatformTrackMouseLeave(w);
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_MOUSELEAVE:
      if (s && s->hot) {
        s->hot = false;
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (!s || !s->tracking) return 0;
      // Cleared before the capture is released, so that a WM_CAPTURECHANGED caused by the release
      // finds nothing to cancel.
      s->tracking = false;
      // Must be read before BM_SETSTATE clears it. It is false when the pointer was outside at its
      // last move, and then no click follows.
      bool wasPushed = s->pushed;
      PlatformSendMessage(w, BM_SETSTATE, 0, 0);
      PlatformReleaseCapture();
      if (wasPushed) Click(w);
      return 0;
    }
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      if (s && s->tracking) {
        s->tracking = false;
        PlatformSendMessage(w, BM_SETSTATE, 0, 0);
        // After WM_CAPTURECHANGED the capture is already gone; only a cancel has to give it up.
        if (message == WM_CANCELMODE) PlatformReleaseCapture();
      }
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, because Paint fills the background itself and a separate erase
      // would flicker.
      return 1;
    case WM_PAINT:
      Paint(w);
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls

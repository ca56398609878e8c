/*
 * Implements a decibel level control as a window class whose state lives entirely in the window's
 * extra bytes. Mouse, keyboard and typed text all end in LDBEdit::SetLevel, which clamps, stores
 * and invalidates; Paint then draws the bar and records where the thumb landed, and later mouse
 * moves are tested against that record. A level set by mouse is written into the field and posted
 * to the parent as EN_CHANGE, while a typed one is sent at once. DarkThemeDBEdit marks the control
 * with a property that switches Paint's colours, and subclasses control and field when there is a
 * field.
 */
#include "ui/dark/DbLevelControl.h"

#include <algorithm>

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kDarkProp = u"DarkDBEdit";
constexpr const char16_t* kOldInputProp = u"OldInputWndProc";
constexpr int32_t kThumbWidth = 12;
constexpr int32_t kBuddyOffset = 8;
constexpr int32_t kThumbOffset = 16;
constexpr uint32_t kVkAdd = 0x6B, kVkSubtract = 0x6D;
constexpr uint32_t kHandCursor = 32649;

// Reads all eight bytes at 0 and picks the low byte of one word, with its sign. A minimum of -36
// is stored as 0xFFDC; its low byte 0xDC reads back as -36. Values outside -128..127 would not
// survive the trip.
int32_t Word(PlatformWindow w, int32_t offset) {
  const auto bytes = static_cast<uint64_t>(PlatformGetWindowLong(w, 0));
  return static_cast<int8_t>((bytes >> (offset * 8)) & 0xFF);
}

// Replaces one 16-bit word and writes all eight bytes back, leaving the other three words as they
// were.
void SetWord(PlatformWindow w, int32_t offset, int32_t value) {
  auto bytes = static_cast<uint64_t>(PlatformGetWindowLong(w, 0));
  const uint64_t mask = uint64_t{0xFFFF} << (offset * 8);
  bytes = (bytes & ~mask) | (static_cast<uint64_t>(static_cast<uint16_t>(static_cast<int16_t>(value))) << (offset * 8));
  PlatformSetWindowLong(w, 0, static_cast<int64_t>(bytes));
}

bool BarOnly(PlatformWindow w) { return (PlatformGetWindowLong(w, GWL_STYLE) & 0xB) != 0; }

struct LBar {
  int32_t left, right, top, bottom;
};

// With the field, the bar starts where the field ends. A client area 249 wide and 20 high gives
// left 56, right 248, top 2 and bottom 18.
LBar BarOf(PlatformWindow w) {
  LRect c;
  PlatformGetClientRect(w, &c);
  return {BarOnly(w) ? c.left - 1 : c.left + kDbEditFieldWidth, c.right - 1, c.top + 2, c.bottom - 2};
}

// Maps the range linearly onto the bar. For a bar from 56 to 248 and a range of -36 to 12, level 0
// gives 56 + 192 * 36 / 48 = 200.
int32_t XOf(PlatformWindow w, const LBar& bar, int32_t level) {
  int32_t range = LDBEdit::Maximum(w) - LDBEdit::Minimum(w);
  // An empty or reversed range would otherwise divide by zero or run backwards.
  if (range <= 0) range = 1;
  return bar.left + (bar.right - bar.left) * (level - LDBEdit::Minimum(w)) / range;
}

// Tells the parent in the form an edit uses: EN_CHANGE in the high word, the control's id in the
// low word, its handle in lparam. Posting lets the mouse handler finish first; sending returns
// after the parent has handled it.
void Notify(PlatformWindow w, bool post) {
  PlatformWindow parent = PlatformGetParent(w);
  if (!parent) return;
  const auto id = static_cast<uint64_t>(PlatformGetDlgCtrlID(w) & 0xFFFF);
  const uint64_t wparam = (uint64_t{EN_CHANGE} << 16) | id;
  if (post) PlatformPostWindowMessage(parent, WM_COMMAND, wparam, static_cast<int64_t>(w));
  else PlatformSendMessage(parent, WM_COMMAND, wparam, static_cast<int64_t>(w));
}

// The thumb as last painted. Its width is always kThumbWidth, so the right edge is not stored.
struct LThumb {
  int32_t left, top, bottom;
};

LThumb ThumbOf(PlatformWindow w) {
  const auto bytes = static_cast<uint64_t>(PlatformGetWindowLong(w, kThumbOffset));
  return {static_cast<int16_t>(bytes & 0xFFFF), static_cast<int16_t>((bytes >> 16) & 0xFFFF),
          static_cast<int16_t>((bytes >> 32) & 0xFFFF)};
}

// Packs three signed 16-bit values into the eight extra bytes at 16. The casts to unsigned keep a
// negative coordinate from spilling into its neighbours.
void SetThumb(PlatformWindow w, const LThumb& t) {
  const uint64_t bytes = static_cast<uint16_t>(t.left) | (uint64_t{static_cast<uint16_t>(t.top)} << 16) |
                         (uint64_t{static_cast<uint16_t>(t.bottom)} << 32);
  PlatformSetWindowLong(w, kThumbOffset, static_cast<int64_t>(bytes));
}

void InvalidateThumb(PlatformWindow w) {
  const LThumb t = ThumbOf(w);
  const LRect r{t.left, t.top, t.left + kThumbWidth, t.bottom};
  PlatformInvalidateRect(w, &r, false);
}

// Hover has no flag of its own: holding the mouse capture is the hover state, and Paint reads it
// back. Capture also keeps the moves coming after the pointer has left the control, which is how
// leaving gets noticed.
void SetThumbHover(PlatformWindow w, bool on) {
  if (on) {
    PlatformSetCapture(w);
    PlatformSetCursor(kHandCursor);
  } else {
    PlatformReleaseCapture();
  }
  InvalidateThumb(w);
}

void Fill(PlatformDc dc, const LRect& r, uint32_t rgb) {
  // An empty or inverted rectangle is skipped, as happens when the level sits at an end of the
  // bar.
  if (r.right > r.left && r.bottom > r.top) PlatformFillRect(dc, r, SharedDarkBrush(rgb));
}

void Paint(PlatformWindow w) {
  LDarkPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  const bool dark = PlatformGetProp(w, kDarkProp) != 0;
  const bool enabled = PlatformIsWindowEnabled(w);
  const LBar bar = BarOf(w);
  const LRect client = paint.client();
  const int32_t level = LDBEdit::Level(w), reference = Word(w, 6);
  const int32_t xl = XOf(w, bar, level);
  const int32_t b = bar.bottom - 1;
  const uint32_t off = dark ? kDarkField : 0x808080;
  const uint32_t fill1 = enabled ? (dark ? 0x9FDE46 : 0x99CC66) : off;
  const uint32_t fill2 = enabled ? (dark ? 0xC81765 : 0xC00055) : off;
  const uint32_t fill3 = enabled ? (dark ? kDarkField : 0xA7AEA6) : off;
  const uint32_t line1 = enabled ? (dark ? 0x717B6F : 0x669933) : 0x808080;
  const uint32_t line2 = enabled ? (dark ? 0x717B6F : 0x870A16) : 0x808080;
  const uint32_t line3 = enabled ? 0x717B6F : 0x808080;
  if (dark) Fill(dc, client, kDarkDialog);
  // Up to the reference, one colour runs to the level. Above it, that colour stops at 0 dB and a
  // second runs on to the level: at 6 dB on a bar from 56 to 248 they meet at 200 and the second
  // ends at 224.
  const int32_t x1 = level > reference ? XOf(w, bar, 0) : xl;
  if (x1 > bar.left) {
    Fill(dc, {bar.left, bar.top, x1, bar.bottom}, fill1);
    DrawLine(dc, bar.left, bar.top, x1, bar.top, DarkRgb(line1));
    DrawLine(dc, bar.left, b, x1, b, DarkRgb(line1));
    DrawLine(dc, bar.left, bar.top, bar.left, b + 1, DarkRgb(line1));
  }
  if (level > reference) {
    Fill(dc, {x1 - 1, bar.top, xl, bar.bottom}, fill2);
    DrawLine(dc, x1 - 1, bar.top, xl, bar.top, DarkRgb(line2));
    DrawLine(dc, x1 - 1, b, xl, b, DarkRgb(line2));
  }
  // The rest of the bar starts one pixel early, as the second colour does, so that no gap shows
  // between neighbours.
  Fill(dc, {xl - 1, bar.top, bar.right, bar.bottom}, fill3);
  DrawLine(dc, xl - 1, bar.top, bar.right, bar.top, DarkRgb(line3));
  DrawLine(dc, bar.right - 1, bar.top, bar.right - 1, b + 1, DarkRgb(line3));
  DrawLine(dc, xl - 1, b, bar.right, b, DarkRgb(line3));
  // Centres the thumb on the level, then keeps it inside the bar. On a bar from 56 to 248 the
  // maximum gives 242, moved back to 235, and the minimum gives 50, moved up to 57. The left limit
  // is applied last and wins on a very narrow bar.
  int32_t left = xl - 6;
  if (left + kThumbWidth >= bar.right) left = bar.right - 13;
  if (left <= bar.left) left = bar.left + 1;
  const int32_t top = bar.top - 1, bottom = client.bottom - 1;
  // Must follow the limits above: OnMouseMove and InvalidateThumb rely on the place really drawn.
  SetThumb(w, {left, top, bottom});
  // Focus matters for the bar-only form; with a field, WM_SETFOCUS hands the focus on to it.
  const bool active = PlatformGetCapture() == w || PlatformGetFocus() == w;
  Fill(dc, {left, top, left + 11, bottom}, active ? 0xCCCCCC : 0xE6E6E6);
  const uint32_t edge = enabled ? 0x4B5154 : 0x808080;
  DrawLine(dc, left + 11, top, left + 11, bottom, DarkRgb(edge));
  DrawLine(dc, left, bottom, left + 12, bottom, DarkRgb(edge));
  DrawLine(dc, left, top - 1, left + 11, top - 1, DarkRgb(enabled ? 0x717B6F : 0x808080));
  if (dark) DrawFrameRect(dc, {left, top, left + 12, bottom + 1}, DarkRgb(enabled ? 0 : 0xE6E6E6));
  const uint32_t grip = enabled ? (dark ? 0 : 0x888F93) : 0x808080;
  DrawLine(dc, left + 4, top + 3, left + 4, bottom - 3, DarkRgb(grip));
  DrawLine(dc, left + 6, top + 3, left + 6, bottom - 3, DarkRgb(grip));
}

// Without capture, a move over the thumb starts hovering. With capture, a move with the button
// down drags the level and notifies only on a change, and one with the button up ends the hover
// once it is off the thumb.
void OnMouseMove(PlatformWindow w, bool dragging, int32_t x, int32_t y) {
  const LThumb t = ThumbOf(w);
  const bool over = t.left <= x && x <= t.left + kThumbWidth && t.top <= y && y <= t.bottom;
  if (PlatformGetCapture() == w) {
    if (dragging) {
      const int32_t was = LDBEdit::Level(w);
      LDBEdit::SetLevelFromX(w, x);
      if (LDBEdit::Level(w) != was) Notify(w, true);
    } else if (!over) {
      PlatformReleaseCapture();
      InvalidateThumb(w);
    }
  } else if (over) {
    SetThumbHover(w, true);
  }
}

// Draws straight into the field's window, outside its paint cycle, so it has to run after the edit
// has painted itself. The context is released even if no DC could be made over it.
void PaintFieldBorder(PlatformWindow field) {
  _cairo* cr = PlatformGetWindowContext(field);
  if (!cr) return;
  if (PlatformDc dc = PlatformCreateDcOverCairo(cr)) {
    LRect c;
    PlatformGetClientRect(field, &c);
    const int32_t w = c.Width(), h = c.Height();
    const bool enabled = PlatformIsWindowEnabled(field);
    const uint32_t outer = DarkRgb(enabled ? 0x717B6F : kDarkField);
    DrawLine(dc, 0, 0, w - 1, 0, outer);
    DrawLine(dc, w - 1, h - 1, 0, h - 1, outer);
    DrawLine(dc, 0, h - 1, 0, 0, outer);
    const uint32_t inner = DarkRgb(enabled ? kDarkField : kDarkDialog);
    DrawLine(dc, w - 1, 1, w - 1, h - 1, inner);
    DrawFrameRect(dc, {1, 1, w - 1, h - 1}, inner);
    PlatformDeleteDc(dc);
  }
  PlatformReleaseWindowContext(cr);
}

}  // namespace

void RegisterDBEditClass() {
  LWindowClass c;
  c.name = kDbEditClassName;
  c.proc = &DBEditProc;
  // Eight bytes for the four words, eight for the field's handle at 8 and eight for the thumb at
  // 16.
  c.windowExtra = 24;
  PlatformRegisterClass(c);
}

int32_t LDBEdit::Level(PlatformWindow w) { return Word(w, 0); }
int32_t LDBEdit::Minimum(PlatformWindow w) { return Word(w, 4); }
int32_t LDBEdit::Maximum(PlatformWindow w) { return Word(w, 2); }

PlatformWindow LDBEdit::Buddy(PlatformWindow w) {
  return BarOnly(w) ? 0 : static_cast<PlatformWindow>(PlatformGetWindowLong(w, kBuddyOffset));
}

void LDBEdit::SetLevel(PlatformWindow w, int32_t level) {
  const int32_t old = Level(w);
  // The minimum is applied last, so it wins if the range is reversed.
  const int32_t next = std::max(std::min(level, Maximum(w)), Minimum(w));
  SetWord(w, 0, next);
  LRect c;
  PlatformGetClientRect(w, &c);
  LBar bar = BarOf(w);
  bar.left = c.left + 1 + (BarOnly(w) ? 0 : kDbEditFieldWidth);
  // The margin of one thumb width on both sides takes in the thumb around each level. From -6 to 0
  // dB in a client area 249 wide, the levels lie at 176 and 200 and the span runs from 164 to 212.
  const LRect span{XOf(w, bar, std::min(old, next)) - kThumbWidth, c.top, XOf(w, bar, std::max(old, next)) + kThumbWidth,
                   c.bottom};
  PlatformInvalidateRect(w, &span, false);
}

void LDBEdit::UpdateText(PlatformWindow w) {
  PlatformWindow buddy = LDBEdit::Buddy(w);
  if (!buddy) return;
  char16_t text[32];
  LFixedStringW target(text, 32);
  // The clamp bounds the text at "-127dB", well within the buffer. ParseLevelText skips the
  // letters, so the text reads back as the same level.
  FormatString(&target, u"%ddB", FormatArgs(std::clamp(Level(w), -127, 127)).data());
  target.Terminate();
  PlatformSetWindowText(buddy, text);
}

// The inverse of XOf, measured on the client width. With a field, a client area 248 wide and a
// range of -36 to 12, x 176 is 120 into a width of 192: -36 + 120 * 48 / 192 = -6.
void LDBEdit::SetLevelFromX(PlatformWindow w, int32_t x) {
  LRect c;
  PlatformGetClientRect(w, &c);
  const bool field = !BarOnly(w);
  if (field) x -= kDbEditFieldWidth;
  int32_t width = c.right - (c.left + (field ? kDbEditFieldWidth : 0));
  // Keeps the division below from meeting zero when the control is no wider than its field.
  if (width < 2) width = 1;
  // A captured pointer can be beyond either end, so x is limited to the bar first.
  SetLevel(w, Minimum(w) + std::clamp(x, 0, width) * (Maximum(w) - Minimum(w)) / width);
  UpdateText(w);
}

int32_t LDBEdit::ParseLevelText(const char16_t* text) {
  if (!text || !*text) return 0;
  int32_t value = 0;
  bool negative = false;
  for (const char16_t* p = text; *p; ++p) {
    // The cap at 128 in every step keeps a long run of digits from overflowing; "300" ends at 128
    // and leaves as 127.
    if (*p >= u'0' && *p <= u'9') value = std::min(value * 10 + (*p - u'0'), 128);
    else if (*p == u'-') {
      // A second minus sign forces the lowest value: "--5" gives -127. The sign counts wherever it
      // stands, so "1-2" gives -12.
      if (negative) value = 127;
      negative = true;
    }
  }
  if (negative) value = -value;
  return std::clamp(value, -127, 127);
}

void LDBEdit::ReadBuddyText(PlatformWindow w) {
  char16_t text[260] = {};
  if (PlatformWindow buddy = LDBEdit::Buddy(w)) PlatformGetWindowText(buddy, text, 260);
  const int32_t level = ParseLevelText(text);
  // Also ends the echo of UpdateText: text written from the level parses back to that level, so
  // the change it causes in the field stops here instead of notifying again.
  if (level == Level(w)) return;
  // The field keeps the text as typed, even where the range limits the level; rewriting it would
  // disturb the typing.
  SetLevel(w, level);
  Notify(w, false);
}

int64_t DBEditProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  const bool field = !BarOnly(w);
  switch (message) {
    case WM_CREATE: {
      if (field) {
        LRect c;
        PlatformGetClientRect(w, &c);
        // The field is a child of this control, not of the dialog, so its EN_CHANGE and colour
        // requests arrive here.
        PlatformWindow buddy = PlatformCreateWindow(WS_EX_CLIENTEDGE, kEditClassName, u"",
                                                    WS_CHILD | WS_VISIBLE | ES_RIGHT, 0, 0, kDbEditFieldWidth,
                                                    c.Height(), w, kDbEditFieldId, nullptr);
        if (PlatformWindow parent = PlatformGetParent(w))
          PlatformSendMessage(buddy, WM_SETFONT, static_cast<uint64_t>(PlatformSendMessage(parent, WM_GETFONT, 0, 0)), 1);
        PlatformSetWindowLong(w, kBuddyOffset, static_cast<int64_t>(buddy));
      }
      // The starting range is -36 to 12 dB.
      SetWord(w, 2, 12);
      SetWord(w, 4, -36);
      return 0;
    }
    case WM_DESTROY:
      PlatformRemoveProp(w, kDarkProp);
      if (PlatformWindow buddy = LDBEdit::Buddy(w)) PlatformDestroyWindow(buddy);
      PlatformSetWindowLong(w, kBuddyOffset, 0);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_SIZE: {
      if (PlatformWindow buddy = LDBEdit::Buddy(w)) {
        LRect c;
        PlatformGetClientRect(w, &c);
        PlatformMoveWindow(buddy, 0, 0, kDbEditFieldWidth, c.Height(), true);
      }
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    }
    case WM_SETFOCUS:
      if (PlatformWindow buddy = LDBEdit::Buddy(w)) {
        PlatformSetFocus(buddy);
        // Eight characters cover the longest text UpdateText writes, "-127dB", so typing replaces
        // all of it.
        PlatformSendMessage(buddy, EM_SETSEL, 0, 8);
      } else {
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    case WM_ENABLE:
      if (PlatformWindow buddy = LDBEdit::Buddy(w)) PlatformEnableWindow(buddy, wparam == 1);
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    case WM_KILLFOCUS:
      PlatformInvalidateRect(w, nullptr, false);
      return 0;
    case WM_PAINT:
      Paint(w);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, which avoids a flash before Paint draws.
      return 1;
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_KEYDOWN:
      // The plus and minus keys of the number pad move the level by 1 dB, but only without a
      // field, since with one the keyboard belongs to the field.
      if (!field && (wparam == kVkAdd || wparam == kVkSubtract)) {
        LDBEdit::SetLevel(w, LDBEdit::Level(w) + (wparam == kVkAdd ? 1 : -1));
        return 0;
      }
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_COMMAND:
      if ((wparam >> 16) == EN_CHANGE && field && static_cast<PlatformWindow>(lparam) == LDBEdit::Buddy(w)) {
        LDBEdit::ReadBuddyText(w);
        return 0;
      }
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_MOUSEMOVE:
      // Coordinates are taken with their sign, because captured moves can lie left of or above the
      // control.
      OnMouseMove(w, wparam == MK_LBUTTON, static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF));
      return 0;
    case WM_LBUTTONDOWN:
      // A press alone does not change the level; the moves that follow or the release do.
      SetThumbHover(w, true);
      return 0;
    case WM_LBUTTONUP: {
      const int32_t was = LDBEdit::Level(w);
      // Sets the level even without a drag, so a plain click on the bar jumps to that place.
      LDBEdit::SetLevelFromX(w, static_cast<int16_t>(lparam & 0xFFFF));
      if (LDBEdit::Level(w) != was) Notify(w, true);
      SetThumbHover(w, false);
      return 0;
    }
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

void DarkThemeDBEdit(LWindowBase* window, int32_t id) {
  PlatformWindow control = DarkControlOf(window, id);
  if (!control) return;
  // The bar-only form has no field to colour, so it needs no subclassing; the property alone makes
  // Paint use the dark colours.
  if (PlatformWindow buddy = LDBEdit::Buddy(control)) {
    SubclassControl(control, &DarkDBEditProc);
    SubclassControl(buddy, &DarkDBEditInputProc, kOldInputProp);
  }
  PlatformSetProp(control, kDarkProp, static_cast<int64_t>(control));
  PlatformInvalidateRect(control, nullptr, false);
}

int64_t DarkDBEditProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC: {
      auto dc = static_cast<PlatformDc>(wparam);
      PlatformSetTextColor(dc, DarkRgb(kDarkText));
      PlatformSetBkColor(dc, DarkRgb(kDarkField));
      PlatformSetDcBrushColor(dc, DarkRgb(kDarkField));
      // The stock DC brush takes the colour just set in the DC, so there is no brush to create or
      // free.
      return static_cast<int64_t>(PlatformGetStockObject(DC_BRUSH));
    }
    case WM_DESTROY: {
      // DBEditProc's own cleanup, which destroys the field, runs before the hook is taken off.
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      UnsubclassControl(w);
      return r;
    }
    default:
      return CallKeptProc(w, message, wparam, lparam);
  }
}

int64_t DarkDBEditInputProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_PAINT: {
      // The platform's edit draws its frame in the client area: the dark
      // border goes over it.
      const int64_t r = CallKeptProc(w, message, wparam, lparam, kOldInputProp);
      // Without the client edge style the edit has no such frame, and the border would cover its
      // content.
      if (PlatformGetWindowLong(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) PaintFieldBorder(w);
      return r;
    }
    case WM_DESTROY: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam, kOldInputProp);
      UnsubclassControl(w, kOldInputProp);
      return r;
    }
    default:
      return CallKeptProc(w, message, wparam, lparam, kOldInputProp);
  }
}

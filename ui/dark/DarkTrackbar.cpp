/*
 * Draws a standard trackbar in dark colours and can turn a click on its track into a jump.
 * DarkThemeTrackbar puts handlers on the parent window, which receives the control's
 * notifications, and replaces the control's window procedure, keeping the old one in a window
 * property. Custom draw then leads to DrawChannel and DrawThumb. The blue part of the channel ends
 * at the thumb, so scroll messages and TBM_SETPOS invalidate the whole channel to keep the two in
 * step.
 */
#include "ui/dark/DarkTrackbar.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/WindowClassName.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/Trackbar.h"
#include "ui/draw/DrawContext.h"

namespace {

// Holds the procedure to forward to, and its presence also marks a trackbar as already themed.
constexpr const char16_t* kOldProcProp = u"OldWndProc";
constexpr int32_t kPixelOffsetHalf = 4;

// Has to be stored before JumpToClick first runs, since that call fixes the answer; with nothing
// stored by then the answer stays off.
std::atomic<bool (*)()> g_jumpSwitch{nullptr};

bool JumpToClick() {
  // Asked once; the answer stays for the process.
  static const bool on = [] {
    bool (*ask)() = g_jumpSwitch.load();
    return ask && ask();
  }();
  return on;
}

bool Vertical(PlatformWindow w) { return (PlatformGetWindowLong(w, GWL_STYLE) & TBS_VERT) != 0; }

// A vertical channel comes back in horizontal form.
LRect ChannelRect(PlatformWindow w) {
  LRect r;
  PlatformSendMessage(w, TBM_GETCHANNELRECT, 0, reinterpret_cast<int64_t>(&r));
  // Left and top change places, as do right and bottom: {10, 5, 110, 9} becomes {5, 10, 9, 110}, a
  // tall narrow channel.
  if (Vertical(w)) r = {r.top, r.left, r.bottom, r.right};
  return r;
}

LRect ThumbRect(PlatformWindow w) {
  LRect r;
  PlatformSendMessage(w, TBM_GETTHUMBRECT, 0, reinterpret_cast<int64_t>(&r));
  return r;
}

void DrawChannel(PlatformWindow w, PlatformDc dc, const LRect& c) {
  LDrawContext g;
  g.Attach(dc, c);
  g.EnableGdiplus();
  if (g.graphics) g.graphics->SetPixelOffsetMode(kPixelOffsetHalf);
  const float cw = static_cast<float>(c.Width()), ch = static_cast<float>(c.Height());
  // A radius of half the shorter side rounds the ends fully, whichever way the channel runs.
  g.FillRoundedRectangle(kDarkTrackChannel, static_cast<float>(c.left), static_cast<float>(c.top), cw, ch,
                         std::min(cw, ch) * 0.5f);
  const LRect t = ThumbRect(w);
  // The blue part stops at the middle of the thumb, where the disc covers its end. A horizontal
  // channel from 10 to 110 with a thumb from 50 to 60 is blue from 10 to 55; a vertical one is
  // blue from the thumb down to the bottom.
  const LRect v = Vertical(w) ? LRect{c.left, t.top + (t.bottom - t.top) / 2, c.right, c.bottom}
                              : LRect{c.left, c.top, t.left + (t.right - t.left) / 2, c.bottom};
  if (v.Width() > 0 && v.Height() > 0) {
    const float vw = static_cast<float>(v.Width()), vh = static_cast<float>(v.Height());
    g.FillRoundedRectangle(kDarkTrackBlue, static_cast<float>(v.left), static_cast<float>(v.top), vw, vh,
                           std::min(vw, vh) * 0.5f);
  }
  if (!PlatformIsWindowEnabled(w)) {
    // Drawn last, so that it dims the channel and the blue part alike.
    LSolidBrush veil(kDarkTrackFace, 150);
    g.FillRectangleWith(static_cast<float>(c.left), static_cast<float>(c.top), cw, ch, veil);
  }
}

void DrawThumb(PlatformWindow w, PlatformDc dc, const LRect& paint) {
  LDrawContext g;
  g.Attach(dc, paint);
  g.EnableGdiplus();
  const LRect t = ThumbRect(w);
  const LRect h = ChannelRect(w);
  // The thumb gives the centre along the track and the channel gives it across, which keeps the
  // disc on the channel's axis. A size of 21 makes an outer radius of 10 and an inner one of about
  // 6.7.
  float cx = 0, cy = 0, size = 0;
  if (Vertical(w)) {
    cx = h.left + h.Width() * 0.5f;
    cy = t.top + t.Height() * 0.5f;
    size = static_cast<float>(t.Height());
  } else {
    cx = t.left + t.Width() * 0.5f;
    cy = h.top + h.Height() * 0.5f;
    size = static_cast<float>(t.Width());
  }
  const bool enabled = PlatformIsWindowEnabled(w);
  const float outer = (size - 1) * 0.5f, inner = (size - 1) / 3.0f;
  g.FillEllipse(enabled ? 0xFFFFFF : kDarkTrackDisabledRing, cx - outer, cy - outer, cx + outer, cy + outer);
  g.FillEllipse(enabled ? kDarkTrackBlue : kDarkTrackFace, cx - inner, cy - inner, cx + inner, cy + inner);
}

int64_t DarkTrackbarProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldProcProp));
  if (!old) return PlatformDefWindowProc(w, message, wparam, lparam);
  if (message == WM_DESTROY) {
    // Put back before the message is forwarded, so that messages after WM_DESTROY go straight to
    // the old procedure and no longer need the property.
    PlatformSetWindowLong(w, GWLP_WNDPROC, reinterpret_cast<int64_t>(old));
    PlatformRemoveProp(w, kOldProcProp);
    return PlatformCallWindowProc(old, w, message, wparam, lparam);
  }
  const int64_t result = PlatformCallWindowProc(old, w, message, wparam, lparam);
  // Done after the old procedure has taken the new position, as the blue part is measured from the
  // thumb.
  if (message == TBM_SETPOS) InvalidateTrackbarChannel(w);
  return result;
}

int64_t DarkColourHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData*) {
  static const PlatformGdiObject brush = PlatformCreateSolidBrush(kDarkTrackFace);
  PlatformSetBkMode(static_cast<PlatformDc>(args->wparam), TRANSPARENT);
  return static_cast<int64_t>(brush);
}

}  // namespace

void SetTrackbarJumpSwitch(bool (*isOn)()) { g_jumpSwitch.store(isOn); }

void InvalidateTrackbarChannel(PlatformWindow trackbar) {
  const LRect r = ChannelRect(trackbar);
  PlatformInvalidateRect(trackbar, &r, false);
}

int64_t TrackbarCustomDrawHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* cd = reinterpret_cast<LNotifyCustomDraw*>(args->lparam);
  if (!cd || cd->header.id != data->key || cd->header.code != NM_CUSTOMDRAW) return 0;
  cd->itemState &= ~0x10u;  // no focus rectangle
  if (cd->drawStage == CDDS_PREPAINT) {
    // In a dialog procedure the real answer travels through DWLP_MSGRESULT, and the returned 1
    // says it is there. Without this request the item stages for channel and thumb would not be
    // sent.
    PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, CDRF_NOTIFYITEMDRAW);
    return 1;
  }
  if (cd->drawStage != CDDS_ITEMPREPAINT) return 0;
  if (cd->itemSpec == TBCD_CHANNEL) {
    DrawChannel(cd->header.from, cd->dc, cd->rect);
  } else if (cd->itemSpec == TBCD_THUMB) {
    DrawThumb(cd->header.from, cd->dc, cd->rect);
  } else {
    return 0;
  }
  PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, CDRF_SKIPDEFAULT);
  return 1;
}

int64_t TrackbarScrollHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData*) {
  const auto bar = static_cast<PlatformWindow>(args->lparam);
  if (!bar) return 0;
  char16_t name[64] = {};
  PlatformGetClassName(bar, name, 64);
  std::u16string lower(name);
  for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (lower != u"msctls_trackbar32") return 0;
  const uint16_t code = static_cast<uint16_t>(args->wparam & 0xFFFF);
  if (code != TB_ENDTRACK) InvalidateTrackbarChannel(bar);
  // Keyboard paging sends the same codes, so the left button must also be down, which a negative
  // key state tells. JumpToClick comes last and is asked only for a click that could jump.
  if ((code != TB_PAGEUP && code != TB_PAGEDOWN) || PlatformGetKeyState(VK_LBUTTON) >= 0 || !JumpToClick()) return 0;
  LPoint p;
  PlatformGetCursorPos(&p);
  LRect w;
  PlatformGetWindowRect(bar, &w);
  LRect c = ChannelRect(bar);
  // The channel is moved into screen coordinates to match the cursor position.
  c = {c.left + w.left, c.top + w.top, c.right + w.left, c.bottom + w.top};
  const LRect t = ThumbRect(bar);
  const int32_t half = (t.right - t.left) / 2;
  // The thumb's middle can travel only from half a thumb inside one end to half a thumb inside the
  // other. With a channel from 100 to 300 and a thumb 20 wide that is 110 to 290; a click at 200
  // gives 0.5, or position 50 in a range of 0 to 100.
  const int32_t start = c.left + half, end = c.right - half;
  const float f = end != start ? static_cast<float>(p.x - start) / static_cast<float>(end - start) : 0.0f;
  const auto min = static_cast<int32_t>(PlatformSendMessage(bar, TBM_GETRANGEMIN, 0, 0));
  const auto max = static_cast<int32_t>(PlatformSendMessage(bar, TBM_GETRANGEMAX, 0, 0));
  // Clicks in the outer half-thumbs give fractions below 0 or above 1, which the clamp brings back
  // to the ends of the range.
  const int32_t pos = std::clamp(static_cast<int32_t>(f * static_cast<float>(max - min) + static_cast<float>(min)), min, max);
  PlatformSendMessage(bar, TBM_SETPOSNOTIFY, 1, pos);
  return 1;
}

void DarkThemeTrackbar(LWindowBase* window, int32_t controlId) {
  if (!window || !window->darkTheme || !window->hwnd) return;
  PlatformWindow bar = PlatformGetDlgItem(window->hwnd, controlId);
  // A second installation would store DarkTrackbarProc as its own old procedure, and it would then
  // call itself without end.
  if (!bar || PlatformGetProp(bar, kOldProcProp)) return;
  PlatformSetWindowLong(bar, GWL_STYLE, PlatformGetWindowLong(bar, GWL_STYLE) & ~int64_t{TBS_FIXEDLENGTH});
  const auto key = static_cast<uint64_t>(controlId);
  window->AddMessageHandler(WM_NOTIFY, &TrackbarCustomDrawHandler, key, 0, 0);
  window->AddMessageHandler(WM_CTLCOLORSTATIC, &DarkColourHandler, key, 0, 0);
  window->AddMessageHandler(WM_HSCROLL, &TrackbarScrollHandler, key, 0, 0);
  const int64_t old = PlatformSetWindowLong(bar, GWLP_WNDPROC, reinterpret_cast<int64_t>(&DarkTrackbarProc));
  PlatformSetProp(bar, kOldProcProp, old);
  PlatformInvalidateRect(bar, nullptr, true);
}

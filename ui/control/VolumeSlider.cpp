/*
 * Hosts an owner-drawn speaker button and a trackbar, and keeps the stored level, the knob and the
 * speaker picture in step. User input arrives as WM_HSCROLL, is turned into a level by OnScroll
 * and announced by Notify; SetLevel goes the other way, from level to knob, without announcing.
 * The speaker state is read back from the trackbar, so the knob has to be moved before that state
 * is updated. Both children are drawn here in answer to their draw messages, and OnPaint fills
 * just the background behind them.
 */
#include "ui/control/VolumeSlider.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/Menu.h"
#include "platform/Timer.h"
#include "platform/WindowConstants.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/Trackbar.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiPlus.h"
#include "platform/WindowPaint.h"
#include "ui/control/LpcWindowClass.h"

namespace {

constexpr int32_t kHostItemId = 1683;
constexpr uint64_t kDragTimer = 1;
constexpr uint32_t kDragEndMs = 100;

// A colorref keeps red in its low byte, while GDI+ wants blue there, so the two are swapped and
// full alpha is added: 0x0000FF becomes 0xFFFF0000.
uint32_t Argb(uint32_t colorref) {
  return 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// A point as a fraction of the speaker square's side, measured from its top left corner, so the
// drawing scales with the control.
struct LSpeakerPoint {
  float x, y;
};
constexpr LSpeakerPoint kBody[] = {{0.424608f, 0.752912f}, {0.424608f, 0.240062f}, {0.389808f, 0.240062f},
                                   {0.284234f, 0.359116f}, {0.151802f, 0.359116f}, {0.109572f, 0.404907f},
                                   {0.109572f, 0.588067f}, {0.151802f, 0.633857f}, {0.284234f, 0.633857f},
                                   {0.389808f, 0.752912f}, {0.424608f, 0.752912f}};
constexpr LSpeakerPoint kWave1[] = {
    {0.499235f, 0.638088f}, {0.546857f, 0.573982f}, {0.557847f, 0.496487f}, {0.546857f, 0.418992f}, {0.499235f, 0.354885f}};
constexpr LSpeakerPoint kWave2[] = {{0.612776f, 0.722342f}, {0.660398f, 0.667394f}, {0.700693f, 0.59413f},
                                    {0.711683f, 0.496487f}, {0.700693f, 0.398844f}, {0.660398f, 0.32558f},
                                    {0.612776f, 0.270631f}};
constexpr LSpeakerPoint kWave3[] = {{0.717323f, 0.81026f}, {0.807071f, 0.711353f}, {0.854693f, 0.599852f},
                                    {0.865683f, 0.496487f}, {0.854693f, 0.393122f}, {0.807071f, 0.281621f},
                                    {0.717323f, 0.182714f}};

template <size_t N>
void AddScaled(LGpPath* path, const LSpeakerPoint (&points)[N], float s, float x0, float y0) {
  LGpPointF p[N];
  for (size_t i = 0; i < N; ++i) p[i] = {x0 + points[i].x * s, y0 + points[i].y * s};
  // A new figure keeps this line from being joined to the one before it. It is left open; the
  // caller closes the body, while the waves stay open curves.
  path->StartFigure();
  path->AddLines(p, static_cast<int32_t>(N));
}

}  // namespace

LVolumeSlider::LVolumeSlider() { RegisterLpcWindowClass(); }

LVolumeSlider::~LVolumeSlider() {
  if (hwnd) {
    PlatformKillTimer(PlatformTargetOfWindow(hwnd), kDragTimer);
    // The window's user data is cleared only while it still holds this object, so another object
    // bound to the window since then keeps its link.
    if (PlatformGetWindowLong(hwnd, GWLP_USERDATA) == reinterpret_cast<int64_t>(this))
      PlatformSetWindowLong(hwnd, GWLP_USERDATA, 0);
  }
  // The tooltip is a popup rather than a child of the control, so it is destroyed separately.
  if (tooltip) PlatformDestroyWindow(tooltip);
}

void LVolumeSlider::Attach(PlatformWindow hostWindow) {
  host = hostWindow;
  hwnd = hostWindow ? PlatformGetDlgItem(hostWindow, kHostItemId) : 0;
  if (!hwnd) return;
  // The size is read before CreateChildren, which lays the children out only when width and height
  // are positive.
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  width = client.Width();
  height = client.Height();
  PlatformSetWindowLong(hwnd, GWLP_USERDATA, reinterpret_cast<int64_t>(this));
  attached = true;
  CreateChildren();
}

void LVolumeSlider::Attach(LWindow* ownerWindow, int32_t itemId) {
  LControl::Attach(ownerWindow, itemId);
  if (!hwnd) return;
  CreateChildren();
  // CreateChildren returns early when the children already exist, so the layout is run here as
  // well.
  if (width > 0 && height > 0) OnSize();
}

void LVolumeSlider::CreateChildren() {
  if (speaker || trackbar) return;
  speaker = PlatformCreateWindow(0, kButtonClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, 0, 0, 0,
                                 0, hwnd, kVolumeSpeakerId, nullptr);
  trackbar = PlatformCreateWindow(0, kTrackbarClassName, u"",
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_NOTICKS | TBS_FIXEDLENGTH, 0, 0, 0, 0,
                                  hwnd, kVolumeTrackbarId, nullptr);
  if (trackbar) {
    // The range message packs the minimum in the low word and the maximum in the high word, here 0
    // and 100. The range is set before the position, so that the position is not limited by the
    // old one.
    PlatformSendMessage(trackbar, TBM_SETRANGE, 1, 100 << 16);
    PlatformSendMessage(trackbar, TBM_SETPOS, 1, LevelToPosition());
  }
  if (width > 0 && height > 0) OnSize();
}

void LVolumeSlider::CreateTooltip() {
  // Needs a bound window: called before Attach it does nothing and can be called again later.
  if (tooltip || !hwnd) return;
  tooltip = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                                 0, 0, host ? host : hwnd, 0, nullptr);
  if (!tooltip) return;
  for (PlatformWindow tool : {trackbar, hwnd}) {
    if (!tool) continue;
    LToolInfo info;
    info.flags = TTF_IDISHWND | TTF_SUBCLASS;
    // Each window is registered as both owner and id of its own tool, unlike dialog tools, where
    // the dialog is the owner.
    info.window = tool;
    info.id = static_cast<uint64_t>(tool);
    info.text = u"Volume";
    PlatformSendMessage(tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  }
}

// The bottom of the scale stands for silence, so a stored -48 is reported as -127 with the default
// range.
int8_t LVolumeSlider::GetLevel() const { return volume == minimum ? kVolumeSilence : volume; }

int32_t LVolumeSlider::LevelToPosition() const {
  const int32_t v = std::max<int32_t>(volume, kVolumeSilence);
  // With the default range, -12 gives 36 * 100 / 48 = 75. The division drops the fraction, so -47
  // gives 2. An empty range gives 0 instead of dividing by zero.
  return range > 0 ? (v - minimum) * 100 / range : 0;
}

void LVolumeSlider::SetLevel(int32_t level) {
  // Clamped while still 32 bits wide, since narrowing first could wrap a large level into the
  // valid range. Passing -127 stores the minimum, which GetLevel turns back into -127.
  volume = static_cast<int8_t>(std::clamp<int32_t>(level, minimum, maximum));
  if (trackbar) PlatformSendMessage(trackbar, TBM_SETPOS, 1, LevelToPosition());
  UpdateSpeakerState();
}

int8_t LVolumeSlider::PositionToLevel(int32_t position) const {
  // The inverse of LevelToPosition: position 75 gives 36 - 48 = -12, and 33 gives -32.16, rounded
  // to -32.
  float c = static_cast<float>(range) * static_cast<float>(position) * 0.01f + static_cast<float>(minimum);
  c = std::clamp(c, static_cast<float>(minimum), static_cast<float>(maximum));
  const float rounded = std::round(c);  // half away from zero
  if (rounded <= -127.0f) return kVolumeSilence;
  if (rounded > 127.0f) return 127;
  return static_cast<int8_t>(rounded);
}

void LVolumeSlider::UpdateSpeakerState() {
  const int32_t p = trackbar ? static_cast<int32_t>(PlatformSendMessage(trackbar, TBM_GETPOS, 0, 0)) : LevelToPosition();
  // Position 0 is muted, 1 to 32 low, 33 to 65 medium and the rest high. At the default range, -24
  // dB sits at 50 and gives state 2.
  const int32_t state = p <= 0 ? 0 : p <= 32 ? 1 : p <= 65 ? 2 : 3;
  // Leaving here when the state is the same avoids repainting the button on each small move of the
  // knob.
  if (state == speakerState) return;
  speakerState = state;
  ++speakerRepaints;
  if (speaker) PlatformInvalidateRect(speaker, nullptr, false);
}

void LVolumeSlider::Notify() {
  ++notifications;
  if (!hwnd) return;
  PlatformWindow parent = PlatformGetParent(hwnd);
  // A control bound through a host sits one level deeper, so the message goes to the host's
  // parent, not the host itself.
  if (attached && parent) parent = PlatformGetParent(parent);
  if (!parent) return;
  const int32_t id = static_cast<int32_t>(PlatformGetWindowLong(hwnd, GWLP_ID));
  // The message is sent, not posted, and carries no level. The new volume must therefore be stored
  // before Notify, because the receiver may read it during this call.
  PlatformSendMessage(parent, WM_COMMAND, static_cast<uint64_t>(kVolumeChanged) << 16 | (id & 0xFFFF), 0);
}

void LVolumeSlider::OnScroll(uint16_t code, uint16_t thumb) {
  // Line and page steps carry no position in the message, so it is read from the trackbar. The
  // thumb codes below bring their own.
  if (code <= TB_PAGEDOWN) {
    volume = PositionToLevel(trackbar ? static_cast<int32_t>(PlatformSendMessage(trackbar, TBM_GETPOS, 0, 0)) : 0);
    Notify();
  } else if (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) {
    volume = PositionToLevel(thumb);
    Notify();
    dragging = true;
    // The first tick after the last move ends the drag.
    if (hwnd) PlatformSetTimer(PlatformTargetOfWindow(hwnd), kDragTimer, kDragEndMs, nullptr);
  } else {
    return;  // Home, End and the end of a drag leave the stored level alone
  }
  UpdateSpeakerState();
  // The filled part of the channel ends at the knob, so the whole trackbar is redrawn, not just
  // the knob.
  if (trackbar) PlatformInvalidateRect(trackbar, nullptr, false);
}

void LVolumeSlider::OnSize() {
  if (!speaker || !trackbar) return;
  const int32_t h = std::max(height - 3, 26);
  // The speaker is a square and the trackbar gets the remaining width. At 120 by 24 the speaker
  // side is 22, and the trackbar starts at 22, is 98 wide and, as its minimum of 26 is limited by
  // the control, 24 high.
  const int32_t s = std::max(height - 2, 0);
  PlatformMoveWindow(speaker, 0, 0, s, s, true);
  PlatformMoveWindow(trackbar, s, 0, std::max(width - s, 0), std::min(h, height), true);
}

void LVolumeSlider::DrawSpeaker(PlatformDc dc, const LRect& rect) const {
  auto g = LGpGraphics::FromDc(dc);
  if (!g) return;
  // The button is invalidated without erasing, so the old picture has to be covered here first.
  g->FillRectangle(LGpBrush::Solid(Argb(background)), static_cast<float>(rect.left), static_cast<float>(rect.top),
                   static_cast<float>(rect.Width()), static_cast<float>(rect.Height()));
  g->SetSmoothingMode(4);
  const auto s = static_cast<float>(rect.Height());
  const auto x0 = static_cast<float>(rect.left);
  const auto y0 = static_cast<float>(rect.top);
  LGpPath path;
  AddScaled(&path, kBody, s, x0, y0);
  path.CloseFigure();
  // Muted draws a cross of two lines. The other states add up: state 2 has the first two waves and
  // state 3 has all three. Everything goes into one path that is stroked once.
  if (speakerState == 0) {
    path.StartFigure();
    path.AddLine(x0 + 0.540529f * s, y0 + 0.636258f * s, x0 + 0.832474f * s, y0 + 0.356716f * s);
    path.CloseFigure();
    path.StartFigure();
    path.AddLine(x0 + 0.540529f * s, y0 + 0.356716f * s, x0 + 0.832474f * s, y0 + 0.636257f * s);
    path.CloseFigure();
  }
  if (speakerState >= 1) AddScaled(&path, kWave1, s, x0, y0);
  if (speakerState >= 2) AddScaled(&path, kWave2, s, x0, y0);
  if (speakerState >= 3) AddScaled(&path, kWave3, s, x0, y0);
  g->DrawPath(LGpPen::Of(0xFFFFFFFF, 1.0f), path);
}

// The flat look: a pill-shaped channel filled up to the knob, and a white
// knob with a grey centre.
void LVolumeSlider::DrawTrack(PlatformDc dc) const {
  auto g = LGpGraphics::FromDc(dc);
  if (!g) return;
  LRect client;
  PlatformGetClientRect(trackbar, &client);
  g->FillRectangle(LGpBrush::Solid(Argb(background)), 0, 0, static_cast<float>(client.Width()),
                   static_cast<float>(client.Height()));
  g->SetSmoothingMode(4);
  LRect channel;
  LRect thumb;
  PlatformSendMessage(trackbar, TBM_GETCHANNELRECT, 0, reinterpret_cast<int64_t>(&channel));
  PlatformSendMessage(trackbar, TBM_GETTHUMBRECT, 0, reinterpret_cast<int64_t>(&thumb));
  const float cy = client.Height() * 0.5f;
  const float bar = 4.0f;
  const float left = static_cast<float>(channel.left);
  const float right = static_cast<float>(channel.right);
  const float knobX = thumb.left + thumb.Width() / 2;
  auto pill = [&](float from, float to, uint32_t colour) {
    if (to <= from) return;
    LGpPath p;
    // The first arc runs from the bottom round the left end to the top, the second from the top
    // round the right end to the bottom; closing the figure joins them along the lower edge.
    p.AddArc(from, cy - bar / 2, bar, bar, 90, 180);
    p.AddArc(to - bar, cy - bar / 2, bar, bar, 270, 180);
    p.CloseFigure();
    g->FillPath(LGpBrush::Solid(Argb(colour)), p);
  };
  // Painted back to front: the whole channel, the part up to the knob over it, then the knob's
  // white disc and its grey centre.
  pill(left, right, 0x5C5C5C);
  pill(left, knobX, 0xA0A0A0);
  // At least 8 wide, so the knob stays visible with a very narrow thumb rectangle: the radii are
  // then 3.5 and about 2.3.
  const float t = static_cast<float>(std::max(thumb.Width(), 8));
  const float r1 = (t - 1) * 0.5f;
  const float r2 = (t - 1) / 3.0f;
  g->FillEllipse(LGpBrush::Solid(0xFFFFFFFF), knobX - r1, cy - r1, 2 * r1, 2 * r1);
  g->FillEllipse(LGpBrush::Solid(Argb(0x5C5C5C)), knobX - r2, cy - r2, 2 * r2, 2 * r2);
}

int64_t LVolumeSlider::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_SIZE:
      width = static_cast<int32_t>(lparam & 0xFFFF);
      height = static_cast<int32_t>(lparam >> 16 & 0xFFFF);
      OnSize();
      return 0;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<LDrawItemStruct*>(lparam);
      if (!item || item->ctlId != kVolumeSpeakerId) break;
      DrawSpeaker(item->dc, item->rcItem);
      return 1;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<LNotifyHeader*>(lparam);
      if (!header || header->id != kVolumeTrackbarId || header->code != NM_CUSTOMDRAW) break;
      auto* draw = reinterpret_cast<LNotifyCustomDraw*>(lparam);
      // The trackbar is painted whole at the first stage, and CDRF_SKIPDEFAULT keeps the standard
      // drawing from going over it.
      if (draw->drawStage == CDDS_PREPAINT) {
        DrawTrack(draw->dc);
        return CDRF_SKIPDEFAULT;
      }
      return CDRF_DODEFAULT;
    }
    case WM_TIMER:
      if (wparam == kDragTimer) {
        dragging = false;
        // Platform timers repeat, so this one is stopped after its first tick. The next thumb move
        // starts it again.
        PlatformKillTimer(PlatformTargetOfWindow(window), kDragTimer);
        return 0;
      }
      break;
    case WM_HSCROLL:
      if (static_cast<PlatformWindow>(lparam) == trackbar) {
        const auto code = static_cast<uint16_t>(wparam & 0xFFFF);
        OnScroll(code, static_cast<uint16_t>(wparam >> 16 & 0xFFFF));
        // Codes after TB_THUMBTRACK go on to the base class, even though OnScroll has seen them.
        if (code <= TB_THUMBTRACK) return 0;
      }
      break;
    default:
      break;
  }
  return LControl::WindowProc(window, message, wparam, lparam);
}

void LVolumeSlider::OnPaint() {
  LPaintStruct ps;
  PlatformBeginPaint(hwnd, &ps);
  // The fill needs a paint context to draw over, but begin and end paint are paired whether or not
  // there is one.
  if (PlatformDc dc = ps.cairo ? PlatformCreateDcOverCairo(ps.cairo) : 0) {
    PlatformGdiObject brush = PlatformCreateSolidBrush(background);
    PlatformFillRect(dc, LRect{0, 0, width, height}, brush);
    PlatformDeleteObject(brush);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(hwnd, &ps);
}

void LVolumeSlider::Paint(LDrawContext& context) { (void)context; }

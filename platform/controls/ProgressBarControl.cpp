// "msctls_progress32".
#include <algorithm>

#include "platform/Timer.h"
#include "platform/controls/ControlCommon.h"
#include "platform/controls/ProgressBar.h"

namespace controls {
namespace {

// Keeps a range, a position and a marquee offset per window and redraws when a message changes
// them. The state is attached on WM_NCCREATE and detached on WM_NCDESTROY. Positions pass through
// Clamp, while timer ticks advance the marquee block. Paint turns either one into a from-to span
// along the bar, and the PBS_MARQUEE style decides which.
constexpr uint64_t kMarqueeTimer = 1;
constexpr uint32_t kTrough = 0xE6E6E6;
constexpr uint32_t kEdge = 0xBCBCBC;
constexpr uint32_t kNormalFill = 0x25B006;
constexpr uint32_t kErrorFill = 0x2626DA;
constexpr uint32_t kPausedFill = 0x26CBDA;
// Its high byte is set, so no 24-bit colour can equal it.
constexpr uint32_t kDefaultColour = 0xFF000000;  // PBM_SETBARCOLOR's "default"

struct LProgressState {
  int32_t min = 0;
  int32_t max = 100;
  int32_t pos = 0;
  int32_t step = 10;
  uint32_t state = PBST_NORMAL;
  uint32_t barColour = kDefaultColour;
  bool marquee = false;
  int32_t marqueeAt = 0;  // the block's leading edge, pixels along the bar
};

// Takes 64 bits so that sums past the int32_t range arrive intact. std::clamp needs its bounds in
// order, so a maximum below the minimum counts as the minimum: 50 to 10 always gives 50.
int32_t Clamp(const LProgressState& s, int64_t pos) {
  return static_cast<int32_t>(std::clamp<int64_t>(pos, s.min, std::max(s.min, s.max)));
}

void Paint(PlatformWindow w, const LProgressState& s) {
  LControlPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  LRect r = paint.client();
  PlatformFillRect(dc, r, SharedBrush(kTrough));
  PlatformFrameRect(dc, r, SharedBrush(kEdge));
  // Steps inside the one-pixel frame; a bar too small for that shows just trough and frame.
  r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  if (r.right <= r.left || r.bottom <= r.top) return;
  const bool vertical = (StyleOf(w) & PBS_VERTICAL) != 0;
  const int32_t length = vertical ? r.Height() : r.Width();
  // The error and paused states override a colour set with PBM_SETBARCOLOR.
  const uint32_t colour = s.state == PBST_ERROR    ? kErrorFill
                          : s.state == PBST_PAUSED ? kPausedFill
                          : s.barColour != kDefaultColour ? s.barColour
                                                          : kNormalFill;
  int32_t from = 0, to = 0;
  if (StyleOf(w) & PBS_MARQUEE) {
    if (!s.marquee) return;
    // The block is a quarter of the bar and is cut off at both ends: length 100 with marqueeAt 110
    // fills 85 to 100.
    const int32_t block = std::max(length / 4, 1);
    to = std::min(s.marqueeAt, length);
    from = std::max(s.marqueeAt - block, 0);
  } else {
    // 64 bits keep the difference and the product from overflowing. Position 30 of 0 to 100 over
    // 198 pixels fills 59; an empty or reversed range fills nothing.
    const int64_t span = static_cast<int64_t>(s.max) - s.min;
    to = span > 0 ? static_cast<int32_t>((static_cast<int64_t>(s.pos) - s.min) * length / span) : 0;
  }
  if (to <= from) return;
  // A vertical bar grows upwards from its bottom edge.
  LRect fill = vertical ? LRect{r.left, r.bottom - to, r.right, r.bottom - from}
                        : LRect{r.left + from, r.top, r.left + to, r.bottom};
  PlatformFillRect(dc, fill, SharedBrush(colour));
}

int64_t SetPos(PlatformWindow w, LProgressState* s, int64_t pos) {
  const int32_t old = s->pos;
  s->pos = Clamp(*s, pos);
  if (s->pos != old) PlatformInvalidateRect(w, nullptr, false);
  return old;
}

}  // namespace

int64_t ProgressProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LProgressState* s = StateOf<LProgressState>(w);
  switch (message) {
    case WM_NCCREATE:
      AttachState<LProgressState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_NCDESTROY:
      PlatformKillTimer(PlatformTargetOfWindow(w), kMarqueeTimer);
      DetachState<LProgressState>(w);
      return PlatformDefWindowProc(w, message, wparam, lparam);
    case WM_ERASEBKGND:
      // Paint covers the whole client area, so erasing first would just flicker.
      return 1;
    case WM_PAINT:
      if (s) Paint(w, *s);
      return 0;
    default:
      break;
  }
  if (!s) return PlatformDefWindowProc(w, message, wparam, lparam);
  switch (message) {
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
      // The old range is packed as PBM_SETRANGE takes it: 0 to 100 returns 0x640000. Limits set
      // with PBM_SETRANGE32 lose their upper halves here.
      const int64_t old = (static_cast<int64_t>(static_cast<uint16_t>(s->max)) << 16) | static_cast<uint16_t>(s->min);
      if (message == PBM_SETRANGE) {
        s->min = static_cast<int32_t>(lparam & 0xFFFF);
        s->max = static_cast<int32_t>((lparam >> 16) & 0xFFFF);
      } else {
        s->min = static_cast<int32_t>(wparam);
        s->max = static_cast<int32_t>(lparam);
      }
      // The new range may leave the old position outside, so it is pulled in before the repaint.
      s->pos = Clamp(*s, s->pos);
      PlatformInvalidateRect(w, nullptr, false);
      return old;
    }
    case PBM_GETRANGE:
      return wparam ? s->min : s->max;
    case PBM_SETPOS:
      return SetPos(w, s, static_cast<int32_t>(wparam));
    case PBM_DELTAPOS:
      // The cast keeps the sign, so a negative delta moves the bar back.
      return SetPos(w, s, int64_t{s->pos} + static_cast<int32_t>(wparam));
    case PBM_SETSTEP: {
      const int32_t old = s->step;
      s->step = static_cast<int32_t>(wparam);
      return old;
    }
    case PBM_STEPIT: {
      // Stepping past the maximum starts again from the minimum.
      int64_t next = int64_t{s->pos} + s->step;
      // From 95 with step 10 in 0 to 100, 105 becomes 5. An overshoot longer than the range, or a
      // negative step below the minimum, is left to Clamp.
      if (next > s->max) next = s->min + (next - s->max);
      return SetPos(w, s, next);
    }
    case PBM_GETPOS:
      return s->pos;
    case PBM_SETBARCOLOR: {
      const uint32_t old = s->barColour;
      s->barColour = static_cast<uint32_t>(lparam);
      PlatformInvalidateRect(w, nullptr, false);
      return old;
    }
    case PBM_SETSTATE: {
      const uint32_t old = s->state;
      // An unknown state is ignored, though the current one is still returned.
      if (wparam == PBST_NORMAL || wparam == PBST_ERROR || wparam == PBST_PAUSED) s->state = static_cast<uint32_t>(wparam);
      PlatformInvalidateRect(w, nullptr, false);
      return old;
    }
    case PBM_GETSTATE:
      return s->state;
    case PBM_SETMARQUEE:
      s->marquee = wparam != 0;
      if (s->marquee) {
        PlatformSetTimer(PlatformTargetOfWindow(w), kMarqueeTimer, lparam > 0 ? static_cast<uint32_t>(lparam) : 30,
                         nullptr);
      } else {
        // marqueeAt is kept, so a restarted marquee goes on from where it stopped.
        PlatformKillTimer(PlatformTargetOfWindow(w), kMarqueeTimer);
      }
      PlatformInvalidateRect(w, nullptr, false);
      return 1;
    case WM_TIMER:
      if (wparam == kMarqueeTimer && s->marquee) {
        LRect r;
        PlatformGetClientRect(w, &r);
        // The 2 is the frame Paint leaves out. For length 100 the offset wraps at 129, and from
        // 125 on the block is wholly past the end, which leaves a short gap before it returns.
        const int32_t length = std::max(((StyleOf(w) & PBS_VERTICAL) ? r.Height() : r.Width()) - 2, 1);
        // The block enters at the start, slides out at the end and comes round again.
        s->marqueeAt = (s->marqueeAt + 4) % (length + length / 4 + 4);
        PlatformInvalidateRect(w, nullptr, false);
      }
      return 0;
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

}  // namespace controls

/*
 * Adds mouse events, a fading centre mark, a notice box and a 360 degree view to the image
 * control. Mouse moves are gathered by a short timer and handled in ProcessMove, which also feeds
 * the fade state; the animation timer advances that state and invalidates, and the following
 * repaint draws it in DrawOverlay. Events go to the parent window under the codes set in
 * eventCodes. The fade flags, the notice rectangle and the pressed flags are shared by these
 * handlers without a lock, so they belong to the window's thread.
 */
#include "ui/preview/PreviewDisplay.h"

#include <cairo.h>

#include <algorithm>
#include <new>

#include "app/KnowledgeBaseArticle.h"
#include "effects/kernels/View360.h"
#include "frame/PixelFormat.h"
#include "platform/Clock.h"
#include "platform/DrawingSurface.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"

namespace {

// Right and bottom are outside, so rectangles that share an edge do not both claim a point on it.
bool Inside(const LRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The top bit of the key state means down at this moment, which makes the signed value negative.
bool HardwareButtonDown(bool left) { return PlatformGetAsyncKeyState(left ? VK_LBUTTON : VK_RBUTTON) < 0; }

constexpr uint64_t kFadeDelayMs = 1500;
constexpr float kFadeLengthMs = 700;
constexpr uint32_t kMoveDelayMs = 30;

}  // namespace

LPreviewDisplay::LPreviewDisplay(uint32_t backgroundColour, bool fade, bool fullscreenButton)
    : background(backgroundColour), buttons(this, fullscreenButton), fadeEnabled(fade) {
  // -1 marks an event as not wanted; SendEvent drops it.
  std::fill(std::begin(eventCodes), std::end(eventCodes), -1);
  lastMoveMs = Now();
}

LPreviewDisplay::~LPreviewDisplay() {
  if (hwnd && PlatformIsWindow(hwnd)) {
    PlatformKillWindowTimer(hwnd, kDisplayAnimationTimer);
    PlatformKillWindowTimer(hwnd, kDisplayMoveTimer);
  }
  buttons.HideTooltip();
  delete view_;
}

void DestroyPreviewDisplay(LPreviewDisplay* display) { delete display; }

// A clock set in now replaces the system tick count, and the fade then follows it.
uint64_t LPreviewDisplay::Now() const { return now ? now() : PlatformTickCount64(); }

void LPreviewDisplay::Attach(LWindow* ownerWindow, int32_t itemId) {
  LGpuImageControl::Attach(ownerWindow, itemId);
  LayoutButtons();
}

void LPreviewDisplay::StartAnimation() {
  if (hwnd) PlatformSetWindowTimer(hwnd, kDisplayAnimationTimer, static_cast<uint32_t>(timerInterval));
}

void LPreviewDisplay::SetSuppressInvalidate(bool suppress) {
  // While set, AnimationTick still advances the fade but no longer invalidates the centre. The
  // call also starts a fade from the present moment, whichever value is passed.
  suppressInvalidate = suppress;
  hidden = false;
  fading = true;
  fadeStartMs = Now();
}

void LPreviewDisplay::Release() {
  if (hwnd && PlatformIsWindow(hwnd)) {
    PlatformKillWindowTimer(hwnd, kDisplayAnimationTimer);
    PlatformKillWindowTimer(hwnd, kDisplayMoveTimer);
  }
  moveTimerPending = false;
  ReleaseFrames();
  buttons.HideTooltip();
  const PlatformWindow window = hwnd;
  if (window && PlatformIsWindow(window)) {
    // Zeroed before the destroy, so messages sent while the window goes down find no pointer in
    // its user data.
    PlatformSetWindowLong(window, GWLP_USERDATA, 0);
    PlatformDestroyWindow(window);
  }
  // With hwnd at 0 the invalidate helpers, SendEvent and Repaint return at once, and a second
  // Release finds no window to destroy.
  hwnd = 0;
  display.window = 0;
  delete view_;
  view_ = nullptr;
}

void LPreviewDisplay::LayoutButtons() {
  buttons.Layout(width, CharsToPixelsX(5), LinesToPixelsY(0.25f));
}

void LPreviewDisplay::InvalidateButton(const LRect& rect) {
  if (hwnd && !rect.Empty()) PlatformInvalidateRect(hwnd, &rect, false);
}

void LPreviewDisplay::InvalidateAll() {
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

LRect LPreviewDisplay::CentreRect() const {
  const int32_t side = std::max(picture.Width(), picture.Height());
  // The mark is centred in the client area but sized from the longer side of the picture: 4
  // percent of it, at least half the width of five characters, plus one. A 1000 pixel side gives
  // 41 on either side of the centre when the text minimum is smaller.
  const int32_t half = std::max(static_cast<int32_t>(0.04f * side), CharsToPixelsX(5) / 2) + 1;
  const int32_t cx = width / 2, cy = height / 2;
  return {cx - half, cy - half, cx + half, cy + half};
}

void LPreviewDisplay::InvalidateCentre() {
  if (!hwnd) return;
  const LRect r = CentreRect();
  PlatformInvalidateRect(hwnd, &r, false);
}

void LPreviewDisplay::SendEvent(int32_t index, int32_t x, int32_t y) {
  const int32_t code = eventCodes[index];
  if (code == -1 || !hwnd) return;
  const PlatformWindow parent = PlatformGetParent(hwnd);
  if (!parent) return;
  // x travels as wparam and y as lparam. A negative x is sign-extended to 64 bits, so the parent
  // has to cast it back to 32 bits.
  PlatformSendMessage(parent, kControlEventBase + static_cast<uint32_t>(code), static_cast<uint64_t>(x),
                      static_cast<int64_t>(y));
}

int64_t LPreviewDisplay::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_TIMER && wparam == kDisplayAnimationTimer) {
    AnimationTick();
    return 0;
  }
  if (message == WM_TIMER && wparam == kDisplayMoveTimer) {
    // Window timers repeat, so this one is killed on its first tick and the next mouse move can
    // start it again.
    PlatformKillWindowTimer(window, kDisplayMoveTimer);
    moveTimerPending = false;
    LPoint at;
    // The cursor is read now, not taken from the move that set the timer, so a burst of moves ends
    // in one event with the latest position.
    if (PlatformGetCursorPos(&at) && PlatformScreenToClient(window, &at)) ProcessMove(at.x, at.y);
    return 0;
  }
  return LGpuImageControl::WindowProc(window, message, wparam, lparam);
}

void LPreviewDisplay::OnMouseMove(int32_t x, int32_t y) {
  // The buttons see the move at once; the rest waits for the timer.
  buttons.OnMouseMove(hwnd, x, y, CharsToPixelsX(3), LinesToPixelsY(2));
  if (moveTimerPending || !hwnd) return;
  // Stays false when the timer could not be set, so the next move tries again.
  moveTimerPending = PlatformSetWindowTimer(hwnd, kDisplayMoveTimer, kMoveDelayMs);
}

void LPreviewDisplay::ProcessMove(int32_t x, int32_t y) {
  // A tick that finds the cursor where it was must not count as movement, or the mark would not
  // fade.
  if (fadeEnabled && (x != lastX || y != lastY)) {
    // Just the horizontal range counts, so the bars above and below the picture are inside too.
    if (x >= picture.left && x < picture.right) {
      // Movement takes the fade back to its start; the next animation tick shows the mark at full
      // strength.
      fading = shown = hidden = false;
      lastMoveMs = Now();
      if (!mouseInside) {
        mouseInside = true;
        InvalidateCentre();
      }
    } else if (mouseInside) {
      mouseInside = false;
      InvalidateCentre();
    }
  }
  lastX = x, lastY = y;
  bool (*down)(bool) = buttonDown ? buttonDown : &HardwareButtonDown;
  // A press whose release went elsewhere (capture lost) ends here.
  if (leftPressed && !down(true)) OnLButtonUp(x, y);
  if (rightPressed && !down(false)) OnRButtonUp(x, y);
  // Sent once per press, on the first processed move with the button held; OnLButtonUp rearms it.
  if (leftPressed && !dragNotified) {
    dragNotified = true;
    SendEvent(kDisplayEventDragStarted, 0, 0);
  }
  const bool hover = noticeVisible && Inside(noticeRect, x, y);
  // The notice is repainted when the hover state changes, not on all moves.
  if (hover != noticeHover) {
    noticeHover = hover;
    InvalidateAll();
  }
  SendEvent(kDisplayEventMove, x, y);
}

void LPreviewDisplay::OnLButtonDown(int32_t x, int32_t y) {
  // Captured so that the release arrives here even when it happens outside the window.
  if (hwnd) PlatformSetCapture(hwnd);
  leftPressed = true;
  if (noticeVisible && Inside(noticeRect, x, y)) {
    noticePressed = true;
    InvalidateAll();
  }
  SendEvent(kDisplayEventLeftDown, x, y);
}

void LPreviewDisplay::OnLButtonUp(int32_t x, int32_t y) {
  const bool wasPressed = leftPressed;
  leftPressed = false;
  dragNotified = false;
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  // ProcessMove may already have ended this press; a release message that comes later must not
  // send a second click.
  if (!wasPressed) return;
  // A press that began on the notice opens the article and sends no click to the parent.
  if (noticePressed) {
    noticePressed = false;
    OpenProductKnowledgeBaseArticle(kPreviewNoticeArticle);
    InvalidateAll();
    return;
  }
  SendEvent(kDisplayEventLeftClick, x, y);
}

void LPreviewDisplay::OnLButtonDblClk(int32_t x, int32_t y) {
  // The system sends a double click in place of the second button down, so the press is noted here
  // for the release that follows.
  leftPressed = true;
  if (buttons.gridButton.enabled && Inside(buttons.gridButton.rect, x, y)) return;
  SendEvent(kDisplayEventDoubleClick, x, y);
}

void LPreviewDisplay::OnRButtonDown(int32_t x, int32_t y) {
  rightPressed = true;
  SendEvent(kDisplayEventRightDown, x, y);
}

void LPreviewDisplay::OnRButtonUp(int32_t x, int32_t y) {
  if (!rightPressed) return;
  rightPressed = false;
  SendEvent(kDisplayEventRightUp, x, y);
}

void LPreviewDisplay::OnMouseEnter() {
  if (fadeEnabled && lastX >= picture.left && lastX < picture.right) {
    mouseInside = true;
    InvalidateAll();
  }
  SendEvent(kDisplayEventEnter, 0, 0);
}

void LPreviewDisplay::OnMouseLeave() {
  if (fadeEnabled) {
    mouseInside = false;
    InvalidateAll();
  } else if (noticeVisible && noticeHover) {
    InvalidateAll();
  }
  buttons.OnMouseLeave();
  noticeHover = false;
  SendEvent(kDisplayEventLeave, 0, 0);
}

void LPreviewDisplay::OnSize() {
  layoutChanged = true;
  InvalidateAll();
  LayoutButtons();
}

void LPreviewDisplay::AnimationTick() {
  // The mark is shown, waits for 1500 ms without movement, fades over 700 ms and is then hidden
  // until ProcessMove clears the flags. A tick 350 ms into the fade sets fadeProgress to 0.5. Once
  // hidden is set the ticks do nothing more for the mark, so an idle mouse costs no repaints here.
  if (fadeEnabled && !forced) {
    if (!hidden && mouseInside) {
      const uint64_t t = Now();
      if (fading) {
        fadeProgress = std::clamp(static_cast<float>(t - fadeStartMs) / kFadeLengthMs, 0.0f, 1.0f);
        if (fadeProgress >= 1) {
          hidden = true;
          shown = false;
        }
        if (!suppressInvalidate) InvalidateCentre();
      } else {
        if (!shown) {
          shown = true;
          fadeProgress = 0;
          if (!suppressInvalidate) InvalidateCentre();
        }
        if (t - lastMoveMs > kFadeDelayMs) {
          fading = true;
          fadeStartMs = t;
        }
      }
    }
  } else if (noticeVisible) {
    InvalidateAll();
  }
}

bool LPreviewDisplay::NeedsOverlay() {
  // Repaint opens a drawing surface just when this is true, so whatever DrawOverlay can draw needs
  // its condition here.
  return forced || (fadeEnabled && mouseInside) || noticeVisible || buttons.fullscreenButton.enabled ||
         buttons.gridButton.enabled;
}

void LPreviewDisplay::DrawFrame(LImageBuffer& frame, const LRect& destination) {
  if (mode360) {
    if (display.Draw360View(frame, destination, yaw, pitch, fieldOfView)) return;
    // Without a compute device the view is made on the CPU.
    if (ScaleFrame(frame, scaled_, destination.Width(), destination.Height()))
      display.DrawImage(scaled_, {0, 0, scaled_.width, scaled_.height}, destination);
    return;
  }
  display.DrawImage(frame, {0, 0, frame.width, frame.height}, destination);
}

bool LPreviewDisplay::ScaleFrame(const LImageBuffer& frame, LImageBuffer& target, int32_t w, int32_t h) {
  if (!mode360) return LGpuImageControl::ScaleFrame(frame, target, w, h);
  // The CPU view is made from 32-bit BGRA frames alone; for another format false is returned and
  // DrawFrame draws no picture.
  if (frame.format != kPixelBgra32 || w <= 0 || h <= 0) return false;
  // A target that already fits is used again, which spares an allocation per frame.
  if (target.format != kPixelBgra32 || target.width != w || target.height != h || !target.IsValid())
    if (!target.Create(w, h, kPixelBgra32)) return false;
  // The renderer is made on first use and kept until Release or the destructor; when memory runs
  // out the view is skipped rather than throwing.
  if (!view_) view_ = new (std::nothrow) L360ViewRenderer;
  if (!view_) return false;
  view_->yaw = yaw;
  view_->pitch = pitch;
  view_->fieldOfView = fieldOfView;
  layoutChanged = true;
  return Render360View(*view_, target, frame);
}

void LPreviewDisplay::DrawOverlay(LDrawingSurface& surface) {
  buttons.Draw(surface);
  const bool centre = forced || (fadeEnabled && mouseInside && !hidden);
  if (centre) {
    // A round mark with a play triangle, fading with the overlay.
    const LRect r = CentreRect();
    // Both colours fade together: at fadeProgress 0.5 the disc's alpha falls from 0x80 to 64. A
    // forced mark ignores the fade.
    const double alpha = forced ? 1.0 : 1.0 - fadeProgress;
    const uint8_t disc[4] = {0, 0, 0, static_cast<uint8_t>(0x80 * alpha)};
    const uint8_t mark[4] = {255, 255, 255, static_cast<uint8_t>(0xE0 * alpha)};
    surface.FillRectangle(r.left, r.top, r.Width(), r.Height(), disc);
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0, s = r.Width() * 0.25;
    // The triangle is drawn as one horizontal line per row from a common left edge. The length is
    // 1.6 * s in the middle row and shrinks to 0 at the top and bottom, which leaves the tip
    // pointing right.
    for (double dy = -s; dy <= s; dy += 1) {
      const double reach = (s - std::abs(dy)) * 1.6;
      surface.DrawLine(cx - s * 0.6, cy + dy, cx - s * 0.6 + reach, cy + dy, mark, 1);
    }
  }
  if (noticeVisible && surface.CairoSurface()) {
    const int32_t w = std::min(width - 8, 220), h = 56;
    // Kept as a member because ProcessMove and OnLButtonDown test the mouse against the box as
    // last drawn. A 640 x 360 client gives {210, 152, 430, 208}.
    noticeRect = {(width - w) / 2, (height - h) / 2, (width + w) / 2, (height + h) / 2};
    const uint8_t box[4] = {0x30, 0x30, 0x30, 0xE0};
    const uint8_t edge[4] = {0xFF, 0xFF, 0xFF, static_cast<uint8_t>(noticeHover ? 0xFF : 0x60)};
    surface.FillRectangle(noticeRect.left, noticeRect.top, w, h, box);
    surface.DrawLine(noticeRect.left, noticeRect.bottom - 1, noticeRect.right, noticeRect.bottom - 1, edge, 1);
    cairo_t* cr = cairo_create(surface.CairoSurface());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 13);
    const char* lines[2] = {"Please wait.", "Building Preview..."};
    for (int i = 0; i < 2; ++i) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, lines[i], &extents);
      // Centred by the advance width; the baselines lie 22 and 40 pixels below the top of the box.
      cairo_move_to(cr, (width - extents.x_advance) / 2, noticeRect.top + 22 + 18 * i);
      cairo_show_text(cr, lines[i]);
    }
    cairo_destroy(cr);
  }
}

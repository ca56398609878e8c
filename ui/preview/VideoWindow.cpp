/*
 * Shows frames that arrive on other threads in a child window and reports to the parent by
 * messages. Put works out the fitted picture size, uploads the frame to the per-screen surfaces
 * and invalidates the window; PaintNow later composes those surfaces in back_ and hands the result
 * to cairo. Both hold lock while they use the surfaces, and post their events after letting it go.
 * The sink is a separate counted object that can outlive the window, so it reaches the window
 * through a guarded pointer. A global generation number tells which surfaces predate a display
 * change.
 */
#include "ui/preview/VideoWindow.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "frame/PixelFormat.h"
#include "platform/WindowPaint.h"
#include "ui/preview/WindowDisplay.h"
#include "ui/window/WindowBase.h"

namespace {

// Starts at 1 while a record's displayGeneration starts at 0, so a record that was not stamped
// counts as stale. Atomic because frame threads compare it while a window procedure may raise it.
std::atomic<uint64_t> g_displayGeneration{1};

constexpr uint32_t kEventBase = 0x8000 + 200;

// The sink of a window: forwards frames while the window lives.
class LVideoWindowSink final : public LFrameSink {
 public:
  // ownerLock stays held during Put, so the window's destructor, which needs it to clear owner,
  // waits for a frame in progress. Frames that come later get false. The order is ownerLock first,
  // then the window's lock.
  bool PutFrame(const LVideoFrame& frame) override {
    std::lock_guard<std::mutex> hold(ownerLock);
    return owner ? owner->Put(frame) : false;
  }
  std::mutex ownerLock;
  LVideoWindow* owner = nullptr;
};

// Rectangles that do not meet give an inverted result, not a zero one: 0..100 and 200..300 yield
// left 200, right 100. Callers therefore test the size before use.
LRect Intersect(const LRect& a, const LRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Surfaces hold what the window layer can stretch from directly, or I420.
int32_t SurfaceFormatFor(int32_t wanted) { return wanted == kPixelI420 ? kPixelI420 : kPixelBgra32; }

// The I420 frame copied into a surface one row taller: the last luma row
// repeated (the chroma rows are the same in number).
bool CopyI420Taller(LImageBuffer& surface, LImageBuffer& frame) {
  uint8_t* from[3] = {frame.GetBits(), frame.GetPlane1Bits(), frame.GetPlane2Bits()};
  uint8_t* to[3] = {surface.GetBits(), surface.GetPlane1Bits(), surface.GetPlane2Bits()};
  const uint64_t fs[3] = {frame.stride0, frame.stride1, frame.stride2};
  const uint64_t ss[3] = {surface.stride0, surface.stride1, surface.stride2};
  for (int k = 0; k < 3; ++k)
    if (!from[k] || !to[k]) return false;
  // Chroma sizes round up. For h = 5 there are 3 chroma rows, just what a surface of 6 rows needs,
  // and luma row 5 is read from row 4 again.
  const int32_t w = frame.width, h = frame.height, cw = (w + 1) / 2, ch = (h + 1) / 2;
  for (int32_t y = 0; y < surface.height; ++y)
    std::memcpy(to[0] + y * ss[0], from[0] + std::min(y, h - 1) * fs[0], static_cast<size_t>(w));
  for (int k = 1; k < 3; ++k)
    for (int32_t y = 0; y < ch; ++y) std::memcpy(to[k] + y * ss[k], from[k] + y * fs[k], static_cast<size_t>(cw));
  return true;
}

}  // namespace

void ReleaseRendererList(LVideoWindowScreen** head) {
  if (!head) return;
  while (*head) {
    LVideoWindowScreen* next = (*head)->next;
    delete *head;
    *head = next;
  }
}

// Only raises the number. Surfaces are built again in the next Put, and a PaintNow that comes
// before it asks the parent for a frame.
void NotifyVideoWindowsDisplayChanged() { ++g_displayGeneration; }

LVideoWindow::LVideoWindow(uint8_t red, uint8_t green, uint8_t blue, const int32_t codes[16])
    : background(0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue) {
  // Without a table every code is -1, which turns all events off.
  for (int i = 0; i < 16; ++i) eventCodes[i] = codes ? codes[i] : -1;
}

// The sink is cut off first, so no new frame can enter Put while the members go away. Only then is
// the window's own reference given back; the sink lives on if others still hold it.
LVideoWindow::~LVideoWindow() {
  if (sink) {
    auto* s = static_cast<LVideoWindowSink*>(sink);
    {
      std::lock_guard<std::mutex> hold(s->ownerLock);
      s->owner = nullptr;
    }
    ReleaseReference(sink);
  }
  std::lock_guard<std::mutex> hold(lock);
  ReleaseRendererList(&screens);
}

// Sent, so the parent has handled the event when this returns. x goes in wparam, sign-extended
// when negative, and y in lparam. Codes outside 0..10000 are ignored.
void LVideoWindow::SendEvent(int32_t index, int32_t x, int32_t y) {
  const int32_t code = eventCodes[index];
  if (code < 0 || code > 10000 || !hwnd) return;
  if (const PlatformWindow parent = PlatformGetParent(hwnd))
    PlatformSendMessage(parent, kEventBase + static_cast<uint32_t>(code), static_cast<uint64_t>(x), y);
}

// Posted, not sent: Put calls this on the frame's thread, which must not wait for the parent's
// handler.
void LVideoWindow::PostEvent(int32_t index, uint64_t wparam) {
  const int32_t code = eventCodes[index];
  if (code == -1 || !hwnd) return;
  if (const PlatformWindow parent = PlatformGetParent(hwnd))
    PlatformPostMessage(PlatformTargetOfWindow(parent), kEventBase + static_cast<uint32_t>(code), wparam, 0);
}

// Replaces the whole list; the caller holds lock. Records are pushed at the front from the last
// monitor down, so the list runs 1, 2, 3. A failed allocation leaves out that one screen.
void LVideoWindow::BuildScreens(int32_t surfaceWidth, int32_t surfaceHeight, int32_t pixelFormat) {
  ReleaseRendererList(&screens);
  // Read once, before the monitors are asked. A display change during the loop leaves these
  // records with the older number, and the next Put builds them again.
  const uint64_t generation = g_displayGeneration.load();
  const int32_t count = PlatformMonitorCount();
  for (int32_t i = count; i >= 1; --i) {
    auto* screen = new (std::nothrow) LVideoWindowScreen;
    if (!screen) {
      ReportAllocationFailure();
      continue;
    }
    screen->monitor = static_cast<PlatformMonitor>(i);
    if (!PlatformGetMonitorInfo(screen->monitor, &screen->info)) {
      // Without monitor data the record covers the whole virtual screen, so overlap tests still
      // find it.
      screen->info.monitor = PlatformVirtualScreen();
      screen->info.work = screen->info.monitor;
    }
    screen->pixelFormat = SurfaceFormatFor(pixelFormat);
    screen->displayGeneration = generation;
    // I420 surfaces get an even height: 5 becomes 6, 480 stays.
    const int32_t h = screen->pixelFormat == kPixelI420 ? (surfaceHeight + 1) / 2 * 2 : surfaceHeight;
    if (surfaceWidth > 0 && h > 0) screen->surface.Create(surfaceWidth, h, screen->pixelFormat);
    screen->next = screens;
    screens = screen;
  }
}

// Brings the surface to the frame's size and converts into the format chosen when the record was
// built, even if later frames come in another one. An odd-height I420 frame goes through a planar
// copy, because its surface is one row taller. The caller sets hasContent.
bool LVideoWindow::Upload(LVideoWindowScreen& screen, const LImageBuffer& frame) {
  const int32_t w = frame.width, h = frame.height;
  const int32_t sh = screen.pixelFormat == kPixelI420 ? (h + 1) / 2 * 2 : h;
  if (!screen.surface.IsValid() || screen.surface.width != w || screen.surface.height != sh)
    if (!screen.surface.Create(w, sh, screen.pixelFormat)) return false;
  if (sh == h) return screen.surface.ConvertFrom(frame);
  LImageBuffer planar;
  if (!planar.Create(w, h, kPixelI420) || !planar.ConvertFrom(frame)) return false;
  return CopyI420Taller(screen.surface, planar);
}

bool LVideoWindow::Put(const LVideoFrame& frame) {
  bool uploaded = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    lastFrameTime = frame.time;
    if (!hwnd || placed.Empty() || !frame.IsValid()) return true;
    const LImageBuffer& image = frame.buffer;
    // Display aspect is the size times the pixel aspect, with zero or negative terms taken as 1. A
    // 720x576 frame at 16:15 gives 1.333; a window of 800x500 is wider (1.6), so the picture is
    // 500 high and lround(666.67) = 667 wide.
    const double aspect = static_cast<double>(image.width) * std::max(1, image.aspectNum) /
                          (static_cast<double>(image.height) * std::max(1, image.aspectDen));
    const int32_t W = placed.Width(), H = placed.Height();
    if (static_cast<double>(W) / H > aspect) {
      pictureHeight = H;
      pictureWidth = std::max(1, static_cast<int32_t>(std::lround(H * aspect)));
    } else {
      pictureWidth = W;
      pictureHeight = std::max(1, static_cast<int32_t>(std::lround(W / aspect)));
    }
    frameWidth = image.width;
    frameHeight = image.height;
    bool stale = !screens;
    for (LVideoWindowScreen* s = screens; s; s = s->next) stale |= s->displayGeneration != g_displayGeneration.load();
    // A display-mode change makes every surface again before the upload.
    if (stale) BuildScreens(image.width, image.height, image.format);
    const LRect onScreen = placed;
    for (LVideoWindowScreen* s = screens; s; s = s->next) {
      // Cleared first, so a screen the window has left, or whose upload fails, does not pass off
      // an older frame as current.
      s->hasContent = false;
      const LRect shared = Intersect(onScreen, s->info.monitor);
      if (shared.Width() <= 2 || shared.Height() <= 0) continue;
      if (Upload(*s, image)) s->hasContent = uploaded = true;
    }
  }
  if (uploaded) {
    PostEvent(kVideoEventUploaded, static_cast<uint64_t>(controlId));
    PlatformInvalidateRect(hwnd, nullptr, false);
  }
  return true;
}

void LVideoWindow::UpdatePlacement() {
  if (!hwnd) return;
  LRect client;
  LPoint origin{0, 0};
  if (!PlatformGetClientRect(hwnd, &client) || !PlatformClientToScreen(hwnd, &origin)) return;
  std::lock_guard<std::mutex> hold(lock);
  placed = {origin.x, origin.y, origin.x + client.Width(), origin.y + client.Height()};
}

void LVideoWindow::OnSize() { UpdatePlacement(); }

// Needs width and height as PaintNow has just set them, and the picture size from the last Put.
// The far edge is the near edge plus the size, so rounding cannot change the size: 667 in 800 runs
// from 66 to 733.
LRect LVideoWindow::PictureRect() {
  const int32_t W = width, H = height;
  return {(W - pictureWidth) / 2, (H - pictureHeight) / 2, (W - pictureWidth) / 2 + pictureWidth,
          (H - pictureHeight) / 2 + pictureHeight};
}

void LVideoWindow::OnPaint() {
  LPaintStruct paint;
  // The begin and end pair marks the window as painted, so the paint message does not come back;
  // the drawing itself uses its own context in PaintNow.
  if (PlatformBeginPaint(hwnd, &paint)) PlatformEndPaint(hwnd, &paint);
  PaintNow();
}

// Composes under lock so that Put cannot change a surface halfway, and collects the outcome in
// flags that are posted once the lock is free. It also refreshes placed, which takes in moves that
// OnSize does not see.
void LVideoWindow::PaintNow() {
  if (!hwnd) return;
  bool painted = false, needFrame = false, failed = false;
  {
    std::lock_guard<std::mutex> hold(lock);
    LRect client;
    if (!PlatformGetClientRect(hwnd, &client) || client.Empty()) return;
    width = client.Width(), height = client.Height();
    LPoint at{0, 0};
    PlatformClientToScreen(hwnd, &at);
    placed = {at.x, at.y, at.x + width, at.y + height};
    if (width != backWidth_ || height != backHeight_ || !back_) {
      back_.reset(new (std::nothrow) uint32_t[static_cast<size_t>(width) * height]);
      if (!back_) return;
      backWidth_ = width, backHeight_ = height;
    }
    // The bands (and anything not painted) in the background colour.
    std::fill_n(back_.get(), static_cast<size_t>(width) * height, background);
    const LRect picture = PictureRect();
    LPoint origin{0, 0};
    PlatformClientToScreen(hwnd, &origin);
    const LRect onScreen{origin.x, origin.y, origin.x + width, origin.y + height};
    for (LVideoWindowScreen* s = screens; s; s = s->next) {
      const LRect shared = Intersect(onScreen, s->info.monitor);
      if (shared.Empty()) continue;
      // One request is enough for all screens, as the next Put goes through the whole list.
      if (s->displayGeneration != g_displayGeneration.load() || !s->hasContent) {
        needFrame = true;
        break;
      }
      // The picture's part on this screen, in client pixels, and the frame's part under it.
      const LRect monitor{s->info.monitor.left - origin.x, s->info.monitor.top - origin.y,
                          s->info.monitor.right - origin.x, s->info.monitor.bottom - origin.y};
      // With the window's left edge at 1800 and a monitor ending at 1920, that monitor's record
      // supplies client columns up to 120 and its neighbour the rest.
      const LRect part = Intersect(picture, monitor);
      if (part.Empty() || pictureWidth <= 0 || pictureHeight <= 0) continue;
      const LImageBuffer* pixels = &s->surface;
      if (s->surface.format != kPixelBgra32) {
        if (!bgra_.Create(s->surface.width, s->surface.height, kPixelBgra32) || !bgra_.ConvertFrom(s->surface)) {
          failed = true;
          continue;
        }
        pixels = &bgra_;
      }
      LImageBuffer& source = const_cast<LImageBuffer&>(*pixels);
      // Each screen stretches its share of the whole picture, so the parts meet without a seam.
      const LRect all{0, 0, frameWidth, frameHeight};
      uint32_t* target = back_.get();
      // Clip by drawing into a view of the part: the stretch maps the whole
      // picture and writes only the cells inside the part.
      const int64_t stride = static_cast<int64_t>(width) * 4;
      uint32_t* partStart = target + static_cast<size_t>(part.top) * width + part.left;
      const LRect shifted{picture.left - part.left, picture.top - part.top, picture.right - part.left,
                          picture.bottom - part.top};
      // The source rectangle is the frame's size, not the surface's, which keeps the repeated row
      // of an odd-height I420 surface out of the picture.
      StretchBgraBilinear(source.GetBits(), static_cast<int64_t>(source.stride0), source.width, source.height, all,
                          partStart, stride, part.Width(), part.Height(), shifted);
      painted = true;
    }
    if (painted) {
      cairo_t* context = PlatformGetWindowContext(hwnd);
      if (context) {
        // The cairo surface borrows back_ without a copy, so it is destroyed before the lock is
        // released and the buffer can change.
        cairo_surface_t* surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(back_.get()), CAIRO_FORMAT_ARGB32, width, height, width * 4);
        cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(context, surface, 0, 0);
        cairo_paint(context);
        cairo_surface_destroy(surface);
        PlatformReleaseWindowContext(context);
      } else {
        painted = false;
        failed = true;
      }
    }
  }
  if (needFrame) PostEvent(kVideoEventNeedFrame, 0);
  if (failed) PostEvent(kVideoEventBlitFailed, 0);
  if (painted) PostEvent(kVideoEventPainted, 0);
}

int64_t LVideoWindow::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_SETCURSOR:
      SendEvent(kVideoEventCursor, 0, 0);
      // Returning 1 ends cursor handling, so the cursor the parent set during the event stays.
      if (eventCodes[kVideoEventCursor] != -1) return 1;
      break;
    case 0x0206:  // WM_RBUTTONDBLCLK: two presses at (0, 0)
      OnRButtonDown(0, 0);
      OnRButtonDown(0, 0);
      return 0;
    case 0x007E:  // WM_DISPLAYCHANGE
      NotifyVideoWindowsDisplayChanged();
      break;
    case WM_DESTROY: {
      // The base class handles the message while the object is still whole. After delete this no
      // member may be touched, which is why the result is kept in a local. The object must
      // therefore come from new.
      const int64_t result = LControl::WindowProc(window, message, wparam, lparam);
      PlatformSetWindowLong(window, GWLP_USERDATA, 0);
      hwnd = 0;
      delete this;
      return result;
    }
    default:
      break;
  }
  return LControl::WindowProc(window, message, wparam, lparam);
}

LFrameSinkRef CreateVideoWindow(LWindow* parent, int32_t controlId, const LVideoFormat& sourceFormat, uint8_t red,
                                uint8_t green, uint8_t blue, const int32_t codes[16], LVideoWindow** made) {
  if (made) *made = nullptr;
  auto* window = new (std::nothrow) LVideoWindow(red, green, blue, codes);
  auto* sink = new (std::nothrow) LVideoWindowSink;
  if (!window || !sink) {
    delete window;
    delete sink;
    ReportAllocationFailure();
    return LFrameSinkRef();
  }
  window->controlId = controlId;
  window->sourceFormat = sourceFormat;
  window->Attach(parent, controlId);
  // window->sink is still null here, so the destructor leaves the sink alone and it is deleted
  // directly.
  if (!window->hwnd) {
    delete window;
    delete sink;
    return LFrameSinkRef();
  }
  // Must come before the black frame below: Put shows nothing while placed is empty.
  window->UpdatePlacement();
  sink->owner = window;
  // The window's own reference, given back in its destructor.
  AddReference(sink);
  window->sink = sink;
  const LImageFormat& in = sourceFormat.image;
  int32_t displayWidth = in.width;
  const LRational aspect = in.GetDisplayAspectRatio();
  // The width is corrected for the aspect, so the announced pixels are square: height 576 at 4:3
  // gives 768.
  if (aspect.numerator > 0 && aspect.denominator > 0)
    displayWidth = std::max(0, static_cast<int32_t>(static_cast<int64_t>(in.height) * aspect.numerator / aspect.denominator));
  {
    std::lock_guard<std::mutex> hold(window->lock);
    window->BuildScreens(displayWidth, in.height, in.format);
    const int32_t format = window->screens ? window->screens->pixelFormat : kPixelI420;
    LVideoFormat shown;
    shown.image.Set(format, displayWidth, in.height);
    shown.image.SetPixelAspect({1, 1});
    shown.frameRate = sourceFormat.frameRate;
    shown.upperRate = 30.0;
    sink->SetVideoFormat(shown);
  }
  // A black frame until the first real one.
  if (displayWidth > 0 && in.height > 0) {
    LVideoFrame black;
    if (black.buffer.Create(displayWidth, in.height, kPixelBgra32)) {
      black.buffer.FillOpaqueBlack();
      // Put locks window->lock itself, so this call has to stay outside the scope above; a
      // std::mutex cannot be taken twice by one thread.
      window->Put(black);
    }
  }
  if (made) *made = window;
  return LFrameSinkRef(sink);
}

// Can be called again: the old records go first, so after a failure the list is empty. The records
// get no surface, only monitor data and the generation.
bool AttachVideoWindowScreens(LControl& control, LWindow* parent, int32_t itemId, LAttachedScreens& attached) {
  ReleaseRendererList(&attached.screens);
  control.Attach(parent, itemId);
  if (!control.hwnd) return false;
  PlatformGetWindowRect(control.hwnd, &attached.windowRect);
  for (int32_t i = PlatformMonitorCount(); i >= 1; --i) {
    auto* screen = new (std::nothrow) LVideoWindowScreen;
    if (!screen) {
      ReportAllocationFailure();
      continue;
    }
    screen->monitor = static_cast<PlatformMonitor>(i);
    if (!PlatformGetMonitorInfo(screen->monitor, &screen->info)) {
      screen->info.monitor = PlatformVirtualScreen();
      screen->info.work = screen->info.monitor;
    }
    screen->displayGeneration = g_displayGeneration.load();
    screen->next = attached.screens;
    attached.screens = screen;
  }
  return true;
}

void RefreshAttachedScreens(LControl& control, LAttachedScreens& attached) {
  if (!control.hwnd) return;
  PlatformGetWindowRect(control.hwnd, &attached.windowRect);
  PlatformInvalidateRect(control.hwnd, nullptr, false);
}

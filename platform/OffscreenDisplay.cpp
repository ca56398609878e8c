/*
 * Keeps a list of made-up monitors, a clock that can be moved by hand and a queue of scripted
 * steps, and turns window surfaces into pixels or PNG files. Clock and script meet in OnIdle,
 * which UpdateIdleHook installs as the message queues' idle callback when virtual time runs or
 * steps wait. Monitors and steps share one lock, the clock is atomic, and surfaces are composed
 * under the window lock. A PlatformMonitor is the place in the list plus one, so 0 means none, and
 * replacing the list can make an old value name another monitor.
 */
#include "platform/OffscreenDisplay.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/MessageQueueInternal.h"
#include "platform/Thread.h"
#include "platform/WindowInternal.h"

namespace {

struct LDisplay {
  std::mutex lock;
  std::vector<LMonitorInfo> monitors;
  std::deque<std::function<void()>> steps;
};

// Made on first use and never destroyed, so threads and static destructors that still run during
// exit can use it.
LDisplay& Display() {
  static LDisplay* display = [] {
    auto* d = new LDisplay;
    d->monitors.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true});
    return d;
  }();
  return *display;
}

std::atomic<bool> g_virtual{false};
std::atomic<uint64_t> g_now{0};

uint64_t VirtualClock() { return g_now.load(std::memory_order_acquire); }

int64_t Overlap(const LRect& a, const LRect& b) {
  int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both extents must be positive: rectangles apart in both directions have two negative ones,
  // whose product would look like an area.
  return w > 0 && h > 0 ? w * h : 0;
}

// The right and bottom edges lie outside the rectangle, hence the + 1: with right = 1920, x = 1919
// adds 0 and x = 1920 adds 1. So 0 means inside, which PlatformMonitorFromPoint relies on.
int64_t DistanceSquared(const LRect& r, LPoint p) {
  int64_t dx = p.x < r.left ? r.left - p.x : (p.x >= r.right ? p.x - r.right + 1 : 0);
  int64_t dy = p.y < r.top ? r.top - p.y : (p.y >= r.bottom ? p.y - r.bottom + 1 : 0);
  return dx * dx + dy * dy;
}

// The caller holds the display lock, as the list is passed by reference. Of equally near monitors
// the earlier one wins.
PlatformMonitor Fallback(const std::vector<LMonitorInfo>& monitors, LPoint near, uint32_t fallback) {
  if (fallback == MONITOR_DEFAULTTONULL || monitors.empty()) return 0;
  if (fallback == MONITOR_DEFAULTTOPRIMARY) {
    for (size_t i = 0; i < monitors.size(); ++i) {
      if (monitors[i].primary) return i + 1;
    }
    return 1;
  }
  size_t best = 0;
  for (size_t i = 1; i < monitors.size(); ++i) {
    if (DistanceSquared(monitors[i].monitor, near) < DistanceSquared(monitors[best].monitor, near)) best = i;
  }
  return best + 1;
}

// Runs a scripted step, else moves the virtual clock, when the caller's loop
// would block.
bool OnIdle(uint64_t deadline) {
  std::function<void()> step;
  {
    LDisplay& d = Display();
    std::lock_guard<std::mutex> hold(d.lock);
    if (!d.steps.empty()) {
      step = std::move(d.steps.front());
      d.steps.pop_front();
    }
  }
  if (step) {
    // Run with the lock released, since a step may itself script more input or ask about monitors,
    // which takes the same lock.
    step();
    return true;
  }
  if (!g_virtual.load(std::memory_order_acquire) || !EveryQueueIdle()) return false;
  uint64_t next = std::min(EarliestTimerDue(), deadline);
  // Neither a timer nor the end of the wait gives a time to jump to, so the clock stays.
  if (next == kNoDeadline) return false;
  uint64_t now = g_now.load(std::memory_order_acquire);
  // Another thread may move the clock meanwhile. A failed exchange reloads now, and the loop ends
  // once the clock has reached next, so this never sets it back.
  while (next > now && !g_now.compare_exchange_weak(now, next, std::memory_order_acq_rel)) {
  }
  // The calling thread looks again by itself; a signal of its own queue
  // would read as a posted message.
  WakeAllQueues(true);
  return true;
}

// Call it without the display lock, because PlatformPendingInputSteps takes that lock; the script
// functions below close their lock scope first for this reason.
void UpdateIdleHook() {
  bool wanted = g_virtual.load(std::memory_order_acquire) || PlatformPendingInputSteps() > 0;
  InstallQueueIdleCallback(wanted ? &OnIdle : nullptr);
}

// Pixels of the window's root surface with its layered children composed
// over them; null without a surface. The caller destroys the result.
cairo_surface_t* ComposeLocked(PlatformWindow window) {
  LWindowRecord* r = RootLocked(FindWindowLocked(window));
  if (!r) return nullptr;
  EnsureSurfaceLocked(r);
  if (!r->surface) return nullptr;
  cairo_surface_flush(r->surface);
  int w = cairo_image_surface_get_width(r->surface), h = cairo_image_surface_get_height(r->surface);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, r->surface, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  LRect origin = ScreenWindowRectLocked(r);
  // Layered children, bottom first, each over what lies beneath.
  std::vector<LWindowRecord*> stack{r};
  std::vector<LWindowRecord*> order;
  while (!stack.empty()) {
    LWindowRecord* p = stack.back();
    stack.pop_back();
    for (PlatformWindow c : p->children) {
      LWindowRecord* child = FindWindowLocked(c);
      // A hidden window is not pushed, so its descendants are left out with it.
      if (child && (child->style & WS_VISIBLE)) stack.push_back(child);
    }
    if (p != r && (p->exStyle & WS_EX_LAYERED) && p->surface) order.push_back(p);
  }
  for (LWindowRecord* layered : order) {
    cairo_surface_flush(layered->surface);
    LRect at = ScreenWindowRectLocked(layered);
    cairo_save(cr);
    if (layered->hasRegion) {
      int count = 0;
      pixman_box32_t* boxes = pixman_region32_rectangles(&layered->region, &count);
      for (int i = 0; i < count; ++i) {
        // Region boxes are relative to the window and are moved into the root surface's
        // coordinates here. A region without boxes clips the whole child away.
        cairo_rectangle(cr, at.left - origin.left + boxes[i].x1, at.top - origin.top + boxes[i].y1,
                        boxes[i].x2 - boxes[i].x1, boxes[i].y2 - boxes[i].y1);
      }
      cairo_clip(cr);
    }
    cairo_set_source_surface(cr, layered->surface, at.left - origin.left, at.top - origin.top);
    cairo_paint_with_alpha(cr, layered->alpha / 255.0);
    // Also drops this child's clip, which would otherwise cut into the next one.
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(out);
  return out;
}

// A short write, as on a full disk, becomes an error status, so that the PNG call in
// PlatformSaveWindowScreenshot fails too.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return fwrite(data, 1, length, static_cast<FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

void PlatformSetOffscreenMonitors(const LMonitorInfo* monitors, int32_t count) {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  d.monitors.clear();
  if (count <= 0 || !monitors) {
    d.monitors.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true});
    return;
  }
  d.monitors.assign(monitors, monitors + count);
  // Looked up before the flags are cleared, or the caller's choice would be lost. The iterator
  // stays valid because the loop changes elements, not the list's size.
  auto primary = std::find_if(d.monitors.begin(), d.monitors.end(), [](const LMonitorInfo& m) { return m.primary; });
  for (LMonitorInfo& m : d.monitors) m.primary = false;
  (primary != d.monitors.end() ? *primary : d.monitors.front()).primary = true;
}

int32_t PlatformMonitorCount() {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  return static_cast<int32_t>(d.monitors.size());
}

PlatformMonitor PlatformMonitorFromPoint(LPoint point, uint32_t fallback) {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  for (size_t i = 0; i < d.monitors.size(); ++i) {
    if (DistanceSquared(d.monitors[i].monitor, point) == 0) return i + 1;
  }
  return Fallback(d.monitors, point, fallback);
}

PlatformMonitor PlatformMonitorFromRect(const LRect& rect, uint32_t fallback) {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  size_t best = 0;
  int64_t bestArea = 0;
  for (size_t i = 0; i < d.monitors.size(); ++i) {
    int64_t area = Overlap(d.monitors[i].monitor, rect);
    if (area > bestArea) {
      bestArea = area;
      best = i + 1;
    }
  }
  if (best) return best;
  return Fallback(d.monitors, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}, fallback);
}

PlatformMonitor PlatformMonitorFromWindow(PlatformWindow window, uint32_t fallback) {
  LRect rect;
  if (!PlatformGetWindowRect(PlatformGetAncestor(window, GA_ROOT), &rect)) {
    // Without a rectangle there is nothing to be near to, so a wish for the nearest monitor gets
    // the primary one too.
    return fallback == MONITOR_DEFAULTTONULL ? 0 : PlatformPrimaryMonitor();
  }
  // An empty rectangle overlaps nothing, so a window without size counts as one pixel at its top
  // left corner. Otherwise MONITOR_DEFAULTTONULL would give 0 even for one on a monitor.
  if (rect.Empty()) rect = {rect.left, rect.top, rect.left + 1, rect.top + 1};
  return PlatformMonitorFromRect(rect, fallback);
}

PlatformMonitor PlatformPrimaryMonitor() {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  return Fallback(d.monitors, {0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

bool PlatformGetMonitorInfo(PlatformMonitor monitor, LMonitorInfo* info) {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  if (!info || monitor == 0 || monitor > d.monitors.size()) return false;
  *info = d.monitors[monitor - 1];
  return true;
}

LRect PlatformVirtualScreen() {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  // front() needs a list that is not empty; its creation and PlatformSetOffscreenMonitors both
  // leave at least one monitor.
  LRect all = d.monitors.front().monitor;
  for (const LMonitorInfo& m : d.monitors) {
    all = {std::min(all.left, m.monitor.left), std::min(all.top, m.monitor.top),
           std::max(all.right, m.monitor.right), std::max(all.bottom, m.monitor.bottom)};
  }
  return all;
}

namespace {
std::atomic<int32_t> g_dpi{kScreenDpi};
}  // namespace

void SetDisplayDpi(int32_t dpi) { g_dpi.store(dpi > 0 ? dpi : kScreenDpi); }

int32_t PlatformScreenDpi() { return g_dpi.load(); }

void PlatformStartVirtualTime(uint64_t startMs) {
  // The time is stored before the flag, so a thread that sees virtual time running does not read a
  // clock from before the start.
  g_now.store(startMs, std::memory_order_release);
  g_virtual.store(true, std::memory_order_release);
  PlatformSetTimerClockForTesting(&VirtualClock);
  UpdateIdleHook();
}

void PlatformStopVirtualTime() {
  g_virtual.store(false, std::memory_order_release);
  PlatformSetTimerClockForTesting(nullptr);
  UpdateIdleHook();
}

bool PlatformVirtualTimeRunning() { return g_virtual.load(std::memory_order_acquire); }

uint64_t PlatformVirtualNow() { return g_now.load(std::memory_order_acquire); }

void PlatformAdvanceVirtualTime(uint64_t ms) {
  g_now.fetch_add(ms, std::memory_order_acq_rel);
  // Threads already waiting must measure their timers against the new time.
  WakeAllQueues();
}

void PlatformScriptInput(std::function<void()> step) {
  {
    LDisplay& d = Display();
    std::lock_guard<std::mutex> hold(d.lock);
    d.steps.push_back(std::move(step));
  }
  UpdateIdleHook();
}

void PlatformClearInputScript() {
  {
    LDisplay& d = Display();
    std::lock_guard<std::mutex> hold(d.lock);
    d.steps.clear();
  }
  UpdateIdleHook();
}

int32_t PlatformPendingInputSteps() {
  LDisplay& d = Display();
  std::lock_guard<std::mutex> hold(d.lock);
  return static_cast<int32_t>(d.steps.size());
}

bool PlatformWindowSurfaceSize(PlatformWindow window, int32_t* width, int32_t* height) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = RootLocked(FindWindowLocked(window));
  if (!r) return false;
  EnsureSurfaceLocked(r);
  if (!r->surface) return false;
  if (width) *width = cairo_image_surface_get_width(r->surface);
  if (height) *height = cairo_image_surface_get_height(r->surface);
  return true;
}

bool PlatformCaptureWindow(PlatformWindow window, uint8_t* pixels, int32_t width, int32_t height) {
  cairo_surface_t* composed;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    // Composing needs the window lock; the result is a separate copy, so converting it can go on
    // after the release.
    composed = ComposeLocked(window);
  }
  if (!composed) return false;
  bool fits = cairo_image_surface_get_width(composed) == width && cairo_image_surface_get_height(composed) == height;
  // Null pixels make the call a mere check of the size.
  if (fits && pixels) {
    const uint8_t* data = cairo_image_surface_get_data(composed);
    int stride = cairo_image_surface_get_stride(composed);
    for (int32_t y = 0; y < height; ++y) {
      // Surface rows are stride bytes apart, which may be more than width * 4, while the output
      // rows are packed.
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * width * 4;
      for (int32_t x = 0; x < width; ++x) {
        uint32_t p = row[x];
        uint32_t a = p >> 24;
        // Cairo stores colours multiplied by alpha; this divides them again, rounding to nearest.
        // Alpha 128 with a stored 64 gives (64 * 255 + 64) / 128 = 128. Alpha 0 holds no colour
        // and must not be divided by.
        auto straight = [a](uint32_t c) { return a ? static_cast<uint8_t>((c * 255 + a / 2) / a) : uint8_t{0}; };
        out[x * 4 + 0] = straight(p & 0xFF);
        out[x * 4 + 1] = straight((p >> 8) & 0xFF);
        out[x * 4 + 2] = straight((p >> 16) & 0xFF);
        out[x * 4 + 3] = static_cast<uint8_t>(a);
      }
    }
  }
  cairo_surface_destroy(composed);
  return fits;
}

bool PlatformSaveWindowScreenshot(PlatformWindow window, const char* path) {
  if (!path || !path[0]) return false;
  cairo_surface_t* composed;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    composed = ComposeLocked(window);
  }
  if (!composed) return false;
  // Written anew beside the target, then renamed over it.
  std::string temporary = std::string(path) + ".new";
  // The x mode refuses an existing file, so a leftover is removed below and creation is tried once
  // more.
  FILE* file = fopen(temporary.c_str(), "wbx");
  if (!file) {
    unlink(temporary.c_str());
    file = fopen(temporary.c_str(), "wbx");
  }
  bool written = false;
  if (file) {
    written = cairo_surface_write_to_png_stream(composed, &WriteToFile, file) == CAIRO_STATUS_SUCCESS;
    // Each call stands left of && so that it runs even after a failure; above all the file must be
    // closed. fflush comes before fsync, which cannot reach data still in the stdio buffer. The
    // rename comes last, so the target keeps its old content until the new file is complete.
    written = (fflush(file) == 0) && written;
    written = (fsync(fileno(file)) == 0) && written;
    written = (fclose(file) == 0) && written;
    written = written && rename(temporary.c_str(), path) == 0;
    if (!written) unlink(temporary.c_str());
  }
  cairo_surface_destroy(composed);
  return written;
}

// The X11 display's presenting and the caption band's painting.
// Presenting a full 1920 x 1080 surface (the copy into the shared segment,
// XShmPutImage and the wait for the server) against a raw XShmPutImage of
// the same pixels from a prepared segment in the same run (goal: within
// 1.2x), on a private Xvfb of that size. The caption band at 1920 pixels
// (background, icon, buttons, separators and title; goal: 1 ms and within
// 1.3x of the raw cairo and pango calls for the same parts).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/Xvfb.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/X11Display.h"
#include "ui/window/CaptionToolbar.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A private 1920 x 1080 server for the whole run; "" when none starts.
const std::string& Server() {
  static std::string name = [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::string();
    pid_t pid = xvfb_test::SpawnTool({"Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"},
                                     "", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && poll(&wait, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    // The server ends with the run.
    static pid_t server = pid;
    std::atexit([] {
      if (server > 0) kill(server, SIGTERM);
      xvfb_test::WaitTool(server);
    });
    return number.empty() ? std::string() : ":" + number;
  }();
  return name;
}

void BM_PresentFullHd(benchmark::State& state) {
  if (Server().empty()) return state.SkipWithError("no Xvfb");
  setenv("DISPLAY", Server().c_str(), 1);
  std::string error;
  if (!PlatformOpenX11Display(&error)) return state.SkipWithError(error.c_str());
  // A dialog window: its class exists without registering controls.
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100, u"", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  PlatformWindow w = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, nullptr, 0);
  if (!w) return state.SkipWithError("no window");
  PlatformMoveWindow(w, 0, 0, kWidth, kHeight, false);
  PlatformX11Sync();
  const uint64_t before = PlatformX11PresentCount();
  for (auto _ : state) {
    // A drawing (of nothing) marks the surface new, so it is presented.
    PlatformReleaseWindowContext(PlatformGetWindowContext(w));
    PlatformX11Sync();
  }
  // Each pass must have put the whole surface on the window.
  state.counters["presents"] = benchmark::Counter(static_cast<double>(PlatformX11PresentCount() - before),
                                                  benchmark::Counter::kAvgIterations);
  PlatformDestroyWindow(w);
  PlatformX11Sync();
  PlatformCloseX11Display();
}
BENCHMARK(BM_PresentFullHd)->Unit(benchmark::kMicrosecond);

void BM_RawShmPutImage(benchmark::State& state) {
  if (Server().empty()) return state.SkipWithError("no Xvfb");
  Display* d = XOpenDisplay(Server().c_str());
  if (!d) return state.SkipWithError("no display");
  Window root = DefaultRootWindow(d);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  Window win = XCreateWindow(d, root, 0, 0, kWidth, kHeight, 0, 24, InputOutput, DefaultVisual(d, DefaultScreen(d)),
                             CWOverrideRedirect, &a);
  XMapWindow(d, win);
  GC gc = XCreateGC(d, win, 0, nullptr);
  XShmSegmentInfo shm{};
  XImage* image = XShmCreateImage(d, DefaultVisual(d, DefaultScreen(d)), 24, ZPixmap, nullptr, &shm, kWidth, kHeight);
  shm.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
  XShmAttach(d, &shm);
  XSync(d, False);
  shmctl(shm.shmid, IPC_RMID, nullptr);
  std::memset(image->data, 0x4B, static_cast<size_t>(image->bytes_per_line) * kHeight);
  for (auto _ : state) {
    XShmPutImage(d, win, gc, image, 0, 0, 0, 0, kWidth, kHeight, False);
    XSync(d, False);
  }
  XShmDetach(d, &shm);
  XSync(d, False);
  shmdt(shm.shmaddr);
  image->data = nullptr;
  XDestroyImage(image);
  XFreeGC(d, gc);
  XDestroyWindow(d, win);
  XCloseDisplay(d);
}
BENCHMARK(BM_RawShmPutImage)->Unit(benchmark::kMicrosecond);

// A 1920-pixel captioned window with the five buttons, on the offscreen display.
struct LCaptioned {
  LCaptioned() {
    const LDialogTable table{9300,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                             0, 0, 0, 1280, 200, u"Roduvido Video Editor", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    hwnd = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                             reinterpret_cast<int64_t>(&window));
    PlatformMoveWindow(hwnd, 0, 0, kWidth, 400, false);
    InstallCaptionToolbar(&toolbar, &window);
    for (int32_t image : {2633, 355, 354, 352, 353}) AddCaptionButton(&toolbar, image, image, u"");
  }
  ~LCaptioned() { PlatformDestroyWindow(hwnd); }
  LWindow window;
  LCaptionToolbar toolbar;
  PlatformWindow hwnd = 0;
};

void BandBackground(cairo_t* cr, int width, int height) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, height);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0x4B / 255.0, 0x4B / 255.0, 0x4B / 255.0);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

void BM_CaptionBand(benchmark::State& state) {
  LCaptioned captioned;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 31);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    BandBackground(cr, kWidth, 23);
    captioned.toolbar.PaintBand(cr, {0, 0, kWidth - 96, 23});
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CaptionBand)->Unit(benchmark::kMicrosecond);

// The same parts with cairo and pango directly: background, icon, six
// glyph outlines, two separators and the title.
void BM_RawCaptionParts(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, 31);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 9");
  for (auto _ : state) {
    BandBackground(cr, kWidth, 23);
    PaintProgramIcon(cr, 6, 3, 16);
    cairo_set_line_width(cr, 1.3);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    for (int i = 0; i < 5; ++i) {
      cairo_rectangle(cr, 36 + i * 22 + 3.5, 4.5, 12, 12);
      cairo_move_to(cr, 36 + i * 22 + 5, 8);
      cairo_curve_to(cr, 36 + i * 22 + 15, 8, 36 + i * 22 + 15, 15, 36 + i * 22 + 8, 15);
    }
    cairo_stroke(cr);
    cairo_rectangle(cr, 30, 3, 2, 16);
    cairo_rectangle(cr, 150, 3, 2, 16);
    cairo_fill(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "Roduvido Video Editor", -1);
    pango_layout_set_width(layout, (kWidth - 300) * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    cairo_move_to(cr, 160, 4);
    cairo_set_source_rgb(cr, 1, 1, 1);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RawCaptionParts)->Unit(benchmark::kMicrosecond);

}  // namespace

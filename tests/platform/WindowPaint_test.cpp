/*
 * Checks when windows paint, what area they paint and which pixels result. Invalidating just
 * gathers an update area; the paint comes later, from Pump, a message loop or
 * PlatformUpdateWindow. The recorder's windows fill themselves with the colour held in
 * GWLP_USERDATA, so a test gives each window its own colour, lets it paint, and reads the composed
 * result back through Pixels and Rgb. Invalidations may come from other threads, while painting
 * stays with the thread that runs the window's loop.
 */
#include "platform/WindowPaint.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/testing/WindowRecorder.h"

namespace {

// The composed pixel (straight B, G, R, A) at x, y of the window's surface.
std::vector<uint8_t> Pixels(PlatformWindow w, int32_t* width) {
  // The size is asked first because the buffer must match the surface: four bytes a pixel and no
  // padding between rows, so 100 by 100 takes 40000 bytes. The width goes back to the caller,
  // which needs it to index the rows. EXPECT is used since ASSERT cannot stand in a function that
  // returns a value.
  int32_t h = 0;
  EXPECT_TRUE(PlatformWindowSurfaceSize(w, width, &h));
  std::vector<uint8_t> pixels(static_cast<size_t>(*width) * h * 4);
  EXPECT_TRUE(PlatformCaptureWindow(w, pixels.data(), *width, h));
  return pixels;
}

// Packs a pixel as 0xRRGGBB, without alpha, to compare with the colours the tests set. At width
// 100 the pixel 15, 15 starts at byte (15 * 100 + 15) * 4 = 6060.
uint32_t Rgb(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y) {
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

TEST(WindowPainting, OverlappingInvalidationsGiveOnePaintOverTheirUnionAfterOtherMessages) {
  LWindowRecorder recorder;
  recorder.only = {WM_USER, WM_USER + 1, WM_PAINT, WM_ERASEBKGND};
  PlatformWindow w = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // The first paint after creation is taken and forgotten here, so what is recorded below comes
  // from the two invalidations.
  LWindowRecorder::Pump();
  recorder.messages.clear();
  PlatformPostWindowMessage(w, WM_USER, 0, 0);
  // The union runs from the smaller left and top to the larger right and bottom: 10, 10, 60, 50.
  // Only a asks for erasing, and b must not cancel that.
  LRect a{10, 10, 40, 40}, b{30, 20, 60, 50};
  PlatformInvalidateRect(w, &a, true);
  // Posted after the first invalidation, yet it has to arrive before WM_PAINT, which waits until
  // the queue holds no other messages.
  PlatformPostWindowMessage(w, WM_USER + 1, 0, 0);
  PlatformInvalidateRect(w, &b, false);
  LWindowRecorder::Pump();
  // The recorder notes WM_PAINT once painted, so the erasing inside it comes first.
  ASSERT_EQ(recorder.MessagesOf(w), (std::vector<uint32_t>{WM_USER, WM_USER + 1, WM_ERASEBKGND, WM_PAINT}));
  const LRecordedMessage& paint = recorder.messages[3];
  EXPECT_EQ(paint.paint.left, 10);
  EXPECT_EQ(paint.paint.top, 10);
  EXPECT_EQ(paint.paint.right, 60);
  EXPECT_EQ(paint.paint.bottom, 50);
  EXPECT_FALSE(PlatformGetUpdateRect(w, nullptr)) << "painting validated the window";
  PlatformDestroyWindow(w);
}

TEST(WindowPainting, AnInvalidationFromAProducerThreadWakesTheOwner) {
  LWindowRecorder recorder;
  recorder.only = {WM_PAINT};
  PlatformWindow w = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 64, 64);
  LWindowRecorder::Pump();
  recorder.messages.clear();
  std::atomic<bool> invalidated{false};
  std::thread producer([&] {
    LRect r{0, 0, 8, 8};
    // Set before the invalidation, so it is already true when the paint it causes can be seen.
    invalidated = true;
    PlatformInvalidateRect(w, &r, false);
  });
  // The owner blocks in its loop until the invalidation arrives.
  LWindowMessage m;
  while (recorder.Count(w, WM_PAINT) == 0 && PlatformGetWindowMessage(&m)) PlatformDispatchWindowMessage(m);
  producer.join();
  EXPECT_TRUE(invalidated);
  EXPECT_EQ(recorder.Count(w, WM_PAINT), 1);
  PlatformDestroyWindow(w);
}

TEST(WindowPainting, ManyProducersInvalidateWhileTheOwnerPaints) {
  LWindowRecorder recorder;
  // Paints are left out because their number depends on how the threads interleave; the test
  // relies on the WM_USER messages instead.
  recorder.only = {WM_USER};
  PlatformWindow w = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 64, 64);
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop changes it while the thread runs.
    producers.emplace_back([w, t] {
      for (int i = 0; i < 50; ++i) {
        // Each producer has its own column eight pixels wide and moves down it a row at a time: t
        // = 3 covers x from 24 to 32.
        LRect r{t * 8, i % 64, t * 8 + 8, i % 64 + 1};
        PlatformInvalidateRect(w, &r, false);
      }
      // Posted after the producer's last invalidation, so four of these mean that no more
      // invalidations will come.
      PlatformPostWindowMessage(w, WM_USER, 0, 0);
    });
  }
  LWindowMessage m;
  while (recorder.Count(w, WM_USER) < 4 && PlatformGetWindowMessage(&m)) PlatformDispatchWindowMessage(m);
  for (auto& p : producers) p.join();
  // Paints whatever is still pending, as the loop above can end on the last WM_USER with an update
  // area left over.
  LWindowRecorder::Pump();
  EXPECT_FALSE(PlatformGetUpdateRect(w, nullptr));
  PlatformDestroyWindow(w);
}

TEST(WindowPainting, AChildBehindAClipSiblingsSiblingPaintsOnlyItsVisiblePart) {
  LWindowRecorder recorder;
  PlatformWindow top = recorder.Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100);
  PlatformSetWindowLong(top, GWLP_USERDATA, 0x808080);
  PlatformWindow behind = recorder.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 50, 50, top, 1);
  PlatformSetWindowLong(behind, GWLP_USERDATA, 0xFF0000);
  PlatformWindow above = recorder.Create(WS_CHILD | WS_VISIBLE, 30, 30, 50, 50, top, 2);
  PlatformSetWindowLong(above, GWLP_USERDATA, 0x0000FF);
  LWindowRecorder::Pump();
  // The child behind repaints last; it must not cover its sibling.
  PlatformInvalidateRect(behind, nullptr, true);
  // Paints at once, without waiting for the message loop.
  PlatformUpdateWindow(behind);
  int32_t width = 0;
  std::vector<uint8_t> pixels = Pixels(top, &width);
  // The child behind covers 10 to 60 and the one above 30 to 80, so they share 30 to 60, where 45,
  // 45 lies. 90, 20 is outside both.
  EXPECT_EQ(Rgb(pixels, width, 5, 5), 0x808080u);
  EXPECT_EQ(Rgb(pixels, width, 15, 15), 0xFF0000u);
  EXPECT_EQ(Rgb(pixels, width, 45, 45), 0x0000FFu) << "the overlap belongs to the sibling above";
  EXPECT_EQ(Rgb(pixels, width, 75, 75), 0x0000FFu);
  EXPECT_EQ(Rgb(pixels, width, 90, 20), 0x808080u) << "the parent clips its children";
  PlatformDestroyWindow(top);
}

TEST(WindowPainting, APolygonRegionLimitsPaintingAndHitTesting) {
  LWindowRecorder recorder;
  PlatformWindow top = recorder.Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 200, 200, 100, 100);
  PlatformSetWindowLong(top, GWLP_USERDATA, 0x808080);
  PlatformWindow child = recorder.Create(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, 1);
  PlatformSetWindowLong(child, GWLP_USERDATA, 0x00FF00);
  // The slanted edge is x + y = 100, so 10, 10 is inside and 90, 90 outside, although both lie in
  // the child's rectangle.
  const LPoint triangle[] = {{0, 0}, {100, 0}, {0, 100}};
  ASSERT_TRUE(PlatformSetWindowPolygonRegion(child, triangle, 3, true));
  LWindowRecorder::Pump();
  int32_t width = 0;
  std::vector<uint8_t> pixels = Pixels(top, &width);
  EXPECT_EQ(Rgb(pixels, width, 10, 10), 0x00FF00u);
  EXPECT_EQ(Rgb(pixels, width, 90, 90), 0x808080u) << "outside the triangle the parent shows";
  // Hit testing takes screen coordinates: with top at 200, 200 these are the same two points as
  // above.
  EXPECT_EQ(PlatformWindowFromPoint({210, 210}), child);
  EXPECT_EQ(PlatformWindowFromPoint({290, 290}), top);
  PlatformDestroyWindow(top);
}

TEST(WindowPainting, ScrollingMovesPixelsAndInvalidatesWhatComesIn) {
  LWindowRecorder recorder;
  recorder.only = {WM_PAINT};
  PlatformWindow top = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40);
  PlatformSetWindowLong(top, GWLP_USERDATA, 0x101010);
  LWindowRecorder::Pump();
  cairo_t* cr = PlatformGetWindowContext(top);
  ASSERT_NE(cr, nullptr);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_rectangle(cr, 0, 0, 10, 10);
  cairo_fill(cr);
  PlatformReleaseWindowContext(cr);
  // Everything moves 20 to the right: the red square goes from 0..10 to 20..30, and the strip
  // 0..20 has nothing to show until it is painted.
  ASSERT_TRUE(PlatformScrollWindow(top, 20, 0, nullptr, false));
  LRect update;
  ASSERT_TRUE(PlatformGetUpdateRect(top, &update));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.right, 20);
  // With the update area emptied, the pixels read next come from the move and not from a repaint.
  PlatformValidateRect(top, nullptr);
  int32_t width = 0;
  std::vector<uint8_t> pixels = Pixels(top, &width);
  EXPECT_EQ(Rgb(pixels, width, 25, 5), 0xFF0000u);
  // This pixel was at 15, 5 before the scroll, beside the red square, so it brings the background
  // with it.
  EXPECT_EQ(Rgb(pixels, width, 35, 5), 0x101010u);
  PlatformDestroyWindow(top);
}

}  // namespace

namespace {

TEST(WindowPainting, AHiddenWindowPaintsWhenShownAndItsTimersGoWithIt) {
  LWindowRecorder recorder;
  recorder.only = {WM_PAINT, WM_TIMER};
  PlatformWindow w = recorder.Create(WS_POPUP, 0, 0, 50, 50);
  PlatformInvalidateRect(w, nullptr, true);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(w, WM_PAINT), 0) << "hidden windows do not paint";
  // The invalidation made while hidden is not lost; showing the window lets it paint, here without
  // activating it.
  PlatformShowWindow(w, SW_SHOWNA);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(w, WM_PAINT), 1);
  ASSERT_TRUE(PlatformSetWindowTimer(w, 1, 10));
  // Destroyed with the timer still set, so the failing calls below cover both a dead handle and a
  // timer that has gone.
  PlatformDestroyWindow(w);
  EXPECT_FALSE(PlatformSetWindowTimer(w, 1, 10));
  EXPECT_FALSE(PlatformKillWindowTimer(w, 1));
  EXPECT_FALSE(PlatformInvalidateRect(w, nullptr, true));
}

}  // namespace

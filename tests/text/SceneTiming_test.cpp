// The template scenes' timing routines.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gdi/GdiPlus.h"
#include "text/SceneTiming.h"

namespace {

// Inputs outside 0 to 1 are held to the ends. The first half follows (2u)^e / 2, so 0.25 gives
// about 0.076, and the second half mirrors it, which is why the values at 0.25 and 0.75 add up to
// 1.
TEST(SceneTiming, EaseInOutPowIsSymmetricAboutTheMiddle) {
  EXPECT_EQ(EaseInOutPow(-1), 0.0);
  EXPECT_EQ(EaseInOutPow(0), 0.0);
  EXPECT_EQ(EaseInOutPow(0.5), 0.5);
  EXPECT_EQ(EaseInOutPow(1), 1.0);
  EXPECT_EQ(EaseInOutPow(3), 1.0);
  EXPECT_NEAR(EaseInOutPow(0.25), std::pow(0.5, 2.718281828459045) / 2, 1e-15);
  EXPECT_NEAR(EaseInOutPow(0.25) + EaseInOutPow(0.75), 1.0, 1e-15);
}

TEST(SceneTiming, WindowsLongerThanTheSceneShrinkToFit) {
  LTimedSceneElement e;
  // Wide fades are 0.2 each, so 0.5 + 0.2 + 0.5 + 0.2 makes 1.4 and each part is divided by 1.4.
  // The narrow case below, with fades of 0.1, adds up to 0.6 and is left unscaled.
  e.SetTimingWideFades(0.5, 0.5);
  EXPECT_NEAR(e.start, 0.357, 0.001);
  EXPECT_NEAR(e.fadeIn, 0.143, 0.001);
  EXPECT_NEAR(e.hold, 0.357, 0.001);
  EXPECT_NEAR(e.fadeOut, 0.143, 0.001);
  EXPECT_DOUBLE_EQ(e.visibleStart, e.start);
  EXPECT_DOUBLE_EQ(e.visibleLength, e.fadeIn + e.hold + e.fadeOut);
  LTimedSceneElement narrow;
  narrow.SetTimingNarrowFades(0.1, 0.3);
  EXPECT_DOUBLE_EQ(narrow.start, 0.1);
  EXPECT_DOUBLE_EQ(narrow.fadeIn, 0.1);
  EXPECT_DOUBLE_EQ(narrow.hold, 0.3);
  EXPECT_DOUBLE_EQ(narrow.visibleLength, 0.5);
}

TEST(SceneTiming, ThePulseScalesOnlyThroughTheHold) {
  LTimedSceneElement e;
  e.SetTimingNarrowFades(0.0, 0.8);  // fade in 0.1, hold 0.8, fade out 0.1
  e.pulseScale = 1.2f;
  // The hold runs from u = 0.1 to 0.9: v = 0.125 at 0.2, the middle at 0.5.
  EXPECT_NEAR(e.PulseScaleAt(0.2), 1.1f, 1e-6);
  EXPECT_NEAR(e.PulseScaleAt(0.5), 1.2f, 1e-6);
  EXPECT_EQ(e.PulseScaleAt(0.05), 1.0f);
  EXPECT_EQ(e.PulseScaleAt(0.95), 1.0f);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  auto graphics = LGpGraphics::FromSurface(surface);
  // Drops only this function's reference; the graphics goes on using the surface.
  cairo_surface_destroy(surface);
  ASSERT_TRUE(graphics);
  LTimedSceneElement none;
  // With a hold of 0 there is no span to place u in, so the scale stays 1 even at 0.4, where the
  // hold would begin.
  none.SetTimingWideFades(0.2, 0.0);
  none.pulseScale = 2;
  EXPECT_EQ(none.PulseScaleAt(0.4), 1.0f);
  e.ApplyPulse(nullptr, 0.5);  // no graphics: nothing
  graphics->TranslateTransform(10, 0);
  e.ApplyPulse(graphics.get(), 0.5);
  // Before the present transform: the translation is not scaled.
  EXPECT_NEAR(graphics->Transform().m[0], 1.2, 1e-6);
  EXPECT_NEAR(graphics->Transform().m[3], 1.2, 1e-6);
  EXPECT_NEAR(graphics->Transform().m[4], 10, 1e-6);
  // In the fade out the pulse is 1, so the transform keeps the 1.2 from the call before.
  e.ApplyPulse(graphics.get(), 0.95);
  EXPECT_NEAR(graphics->Transform().m[0], 1.2, 1e-6);
}

// Counts its living instances in the caller's int, which must outlive them.
class LCounted : public LSceneObject {
 public:
  explicit LCounted(int* alive) : alive_(alive) { ++*alive_; }
  ~LCounted() override { --*alive_; }

 private:
  int* alive_;
};

TEST(SceneTiming, FreeingAListDestroysWhatItsItemsOwn) {
  FreeSceneItemList(nullptr);
  int alive = 0;
  LSceneItem* head = nullptr;
  for (int i = 0; i < 3; ++i) {
    auto* item = new LSceneItem;
    item->drawing = new LCounted(&alive);
    // The middle item has no nested object: three drawings and two nested make 5, and freeing must
    // cope with the gap.
    if (i != 1) item->nested = new LCounted(&alive);
    item->next = head;
    head = item;
  }
  EXPECT_EQ(alive, 5);
  FreeSceneItemList(head);
  EXPECT_EQ(alive, 0);
}

}  // namespace

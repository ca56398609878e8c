// The slider texts and snapping, the audio strip's columns, envelope and
// playhead columns, the thumbnail step and click timing, the position
// overlay's snaps and limits, the band marker and the position marker.
#include <gtest/gtest.h>

#include <vector>

#include "base/media/AudioSource.h"
#include "ui/control/ClipAudioStrip.h"
#include "ui/control/ClipThumbnailStrip.h"
#include "ui/control/PositionMarker.h"
#include "ui/control/RulerView.h"
#include "ui/control/VolumePanSlider.h"
#include "ui/preview/PositionOverlay.h"

namespace {

// The controls are tested without windows: sizes are set by hand, mouse handlers are called in the
// order a user's actions would cause, and timers are fired by calling OnTimer. Results come back
// through small listeners that count or store what they are told, or from functions that work out
// positions and values alone. Where Shift matters, a subclass answers for the keyboard from a
// field. Several cases use extreme lengths, to check that positions stay in range and loops end
// soon.
TEST(VolumePanSlider, ValuesTextsAndSnap) {
  // The track covers 100 pixels starting at x 6, so x 57 means (57 - 6) / 100 = 0.51. That is near
  // enough to the middle to snap to 0.5 unless the last argument is true.
  EXPECT_DOUBLE_EQ(VolumePanValueAt(57, 112, true, false), 0.5);
  EXPECT_NEAR(VolumePanValueAt(57, 112, true, true), 0.51, 1e-12);
  EXPECT_EQ(VolumePanText(0.5, true), u"Pan: Center");
  // Pan is told as the distance from the centre, doubled: 0.51 is 0.01 to the right, which reads
  // as 2%.
  EXPECT_EQ(VolumePanText(VolumePanValueAt(57, 112, true, true), true), u"Pan: 2% Right");
  EXPECT_EQ(VolumePanText(0.25, true), u"Pan: 50% Left");
  EXPECT_EQ(VolumePanText(0.25, false), u"Volume: 25%");
  // Positions beyond either end give the end value.
  EXPECT_DOUBLE_EQ(VolumePanValueAt(-40, 112, false, false), 0.0);
  EXPECT_DOUBLE_EQ(VolumePanValueAt(500, 112, false, false), 1.0);
  const LRect t = VolumePanThumb(1.0, 112, 8);
  EXPECT_EQ(t.right, 112);
}

class LShiftSlider : public LVolumePanSlider {
 public:
  // A width of 112 gives the same 100-pixel track as in the test above.
  LShiftSlider() : LVolumePanSlider(true) { width = 112, height = 8; }
  bool ShiftDown() const override { return shift; }
  bool shift = false;
};

struct LSliderEvents : LVolumePanListener {
  void OnValueChanging(LVolumePanSlider&) override { ++changing; }
  // Keeps the value from before the drag, which is what an undo step needs.
  void OnValueChanged(LVolumePanSlider&, double before) override { changed.push_back(before); }
  int changing = 0;
  std::vector<double> changed;
};

TEST(VolumePanSlider, DragReportsChangesAndOneUndo) {
  LShiftSlider slider;
  LSliderEvents events;
  slider.listener = &events;
  slider.shift = true;
  slider.OnLButtonDown(57, 3);
  EXPECT_EQ(slider.tipText, u"Pan: 2% Right");
  slider.OnMouseMove(90, 3);
  slider.OnLButtonUp(90, 3);
  // The press and the move each changed the value, while the release reports the whole drag once,
  // with 0.5 from before it.
  EXPECT_EQ(events.changing, 2);
  ASSERT_EQ(events.changed.size(), 1u);
  EXPECT_DOUBLE_EQ(events.changed[0], 0.5);
  // Column 90 is (90 - 6) / 100 = 0.84, just where the last drag ended, so the press changes
  // nothing. The release at 0,0 also shows that its position doesn't set the value.
  slider.OnLButtonDown(int32_t(6 + 0.84 * 100), 3);
  slider.OnLButtonUp(0, 0);
  EXPECT_EQ(events.changed.size(), 1u) << "a change under 0.01 is not reported";
}


// Ten frames at 1 are followed by ten at -1, so 20 consecutive frames hold both extremes. The
// phase comes from the position and stays right after a Seek.
struct LSquareWave : LAudioSource {
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i) buffer[i] = ((position + i) / 10) % 2 ? -1.0f : 1.0f;
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return 100000; }
  void Seek(int64_t f) override { position = f; }
  int64_t position = 0;
};

TEST(ClipAudioStrip, ColumnsEnvelopeAndPlayhead) {
  LPlainRulerView ruler;
  ruler.length = 10000;
  ruler.width = 500;
  ruler.SetRange(0, 10000);
  LClipAudioStrip strip(&ruler);
  // One pixel per time unit, so a time and its column are the same number below. The width also
  // exceeds the column limit, which the peak count must respect.
  strip.width = 10000;
  strip.height = 40;
  LStripClip clip;
  clip.out = clip.length = 10000;
  clip.volume = {{0, 0.0}, {5000, 1.0}};
  strip.SetClip(&clip, LAudioSourceRef(new LSquareWave));
  strip.FillPeaks(strip.width);
  EXPECT_EQ(strip.peakColumns, kStripMaxColumns);
  EXPECT_EQ(strip.peaks[0], 255);
  EXPECT_EQ(strip.peaks[1], 255) << "a full-scale square wave peaks at 255 both ways";
  const auto segments = strip.WaveformSegments(strip.width, strip.height);
  EXPECT_EQ(segments.size(), size_t(kStripMaxColumns) + 1) << "8000 columns and the centre line";
  const auto envelope = strip.EnvelopeLine(strip.width, strip.height);
  ASSERT_EQ(envelope.size(), 4u);
  // With a height of 40 the centre is at 20, and gain spans the 17 pixels up to y 3.
  EXPECT_EQ(envelope[1].y0, 20) << "gain 0 on the centre line";
  EXPECT_EQ(envelope[2].y0, 3) << "gain 1 three pixels below the top";
  EXPECT_EQ(envelope[0].x, 0);

  // Changed in the clip and not passed to the strip again: the strip reads the clip through the
  // pointer it was given, so the clip must outlive that use.
  clip.speed = -1.0;
  const auto mirrored = strip.EnvelopeLine(strip.width, strip.height);
  EXPECT_EQ(mirrored[0].x, strip.width - 1) << "the envelope starts at the right edge";
  strip.peaks[0] = 10;
  const auto reversed = strip.WaveformSegments(strip.width, strip.height);
  // Reversed play puts the first peak in the last column. In whole numbers 10 * 17 / 255 is 0, so
  // the line ends on the centre at 20.
  EXPECT_EQ(reversed[kStripMaxColumns - 1].y1, 20 - 10 * 17 / 255);

  strip.playheadX = strip.TimeToX(0);
  ruler.cursor = 5000;
  strip.OnCursorMoved();
  // The new playhead column is invalidated first and the old one second, each on its own, so the
  // stretch between them isn't repainted.
  EXPECT_EQ(strip.invalidated[0].Width(), 1);
  EXPECT_EQ(strip.invalidated[0].left, 5000);
  EXPECT_EQ(strip.invalidated[1].left, 0);
  // A time this large multiplied by the width would not fit in 64 bits.
  ruler.length = INT64_MAX / 3;
  EXPECT_GE(strip.TimeToX(INT64_MAX / 4), 0) << "no overflow on damaged lengths";
}

TEST(ThumbnailStrip, StepAndFirstMultiples) {
  const LThumbStep s = ThumbnailStep(2000, 500, 80);
  EXPECT_DOUBLE_EQ(s.covered, 340);
  // Of 2000 units on 500 pixels, one thumbnail covers 340. A step of 640 is longer than that, so
  // neighbours don't overlap.
  EXPECT_EQ(s.step, 640);
  EXPECT_EQ(ThumbnailStep(60, 500, 80).step, 10);
  // The whole 64-bit range on one pixel must stop at the limit.
  EXPECT_LE(ThumbnailStep(INT64_MAX, 1, 80).step, kThumbMaxStep);
  EXPECT_EQ(FirstMultipleAtOrAfter(641, 640), 1280);
  // A time already on a multiple stays, and a negative one moves up to 0.
  EXPECT_EQ(FirstMultipleAtOrAfter(640, 640), 640);
  EXPECT_EQ(FirstMultipleAtOrAfter(-5, 640), 0);
}

// Scrolls, presses and releases are accepted and not counted.
struct LThumbEvents : LThumbStripListener {
  void OnThumbDrag(int32_t) override { ++drags; }
  void OnThumbScroll(int64_t, int64_t) override {}
  void OnThumbPress(int32_t, int32_t) override {}
  void OnThumbRelease(int32_t, int32_t) override {}
  void OnThumbDoubleClick(int32_t) override { ++doubles; }
  void OnThumbClick() override { ++clicks; }
  int drags = 0, doubles = 0, clicks = 0;
};

TEST(ThumbnailStrip, ClicksAfterTheDoubleClickTime) {
  LPlainRulerView ruler;
  LClipThumbnailStrip strip(&ruler, nullptr);
  LThumbEvents events;
  strip.listener = &events;
  strip.OnLButtonDown(5, 5);
  strip.OnLButtonUp(5, 5);
  // A release alone reports nothing yet, because a second press could still make it a double
  // click.
  EXPECT_EQ(events.clicks, 0);
  strip.OnTimer(kThumbClickTimer);
  EXPECT_EQ(events.clicks, 1) << "once, after the double-click time";

  strip.OnLButtonDown(5, 5);
  strip.OnLButtonUp(5, 5);
  strip.OnLButtonDblClk(5, 5);  // kills the click timer
  strip.OnLButtonUp(5, 5);
  EXPECT_EQ(events.clicks, 1);
  EXPECT_EQ(events.doubles, 1);

  strip.OnLButtonDown(5, 5);
  // The time runs out with the button still down, so the click waits for the release.
  strip.OnTimer(kThumbClickTimer);
  EXPECT_EQ(events.clicks, 1);
  strip.OnLButtonUp(5, 5);
  EXPECT_EQ(events.clicks, 2) << "a long press clicks on release";
}

TEST(ThumbnailStrip, PlansWithinTheViewAndNoneOnAThinStrip) {
  LPlainRulerView ruler;
  ruler.length = 100000;
  ruler.width = 500;
  // The same scale as in the step test, 2000 units on 500 pixels, so the planned times fall on
  // multiples of 640.
  ruler.SetRange(0, 2000);
  LClipThumbnailStrip strip(&ruler, nullptr);
  LStripThumbClip clip{0, 100000, 100000};
  strip.SetClip(&clip);
  // Two pixels of height leave no room for a picture.
  EXPECT_TRUE(strip.PlanThumbnails(500, 2, 0, 500).empty());
  const auto plan = strip.PlanThumbnails(500, 47, 0, 500);
  ASSERT_FALSE(plan.empty());
  for (const LThumbPlacement& p : plan) {
    EXPECT_EQ(p.time % 640, 0);
    EXPECT_TRUE(p.inner);
  }
  // The in point lies far beyond the view; walking there step by step from the start would take
  // practically forever.
  LStripThumbClip damaged{INT64_MAX / 2, INT64_MAX - 1, INT64_MAX};
  strip.SetClip(&damaged);
  EXPECT_LT(strip.PlanThumbnails(500, 47, 0, 500).size(), 100u) << "a damaged in point ends quickly";
}

class LShiftOverlay : public LPositionOverlay {
 public:
  bool ShiftDown() const override { return shift; }
  bool shift = false;
};

TEST(PositionOverlay, SnapsLimitsAndLocks) {
  LShiftOverlay o;
  o.picture = {0, 0, 200, 100};
  o.OnPress(100, 50);
  // Offsets are fractions of the picture: 8 / 200 = 0.04 is within snapping distance of 0, and 9 /
  // 200 = 0.045 below stays because Shift is held.
  o.OnDrag(108, 50);  // 0.04: snaps to the centre
  EXPECT_FLOAT_EQ(o.offX, 0.0f);
  o.shift = true;
  o.OnDrag(109, 50);
  EXPECT_FLOAT_EQ(o.offX, 0.045f) << "Shift turns snapping off";
  o.OnDrag(1000, -1000);
  // The drag asks for 900 / 200 = 4.5 across and -10.5 down; both stop at one picture size.
  EXPECT_FLOAT_EQ(o.offX, 1.0f);
  EXPECT_FLOAT_EQ(o.offY, -1.0f);
  EXPECT_TRUE(o.OnRelease(1000, -1000));
  // The release makes the dragged offset the new reference.
  EXPECT_FLOAT_EQ(o.refX, 1.0f);

  LShiftOverlay locked;
  locked.picture = {0, 0, 200, 100};
  locked.lockX = true;
  locked.OnPress(100, 50);
  locked.OnDrag(180, 80);
  // The lock drops the 80 pixels across, while 30 / 100 = 0.3 down still counts.
  EXPECT_FLOAT_EQ(locked.offX, 0.0f);
  EXPECT_FLOAT_EQ(locked.offY, 0.3f);
  EXPECT_EQ(locked.MovedFrame().left, 0);
  EXPECT_EQ(locked.MovedFrame().top, 30);
  EXPECT_FLOAT_EQ(float(SnapOverlayOffset(0.52, 0.5, false)), 0.5f) << "snaps to the previous position";

  LBandMarker band;
  band.position = 0.5;
  band.thickness = 0.0;
  const LRect r = band.BandIn({0, 0, 100, 100});
  EXPECT_EQ(r.right - r.left, 1) << "at least a pixel thick";
}

TEST(PositionMarker, MarkerColumn) {
  // The last column is 100, and 50 of 100 lies halfway. A length of 0 gives column 0 instead of a
  // division by zero.
  EXPECT_EQ(PositionMarkerX(101, 50, 100), 50);
  EXPECT_EQ(PositionMarkerX(101, 50, 0), 0);
  EXPECT_EQ(PositionMarkerX(4, 1, 2), 2) << "1.5 rounds away from zero";
  EXPECT_GE(PositionMarkerX(1000, INT64_MAX, INT64_MAX), 999);
}

}  // namespace

#include "ui/control/PopupButtonBar.h"
#include "ui/preview/SnapshotSize.h"

namespace {

TEST(PopupButtonBar, FiveSlotsAndPlacement) {
  LPopupButtonBar bar;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(bar.AddButton(uint16_t(100 + i), 2000 + i, u"Split Clip"));
  EXPECT_FALSE(bar.AddButton(200, 2100, u"sixth"));
  EXPECT_EQ(bar.Count(), 5);
  // Slots are 27 pixels wide, so x 30 falls in the second one. At 135, just past the fifth slot,
  // the answer is 0, meaning no command.
  EXPECT_EQ(bar.CommandAt(30, 27), 101);
  EXPECT_EQ(bar.CommandAt(27 * 5, 27), 0);
  const LPopupBarMetrics m{27, 18, 2};
  const LRect nearRight = PlacePopupBar(m, 2, 0, {0, 100, 60, 200}, 90, 150, false);
  // Two buttons need 54 pixels, and to the right of x 90 the area of 60 has no room for them.
  EXPECT_EQ(nearRight.right, 90 - 18) << "flips left of the pointer";
  const LRect roomy = PlacePopupBar(m, 2, 0, {0, 100, 400, 200}, 90, 150, true);
  // There is room on the right here, yet the last argument puts the bar on the left: 90 - 18 - 54
  // = 18.
  EXPECT_EQ(roomy.left, 18);
  EXPECT_EQ(roomy.bottom, 150 - 13);
}

TEST(SnapshotSize, DefaultsAndClamps) {
  const LSnapshotSize d = ClampSnapshotSize(1920, 1080);
  EXPECT_EQ(d.width, 1920);
  EXPECT_EQ(d.height, 1080);
  const LSnapshotSize tiny = ClampSnapshotSize(-5, 0);
  EXPECT_EQ(tiny.width, 16);
  EXPECT_EQ(tiny.height, 16);
  const LSnapshotSize huge = ClampSnapshotSize(1 << 30, 1 << 30);
  // Multiplied in 64 bits, so that unclamped sides of 1 << 30 would show as too large and not wrap
  // round.
  EXPECT_LE(int64_t(huge.width) * huge.height, kSnapshotMaxPixels);
  EXPECT_LE(huge.width, 16384);
}

}  // namespace

#include "ui/control/ImageButton.h"

namespace {

struct LClicks : LImageButtonListener {
  void OnImageButtonClick(int32_t id) override { ids.push_back(id); }
  std::vector<int32_t> ids;
};

TEST(ImageButton, ClicksInsideOnlyAndDoubleClicksTwice) {
  LToggleImageButton button;
  button.width = 20;
  button.height = 20;
  button.controlId = 7;
  LClicks clicks;
  button.listener = &clicks;
  button.OnLButtonDown(5, 5);
  // x 30 is outside the 20-pixel button. The release ends both the pressed and the hot state, but
  // reports no click.
  button.OnLButtonUp(30, 5);
  EXPECT_TRUE(clicks.ids.empty()) << "released outside: nothing";
  EXPECT_FALSE(button.hot);
  EXPECT_FALSE(button.pressed);
  button.OnLButtonDown(5, 5);
  button.OnLButtonUp(5, 5);
  // The system sends this message in place of the second press, so it must work as one.
  button.OnLButtonDblClk(5, 5);
  button.OnLButtonUp(5, 5);
  EXPECT_EQ(clicks.ids, (std::vector<int32_t>{7, 7})) << "a double click is a second press";
  EXPECT_FALSE(button.toggled) << "toggled twice";
  button.OnMouseMove(25, 5);
  EXPECT_FALSE(button.hot);
  // The last pixel inside the button, at its lower right.
  button.OnMouseMove(19, 19);
  EXPECT_TRUE(button.hot);
}

}  // namespace

/*
 * Checks the slider's level arithmetic and the way a user's scroll travels through it. Two tests
 * convert between positions 0 to 100 and decibels on a slider without a window. The third attaches
 * one to a child of a real dialog, sends it the trackbar's scroll messages and compares the stored
 * level, the speaker state and the parent's notifications. The control classes must be registered
 * before the windows are created, and the child must exist before Attach.
 */
#include "ui/control/VolumeSlider.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/WindowBase.h"

namespace {

TEST(VolumeSlider, PositionsMapOntoTheDecibelRange) {
  LVolumeSlider slider;
  struct Case {
    int32_t position;
    int8_t level;
  };
  // One position is worth 0.48 dB, rounded to the nearest level: 99 gives -0.48, so 0, and 98
  // gives -0.96, so -1. Positions outside 0 to 100 are clamped first.
  const Case cases[] = {{0, -48}, {1, -48}, {50, -24}, {100, 0}, {-20, -48}, {250, 0}, {99, 0}, {98, -1}};
  for (const Case& c : cases) EXPECT_EQ(slider.PositionToLevel(c.position), c.level) << c.position;
}

TEST(VolumeSlider, SetLevelClampsAndMovesTheTrackbar) {
  LVolumeSlider slider;
  struct Case {
    int32_t level;
    int32_t position;
    int8_t read;
  };
  // Level -10 lies at 38 / 48 x 100 = 79.17, so 79. Levels of -48 and below sit at position 0 and
  // read back as -127, although PositionToLevel(0) itself gives -48.
  const Case cases[] = {{-10, 79, -10}, {5, 100, 0}, {-48, 0, -127}, {-127, 0, -127}, {-300, 0, -127}, {-24, 50, -24}};
  for (const Case& c : cases) {
    slider.SetLevel(c.level);
    EXPECT_EQ(slider.LevelToPosition(), c.position) << c.level;
    EXPECT_EQ(slider.GetLevel(), c.read) << c.level;
  }
}

// A dialog with the slider as its "LPC" item 1683; the dialog records the
// notifications its child sends.
class Host final : public LWindow {
 public:
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The low word of wparam holds the control's id, the high word its notification code.
    if (message == WM_COMMAND && (wparam & 0xFFFF) == 1683) commands.push_back(static_cast<uint32_t>(wparam >> 16));
    return LWindow::DialogProc(message, wparam, lparam);
  }
  std::vector<uint32_t> commands;
};

const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 40, u"", 0, nullptr, 0};

TEST(VolumeSlider, UserScrollsNotifyTheParentAndMoveTheSpeakerState) {
  PlatformRegisterStandardControls();
  RegisterLpcWindowClass();
  Host host;
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc, reinterpret_cast<int64_t>(&host));
  ASSERT_TRUE(PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 160, 24, host.hwnd, 1683,
                                   nullptr));
  LVolumeSlider slider;
  slider.Attach(&host, 1683);
  ASSERT_NE(slider.trackbar, 0u);
  slider.SetLevel(0);
  EXPECT_EQ(slider.speakerState, 3);
  EXPECT_TRUE(host.commands.empty());  // SetLevel does not notify
  struct Case {
    int32_t position;
    int32_t state;
    int8_t level;
  };
  const int32_t repaintsBefore = slider.speakerRepaints;
  // The pairs straddle the points where the speaker changes: 66 to 65, 33 to 32 and 1 to 0.
  // Position 1 rounds to -48 and therefore reads as -127, yet still shows state 1.
  for (const Case& c : {Case{66, 3, -16}, Case{65, 2, -17}, Case{33, 2, -32}, Case{32, 1, -33}, Case{1, 1, -127},
                        Case{0, 0, -127}}) {
    // TBM_SETPOS sends no scroll message of its own, so the WM_HSCROLL of a drag follows by hand
    // with the position in its high word.
    PlatformSendMessage(slider.trackbar, TBM_SETPOS, 1, c.position);
    PlatformSendMessage(slider.hwnd, WM_HSCROLL, static_cast<uint64_t>(c.position) << 16 | TB_THUMBTRACK,
                        static_cast<int64_t>(slider.trackbar));
    EXPECT_EQ(slider.speakerState, c.state) << c.position;
    EXPECT_EQ(slider.GetLevel(), c.level) << c.position;
    EXPECT_TRUE(slider.dragging);
  }
  EXPECT_EQ(slider.speakerRepaints - repaintsBefore, 3);  // only the changes repaint
  // The parent hears of all six scrolls, including those that leave the speaker state as it was.
  EXPECT_EQ(host.commands, std::vector<uint32_t>(6, kVolumeChanged));
  // Home and End move the bar but leave the stored level and the parent alone.
  PlatformSendMessage(slider.trackbar, TBM_SETPOS, 1, 100);
  PlatformSendMessage(slider.hwnd, WM_HSCROLL, TB_BOTTOM, static_cast<int64_t>(slider.trackbar));
  EXPECT_EQ(slider.GetLevel(), -127);
  EXPECT_EQ(host.commands.size(), 6u);
  PlatformDestroyWindow(host.hwnd);
}

}  // namespace

// The sound device combos, filled from a registered device list.
#include "ui/control/SoundDeviceCombos.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "audio/SoundDevice.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kInputCombo = 201;
constexpr int32_t kChannelCombo = 202;

// Stands in for the system's device list, so the combos get the same entries on any machine. The
// output combo shows the first string of its hint, hw:0,0, while the input combo shows the second,
// Stereo Mic.
void Hints(bool output, std::vector<LSoundHint>* hints) {
  if (output) {
    *hints = {{"hw:0,0", "Speakers"}};
  } else {
    *hints = {{"", "Unnamed"}, {"roduvido-test-no-such-pcm", "Stereo Mic"}};
  }
}

class LComboPage final : public LWindow {};

class SoundDeviceCombos : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    // The lister is registered before any combo is filled, since the fill functions take no device
    // list of their own.
    SetSoundHintLister(&Hints);
    const uint32_t child = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
    const LDialogTableItem items[] = {
        {kComboBoxClassName, kSoundOutputComboId, u"", child, 0, 7, 7, 150, 80},
        {kComboBoxClassName, kInputCombo, u"", child, 0, 7, 27, 150, 80},
        {kComboBoxClassName, kChannelCombo, u"", child, 0, 7, 47, 150, 80},
    };
    LDialogTable table;
    table.style = WS_POPUP | WS_CAPTION;
    table.cx = 170;
    table.cy = 70;
    // The table only points at the local array, so it has to be compiled while the array is still
    // in scope.
    table.items = items;
    table.itemCount = static_cast<int32_t>(std::size(items));
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    // Called before the dialog exists, so the page is created with the dark theme already off.
    page.DisableDarkTheme();
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&page));
    // Creation sets the handle through the page passed as the parameter; without it the combos
    // below could not be reached.
    ASSERT_NE(page.hwnd, 0u);
  }
  void TearDown() override {
    if (page.hwnd) PlatformDestroyWindow(page.hwnd);
    // The lister is shared by the whole process, so Hints is taken out again before other tests
    // run.
    SetSoundHintLister(nullptr);
  }
  // A negative count makes the loop run zero times and gives an empty list. CB_GETLBTEXT takes no
  // buffer size, so an entry, with its terminator, has to fit in 260 units.
  std::vector<std::u16string> Entries(int32_t id) {
    std::vector<std::u16string> out;
    const int64_t n = PlatformSendDlgItemMessage(page.hwnd, id, CB_GETCOUNT, 0, 0);
    for (int64_t i = 0; i < n; ++i) {
      char16_t text[260] = {};
      PlatformSendDlgItemMessage(page.hwnd, id, CB_GETLBTEXT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(text));
      out.push_back(text);
    }
    return out;
  }
  // Gives the zero-based index of the selected entry, or -1 when none is selected, as usual for
  // CB_GETCURSEL.
  int64_t Selection(int32_t id) { return PlatformSendDlgItemMessage(page.hwnd, id, CB_GETCURSEL, 0, 0); }

  LComboPage page;
};

TEST_F(SoundDeviceCombos, TheOutputComboListsDirectSoundDevicesAndSelectsTheDescriptor) {
  LSoundDevice device;
  // Index 0 is the default playback device, so 1 selects the first device that comes from Hints.
  device.listIndex = 1;
  FillSoundOutputCombo(&page, device);
  EXPECT_EQ(Entries(kSoundOutputComboId),
            (std::vector<std::u16string>{u"[DirectSound] Default Playback Device", u"[DirectSound] hw:0,0"}));
  EXPECT_EQ(Selection(kSoundOutputComboId), 1);
}

TEST_F(SoundDeviceCombos, AnUnnamedInputShowsUnknownAndAStereoInputHasLeftAndRight) {
  LSoundInputDevice device;
  device.kind = 2;
  device.listIndex = 4;
  device.channelEntry = 1;
  FillSoundInputCombos(&page, kInputCombo, kChannelCombo, device);
  const std::vector<std::u16string> inputs = Entries(kInputCombo);
  // Stops the test before entries 1 and 4 are read from a list that is too short.
  ASSERT_GE(inputs.size(), 5u);
  EXPECT_EQ(inputs[1], u"(Unknown Device)");
  EXPECT_EQ(inputs[4], u"[CoreAudio] Stereo Mic");
  // The selection follows the descriptor's listIndex, and channelEntry picks the channel in the
  // same zero-based way: 1 is the second entry, Channel 2: Right.
  EXPECT_EQ(Selection(kInputCombo), 4);
  EXPECT_EQ(Entries(kChannelCombo), (std::vector<std::u16string>{u"Channel 1: Left", u"Channel 2: Right"}));
  EXPECT_EQ(Selection(kChannelCombo), 1);
}

TEST_F(SoundDeviceCombos, AnEmptyDeviceComboLeavesTheChannelComboAlone) {
  // The marker entry shows whether the call touches the channel combo. The input combo was never
  // filled, so there is no device whose channels could be listed, and the marker must survive.
  PlatformSendDlgItemMessage(page.hwnd, kChannelCombo, CB_ADDSTRING, 0, reinterpret_cast<int64_t>(u"kept"));
  FillSoundInputChannelCombo(&page, kInputCombo, kChannelCombo);
  EXPECT_EQ(Entries(kChannelCombo), (std::vector<std::u16string>{u"kept"}));
}

}  // namespace

/*
 * Fills combo boxes with sound outputs, inputs and an input's channel entries through messages to
 * the dialog's items. Order carries meaning for the inputs: an entry's position is the device or
 * channel index used to query it. The device combo must therefore be filled and selected before
 * the channel combo, which takes its device from that selection.
 */
#include "ui/control/SoundDeviceCombos.h"

#include <string>
#include <vector>

#include "audio/SoundDevice.h"
#include "platform/Dialog.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/ControlLists.h"
#include "ui/window/WindowBase.h"

namespace {

// Inputs past this are not looked for: the list ends long before.
constexpr int32_t kMostInputs = 256;

int64_t ComboMessage(LWindowBase* dialog, int32_t id, uint32_t message, uint64_t wparam) {
  return PlatformSendDlgItemMessage(dialog->hwnd, id, message, wparam, 0);
}

}  // namespace

void FillSoundOutputCombo(LWindowBase* dialog, const LSoundDevice& device) {
  ClearComboBoxItems(dialog, kSoundOutputComboId);
  std::vector<std::u16string> names;
  ListDirectSoundNames(&names);
  for (const std::u16string& name : names) {
    const std::u16string entry = u"[DirectSound] " + name;
    AddComboBoxString(dialog, kSoundOutputComboId, entry.c_str());
  }
  // Selecting comes after filling, because the index refers to an entry that must already exist.
  ComboMessage(dialog, kSoundOutputComboId, CB_SETCURSEL, static_cast<uint64_t>(device.listIndex));
}

void FillSoundInputCombo(LWindowBase* dialog, int32_t comboId, const LSoundInputDevice& device) {
  ClearComboBoxItems(dialog, comboId);
  for (int32_t index = 0; index < kMostInputs; ++index) {
    std::u16string name = GetSoundInputName(index);
    // An unnamed input is still an entry (it has channel entries); past the
    // list there are none.
    if (name.empty()) {
      if (CountSoundInputChannels(index) <= 0) break;
      // Giving the nameless input an entry keeps later positions equal to their device index: if
      // input 1 has no name, input 2 still sits at position 2.
      name = u"(Unknown Device)";
    }
    AddComboBoxString(dialog, comboId, name.c_str());
  }
  ComboMessage(dialog, comboId, CB_SETCURSEL, static_cast<uint64_t>(device.listIndex));
}

void FillSoundInputChannelCombo(LWindowBase* dialog, int32_t deviceComboId, int32_t channelComboId) {
  if (ComboMessage(dialog, deviceComboId, CB_GETCOUNT, 0) <= 0) return;
  int64_t index = ComboMessage(dialog, deviceComboId, CB_GETCURSEL, 0);
  if (index < 0) index = 0;
  ClearComboBoxItems(dialog, channelComboId);
  const int32_t count = CountSoundInputChannels(static_cast<int32_t>(index));
  for (int32_t entry = 0; entry < count; ++entry) {
    const std::u16string name = GetSoundInputChannelName(static_cast<int32_t>(index), entry);
    // Stopping here, not skipping, keeps each position equal to its channel entry.
    if (name.empty()) break;
    AddComboBoxString(dialog, channelComboId, name.c_str());
  }
  ComboMessage(dialog, channelComboId, CB_SETCURSEL, 0);
}

void FillSoundInputCombos(LWindowBase* dialog, int32_t deviceComboId, int32_t channelComboId,
                          const LSoundInputDevice& device) {
  FillSoundInputCombo(dialog, deviceComboId, device);
  FillSoundInputChannelCombo(dialog, deviceComboId, channelComboId);
  // Must come last, since filling the channel combo selects entry 0.
  ComboMessage(dialog, channelComboId, CB_SETCURSEL, static_cast<uint64_t>(device.channelEntry));
}

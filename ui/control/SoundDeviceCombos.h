// Combo boxes of the sound devices: the options page's output list, and an
// input list with the chosen input's channel entries beside it.
#pragma once

#include <cstdint>

class LWindowBase;
struct LSoundDevice;
struct LSoundInputDevice;

// The output combo of the options page.
inline constexpr int32_t kSoundOutputComboId = 115;

// Empties combo 115 of the dialog, adds "[DirectSound] %s" for every
// DirectSound device and selects the descriptor's list index.
void FillSoundOutputCombo(LWindowBase* dialog, const LSoundDevice& device);
// Empties the combo, adds the input list in order ("(Unknown Device)" for
// an input without a name) and selects the descriptor's list index.
void FillSoundInputCombo(LWindowBase* dialog, int32_t comboId, const LSoundInputDevice& device);
// The channel entries of the input selected in the device combo (entry 0
// when none is selected; nothing happens when the device combo is empty),
// up to the first empty name, with entry 0 selected.
void FillSoundInputChannelCombo(LWindowBase* dialog, int32_t deviceComboId, int32_t channelComboId);
// Both combos, then the descriptor's channel entry selected.
void FillSoundInputCombos(LWindowBase* dialog, int32_t deviceComboId, int32_t channelComboId,
                          const LSoundInputDevice& device);

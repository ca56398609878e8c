// The A/B feature switches that change what clips write and answer. Each is
// asked once per process and remembered.
#pragma once

// "Xs1c": clip records carry the saved audio keys "hclaw" and "lenclaw".
bool IsSavedAudioKeysSwitchOn();
// "BJyb": a picture with any transparent pixel counts as transparent.
bool IsAnyTransparencySwitchOn();

// "GD9d": text records carry the shadow radius, offset, orientation and opacity.
bool IsShadowKeysSwitchOn();
// "Orcg": text records' background rounding is read.
bool IsRoundedBackgroundSwitchOn();
void SetTextSwitchesForTesting(int shadowKeys, int roundedBackground);
// "UBLf": new text clips take the remembered word wrap.
bool IsTextWrapSwitchOn();
void SetTextWrapSwitchForTesting(int textWrap);

// Test seam: fixes the answers (0 off, 1 on); -1 gives the switch its say again.
void SetClipSwitchesForTesting(int savedAudioKeys, int anyTransparency);

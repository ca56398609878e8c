// The A/B feature switches that change what clips write and answer. Each is
// asked once per process and remembered.
#pragma once

// "Xs1c": clip records carry the saved audio keys "hclaw" and "lenclaw".
bool IsSavedAudioKeysSwitchOn();
// "BJyb": a picture with any transparent pixel counts as transparent.
bool IsAnyTransparencySwitchOn();

// Test seam: fixes the answers (0 off, 1 on); -1 gives the switch its say again.
void SetClipSwitchesForTesting(int savedAudioKeys, int anyTransparency);

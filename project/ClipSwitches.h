// The A/B feature switches that change what clips write and answer. Each is
// asked once per process and remembered.
#pragma once

// "Xs1c": clip records carry the saved audio keys "hclaw" and "lenclaw".
bool IsSavedAudioKeysSwitchOn();
// "BJyb": a picture with any transparent pixel counts as transparent.
bool IsAnyTransparencySwitchOn();

// Test seam: fixes the remembered answers (-1 forgets them, so the next
// question asks the switch again).
void SetClipSwitchesForTesting(int savedAudioKeys, int anyTransparency);

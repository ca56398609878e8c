// The A/B switches that change which style keys a subtitle cue's record
// carries. Each is asked once per process; the shadow keys share "GD9d"
// with text clips (project/ClipSwitches.h).
#pragma once

struct LSubtitleRecordSwitches {
  bool roundedBackground = false;  // "Q1kl": "roundedbackground"
  bool shadowKeys = false;         // "GD9d": shadow colour, radius, offset, orientation
  bool shadowOpacity = false;      // "XDae": "shadowopacity"
};

LSubtitleRecordSwitches GetSubtitleRecordSwitches();
// Test seam: fixes "Q1kl" and "XDae" (0 off, 1 on; -1 gives them their say
// again); "GD9d" is fixed through SetTextSwitchesForTesting.
void SetSubtitleSwitchesForTesting(int roundedBackground, int shadowOpacity);

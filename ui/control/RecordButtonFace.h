// The face of the recording dialogs' record button: a vertical gradient
// under a dark frame with a circle in the middle, red while recording
// where the red variant is on.
#pragma once

#include <cstdint>

class LDrawContext;

inline constexpr int32_t kRecordButtonItem = 7010;
inline constexpr int32_t kRecordCirclePicture = 2642;
inline constexpr int32_t kRecordCircleRedPicture = 2643;

// The gradient's top and bottom colours (COLORREF) for the states.
struct LRecordFaceColours {
  uint32_t top = 0, bottom = 0;
};
LRecordFaceColours RecordFaceColours(bool red, bool hot, bool down);

// Paints over the context's paint rectangle; diameter is the circle's.
// down follows the primary button (while recording only where the "BWzf"
// variant is on); red is recording with the "Fqeg" variant on.
void DrawRecordButtonFace(LDrawContext& context, bool recording, bool hot, int32_t diameter);

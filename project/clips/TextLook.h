// LTextLook: how a rich text is placed and decorated over a frame, apart
// from its characters and fonts; its one-line parameter string ("ofX=..."
// up to "txO=..."), its defaults from the "RichTextOverlay" settings, and
// the clamps that keep values read from outside drawable.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// The look the text drawing receives as a whole.
struct LTextLook {
  float offsetX = 0.0f;  // fractions of the frame
  float offsetY = 0.0f;
  int32_t horizontalMargin = 0;  // percent
  int32_t verticalMargin = 0;
  int32_t horizontalAlign = 1;  // 0 left, 1 centre, 2 right
  int32_t verticalAlign = 1;    // 0 top, 1 middle, 2 bottom
  bool border = true;
  bool shadow = false;
  int32_t borderColour = 0;
  int32_t shadowColour = 0;
  float outlineScale = 0.05f;
  int32_t backgroundMode = 0;  // 0 none, 1 box, 2 full frame, 3 to 6 bubbles
  int32_t backgroundColour = 0;
  uint8_t backgroundOpacity = 255;
  float backgroundRounding = 0.0f;
  int32_t scrollingMode = 0;
  float rotation = 0.0f;  // not stored in the record
  bool wrap = false;
  float textOpacity = 1.0f;
  double shadowRadius = 0.0;  // per cent of 0.66 x the glyph size; 0 sharp
  float shadowOffset = 0.0f;
  float shadowOrientation = 315.0f;
  uint8_t shadowOpacity = 153;

  // Every field; floats within their epsilon, the radius within a double's.
  bool Equals(const LTextLook& other) const;
};

// The look from settings section "RichTextOverlay" (absent values give the
// overlay defaults: centred, top, no border, outline scale 0.05).
void ReadTextOverlayDefaults(LTextLook* look);
// Replaces out with the parameter string.
void WriteTextOverlayParams(const LTextLook& look, LStringA* out);
// Sets every field from its key or from its default; unknown keys are
// ignored, and what is read is clamped (ClampTextLook).
void ReadTextOverlayParams(LTextLook* look, const char* text);
// Non-finite offsets and rotation become 0; a shadow radius above 0 lies in
// 1..50 (0 and below, or not finite: 0, a sharp shadow); the outline scale
// lies in 0.01..0.5.
void ClampTextLook(LTextLook* look);

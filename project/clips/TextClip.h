// LTextClip: a formatted text drawn over the picture (clip type 4): its
// rich text document and its look (position, margins, alignment, outline,
// shadow, background box, scrolling, wrapping, opacity), with the record
// and the older record forms it still reads.
#pragma once

#include <cstdint>

#include "project/clips/Clip.h"
#include "project/clips/RichText.h"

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
  double shadowRadius = 0.0;
  float shadowOffset = 0.0f;
  float shadowOrientation = 315.0f;
  uint8_t shadowOpacity = 153;
};

class LTextClip : public LClip {
 public:
  // White Arial of size 10, centred, outlined; no text.
  LTextClip();
  LTextClip(const LTextClip& other);

  LClip* Clone() const override;
  // Only from another text clip: the base state, the look, the document
  // and the placement time.
  void CopyFrom(const LClip& other, bool withEffects) override;
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;
  // The look keys; in full mode the document as RTF, in description mode
  // its run tables and text.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;

  void ResetFormat();
  void SetText(const char16_t* value);
  void SetScrollingMode(int32_t mode);
  // The look and the document alike (border, rotation and wrap aside).
  bool HasSameLook(const LTextClip& other) const;

  // Parts of the record.
  void WriteRunTables(LStringA* text) const;
  void ReadRunTables(const LParamMap& map);
  void ReadLegacyFormat(const LParamMap& map);
  void ReadLook(const LParamMap& map);

  int64_t placementTime = 0;
  bool placementTimeSet = false;
  LRichText document;
  LTextLook look;
};

// LTextClip: a formatted text drawn over the picture (clip type 4): its
// rich text document and its look (position, margins, alignment, outline,
// shadow, background box, scrolling, wrapping, opacity), with the record
// and the older record forms it still reads.
#pragma once

#include <cstdint>

#include "project/clips/Clip.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"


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

// LSimpleTextOverlayEffect (Simple Text Overlay): a rich text drawn over the
// clip with a text look. The class keeps the document (written as RTF) and
// the look; the text subsystem builds its node through the node factory.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "project/Effect.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"

class LSimpleTextOverlayEffect final : public LEffect {
 public:
  // "Title Text" in white Arial at size 20; the look from the settings.
  LSimpleTextOverlayEffect();
  LSimpleTextOverlayEffect(const LSimpleTextOverlayEffect& other);
  LEffect* Clone() const override { return CheckedNew<LSimpleTextOverlayEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // Type, look, and byte-identical RTF of the two documents (the documents
  // themselves while no RTF writer is registered).
  bool Equals(const LEffect& other) const override;
  // A scrolling text moves over the clip.
  bool HasKeyframes() const override { return look.scrollingMode != 0; }
  // "rtf" then "settings"; nothing when the RTF cannot be made.
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;

  LRichText document;
  LTextLook look;
};

// LTextOverlaySource: the frame node that draws a rich text over every frame
// of its upstream with a text look: background box or speech bubble, soft
// shadow, outline and fill, rotation and scrolling over the node's length.
// The layout is made on the first frame and kept; frames leave as BGRA32
// (an empty document leaves them as they are).
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"
#include "text/OverlayLayout.h"

class LDrawingSurface;

class LTextOverlaySource : public LFrameFilter {
 public:
  // Copies the document and the look (clamped).
  LTextOverlaySource(const LFrameSourcePtr& upstream, const LRichText& document, const LTextLook& look);

  // False when the upstream read fails (the frame is then not drawn on).
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  float GetOpacity() const { return look_.textOpacity; }

  // Draws the text on the frame for its time.
  void RenderOverlay(LVideoFrame& frame);
  const LOverlayLayout& Layout() const { return layout_; }
  const LOverlayRect& Block() const { return block_; }

 private:
  void MakeLayout(int32_t width, int32_t height);
  void DrawOverlay(LDrawingSurface& surface, float x, float y, int32_t width, int32_t height, int32_t originX,
                   int32_t originY);
  void DrawShadows(LDrawingSurface& surface, float x, float y, int32_t width, int32_t height, uint8_t textAlpha);

  LRichText text_;
  LTextLook look_;
  LOverlayLayout layout_;
  LOverlayRect block_;
  float reach_ = 0.0f;  // how far outline and shadows reach beyond the block
  bool laidOut_ = false;
};

// Where the layout's origin goes on a width x height frame at the time:
// offsets, margins, alignment and the scrolling direction's move (progress
// time / (length - one frame); 0 when that span is not positive).
void PlaceOverlayBlock(const LTextLook& look, const LOverlayRect& block, int32_t width, int32_t height,
                       int64_t timeMs, int64_t lengthMs, double frameRate, float* x, float* y);

// The box corner radius: block height x min(rounding, 1) x 0.5 for a
// positive rounding, else 0.
float GetBackgroundCornerRadius(const LTextLook& look, const LOverlayRect& block);
// The background box (rounded, with the bubble tip of types 3 to 6) of the
// block.
void AddBackgroundShape(const LTextLook& look, const LOverlayRect& block, LSurfacePath* path);

// A new node of the text over the upstream (the shared null source when it
// cannot be made).
LFrameSourcePtr CreateTextOverlaySource(const LFrameSourcePtr& upstream, const LRichText& document,
                                        const LTextLook& look);

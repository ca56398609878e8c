// LRenderNodes: the frame node factory the project model's clips build their
// frame graphs with, filled from this folder's nodes (registered at start-up
// by RegisterRenderHooks). Kinds whose drawing lives elsewhere stay null.
#pragma once

#include "project/RenderNodes.h"

class LRenderNodes : public LRenderNodeFactory {
 public:
  LFrameSourcePtr CreateCachedFrameSource(uint16_t id) override;
  LFrameSourcePtr WrapWithVideoCache(uint16_t id, const LFrameSourcePtr& source) override;
  LFrameSourcePtr CreateRangeFilter(const LFrameSourcePtr& source, int64_t start, int64_t end) override;
  LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                           uint8_t quality) override;
  LFrameSourcePtr AdaptFrameRate(const LFrameSourcePtr& source, double rate, int64_t start, int64_t end) override;
  LFrameSourcePtr CreateFixedRateFrameSource(const LFrameSourcePtr& source, double rate, int64_t start) override;
  // The chain filter of RenderHooks.h over a chain made of the list (freed
  // here).
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, LEffect* effects,
                                          const LRenderOutput& output) override;
  LFrameSourcePtr CreateSpeedFrameSource(const LFrameSourcePtr& source, double speed, bool insertTransitionFrames,
                                         int32_t audioSampleRate) override;
  LFrameSourcePtr ConvertPixelFormat(const LFrameSourcePtr& source, int32_t pixelFormat) override;
  LFrameSourcePtr CreateFadeInFilter(const LFrameSourcePtr& source, int64_t fadeMs) override;
  // The registered media opener's frames cut to the duration, laid out
  // again when the clip's stereo layout is not the wanted one.
  LFrameSourcePtr CreateFileClipFrameSource(const char16_t* path, int32_t stereoFormat, int32_t stereoMode,
                                            bool stereoStretch, int64_t duration) override;
  LFrameSourcePtr CreateSolidFrameSource(const LRenderOutput& output, uint32_t colour, uint8_t alpha,
                                         int64_t duration) override;
  // The gradient of a blank clip, drawn once and given at every frame time.
  LFrameSourcePtr CreateGradientFrameSource(const LRenderOutput& output, const uint32_t* colours,
                                            const float* positions, int32_t count, const float from[2],
                                            const float to[2], int64_t duration, int32_t gradientType) override;
  // The registered pattern (render/RenderHooks.h) at every frame time of
  // the duration; null without one.
  LFrameSourcePtr CreatePatternFrameSource(const LRenderOutput& output, int32_t resourceId, double scale, bool smooth,
                                           int64_t duration) override;
  // Null: captions are drawn by their own subsystem.
  LFrameSourcePtr CreateCaptionFrameSource(const LRenderOutput& output, uint32_t background, const char16_t* text,
                                           int32_t secondLineStart, int32_t firstSize, int32_t secondSize,
                                           int64_t duration) override;
  // The registered transition mix (a hard cut without one): A from 0 to
  // lengthA, B from lengthA on.
  LFrameSourcePtr CreateTransitionSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b,
                                         const LTransition& transition, const LRenderOutput& output,
                                         int64_t lengthA) override;
  LFrameSourcePtr CreateCropNode(const LFrameSourcePtr& source, int32_t x, int32_t y, int32_t width,
                                 int32_t height) override;
  LFrameSourcePtr CreatePadNode(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                uint32_t colour) override;
  // The registered text overlay (render/RenderHooks.h) over transparent
  // frames of the clip's length; null without one.
  LFrameSourcePtr CreateTextFrameSource(const LRenderOutput& output, const LTextClip& clip, int64_t duration,
                                        bool still) override;
  // The registered title generator (render/RenderHooks.h); null without one.
  LFrameSourcePtr CreateTitleFrameSource(const LRenderOutput& output, const LTitleClip& clip,
                                         int64_t duration) override;
  LFrameSourcePtr CreateTransitionSpanSource(LProject* project, const LTransitionCacheJob& job,
                                             const LRenderOutput& output, double quality) override;
  LFrameSourcePtr CreateTimeWindow(const LFrameSourcePtr& source, int64_t start, int64_t duration) override;
  LFrameSourcePtr LimitFrameRate(const LFrameSourcePtr& source, double rate) override;
};

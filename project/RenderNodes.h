// What a clip needs of the sequence renderer to build its frame node: the
// output description and render settings the renderer passes down, and the
// factory of the nodes (cache, range, rate, scaling, effect and speed
// nodes; the cache's own state is in VideoCache.h). The render layer registers the real factory at start-up; tests
// register a recording double. Without one every node is the null source.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "project/Handles.h"

class LEffect;
class LProject;
class LTransition;
class LTextClip;
class LTitleClip;

// A transition to render ahead of playback: the renderer builds its frames
// from the sequence's track around it.
struct LTransitionCacheJob {
  LHandle sequence = 0;
  LHandle track = 0;
  LHandle transition = 0;
  LHandle clipA = 0;
};

// The output the renderer asks for.
struct LRenderOutput {
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 30.0;
  double keyRate = 0.0;   // the rate for keyframe ranges; 0 unset
  bool keyRange = false;  // render only the keyframe range of a chain
};

// How the renderer asks for it.
struct LRenderSettings {
  int32_t stereoMode = 0;
  int64_t time = 0;  // the request time, ms
  bool stereoPassThrough = false;
  uint8_t quality = 0;  // scaling quality
  int32_t fitMode = 0;  // 0 stretch, 1 crop to the output's proportions, 2 scale, 3 pad
  uint32_t padColour = 0;
  double qualityValue = 0.0;
  bool useCache = true;  // whether clips render through the video cache
};

class LRenderNodeFactory {
 public:
  virtual ~LRenderNodeFactory() = default;
  // The frames stored under the id.
  virtual LFrameSourcePtr CreateCachedFrameSource(uint16_t id) = 0;
  // Id 0: the source; a complete id: its cached frames; else a node that
  // stores the source's frames under the id while passing them on.
  virtual LFrameSourcePtr WrapWithVideoCache(uint16_t id, const LFrameSourcePtr& source) = 0;
  // The part [start, end) of the source.
  virtual LFrameSourcePtr CreateRangeFilter(const LFrameSourcePtr& source, int64_t start, int64_t end) = 0;
  virtual LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                                   uint8_t quality) = 0;
  // The source at the rate from start to end (ms): the keyframe range.
  virtual LFrameSourcePtr AdaptFrameRate(const LFrameSourcePtr& source, double rate, int64_t start, int64_t end) = 0;
  virtual LFrameSourcePtr CreateFixedRateFrameSource(const LFrameSourcePtr& source, double rate, int64_t start) = 0;
  // Applies the effects (the node takes the list) at the output.
  virtual LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, LEffect* effects,
                                                  const LRenderOutput& output) = 0;
  virtual LFrameSourcePtr CreateSpeedFrameSource(const LFrameSourcePtr& source, double speed,
                                                 bool insertTransitionFrames, int32_t audioSampleRate) = 0;
  virtual LFrameSourcePtr ConvertPixelFormat(const LFrameSourcePtr& source, int32_t pixelFormat) = 0;
  // Ramps the frames' alpha from 0 to full over the first fadeMs.
  virtual LFrameSourcePtr CreateFadeInFilter(const LFrameSourcePtr& source, int64_t fadeMs) = 0;
  // A media file's frames for the played duration, with its stereoscopic
  // layout (stereoMode -1: none).
  virtual LFrameSourcePtr CreateFileClipFrameSource(const char16_t* path, int32_t stereoFormat, int32_t stereoMode,
                                                    bool stereoStretch, int64_t duration) = 0;
  // Generated pictures for duration (ms) at the output.
  virtual LFrameSourcePtr CreateSolidFrameSource(const LRenderOutput& output, uint32_t colour, uint8_t alpha,
                                                 int64_t duration) = 0;
  // A gradient through count stops (colours with alpha in the top byte,
  // positions 0 to 1) from one point to another (fractions of the picture).
  virtual LFrameSourcePtr CreateGradientFrameSource(const LRenderOutput& output, const uint32_t* colours,
                                                    const float* positions, int32_t count, const float from[2],
                                                    const float to[2], int64_t duration, int32_t gradientType) = 0;
  // A pattern picture (an image resource of the program) tiled at a scale.
  virtual LFrameSourcePtr CreatePatternFrameSource(const LRenderOutput& output, int32_t resourceId, double scale,
                                                   bool smooth, int64_t duration) = 0;
  // A caption (two lines of text, Arial, in white) drawn over a solid
  // colour: the picture of an empty placeholder.
  virtual LFrameSourcePtr CreateCaptionFrameSource(const LRenderOutput& output, uint32_t background,
                                                   const char16_t* text, int32_t secondLineStart, int32_t firstSize,
                                                   int32_t secondSize, int64_t duration) = 0;
  // Two sources mixed by a transition of the type with its record, its
  // three durations and the length of the first source.
  virtual LFrameSourcePtr CreateTransitionSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b,
                                                 const LTransition& transition, const LRenderOutput& output,
                                                 int64_t lengthA) = 0;
  // The part width × height at (x, y) of every frame.
  virtual LFrameSourcePtr CreateCropNode(const LFrameSourcePtr& source, int32_t x, int32_t y, int32_t width,
                                         int32_t height) = 0;
  // Every frame centred on a width × height frame of the colour.
  virtual LFrameSourcePtr CreatePadNode(const LFrameSourcePtr& source, int32_t width, int32_t height,
                                        uint32_t colour) = 0;
  // A text clip's document drawn with its look over transparent frames (a
  // single still frame when still).
  virtual LFrameSourcePtr CreateTextFrameSource(const LRenderOutput& output, const LTextClip& clip, int64_t duration,
                                                bool still) = 0;
  // A title clip drawn by its title type.
  virtual LFrameSourcePtr CreateTitleFrameSource(const LRenderOutput& output, const LTitleClip& clip,
                                                 int64_t duration) = 0;
  // The frames of a transition on its track's time line.
  virtual LFrameSourcePtr CreateTransitionSpanSource(LProject* project, const LTransitionCacheJob& job,
                                                     const LRenderOutput& output, double quality) = 0;
  // Shows the source from start for duration (ms).
  virtual LFrameSourcePtr CreateTimeWindow(const LFrameSourcePtr& source, int64_t start, int64_t duration) = 0;
  // At most the rate's frames a second.
  virtual LFrameSourcePtr LimitFrameRate(const LFrameSourcePtr& source, double rate) = 0;
};

// Registers the factory (null removes it); the caller keeps ownership.
void SetRenderNodeFactory(LRenderNodeFactory* factory);
LRenderNodeFactory* GetRenderNodeFactory();

// The effect types that need the picture at full resolution: Green Screen,
// Scale, Zoom, Pan & Zoom, View in 360, Stretch to Aspect Ratio, Rotate.
bool IsFullResolutionEffectType(int32_t type);

// The source itself when [start, end] is all of it, else the range from the
// smaller to the larger time.
LFrameSourcePtr MakeRangeSource(const LFrameSourcePtr& source, int64_t start, int64_t end);

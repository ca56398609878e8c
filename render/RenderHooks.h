// What the sequence renderer needs from the subsystems above it or not yet
// built: a clip's frame node, a transition's mix, an effect chain's frame
// filter and media files opened as sources. Each is a small interface the
// owner registers at start-up; tests register doubles. Without one the
// renderer falls back to the clip's own node, a hard cut, a pass-through chain and
// no media.
#pragma once

#include <cstdint>
#include <vector>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LClip;
class LEffectChain;
class LProject;

// The options every clip render receives.
struct LClipRenderOptions {
  int32_t view = 0;              // stereoscopic view selector
  int64_t timelinePosition = 0;  // of the track clip being rendered; 0 outside a track
  bool keepStereoPair = false;
  int32_t subtitles = 0;
  bool highQualityScaling = false;
  bool keepAlpha = false;
  bool renderHint = false;
  int32_t resizeMode = 0;  // kResizeLetterbox..kResizeBlurPadding
  double blurPaddingStrength = 5.0;  // the background's blur, percent of the smaller side
};

// Resize modes of the sequence output.
enum : int32_t { kResizeLetterbox = 0, kResizeCropZoom = 1, kResizeStretch = 2, kResizeBlurPadding = 3 };

// Builds a clip's frame node: through its cached render in preview, else
// its plain frame node. The null source when the clip renders nothing.
class LClipRenderHook {
 public:
  virtual ~LClipRenderHook() = default;
  virtual LFrameSourcePtr RenderClip(LClip& clip, LProject* project, const LVideoFormat& format,
                                     const LClipRenderOptions& options, bool preview) = 0;
};

// What a transition mixes: sources in their own clip time, the durations
// and positions in milliseconds of the sequence.
struct LTransitionMix {
  LFrameSourcePtr a;
  LFrameSourcePtr b;
  int32_t type = 0;
  const char16_t* data = u"";
  int64_t durationA = 0;  // the part before clip A's end
  int64_t durationB = 0;  // the part after it
  LVideoFormat format;
  int64_t clipADuration = 0;
  int64_t clipAPosition = 0;
  int64_t clipBPosition = 0;
  int64_t duration = 0;
};

// Mixes two sources over a transition; frames in transition time (0 at the
// transition's start).
class LTransitionRenderHook {
 public:
  virtual ~LTransitionRenderHook() = default;
  virtual LFrameSourcePtr CreateTransitionSource(const LTransitionMix& mix) = 0;
};

// Applies an effect chain to a source at an output format. The filter keeps
// its own copy of the chain: the caller's may go as soon as this returns.
class LEffectChainRenderHook {
 public:
  virtual ~LEffectChainRenderHook() = default;
  virtual LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                                  const LVideoFormat& format) = 0;
};

// Opens media files: the picture in a wanted format (one of size 0: the
// file's own, as image clips ask), the sound.
class LMediaSourceFactory {
 public:
  virtual ~LMediaSourceFactory() = default;
  virtual LFrameSourcePtr OpenVideo(const char16_t* path, const LVideoFormat& format) = 0;
  virtual LAudioSourceRef OpenAudio(const char16_t* path) = 0;
};

// The cues of a sequence's current subtitle track, each with how its
// picture is made (the subtitle subsystem registers it; the project model
// holds the tracks).
struct LOverlayCue;
class LSequence;
class LSubtitleCueHook {
 public:
  virtual ~LSubtitleCueHook() = default;
  virtual std::vector<LOverlayCue> CurrentCues(const LSequence& sequence, LProject* project) = 0;
};

// The text subsystem's overlay node: the document drawn with its look over
// the background's frames. Without it text clips draw nothing.
class LRichText;
struct LTextLook;
using LTextOverlayMaker = LFrameSourcePtr (*)(const LFrameSourcePtr& background, const LRichText& document,
                                              const LTextLook& look);

// The text subsystem's title generators and pattern backgrounds: a title
// clip's frames by its title type, and a pattern tile repeated over the
// frame (a still: one frame after each seek). Without them titles and
// pattern blank clips draw nothing.
class LTitleClip;
using LTitleSourceMaker = LFrameSourcePtr (*)(const LTitleClip& clip, const LVideoFormat& format);
using LPatternSourceMaker = LFrameSourcePtr (*)(const LVideoFormat& format, int32_t resourceId, double scale,
                                                bool smooth);

// Registration (null removes; the caller keeps ownership).
void SetTextOverlayRenderHook(LTextOverlayMaker maker);
LTextOverlayMaker GetTextOverlayRenderHook();
void SetTitleRenderHook(LTitleSourceMaker maker);
LTitleSourceMaker GetTitleRenderHook();
void SetPatternRenderHook(LPatternSourceMaker maker);
LPatternSourceMaker GetPatternRenderHook();
void SetSubtitleCueHook(LSubtitleCueHook* hook);
void SetClipRenderHook(LClipRenderHook* hook);
void SetTransitionRenderHook(LTransitionRenderHook* hook);
void SetEffectChainRenderHook(LEffectChainRenderHook* hook);
void SetMediaSourceFactory(LMediaSourceFactory* factory);

// The clip's own frame node from the project model (its cached render in
// preview): what RenderClipNode gives without a registered hook.
LFrameSourcePtr RenderClipFromModel(LClip& clip, LProject* project, const LVideoFormat& format,
                                    const LClipRenderOptions& options, bool preview);

// Calls through the registered hooks, with the fallbacks named above.
LFrameSourcePtr RenderClipNode(LClip& clip, LProject* project, const LVideoFormat& format,
                               const LClipRenderOptions& options, bool preview);
LFrameSourcePtr CreateTransitionSource(const LTransitionMix& mix);
LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                        const LVideoFormat& format);
LFrameSourcePtr OpenMediaVideo(const char16_t* path, const LVideoFormat& format);
LAudioSourceRef OpenMediaAudio(const char16_t* path);
// No cues without a registered hook.
std::vector<LOverlayCue> CurrentSubtitleCues(const LSequence& sequence, LProject* project);

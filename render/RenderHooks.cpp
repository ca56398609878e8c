/*
 * Routes what the renderer asks of other subsystems through replaceable hooks. Each registration
 * is one atomic pointer that a setter stores without taking ownership; the render calls load it
 * and go through it, or take a fallback when it is null. The text, title and pattern makers have
 * getters instead, so their callers must test for null themselves.
 */
#include "render/RenderHooks.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "project/RenderNodes.h"
#include "project/clips/Clip.h"
#include "render/HardCutSource.h"
#include "render/SubtitleOverlaySource.h"

namespace {

// Registered once at start-up (tests swap them between cases); read from
// render threads.
std::atomic<LClipRenderHook*> g_clip{nullptr};
std::atomic<LTransitionRenderHook*> g_transition{nullptr};
std::atomic<LEffectChainRenderHook*> g_chain{nullptr};
std::atomic<LMediaSourceFactory*> g_media{nullptr};
std::atomic<LSubtitleCueHook*> g_cues{nullptr};
std::atomic<LTextOverlayMaker> g_textOverlay{nullptr};
std::atomic<LTitleSourceMaker> g_title{nullptr};
std::atomic<LPatternSourceMaker> g_pattern{nullptr};

}  // namespace

void SetClipRenderHook(LClipRenderHook* hook) { g_clip.store(hook); }
void SetTransitionRenderHook(LTransitionRenderHook* hook) { g_transition.store(hook); }
void SetEffectChainRenderHook(LEffectChainRenderHook* hook) { g_chain.store(hook); }
void SetMediaSourceFactory(LMediaSourceFactory* factory) { g_media.store(factory); }
void SetSubtitleCueHook(LSubtitleCueHook* hook) { g_cues.store(hook); }
void SetTextOverlayRenderHook(LTextOverlayMaker maker) { g_textOverlay.store(maker); }
LTextOverlayMaker GetTextOverlayRenderHook() { return g_textOverlay.load(); }
void SetTitleRenderHook(LTitleSourceMaker maker) { g_title.store(maker); }
LTitleSourceMaker GetTitleRenderHook() { return g_title.load(); }
void SetPatternRenderHook(LPatternSourceMaker maker) { g_pattern.store(maker); }
LPatternSourceMaker GetPatternRenderHook() { return g_pattern.load(); }

LFrameSourcePtr RenderClipNode(LClip& clip, LProject* project, const LVideoFormat& format,
                               const LClipRenderOptions& options, bool preview) {
  // Loaded once into a local, so the test and the call see the same pointer even if the hook is
  // removed in between. The hook object must outlive calls already under way.
  LClipRenderHook* hook = g_clip.load();
  return hook ? hook->RenderClip(clip, project, format, options, preview)
              : RenderClipFromModel(clip, project, format, options, preview);
}

LFrameSourcePtr RenderClipFromModel(LClip& clip, LProject* project, const LVideoFormat& format,
                                    const LClipRenderOptions& options, bool preview) {
  // Only the size, rate, view, stereo pair, position and scaling quality reach the model; the
  // other options, such as subtitles, alpha and resize mode, have no effect on this path.
  LRenderOutput output;
  output.width = format.image.width;
  output.height = format.image.height;
  output.frameRate = format.frameRate;
  LRenderSettings settings;
  settings.stereoMode = options.view;
  settings.stereoPassThrough = options.keepStereoPair;
  settings.time = options.timelinePosition;
  settings.quality = options.highQualityScaling ? 1 : 0;
  settings.useCache = preview;
  return preview ? clip.RenderFrameCached(project, output, settings) : clip.CreateFrameNode(project, output, settings);
}

LFrameSourcePtr CreateTransitionSource(const LTransitionMix& mix) {
  if (LTransitionRenderHook* hook = g_transition.load()) return hook->CreateTransitionSource(mix);
  return LFrameSourcePtr(CheckedNew<LHardCutSource>(mix));
}

// The fallback hands back the same source, so the chain and the format then change nothing.
LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr& source, const LEffectChain& chain,
                                        const LVideoFormat& format) {
  if (LEffectChainRenderHook* hook = g_chain.load()) return hook->CreateEffectChainFilter(source, chain, format);
  return source;
}

// A null path is treated like a missing factory. The empty pointer can still be asked IsNull, as
// CreateFileClipFrameSource does.
LFrameSourcePtr OpenMediaVideo(const char16_t* path, const LVideoFormat& format) {
  LMediaSourceFactory* media = g_media.load();
  return media && path ? media->OpenVideo(path, format) : LFrameSourcePtr();
}

// Unlike the picture, missing sound gives a source that can be read, the silent one.
LAudioSourceRef OpenMediaAudio(const char16_t* path) {
  LMediaSourceFactory* media = g_media.load();
  if (media && path) return media->OpenAudio(path);
  return LAudioSourceRef(GetSilentAudioSource());
}

std::vector<LOverlayCue> CurrentSubtitleCues(const LSequence& sequence, LProject* project) {
  LSubtitleCueHook* hook = g_cues.load();
  return hook ? hook->CurrentCues(sequence, project) : std::vector<LOverlayCue>();
}

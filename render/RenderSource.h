// Render sources: what a player or a still-frame renderer is given to show.
// Each builds on demand the video graph of something in a wanted format and
// its sound: one clip from a private copy of the project (LClipSource), a
// media file with an effect chain (LMediaFileSource) or one track of the
// current sequence (LTrackRenderSource).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/media/AudioSource.h"
#include "base/threads/ProgressSink.h"
#include "frame/FrameSource.h"
#include "project/Handles.h"
#include "project/clips/EffectChain.h"

class LClip;
class LProject;
class LTrack;

class LRenderSource {
 public:
  virtual ~LRenderSource() = default;
  // The video graph; the shared null source here.
  virtual LFrameSourcePtr GetVideoFrame(const LVideoFormat& wanted);
  // The sound; the shared silent stream here.
  virtual LAudioSourceRef GetAudio(LProgressSink& progress);
  // An independent copy; null when it cannot be made.
  virtual LRenderSource* Clone() const = 0;
  virtual LHandle GetClipHandle() const { return 0; }
  virtual LClip* GetClip() const { return nullptr; }
};

struct LClipSourceOptions {
  bool previewSizeSequence = false;
  bool trim = false;       // play the whole media with the trimmed part rendered in place
  bool stripAudioEffects = false;
  bool detached = false;   // the clip is a clone of the given one, not found in the copy
  int32_t overlayMode = 0;  // 0 none, 1 tracks before the clip's, 2 also those after
  uint8_t audioOption = 0;
};

class LClipSource : public LRenderSource {
 public:
  LClipSource(const LClip& clip, const LProject& project, uint64_t userValue, const LClipSourceOptions& options);
  ~LClipSource() override;
  LFrameSourcePtr GetVideoFrame(const LVideoFormat& wanted) override;
  LAudioSourceRef GetAudio(LProgressSink& progress) override;
  LRenderSource* Clone() const override;
  LHandle GetClipHandle() const override;
  LClip* GetClip() const override { return clip_; }

  bool HasVideo() const { return hasVideo_; }
  bool HasAudio() const { return hasAudio_; }
  LClip* MediaClip() const { return media_; }
  uint64_t userValue;

 private:
  LClipSource(const LClipSource& other);
  void SetClip(const LClip& clip);
  LFrameSourcePtr WithOverlay(const LFrameSourcePtr& graph, const LVideoFormat& wanted);

  std::unique_ptr<LProject> project_;
  LClip* clip_ = nullptr;
  LClip* media_ = nullptr;
  LClip* audio_ = nullptr;
  LClip* audioMedia_ = nullptr;
  bool isTrackClip_ = false;
  bool hasVideo_ = false;
  bool hasAudio_ = false;
  LClipSourceOptions options_;
};

class LMediaFileSource : public LRenderSource {
 public:
  LMediaFileSource() = default;
  LFrameSourcePtr GetVideoFrame(const LVideoFormat& wanted) override;
  LAudioSourceRef GetAudio(LProgressSink& progress) override;
  LRenderSource* Clone() const override;

  std::u16string path;
  LEffectChain chain;
};

class LTrackRenderSource : public LRenderSource {
 public:
  // Borrows the project: it must outlive the source and keep its sequences
  // while a graph renders.
  LTrackRenderSource(const LTrack& track, LProject* project, uint64_t userValue);
  LFrameSourcePtr GetVideoFrame(const LVideoFormat& wanted) override;
  LRenderSource* Clone() const override;
  LHandle GetClipHandle() const override;

  uint64_t userValue;

 private:
  LProject* project_;
  LTrack* track_ = nullptr;
};

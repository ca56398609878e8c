// LAudioAnalysisJob: the request to have a source's audio in the cache,
// carried through the job queue to a worker, which finds the cached entry or
// decodes the source into a new one; LAudioAnalysisQueue merges duplicate
// requests (same file and stream, or the same clip) into one job whose result
// also goes to the extra owners.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/cache/CachedAudioSource.h"
#include "base/media/AudioSource.h"
#include "base/threads/JobQueue.h"
#include "base/threads/QueuedJob.h"
#include "base/text/Strings.h"

class LAudioAnalysisJob : public LQueuedJob {
 public:
  // A job for a media file (the path is cut to 259 characters).
  LAudioAnalysisJob(const std::vector<LAudioSegment>& segments, const void* owner, const char16_t* path,
                    const void* clip, int64_t length, int32_t streamIndex, bool recording);
  // A job for a stream (no path; length and stream index -1).
  LAudioAnalysisJob(const std::vector<LAudioSegment>& segments, const void* owner, const LAudioSourceRef& stream,
                    const void* clip);
  ~LAudioAnalysisJob() override;

  LJobKey* MakeKey() override;
  LJobNotice* MakeStartNotice() override { return nullptr; }
  // The result for the owner: clip, path and the segments found.
  LJobNotice* MakeEndNotice() override;

  // The cached entry of the path and stream as the only segment, its gain
  // the stored gain level; false (nothing changed) when none matches.
  bool LoadCachedInfo();

  char16_t path[kMaxPath] = {};
  LAudioSourceRef stream;
  const void* clip;
  std::vector<LAudioSegment> segments;  // holds its ids while the job lives
  int32_t sampleRate = 44100;
  int32_t channels = 1;
  bool force = false;
  bool keyByClip = false;
  const void* owner;
  bool mediaFile = false;
  bool noNormalisation = false;
  int64_t length;
  int32_t streamIndex;
  bool recording;
  class LAudioAnalysisQueue* queue = nullptr;  // set when pushed

 private:
  void HoldSegments(bool hold);
};

class LAudioAnalysisResult final : public LJobNotice {
 public:
  const void* clip = nullptr;
  LStringW path;
  std::vector<LAudioSegment> segments;
  int32_t sampleRate = 44100;
  int32_t channels = 1;
  bool keyByClip = false;
};

// The audio-analysis queue; its jobs run RunAudioAnalysisTask unless the
// creator hands another work function (tests).
class LAudioAnalysisQueue : public LJobQueue {
 public:
  LAudioAnalysisQueue(LJobNoticeOwner* owner, int32_t poolSize, LJobWork work = nullptr);
  ~LAudioAnalysisQueue() override;

  // Takes the job; a duplicate of a running or queued job is deleted and
  // its clip added to the extra owners of that job's clip.
  void PushAudioAnalysisJob(LAudioAnalysisJob* job);
  // The further clips that want the result of the clip's job (emptied).
  std::vector<const void*> TakeExtraOwners(const void* clip);

 protected:
  bool AcceptJob(LQueuedJob* job) override;

 private:
  static LJobResult RunTracked(const LJobRun& run);
  void AddExtraOwnerLocked(const void* clip, const void* extra);
  void Forget(LAudioAnalysisJob* job);
  friend class LAudioAnalysisJob;

  LJobWork inner_;
  std::mutex lock_;  // below the queue's lock: taken inside AcceptJob
  std::vector<LAudioAnalysisJob*> pending_;  // accepted, not started
  std::vector<LAudioAnalysisJob*> running_;
  std::condition_variable drained_;  // both lists became empty
  struct LExtraOwners {
    const void* clip;
    std::vector<const void*> extra;
  };
  std::vector<LExtraOwners> extraOwners_;
};

// Opening a source's audio for the task: the file opener registers itself
// (tests register doubles); without one, WAV files are opened.
using LAnalysisSourceOpener = LAudioSourceRef (*)(const char16_t* path, int32_t streamIndex, bool mediaFile);
void SetAnalysisSourceOpener(LAnalysisSourceOpener opener);

// The task: nothing when the job has segments (and is not forced), else the
// cached entry, else the source decoded into a new entry with its identity
// stored.
LJobResult RunAudioAnalysisTask(const LJobRun& run);

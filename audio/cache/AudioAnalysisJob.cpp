/*
 * Turns a file or stream into a cache entry through queued jobs, doing the same request once.
 * PushAudioAnalysisJob compares a new job with the running ones and AcceptJob with the waiting
 * ones; a duplicate is dropped and its clip noted as an extra owner of the job that stays.
 * RunTracked moves a job from pending_ to running_ before the work, and the job's destructor takes
 * it off through Forget. All these lists are guarded by lock_. Jobs and results each hold
 * references on the cache ids in their segments.
 */
#include "audio/cache/AudioAnalysisJob.h"

#include <algorithm>
#include <atomic>
#include <new>

#include "audio/WavReader.h"
#include "audio/cache/AudioCacheDecode.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioInfoFile.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/JobKeys.h"
#include "base/threads/ProgressSink.h"

namespace {

std::atomic<LAnalysisSourceOpener> gOpener{nullptr};

// A job without a path uses its stream. Otherwise a registered opener decides, and plain WAV
// reading is the fallback.
LAudioSourceRef OpenSource(const LAudioAnalysisJob& job) {
  if (!job.path[0]) return job.stream;
  if (LAnalysisSourceOpener opener = gOpener.load()) return opener(job.path, job.streamIndex, job.mediaFile);
  LAudioSourceRef source;
  OpenWavFileSource(&source, job.path);
  return source;
}

}  // namespace

void SetAnalysisSourceOpener(LAnalysisSourceOpener opener) { gOpener.store(opener); }

LAudioAnalysisJob::LAudioAnalysisJob(const std::vector<LAudioSegment>& segments, const void* owner,
                                     const char16_t* sourcePath, const void* clip, int64_t length,
                                     int32_t streamIndex, bool recording)
    : stream(static_cast<LAudioSource*>(nullptr)),
      clip(clip),
      segments(segments),
      owner(owner),
      length(length),
      streamIndex(streamIndex),
      recording(recording) {
  uint64_t n = sourcePath ? StrLenW(sourcePath) : 0;
  // Longer paths are cut, leaving the last unit of the buffer for the terminator.
  if (n > kMaxPath - 1) n = kMaxPath - 1;
  for (uint64_t i = 0; i < n; ++i) path[i] = sourcePath[i];
  HoldSegments(true);
}

LAudioAnalysisJob::LAudioAnalysisJob(const std::vector<LAudioSegment>& segments, const void* owner,
                                     const LAudioSourceRef& source, const void* clip)
    : stream(source), clip(clip), segments(segments), owner(owner), length(-1), streamIndex(-1), recording(false) {
  HoldSegments(true);
}

LAudioAnalysisJob::~LAudioAnalysisJob() {
  // Jobs dropped as duplicates have no queue set and skip this. Forget takes the queue's lock, so
  // a listed job must not be deleted while that lock is held.
  if (queue) queue->Forget(this);
  HoldSegments(false);
}

// Takes or drops one reference per list element, so an id listed twice counts twice. The list must
// not change between a hold and its release; code that replaces segments has to release the old
// ones and hold the new.
void LAudioAnalysisJob::HoldSegments(bool hold) {
  for (const LAudioSegment& segment : segments) {
    if (hold) {
      AddAudioCacheIdRef(segment.id);
    } else {
      ReleaseAudioCacheId(segment.id);
    }
  }
}

// The caller owns the returned key; null means the allocation failed.
LJobKey* LAudioAnalysisJob::MakeKey() {
  auto* key = new (std::nothrow) LAudioAnalysisKey();
  if (!key) {
    ReportAllocationFailure();
    return nullptr;
  }
  key->path.Append(path);
  key->stream = streamIndex;
  // Clip-keyed jobs are the same work exactly when their clips are.
  key->hasIdentity = keyByClip;
  key->identity = reinterpret_cast<uintptr_t>(clip);
  return key;
}

LJobNotice* LAudioAnalysisJob::MakeEndNotice() {
  auto* result = new (std::nothrow) LAudioAnalysisResult();
  if (!result) {
    ReportAllocationFailure();
    return nullptr;
  }
  result->clip = clip;
  result->path.Append(path);
  result->segments = segments;
  // Separate references keep the entries held after the job and its own references are gone.
  for (const LAudioSegment& segment : segments) AddAudioCacheIdRef(segment.id);  // the result's own holders
  result->sampleRate = sampleRate;
  result->channels = channels;
  result->keyByClip = keyByClip;
  return result;
}

bool LAudioAnalysisJob::LoadCachedInfo() {
  uint16_t id = GetAudioCacheId(path, streamIndex);
  if (id == kAudioCacheNoId) return false;
  // Keeps the entry held while it is read, until the job's own reference through HoldSegments
  // takes over. If loading fails, the job's segments and format stay as they were.
  AddAudioCacheIdRef(id);
  LAudioSegment segment;
  int32_t rate = 0;
  int32_t count = 0;
  bool loaded = LoadCacheEntrySegment(id, GetAudioCacheFrameCount(id), &segment, &rate, &count);
  if (loaded) {
    HoldSegments(false);
    segments.assign(1, segment);
    HoldSegments(true);
    sampleRate = rate;
    channels = count;
  }
  ReleaseAudioCacheId(id);
  return loaded;
}

// The base class is given RunTracked, and the real work sits in inner_, so a custom work function
// is tracked the same way as the default.
LAudioAnalysisQueue::LAudioAnalysisQueue(LJobNoticeOwner* owner, int32_t poolSize, LJobWork work)
    : LJobQueue(LJobKind::kAudioAnalysis, RunTracked, owner, this, poolSize), inner_(work ? work : RunAudioAnalysisTask) {}

LAudioAnalysisQueue::~LAudioAnalysisQueue() {
  // Every job reports to this part of the object until it is deleted, so
  // the jobs are cancelled and waited for before it goes.
  CancelAll();
  std::unique_lock<std::mutex> hold(lock_);
  drained_.wait(hold, [this] { return pending_.empty() && running_.empty(); });
}

// The caller must hold lock_, which is not recursive.
void LAudioAnalysisQueue::AddExtraOwnerLocked(const void* clip, const void* extra) {
  for (LExtraOwners& entry : extraOwners_) {
    if (entry.clip == clip) {
      entry.extra.push_back(extra);
      return;
    }
  }
  extraOwners_.push_back(LExtraOwners{clip, {extra}});
}

// Removes the record as it hands it over, so a second call for the same clip returns an empty list
// unless more duplicates arrived.
std::vector<const void*> LAudioAnalysisQueue::TakeExtraOwners(const void* clip) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<const void*> extra;
  for (size_t i = 0; i < extraOwners_.size(); ++i) {
    if (extraOwners_[i].clip == clip) {
      extra.swap(extraOwners_[i].extra);
      extraOwners_.erase(extraOwners_.begin() + static_cast<ptrdiff_t>(i));
      break;
    }
  }
  return extra;
}

void LAudioAnalysisQueue::PushAudioAnalysisJob(LAudioAnalysisJob* job) {
  if (!job) return;
  LAudioAnalysisKey* key = static_cast<LAudioAnalysisKey*>(job->MakeKey());
  // Without a key the running jobs can't be compared, and the job is simply queued.
  if (key) {
    // Running jobs stay valid during the loop, because their destructors must pass through Forget,
    // which waits for this lock.
    std::unique_lock<std::mutex> hold(lock_);
    for (LAudioAnalysisJob* running : running_) {
      LAudioAnalysisKey* other = static_cast<LAudioAnalysisKey*>(running->MakeKey());
      bool same = other && key->Equals(*other);
      delete other;
      if (same) {
        // Filed under the running job's clip, the value TakeExtraOwners is later asked with.
        AddExtraOwnerLocked(running->clip, job->clip);
        hold.unlock();
        delete key;
        delete job;
        return;
      }
    }
  }
  delete key;
  // Set before Push, since a worker may pick up the job at once and its destructor needs the queue
  // to leave the lists.
  job->queue = this;
  Push(job);  // AcceptJob looks for a queued duplicate
}

bool LAudioAnalysisQueue::AcceptJob(LQueuedJob* queued) {
  auto* job = static_cast<LAudioAnalysisJob*>(queued);
  std::lock_guard<std::mutex> hold(lock_);
  for (LAudioAnalysisJob* other : pending_) {
    if (other->streamIndex == job->streamIndex && StrCompareW(other->path, job->path) == 0) {
      AddExtraOwnerLocked(other->clip, job->clip);
      job->queue = nullptr;  // deleted by the caller; it was never listed
      return false;
    }
  }
  // Listed under the same lock as the search, so two equal jobs pushed at once can't both get
  // through.
  pending_.push_back(job);
  return true;
}

void LAudioAnalysisQueue::Forget(LAudioAnalysisJob* job) {
  std::lock_guard<std::mutex> hold(lock_);
  // Both lists are cleaned, because a job may be deleted while still waiting or after it has run.
  pending_.erase(std::remove(pending_.begin(), pending_.end(), job), pending_.end());
  running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
  // Under the lock: the destructor that waits cannot go on before this returns.
  if (pending_.empty() && running_.empty()) drained_.notify_all();
}

LJobResult LAudioAnalysisQueue::RunTracked(const LJobRun& run) {
  auto* queue = static_cast<LAudioAnalysisQueue*>(run.context);
  auto* job = static_cast<LAudioAnalysisJob*>(run.job);
  {
    // The move happens in one locked step, so a concurrent push never finds the job on neither
    // list. The work itself runs after the lock is released.
    std::lock_guard<std::mutex> hold(queue->lock_);
    queue->pending_.erase(std::remove(queue->pending_.begin(), queue->pending_.end(), job), queue->pending_.end());
    queue->running_.push_back(job);
  }
  return queue->inner_(run);
}

// Unless forced, a job that already has segments, or whose path is found in the cache, finishes
// without decoding. Otherwise the source is decoded into a new id, which replaces the job's
// segments only on success.
LJobResult RunAudioAnalysisTask(const LJobRun& run) {
  auto* job = static_cast<LAudioAnalysisJob*>(run.job);
  if (!job->force && !job->segments.empty()) return LJobResult::kDone;
  if (!job->force && job->path[0] && job->LoadCachedInfo()) return LJobResult::kDone;
  LAudioSourceRef source = OpenSource(*job);
  if (!source.get() || source->state != kAudioStateUsable) return LJobResult::kFailed;
  int64_t time = 0;
  int64_t size = 0;
  // Read before decoding, so a file altered during the decode is recorded with its earlier time
  // and size. Stream jobs have no path and store no source.
  bool fromFile = job->path[0] && GetSourceFileIdentity(job->path, &time, &size);
  uint16_t id = AllocAudioCacheId();
  if (id == kAudioCacheNoId) return LJobResult::kFailed;
  int64_t frames = 0;
  int32_t status = ProcessAudioIntoCache(run.sink, source, id, &frames);
  if (status == 0) {
    // Stored as asked (-1: the default stream), so the lookup of the next job
    // with the same request finds the entry.
    if (fromFile) WriteAudioInfoSource(id, job->path, time, size, job->streamIndex);
    // This reference belongs to the job's new segment and is dropped by its destructor.
    AddAudioCacheIdRef(id);
    for (const LAudioSegment& segment : job->segments) ReleaseAudioCacheId(segment.id);
    job->segments.assign(1, LAudioSegment{id, frames, 1.0f, 0});
    job->sampleRate = source->sampleRate;
    job->channels = source->channels;
    WakeAudioAnalysers(kAudioCacheChangeNew);
    if (run.sink) run.sink->SetProgress(1.0);
  }
  // Gives up this function's own hold on both outcomes. After a success the job's reference
  // remains; after a failure none taken here does.
  ReleaseAudioCacheId(id);
  // The decode reports in the same values.
  return static_cast<LJobResult>(status);
}

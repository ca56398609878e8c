/*
 * Renders thumbnails of one clip at a list of times. ThumbnailJobWork takes the job from the queue
 * and turns the code from RunThumbnailJob into a job result. RunThumbnailJob finds the clip in its
 * project copy, gathers the handles of clips with equal parameter text, builds a chain of frame
 * sources and reads it in rising time order, handing the host one result per time. One decoded
 * frame can serve several neighbouring times.
 */
#include "render/preview/ThumbnailJobs.h"

#include <algorithm>

#include "app/SystemInfo.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/FileFacts.h"
#include "base/threads/JobKeys.h"
#include "base/text/Strings.h"
#include "base/threads/ThreadTable.h"
#include "frame/LookAheadFilter.h"
#include "project/Project.h"
#include "project/ProjectState.h"
#include "project/clips/ClipTypes.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "render/BackgroundFrameSource.h"
#include "render/RenderSource.h"
#include "render/ResizeSource.h"

namespace {

// Two texts can be compared only when both were written with the same flag. A writer that leaves
// no data gives an empty string, since std::string must not be built from a null pointer.
std::string ParamText(const LClip& clip, const LProject& project, bool flag) {
  LStringA text;
  clip.WriteParams(&text, flag, false, &project, nullptr);
  return text.data ? std::string(text.data, text.length) : std::string();
}

template <typename Visit>
void ForEachTopLevelClip(const LProject& project, Visit visit) {
  for (const LClip* c = project.GetCurrentState()->clips; c; c = c->next) visit(*c);
}

}  // namespace

LJobKey* LThumbnailJob::MakeKey() {
  // The handle stands in for the clip's identity: one job per clip and flag.
  return CheckedNew<LThumbnailKey>(reinterpret_cast<const void*>(static_cast<uintptr_t>(clipHandle)), true, flag);
}

void CollectTrackClipsWithParams(const LProject& project, std::vector<LHandle>* out, const std::string& text,
                                 bool flag) {
  ForEachTopLevelClip(project, [&](const LClip& c) {
    // This return leaves only the visitor, so the walk goes on to the next top-level clip.
    if (c.GetType() != kClipSequence) return;
    if (ParamText(c, project, flag) == text) out->push_back(c.GetHandle());
    const auto& sequence = static_cast<const LSequence&>(c);
    for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
      if (t->GetKind() != kTrackVideo) continue;
      for (const LTrackClip* k = t->GetClips(); k; k = k->NextClip())
        if (ParamText(*k, project, flag) == text) out->push_back(k->GetHandle());
    }
  });
}

// A sequence with the same text is a top-level clip too, so its handle lands both here and in the
// track clip list.
void CollectMediaClipsWithParams(const LProject& project, std::vector<LHandle>* out, const std::string& text,
                                 bool flag) {
  ForEachTopLevelClip(project, [&](const LClip& c) {
    if (ParamText(c, project, flag) == text) out->push_back(c.GetHandle());
  });
}

int32_t RunThumbnailJob(LProgressSink& progress, LThumbnailJob& job, LThumbnailHost& host) {
  LThreadMarkSave mark;
  PushThreadActivityMark(&mark, "qThm");
  // The destructor takes the thread mark off again on every return path below.
  struct Restore {
    LThreadMarkSave& m;
    ~Restore() { PopThreadActivityMark(m); }
  } restore{mark};

  LProject copy;
  host.CopyCurrentProject(copy);
  // The job holds a handle and not a pointer, so a clip deleted since the job was queued is simply
  // not found.
  LClip* clip = copy.FindClip(job.clipHandle);
  if (!clip) return kThumbnailNothing;
  if (clip->GetType() == kClipImage) {
    // A picture this large is refused before it is decoded.
    const char16_t* path = clip->GetMediaPath();
    // With 4,000,000,000 bytes available, an image file above 100,000,000 bytes is refused.
    if (path && GetFileSizeByName(path) > GetAvailableMemory() / 40) return kThumbnailFailed;
  }
  const std::string text = ParamText(*clip, copy, job.flag != 0);
  std::vector<LHandle> trackClips;
  std::vector<LHandle> mediaClips;
  CollectTrackClipsWithParams(copy, &trackClips, text, job.flag != 0);
  CollectMediaClipsWithParams(copy, &mediaClips, text, job.flag != 0);

  LVideoFormat request;
  request.image.Set(kPixelBgra32, kThumbnailWidth, kThumbnailHeight);
  request.frameRate = request.upperRate = 30.0;
  LClipSourceOptions options;
  options.trim = true;
  options.detached = true;
  LClipSource source(*clip, copy, 0, options);
  LFrameSourcePtr graph = source.GetVideoFrame(request);
  if (graph.get() == GetSharedNullFrameSource() || graph->IsNull()) return kThumbnailFailed;
  // The loop below asks the graph when its next frame starts; a graph that says no to the peek
  // query gets a look-ahead filter first.
  if (!graph->Query(kQueryCanPeekTime, nullptr, 0)) graph = LFrameSourcePtr(CheckedNew<LLookAheadFilter>(graph));
  // Resizing comes first, so the opaque step has only the small picture to work on.
  graph = CreateResizedFrameSource(graph, kThumbnailWidth, kThumbnailHeight, true);
  graph = CreateOpaqueFrameSource(graph, false);

  std::vector<int64_t> times = job.times;
  // Rising order lets a held frame serve a run of times, because the reuse test below looks only
  // at the following time.
  std::sort(times.begin(), times.end());
  LVideoFrame held;
  int64_t next = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    const int64_t u = times[i];
    // A frame still held from the last pass also covers this time, so no seek or read is needed.
    if (!held.IsValid()) {
      if (!graph->SeekWithMargin(u, job.seekMargin, 0)) return kThumbnailFailed;
      if (!graph->ReadFrame(progress, held, 0xFFFFFFFF) || !held.IsValid()) return kThumbnailFailed;
      LFrameQuery q{&progress, 0, 0};
      // Without a next frame the current one lasts to the end of the graph.
      next = graph->Query(kQueryNextFrameTime, &q, 0) ? q.nextTime : graph->length;
    }
    auto* result = CheckedNew<LThumbnailResult>();
    if (!result) return kThumbnailFailed;
    result->paramText = text;
    result->trackClips = trackClips;
    result->mediaClips = mediaClips;
    result->requestedTime = u;
    // The same frame serves the next time too: it keeps a copy.
    if (i + 1 < times.size() && times[i + 1] < next) {
      result->picture.CopyFrom(held.buffer);
      result->frameTime = held.time;
    } else {
      // The last user of a frame takes its pixels without a copy, and the reset makes the next
      // pass read again. With times 0, 10 and 40 and the next frame at 33, time 0 copies, 10
      // moves, and 40 seeks and reads anew.
      result->picture.MoveFrom(held.buffer);
      held.Reset();
    }
    // The host owns the result from here on.
    host.AddResult(result);
  }
  progress.SetProgress(1.0);
  return kThumbnailDone;
}

LJobResult ThumbnailJobWork(const LJobRun& run) {
  auto* job = dynamic_cast<LThumbnailJob*>(run.job);
  // The cast gives null both for a missing job and for one of another type.
  if (!job || !job->owner) return LJobResult::kFailed;
  switch (RunThumbnailJob(*run.sink, *job, *job->owner)) {
    case kThumbnailDone:
      return LJobResult::kDone;
    case kThumbnailNothing:
      return LJobResult::kCancelled;
    default:
      return LJobResult::kFailed;
  }
}

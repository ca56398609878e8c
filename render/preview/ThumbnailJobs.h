// Timeline thumbnail jobs: one clip and a list of times, rendered on a
// job-queue worker from a private copy of the project into 256 x 144 BGRA32
// pictures over a checkerboard, each handed back as a result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/threads/QueuedJob.h"
#include "frame/ImageBuffer.h"
#include "project/Handles.h"

class LProgressSink;
class LProject;

inline constexpr int32_t kThumbnailWidth = 256;
inline constexpr int32_t kThumbnailHeight = 144;

struct LThumbnailResult {
  std::string paramText;              // the clip's parameter text: the identity of its content
  std::vector<LHandle> trackClips;    // sequences and clips on video tracks with the same text
  std::vector<LHandle> mediaClips;    // top-level clips with the same text
  LImageBuffer picture;
  int64_t requestedTime = 0;
  int64_t frameTime = 0;  // 0 when the picture was moved out of the reader
};

// What the background process queue gives the jobs: its current project and
// its result list (the result pushed at the head under its lock, then the
// worker's notice posted so the interface thread collects it).
class LThumbnailHost {
 public:
  virtual void CopyCurrentProject(LProject& into) = 0;
  virtual void AddResult(LThumbnailResult* result) = 0;

 protected:
  ~LThumbnailHost() = default;
};

class LThumbnailJob final : public LQueuedJob {
 public:
  LThumbnailJob(LHandle clip, int64_t seekMargin, LThumbnailHost* owner, uint8_t flag)
      : clipHandle(clip), seekMargin(seekMargin), owner(owner), flag(flag) {}
  void AddTime(int64_t time) { times.push_back(time); }
  // Same clip and flag: the same job.
  LJobKey* MakeKey() override;
  LJobNotice* MakeStartNotice() override { return nullptr; }
  LJobNotice* MakeEndNotice() override { return nullptr; }

  LHandle clipHandle;
  int64_t seekMargin;  // half a frame of the asking view
  LThumbnailHost* owner;
  std::vector<int64_t> times;
  uint8_t flag;  // passed to the clip's parameter writer
};

enum : int32_t { kThumbnailDone = 0, kThumbnailNothing = 1, kThumbnailFailed = 2 };

// On a worker: 0 done, 1 the clip is gone, 2 failed (results already
// handed back stay valid).
int32_t RunThumbnailJob(LProgressSink& progress, LThumbnailJob& job, LThumbnailHost& host);

// The work function of the thumbnail job queue (LJobQueue of the thumbnail
// kind): the job's own host receives its results; "nothing" ends the job as a
// cancel does, without an end notice.
LJobResult ThumbnailJobWork(const LJobRun& run);

// The handles of every sequence and clip on a sequence's video track, and
// of every top-level clip, whose parameter text (written with the flag)
// equals the text byte for byte.
void CollectTrackClipsWithParams(const LProject& project, std::vector<LHandle>* out, const std::string& text,
                                 bool flag);
void CollectMediaClipsWithParams(const LProject& project, std::vector<LHandle>* out, const std::string& text,
                                 bool flag);

// LExportJob: one queued export, frozen when it is queued: a copy of the
// project, references to the sequence's video and audio, the destination,
// the output format's settings and the project's tags. A worker of the
// export queue runs it and turns its progress, texts and outcome into
// notices for the main window.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/media/AudioSource.h"
#include "base/threads/QueuedJob.h"
#include "base/text/Strings.h"
#include "export/jobs/ExportDestination.h"
#include "export/settings/ExportSettings.h"
#include "export/tags/TagSet.h"
#include "frame/FrameSource.h"
#include "platform/MessageQueue.h"

class LNoticeMailbox;
class LProgressSink;
class LProject;

// Notice kinds: the stage field of the posted record.
enum : int32_t {
  kExportNoticeFinished = 0,
  kExportNoticeStarted = 1,
  kExportNoticeStatus = 3,
  kExportNoticeCompletion = 4,
};

// Completion codes a job may end with.
enum : uint8_t {
  kExportCompletionNone = 0,
  kExportCompletionEncoderMissing = 1,  // writer failure kind 9
  kExportCompletionCopyKept = 2,        // upload failed; the file was moved to the saved-copy path
};

// Which road wrote a job's file.
enum : int32_t {
  kExportPathEncoded = 0,       // rendered and encoded
  kExportPathLosslessCopy = 1,  // compressed video copied, only the gaps encoded
};

// The started and finished notices of a job.
class LExportJobNotice final : public LJobNotice {
 public:
  bool finished = false;
  uint64_t jobId = 0;
  double callerValue = 0;  // finished only
};

// One progress, text, error or completion report.
class LExportJobStatus final : public LJobNotice {
 public:
  char16_t errorText[260] = {};
  uint8_t completionCode = 0;
  char16_t completionPath[260] = {};
  int32_t textLine = 0;
  char16_t statusText[260] = {};
  double progress = 0;
  uint64_t jobId = 0;
};

// Copies at most 259 characters and terminates.
void CopyNoticeText(char16_t* field, const char16_t* text);

// Where a job's reports go: filed in the mailbox, the id posted to the
// window with the export queue's notice code (no window: filed only).
struct LExportPoster {
  LNoticeMailbox* mailbox = nullptr;
  PlatformTarget window = 0;
  uint32_t code = 0;

  // Files the record (null: nothing) and posts {kind, result, id}.
  void Post(int32_t kind, LJobNotice* record, int32_t result = 0) const;
};

// What the caller hands over when it queues an export.
struct LExportJobInput {
  const LProject* project = nullptr;  // copied deeply; null: no copy
  LFrameSourcePtr video;
  LAudioSourceRef audio;  // empty: the shared silent source
  LExportDestination destination;
  LExportSettings settings;
  const LTagSet* tags = nullptr;  // null: the project's tags
};

// Deletes a project copy where LProject is known.
struct LProjectCopyDeleter {
  void operator()(LProject* project) const;
};
using LProjectCopy = std::unique_ptr<LProject, LProjectCopyDeleter>;

struct LExportJobData {
  LExportJobData() = default;
  // New references, a deep project copy, copied destination, settings and
  // tags; the completion code and upload result start empty.
  LExportJobData(const LExportJobData& other);
  LExportJobData& operator=(const LExportJobData&) = delete;
  ~LExportJobData();

  LProjectCopy project;
  LFrameSourcePtr videoSource;
  LAudioSourceRef audioSource;
  LExportDestination destination;
  LExportSettings settings;
  int64_t queueValue = 0;
  uint8_t completionCode = kExportCompletionNone;
  int32_t exportPath = kExportPathEncoded;
  LStringW uploadResult;
  LTagSet tags;
};

// The tags of the project's current state, its cover picture included.
void TagSetOfProject(const LProject& project, LTagSet* tags);

class LExportJob final : public LQueuedJob {
 public:
  LExportJob(const LExportJobInput& input, int64_t queueValue, double callerValue);
  ~LExportJob() override;

  // Its id, so that a cancel finds it queued or running.
  LJobKey* MakeKey() override;
  LJobNotice* MakeStartNotice() override;
  LJobNotice* MakeEndNotice() override;

  // The export with its reports going to the poster: 0 ok, 1 cancelled, 2
  // failed. On success to a file destination the tags are written into the
  // file; a completion code other than 0 is posted as a completion notice.
  LJobResult Run(LProgressSink& workerSink, const LExportPoster& poster);

  uint64_t Id() const { return id; }
  LExportJobData& Data() { return data; }
  const LExportJobData& Data() const { return data; }
  double CallerValue() const { return callerValue; }

 private:
  LExportJobData data;
  double callerValue;
  uint64_t id;
};

// How many exports run at this moment (the preview reads it).
int32_t RunningExportCount();

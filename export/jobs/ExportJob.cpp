/*
 * Freezes an export when it is queued and later runs it on a worker thread. The constructor copies
 * what the caller may go on changing, and Run hands that data to RunExportJob, writes tags into a
 * finished file and posts a completion notice if a code was set. Reports travel as heap records
 * filed in a mailbox, while the window gets just a small record with the key. A global counter
 * tells other threads how many exports are running.
 */
#include "export/jobs/ExportJob.h"

#include <string>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/JobKeys.h"
#include "base/threads/QueuedNotify.h"
#include "base/threads/ThreadTable.h"
#include "export/jobs/ExportStatusSink.h"
#include "export/jobs/NoticeMailbox.h"
#include "export/jobs/RunExportJob.h"
#include "export/tags/TagFiles.h"
#include "project/Project.h"
#include "project/ProjectState.h"

namespace {

std::atomic<int32_t> gRunningExports{0};

// Null comes back for a null source and also for a failed allocation, so users of the copy must
// allow for both.
LProjectCopy CopyProject(const LProject* source) {
  if (!source) return nullptr;
  LProjectCopy copy(CheckedNew<LProject>());
  if (copy) copy->CopyFrom(*source, true);
  return copy;
}

// Destinations whose output is a file of ours that may take tags.
bool WritesTagsAfterExport(int32_t type) {
  return type == kDestFile || type == kDestPortable || type == kDestImageSequence || type == kDestStereo ||
         type == kDestSpherical;
}

}  // namespace

// Defined here because the header only declares LProject, and delete needs the complete type to
// run its destructor.
void LProjectCopyDeleter::operator()(LProject* project) const { delete project; }

// The field must have room for 260 characters; a null text empties it.
void CopyNoticeText(char16_t* field, const char16_t* text) {
  uint64_t n = 0;
  for (; text && text[n] && n < 259; ++n) field[n] = text[n];
  field[n] = 0;
}

// Takes over the record: it goes to the mailbox or, without one, is deleted here, so the caller
// must not touch it afterwards.
void LExportPoster::Post(int32_t kind, LJobNotice* record, int32_t result) const {
  if (!record) return;
  if (!mailbox) {
    delete record;
    return;
  }
  LJobNoticeRecord posted;
  posted.stage = kind;
  posted.result = result;
  posted.noticeKey = mailbox->PostNotice(record);
  // A failed post leaves the record in the mailbox until shut-down.
  if (window) PostNotifyBlock(window, code, &posted, sizeof posted);
}

LExportJobData::LExportJobData(const LExportJobData& other)
    : project(CopyProject(other.project.get())),
      videoSource(other.videoSource),
      audioSource(other.audioSource),
      destination(other.destination),
      settings(other.settings),
      queueValue(other.queueValue),
      tags(other.tags) {}

LExportJobData::~LExportJobData() = default;

void TagSetOfProject(const LProject& project, LTagSet* tags) {
  tags->Clear();
  const LProjectState* state = project.GetCurrentState();
  for (const LStringMap::Node* n = state->fileProperties.FirstNode(); n; n = LStringMap::NextNode(n)) {
    // The picture is not passed on as a text tag; the cover is set from coverCopyPath below.
    if (n->key.length == 5 && std::char_traits<char16_t>::compare(n->key.c_str(), u"IMAGE", 5) == 0) continue;
    tags->SetValue(n->key.c_str(), n->value ? n->value->c_str() : u"");
  }
  if (state->coverCopyPath.length) tags->SetCoverImage(state->coverCopyPath.c_str());
}

LExportJob::LExportJob(const LExportJobInput& input, int64_t queueValue, double callerValue)
    : callerValue(callerValue), id(DrawExportId()) {
  data.project = CopyProject(input.project);
  data.videoSource = input.video;
  data.audioSource = input.audio.get() ? input.audio : LAudioSourceRef(nullptr);
  data.destination = input.destination;
  data.settings = input.settings;
  data.queueValue = queueValue;
  // Tags given by the caller replace the project's tags entirely; the two sets are not merged.
  if (input.tags) data.tags.Assign(*input.tags);
  else if (input.project) TagSetOfProject(*input.project, &data.tags);
}

LExportJob::~LExportJob() = default;

LJobKey* LExportJob::MakeKey() { return CheckedNew<LJobIdKey>(id); }

LJobNotice* LExportJob::MakeStartNotice() {
  auto* notice = CheckedNew<LExportJobNotice>();
  if (notice) notice->jobId = id;
  return notice;
}

LJobNotice* LExportJob::MakeEndNotice() {
  // The cast holds because MakeStartNotice creates exactly this type; changing one means changing
  // the other.
  auto* notice = static_cast<LExportJobNotice*>(MakeStartNotice());
  if (!notice) return nullptr;
  notice->finished = true;
  notice->callerValue = callerValue;
  return notice;
}

LJobResult LExportJob::Run(LProgressSink& workerSink, const LExportPoster& poster) {
  LThreadMarkSave saved;
  PushThreadActivityMark(&saved, "qExp");
  gRunningExports.fetch_add(1, std::memory_order_acq_rel);

  LExportStatusSink sink(&workerSink, poster, id);
  LJobResult result = RunExportJob(sink, data);

  // A cancelled or failed export gets no tags, as its file may be incomplete.
  if (result == LJobResult::kDone && WritesTagsAfterExport(data.destination.type)) {
    const char16_t* path = DestinationOutputPath(data.destination);
    if (path && path[0] && CanWriteTags(path)) WriteTagsToFile(data.tags, path);
  }
  // No longer counted as running before the completion notice goes out.
  gRunningExports.fetch_sub(1, std::memory_order_acq_rel);
  // RunExportJob gets data by reference, so a code set during the run is seen here, whatever the
  // result.
  if (data.completionCode != kExportCompletionNone) {
    if (auto* status = CheckedNew<LExportJobStatus>()) {
      status->jobId = id;
      status->completionCode = data.completionCode;
      if (data.completionCode == kExportCompletionCopyKept)
        CopyNoticeText(status->completionPath, data.destination.savedCopyPath);
      poster.Post(kExportNoticeCompletion, status);
    }
  }
  // Restores the mark saved at the start, so the worker thread does not keep this job's mark.
  PopThreadActivityMark(saved);
  return result;
}

int32_t RunningExportCount() { return gRunningExports.load(std::memory_order_acquire); }

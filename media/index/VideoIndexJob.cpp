/*
 * Gets the index of a media file from its stored copy, or builds and stores it, and keeps a list
 * of the index files in use. The job function only maps the result codes 0, 1 and 2 to job
 * results. One mutex guards the list, which is reached from workers and other callers alike.
 */
#include "media/index/VideoIndexJob.h"

#include <algorithm>
#include <mutex>

#include "base/threads/ProgressSink.h"
#include "media/ffmpeg/VideoIndexBuilder.h"
#include "platform/FileSystem.h"

namespace {

std::mutex gInUseLock;
// Returns the list itself, so callers must hold gInUseLock for as long as they use the reference.
std::vector<std::u16string>& InUse() {
  static std::vector<std::u16string> list;
  return list;
}

}  // namespace

int IndexVideoFile(LProgressSink& sink, const char16_t* mediaPath, LVideoIndex& index) {
  index = LVideoIndex();
  if (!mediaPath || !mediaPath[0]) return 2;
  std::u16string vidx = GetVideoIndexFileName(mediaPath);
  if (vidx.empty()) return 2;
  sink.SetText(u"Indexing video...", 0);
  const int read = ReadVideoIndexFile(index, sink, vidx.c_str());
  // A cancelled read says nothing about the stored file, so it returns before the deletion below.
  if (read == 1) return 1;
  if (read == 0) {
    NoteVideoIndexFileInUse(vidx);
    return 0;
  }
  // A damaged or foreign file is replaced by a new index.
  PlatformDeleteFile(vidx.c_str());
  // A read that failed partway may have left a duration or entries behind; the build must not add
  // to them.
  index = LVideoIndex();
  const int built = BuildVideoIndex(sink, mediaPath, index);
  if (built != 0) return built;
  // Failing to store the index fails the whole call, even though index is already filled.
  if (WriteVideoIndexFile(index, sink, vidx.c_str()) != 0) return 2;
  NoteVideoIndexFileInUse(vidx);
  return 0;
}

LJobResult RunVideoIndexJob(const LJobRun& run) {
  // The cast is unchecked: the queue may hold no other kind of job.
  auto* job = static_cast<LVideoIndexJob*>(run.job);
  if (!job || !run.sink) return LJobResult::kFailed;
  switch (IndexVideoFile(*run.sink, job->path.c_str(), job->index)) {
    case 0: return LJobResult::kDone;
    case 1: return LJobResult::kCancelled;
    default: return LJobResult::kFailed;
  }
}

void NoteVideoIndexFileInUse(const std::u16string& vidxPath) {
  std::lock_guard<std::mutex> hold(gInUseLock);
  auto& list = InUse();
  // Paths are compared as exact text, so a file must be noted and asked for in the same spelling.
  if (std::find(list.begin(), list.end(), vidxPath) == list.end()) list.push_back(vidxPath);
}

bool IsVideoIndexFileInUse(const std::u16string& vidxPath) {
  std::lock_guard<std::mutex> hold(gInUseLock);
  auto& list = InUse();
  return std::find(list.begin(), list.end(), vidxPath) != list.end();
}

std::vector<std::u16string> VideoIndexFilesInUse() {
  std::lock_guard<std::mutex> hold(gInUseLock);
  // A copy, so the caller can walk it without the lock; later additions do not show in it.
  return InUse();
}

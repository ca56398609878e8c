// Indexing a video for import ("Indexing video..."): the stored ".vidx" of
// the file read back when there is one, otherwise the file indexed once
// through FFmpeg and its ".vidx" written. As a job it runs on a job queue's
// worker, whose sink shows the progress and answers the cancel test.
// The ".vidx" files this run opened or wrote are listed, so that clearing
// the cache folder leaves the files in use alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/threads/JobResults.h"
#include "base/threads/QueuedJob.h"
#include "media/index/VideoIndex.h"

// 0 indexed (read or built and written), 1 cancelled, 2 failed. A stored
// file that cannot be read is deleted and the index built again.
int IndexVideoFile(LProgressSink& sink, const char16_t* mediaPath, LVideoIndex& index);

class LVideoIndexJob final : public LQueuedJob {
 public:
  explicit LVideoIndexJob(const char16_t* mediaPath) : path(mediaPath ? mediaPath : u"") {}
  LJobKey* MakeKey() override { return nullptr; }
  LJobNotice* MakeStartNotice() override { return nullptr; }
  LJobNotice* MakeEndNotice() override { return nullptr; }

  std::u16string path;
  LVideoIndex index;  // filled by the run
};

// The work function of a queue that runs LVideoIndexJob records.
LJobResult RunVideoIndexJob(const LJobRun& run);

// The program's list of ".vidx" files in use (guarded; created empty).
void NoteVideoIndexFileInUse(const std::u16string& vidxPath);
bool IsVideoIndexFileInUse(const std::u16string& vidxPath);
std::vector<std::u16string> VideoIndexFilesInUse();

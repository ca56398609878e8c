/*
 * Joins the chunk writer to the atomic file, keeping the writer's handle and ok flag in step with
 * it.
 */
#include "base/formats/SdfNewFile.h"

#include "base/files/FileRetry.h"

bool LSdfNewFile::Begin(const char16_t* path, uint32_t kind) {
  atomic_.Abandon();
  writer.FreeOpenChunks();
  // Cleared first, so a failed creation leaves a writer that refuses work.
  writer.ok = false;
  if (!atomic_.Begin(path)) return false;
  writer.file = atomic_.handle();
  writer.ok = true;
  return SdfBeginFile(&writer, kind);
}

bool LSdfNewFile::Commit(uint32_t timeoutMs) {
  bool finished = SdfWriterFinish(&writer);
  writer.file = kInvalidFileHandle;
  if (!finished) {
    atomic_.Abandon();
    return false;
  }
  if (!CommitAtomicFileRetrying(&atomic_, timeoutMs)) {
    atomic_.Abandon();
    return false;
  }
  return true;
}

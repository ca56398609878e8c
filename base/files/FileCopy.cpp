/*
 * Copies one file through a temporary atomic file that replaces the destination only at the
 * commit. The checks on folder, source and identity run before anything is created. CopyData then
 * moves the bytes and reports progress or cancel, and the write time is set before the commit,
 * while the new file's handle is still in use.
 */
#include "base/files/FileCopy.h"

#include "base/containers/CheckedAlloc.h"
#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint64_t kCopyPiece = 32768;
constexpr uint32_t kCopyOpenTimeoutMs = 1000;
constexpr uint64_t kDisplayNameMax = 49;

// The name cut to 49 characters with "..." at the end, as a compacted path
// of one component shows.
void CompactName(char16_t* name) {
  if (StrLenW(name) <= kDisplayNameMax) return;
  // A name of 60 characters keeps its first 46, followed by the three dots; one of exactly 49 is
  // left whole.
  name[kDisplayNameMax - 3] = u'.';
  name[kDisplayNameMax - 2] = u'.';
  name[kDisplayNameMax - 1] = u'.';
  name[kDisplayNameMax] = 0;
}

bool FolderExists(const char16_t* destination) {
  char16_t folder[kMaxPath];
  if (!GetFolderOfPath(folder, destination)) return false;
  if (!folder[0]) return true;  // the working folder
  LFileInfo info;
  return PlatformGetFileInfoFollow(folder, &info) && info.kind == kFileKindFolder;
}

// The copy loop over open handles: 0 done, 1 cancelled, 2 failed.
int32_t CopyData(LProgressSink* sink, LFileHandle from, LFileHandle to, uint64_t size) {
  uint8_t* piece = static_cast<uint8_t*>(CheckedMalloc(kCopyPiece));
  if (!piece) return 2;
  int32_t result = 0;
  uint64_t copied = 0;
  double reported = 0.0;
  // The size is the one read after opening, so a source that shrinks meanwhile gives a short read
  // and result 2. An empty source skips the loop, and with it the division by size.
  while (copied < size) {
    if (sink->IsCancelled()) {
      result = 1;
      break;
    }
    uint64_t want = size - copied < kCopyPiece ? size - copied : kCopyPiece;
    uint64_t got = 0;
    uint64_t put = 0;
    if (!PlatformReadFile(from, piece, want, &got) || got != want || !PlatformWriteFile(to, piece, got, &put) ||
        put != got) {
      result = 2;
      break;
    }
    copied += got;
    double progress = static_cast<double>(copied) / static_cast<double>(size);
    // With 10 MiB each piece adds 0.003125, so the sink first hears of the fourth piece, at
    // 0.0125.
    if (progress - reported >= 0.01) {
      sink->SetProgress(progress);
      reported = progress;
    }
  }
  CheckedFree(piece);
  return result;
}

}  // namespace

void CopyFileWithProgress(int32_t* result, LProgressSink* sink, const char16_t* source,
                          const char16_t* destination) {
  char16_t name[kMaxPath];
  GetFileNamePart(name, destination);
  CompactName(name);
  sink->SetText(u"Copy File", 0);
  sink->SetText(name, 1);
  sink->SetProgress(0.0);
  *result = 2;
  // The result is already 2, so the returns before CopyData report failure without setting it.
  if (!FolderExists(destination)) return;

  LFileHandle from =
      CreateFileRetrying(source, kFileAccessRead, kFileShareRead, kFileOpenExisting, kCopyOpenTimeoutMs);
  if (from == kInvalidFileHandle) return;
  LFileInfo sourceInfo;
  LFileInfo existing;
  // Device and inode are compared rather than names, so another path to the same file is caught
  // too. A missing destination fails the second query and the copy goes on.
  if (!PlatformGetFileInfoOf(from, &sourceInfo) ||
      (PlatformGetFileInfoFollow(destination, &existing) && existing.device == sourceInfo.device &&
       existing.inode == sourceInfo.inode)) {
    PlatformCloseFile(from);  // onto itself: copying would empty the file
    return;
  }
  LPlatformAtomicFile to;
  if (!to.Begin(destination)) {
    PlatformCloseFile(from);
    return;
  }
  *result = CopyData(sink, from, to.handle(), sourceInfo.size);
  PlatformCloseFile(from);
  if (*result != 0) return;  // the new file is abandoned with `to`
  PlatformSetFileWriteTimeOf(to.handle(), sourceInfo.writeTime);
  if (!CommitAtomicFileRetrying(&to, kCopyOpenTimeoutMs)) {
    *result = 2;
    return;
  }
  // The last step may have been under 0.01 and an empty file reports none, so the end is sent
  // here.
  sink->SetProgress(1.0);
}

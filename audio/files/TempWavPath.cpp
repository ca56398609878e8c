/*
 * Finds a free numbered WAV name and keeps it reserved through a lock file. Reserve gets the
 * folder, then tries numbers from 1 up, claiming the lock before it touches the WAV, so two
 * openers do not both delete and recreate the same old file. The lock handle lives in the object,
 * and its destructor gives the name up. The folder override is shared by all threads and has its
 * own mutex.
 */
#include "audio/files/TempWavPath.h"

#include <cstring>
#include <mutex>

#include "base/text/Format.h"
#include "base/files/LockFile.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"

namespace {

constexpr int kMaxCandidates = 10000;

std::mutex gFolderLock;
char16_t gFolder[kMaxPath] = {};

bool Folder(char16_t* out) {
  {
    std::lock_guard<std::mutex> hold(gFolderLock);
    if (gFolder[0]) {
      std::memcpy(out, gFolder, sizeof gFolder);
      return true;
    }
  }
  return GetTempFolder(out);
}

// No separator is added, so the folder must already end in a slash: "/tmp/" with 7 and ".wav"
// gives "/tmp/Temp7.wav".
bool Format(char16_t* out, const char16_t* folder, int n, const char16_t* extension) {
  LFixedStringW text(out, kMaxPath);
  uint64_t length = FormatString(&text, u"%sTemp%d%s", FormatArgs(folder, n, extension).data());
  text.Terminate();
  // A name that does not fit whole is refused rather than cut.
  return length < kMaxPath - 1;
}

}  // namespace

void LTempWavPath::SetFolderForTesting(const char16_t* folder) {
  std::lock_guard<std::mutex> hold(gFolderLock);
  gFolder[0] = 0;
  if (!folder) return;
  size_t n = 0;
  while (folder[n] && n < kMaxPath - 2) gFolder[n] = folder[n], ++n;
  // The copy stops at kMaxPath - 2 characters, which leaves room for this slash and the
  // terminator.
  if (n > 0 && gFolder[n - 1] != u'/') gFolder[n++] = u'/';
  gFolder[n] = 0;
}

LTempWavPath::~LTempWavPath() {
  if (lock != kInvalidFileHandle) PlatformCloseFile(lock);
}

bool LTempWavPath::Reserve() {
  char16_t folder[kMaxPath];
  if (!Folder(folder)) return false;
  for (int n = 1; n <= kMaxCandidates; ++n) {
    // Later numbers are no shorter, so a name that does not fit ends the search.
    if (!Format(path, folder, n, u".wav")) return false;
    if (!ClaimLockFile(&lock, path)) continue;  // another opener has this number
    LFileHandle file = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileCreateNew,
                                          kFileOpenNoFollow | kFileOpenPrivate);
    if (file == kInvalidFileHandle) {
      // An old file: in use elsewhere (the open without sharing fails), or
      // left over and deleted before the name is created anew.
      LFileHandle old = PlatformCreateFile(path, kFileAccessWrite, kFileShareNone, kFileOpenExisting, kFileOpenNoFollow);
      if (old == kInvalidFileHandle) continue;
      PlatformCloseFile(old);
      if (!PlatformDeleteFile(path)) continue;
      file = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileCreateNew,
                                kFileOpenNoFollow | kFileOpenPrivate);
      if (file == kInvalidFileHandle) continue;
    }
    // The handle is not kept: the file holds the name on disk, and its writer opens the path
    // again.
    PlatformCloseFile(file);
    return true;
  }
  path[0] = 0;
  return false;
}

// Replacing a whole file safely: the new content goes to a new hidden file
// beside the target, is flushed to the disk and then renamed over the
// target, so a crash or a full disk leaves the old file or the new one,
// never a cut one.
#pragma once

#include "platform/File.h"
#include "platform/NativePath.h"

class LPlatformAtomicFile {
 public:
  LPlatformAtomicFile() = default;
  ~LPlatformAtomicFile() { Abandon(); }
  LPlatformAtomicFile(const LPlatformAtomicFile&) = delete;
  LPlatformAtomicFile& operator=(const LPlatformAtomicFile&) = delete;

  // Creates the new file (exclusively, never through a link) in the folder
  // of path; a symbolic link as target is resolved first, so the link stays.
  // The new file gets the permission bits of an existing target, else
  // 0666 & ~umask, or 0600 when privateFile.
  bool Begin(const char16_t* path, bool privateFile = false);
  // Begin for a target already in Linux form.
  bool BeginNative(const char* target, bool privateFile);
  LFileHandle handle() const { return file_; }

  // Flushes, closes and renames the new file over the target. When a
  // handle of ours holds the target without sharing deletion the result is
  // false with kFileErrorSharingViolation and the new file is kept: Commit
  // may be called again. Any other failure abandons the new file.
  bool Commit();
  // Closes and deletes the new file (nothing happens once committed).
  void Abandon();

 private:
  void ReleaseHolder();

  LFileHandle file_ = kInvalidFileHandle;
  // A second handle of the new file that holds its lock until the rename
  // is done, so that RemoveStaleAtomicFiles never takes a file in use.
  int holder_ = -1;
  bool pending_ = false;  // a new file exists beside the target
  bool closed_ = false;
  char target_[kNativePathMax] = {};
  char temp_[kNativePathMax] = {};
};

// Deletes the new files that writers which are gone (killed, crashed) left
// in the folder of path: only names of the form ".~rdv<pid>-<n>.tmp", only
// regular files, only when no writer holds the file's lock and its process
// is this one or no longer runs. Returns how many were deleted.
int32_t RemoveStaleAtomicFiles(const char16_t* path);

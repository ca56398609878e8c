// LTempWavPath: a "Temp<n>.wav" name for a decoder's output, reserved in the
// user's private temporary folder with a lock file for as long as the object
// lives, so two openers (in any of our processes) never share a name.
#pragma once

#include "base/text/Strings.h"
#include "platform/File.h"

class LTempWavPath {
 public:
  LTempWavPath() = default;
  LTempWavPath(const LTempWavPath&) = delete;
  LTempWavPath& operator=(const LTempWavPath&) = delete;
  // Releases the lock (the file itself stays for the stream that reads it).
  ~LTempWavPath();

  // For n = 1, 2, ...: the lock "Temp<n>.lck" is claimed (held elsewhere:
  // next n), then "Temp<n>.wav" is created anew, exclusively and private to
  // the user; an old file of that name is deleted first unless another
  // handle has it open (then the next n). False when no name could be had.
  bool Reserve();
  const char16_t* Path() const { return path; }

  // Test seam: the folder used instead of the temporary folder (null restores it).
  static void SetFolderForTesting(const char16_t* folder);

 private:
  char16_t path[kMaxPath] = {};
  LFileHandle lock = kInvalidFileHandle;
};

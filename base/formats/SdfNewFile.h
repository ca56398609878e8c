// LSdfNewFile: writes a whole "lsdf" file beside its target and renames it
// over the target only once it is complete, so a failed or interrupted
// write leaves the old file (or none), never a cut one.
#pragma once

#include <cstdint>

#include "base/formats/SdfWriter.h"
#include "platform/AtomicFile.h"

class LSdfNewFile {
 public:
  LSdfWriter writer;

  LSdfNewFile() = default;
  // Abandons a file that was not committed.
  ~LSdfNewFile() { atomic_.Abandon(); }
  LSdfNewFile(const LSdfNewFile&) = delete;
  LSdfNewFile& operator=(const LSdfNewFile&) = delete;

  // Creates the new file, writes the file header and opens the root chunk;
  // the owner then writes the top-level chunks through writer.
  bool Begin(const char16_t* path, uint32_t kind);
  // Finishes the file and renames it over the target, waiting up to
  // timeoutMs while another handle holds the target. False (the target
  // untouched) when any write failed.
  bool Commit(uint32_t timeoutMs);

 private:
  LPlatformAtomicFile atomic_;
};

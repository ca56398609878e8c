// LOutputFile: the byte sink the container writers stream into, with
// seeking back to patch sizes. Writes are gathered in a buffer (patches
// inside it cost no system call). The first failed write sticks: every
// later write fails, so a writer can never report a file it could not write.
#pragma once

#include <cstdint>

#include "platform/AtomicFile.h"

class LOutputFile {
 public:
  LOutputFile();
  virtual ~LOutputFile();
  LOutputFile(const LOutputFile&) = delete;
  LOutputFile& operator=(const LOutputFile&) = delete;

  bool Write(const void* data, uint64_t n);
  bool Seek(uint64_t position);
  uint64_t Position() const { return cursor_; }
  // Writes what is buffered; false when any write failed.
  bool Flush();
  bool Failed() const { return failed_; }

 protected:
  // Puts n bytes at the position; false on any failure or a short write.
  virtual bool WriteAt(uint64_t position, const void* data, uint64_t n) = 0;

 private:
  bool FlushBuffer();

  uint8_t* buffer_ = nullptr;
  uint64_t bufferStart_ = 0;
  uint64_t bufferLength_ = 0;
  uint64_t cursor_ = 0;
  bool failed_ = false;
};

// A new hidden file beside the destination (platform/AtomicFile.h) that
// Commit renames over the destination once everything was written; a file
// closed without Commit is deleted.
class LFileOutput : public LOutputFile {
 public:
  LFileOutput() = default;
  ~LFileOutput() override = default;  // abandons a file not committed

  bool Open(const char16_t* path);
  // Flushes and renames; false (the new file removed) when any write failed.
  bool Commit();
  void Discard();
  // Reads written bytes back (what is buffered is written out first); the
  // count read goes to *done, 0 at the end. False on a failure.
  bool ReadBack(uint64_t position, void* data, uint64_t n, uint64_t* done);

 protected:
  bool WriteAt(uint64_t position, const void* data, uint64_t n) override;

 private:
  LPlatformAtomicFile file_;
};

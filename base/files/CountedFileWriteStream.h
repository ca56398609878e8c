// The export output file stream: a file write stream that counts what it
// writes and, each time another MiB has gone out, posts the running total to
// a hand-back window so that the user interface can show the file growing.
#pragma once

#include <cstdint>

#include "base/files/FileStreams.h"
#include "platform/MessageQueue.h"

class LCountedFileWriteStream : public LFileWriteStream {
 public:
  // The notice: code 500 with the 8-byte total (base/threads/QueuedNotify.h block).
  static constexpr uint32_t kTotalNoticeCode = 500;
  static constexpr uint64_t kNoticeStep = 1048576;

  // Takes the handle; notices go to notifyWindow when it is not 0.
  explicit LCountedFileWriteStream(LFileHandle handle, PlatformTarget notifyWindow = 0)
      : LFileWriteStream(handle), notifyWindow(notifyWindow) {}

  // One write of the file: returns the bytes written and adds them to the
  // total, posting the total when it has grown by kNoticeStep or more since
  // the last notice.
  uint64_t CountedWrite(const void* data, uint64_t n);
  // Every write of the stream goes through CountedWrite.
  int32_t Write(const void* data, uint64_t n, uint64_t* done) override;

  uint64_t Total() const { return total; }

  PlatformTarget notifyWindow;

 protected:
  ~LCountedFileWriteStream() override = default;

 private:
  uint64_t total = 0;
  uint64_t noticedTotal = 0;
};

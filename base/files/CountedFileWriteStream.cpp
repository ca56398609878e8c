/*
 * Adds up the bytes that really went out, so a short write counts only its part and makes Write
 * return kStreamIncomplete.
 */
#include "base/files/CountedFileWriteStream.h"

#include "base/threads/QueuedNotify.h"

uint64_t LCountedFileWriteStream::CountedWrite(const void* data, uint64_t n) {
  uint64_t put = 0;
  PlatformWriteFile(file, data, n, &put);
  total += put;
  if (total - noticedTotal >= kNoticeStep) {
    // One write of 3 MiB posts a single notice.
    noticedTotal = total;
    PostNotifyBlock(notifyWindow, kTotalNoticeCode, &total, sizeof total);
  }
  return put;
}

int32_t LCountedFileWriteStream::Write(const void* data, uint64_t n, uint64_t* done) {
  uint64_t put = CountedWrite(data, n);
  if (done) *done = put;
  return put == n ? kStreamOk : kStreamIncomplete;
}

/*
 * Supplies stream defaults that refuse with kStreamNotImplemented, reference release, and a CopyTo
 * built on nothing but Read and Write.
 */
#include "base/bytes/ByteStream.h"

uint32_t LByteStream::Release() {
  // fetch_sub gives the count before the subtraction. The local keeps the result, since members
  // are gone after the delete.
  int32_t left = refs_.fetch_sub(1) - 1;
  if (left == 0) delete this;
  return static_cast<uint32_t>(left);
}

int32_t LByteStream::Read(void*, uint64_t, uint64_t* done) {
  if (done) *done = 0;
  return kStreamNotImplemented;
}

int32_t LByteStream::Write(const void*, uint64_t, uint64_t* done) {
  if (done) *done = 0;
  return kStreamNotImplemented;
}

int32_t LByteStream::Seek(int64_t, uint32_t, uint64_t*) { return kStreamNotImplemented; }

int32_t LByteStream::Stat(LStreamStat*) { return kStreamNotImplemented; }

int32_t LByteStream::CopyTo(LByteStream* target, uint64_t count, uint64_t* read, uint64_t* written) {
  if (!target) return kStreamIncomplete;
  uint8_t piece[kCopyPiece];
  uint64_t totalRead = 0;
  uint64_t totalWritten = 0;
  int32_t result = kStreamOk;
  while (totalRead < count) {
    uint64_t want = count - totalRead < kCopyPiece ? count - totalRead : kCopyPiece;
    uint64_t got = 0;
    Read(piece, want, &got);
    // Read's return code is not looked at: a short read just continues the loop, and zero bytes
    // end it as incomplete.
    if (got == 0) {
      result = kStreamIncomplete;
      break;
    }
    totalRead += got;
    uint64_t put = 0;
    int32_t w = target->Write(piece, got, &put);
    totalWritten += put;
    // After a short write the totals differ: 100 bytes read and 60 written are reported as just
    // that.
    if (w < 0 || put < got) {
      result = kStreamIncomplete;
      break;
    }
  }
  if (read) *read = totalRead;
  if (written) *written = totalWritten;
  return result;
}

int64_t LByteStream::SeekTarget(int64_t move, uint32_t origin, uint64_t current, uint64_t size) {
  switch (origin) {
    case kStreamSeekSet: return move;
    // Added as unsigned so that wrapping is defined: 100 with a move of -30 gives 70, and 10 with
    // -30 gives -20, so the result can be negative.
    case kStreamSeekCurrent: return static_cast<int64_t>(current + static_cast<uint64_t>(move));
    case kStreamSeekEnd: return static_cast<int64_t>(size + static_cast<uint64_t>(move));
    default: return 0;
  }
}

int32_t LByteStream::StatOfSize(LStreamStat* stat, uint64_t size) {
  *stat = LStreamStat();
  stat->type = kStreamTypeStream;
  stat->size = size;
  return kStreamOk;
}

/*
 * Adapts a positioned output file to the byte-stream interface: writes and seeks pass straight
 * through, while the furthest position seen after a write serves as the stream's size for
 * end-relative seeks and Stat.
 */
#include "export/mux/OutputFileStream.h"

int32_t LOutputFileStream::Write(const void* data, uint64_t n, uint64_t* done) {
  bool ok = output_->Write(data, n);
  if (done) *done = ok ? n : 0;
  // Rewriting earlier bytes leaves the size alone: patching at 100 in a 5000-byte stream keeps
  // 5000.
  if (output_->Position() > end_) end_ = output_->Position();
  return ok ? kStreamOk : kStreamIncomplete;
}

int32_t LOutputFileStream::Seek(int64_t move, uint32_t origin, uint64_t* position) {
  int64_t base = origin == kStreamSeekCurrent ? static_cast<int64_t>(output_->Position())
                 : origin == kStreamSeekEnd   ? static_cast<int64_t>(end_)
                                              : 0;
  int64_t target = base + move < 0 ? 0 : base + move;
  output_->Seek(static_cast<uint64_t>(target));
  if (position) *position = static_cast<uint64_t>(target);
  return kStreamOk;
}

int32_t LOutputFileStream::Read(void* buffer, uint64_t n, uint64_t* done) {
  if (done) *done = 0;
  return kStreamIncomplete;  // write-only
}

int32_t LOutputFileStream::Stat(LStreamStat* stat) {
  stat->type = kStreamTypeStream;
  stat->size = end_;
  return kStreamOk;
}

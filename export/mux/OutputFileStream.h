// LOutputFileStream: an LByteStream face of an LOutputFile, so writers over
// byte streams (the AVI writer) share the output's sticky first error.
#pragma once

#include "base/bytes/ByteStream.h"
#include "export/mp4/OutputFile.h"

class LOutputFileStream : public LByteStream {
 public:
  // Starts with one reference, held by the creator.
  explicit LOutputFileStream(LOutputFile* output) : output_(output) {}

  int32_t Write(const void* data, uint64_t n, uint64_t* done) override;
  int32_t Seek(int64_t move, uint32_t origin, uint64_t* position) override;
  int32_t Read(void* buffer, uint64_t n, uint64_t* done) override;
  int32_t Stat(LStreamStat* stat) override;

 private:
  LOutputFile* output_;
  uint64_t end_ = 0;  // the furthest byte written
};

// LByteStream: the system's own byte-stream interface, which image codecs
// and binary writers read and write through, over files or memory. Reference
// counted; results are the stream result codes below.
#pragma once

#include <atomic>
#include <cstdint>

enum LStreamResult : int32_t {
  kStreamOk = 0,
  kStreamIncomplete = 1,  // fewer bytes moved than asked, or a failed copy
  kStreamNotImplemented = static_cast<int32_t>(0x80004001u),
};

enum LStreamOrigin : uint32_t {
  kStreamSeekSet = 0,
  kStreamSeekCurrent = 1,
  kStreamSeekEnd = 2,
};

inline constexpr uint32_t kStreamTypeStream = 2;

struct LStreamStat {
  uint32_t type = 0;
  uint64_t size = 0;
};

class LByteStream {
 public:
  // Pieces of CopyTo.
  static constexpr uint64_t kCopyPiece = 8192;

  // Counts change atomically: holders may live on other threads.
  uint32_t AddRef() { return static_cast<uint32_t>(refs_.fetch_add(1) + 1); }
  // Drops a reference; at zero the stream deletes itself.
  uint32_t Release();

  // Read and Write move up to n bytes and store the count in *done (which
  // may be null): kStreamOk when all n moved, kStreamIncomplete otherwise.
  virtual int32_t Read(void* buffer, uint64_t n, uint64_t* done);
  virtual int32_t Write(const void* data, uint64_t n, uint64_t* done);
  // Moves to move bytes from the origin (an unknown origin means 0) and
  // stores the target computed in *position. Always kStreamOk.
  virtual int32_t Seek(int64_t move, uint32_t origin, uint64_t* position);
  // Reads count bytes in pieces of 8192 and writes each to target.
  // kStreamIncomplete for a null target, a piece that reads 0 bytes or a
  // write that fails or falls short. Write-only streams do not offer it.
  virtual int32_t CopyTo(LByteStream* target, uint64_t count, uint64_t* read, uint64_t* written);
  // Type kStreamTypeStream and the stream's size.
  virtual int32_t Stat(LStreamStat* stat);

 protected:
  // A stream starts with one reference, held by its creator.
  LByteStream() = default;
  virtual ~LByteStream() = default;
  LByteStream(const LByteStream&) = delete;
  LByteStream& operator=(const LByteStream&) = delete;

  // The target of a seek: move from the start, the current position or the
  // end; an unknown origin gives 0.
  static int64_t SeekTarget(int64_t move, uint32_t origin, uint64_t current, uint64_t size);
  // Fills a stat record for a stream of the given size.
  static int32_t StatOfSize(LStreamStat* stat, uint64_t size);

 private:
  std::atomic<int32_t> refs_{1};
};

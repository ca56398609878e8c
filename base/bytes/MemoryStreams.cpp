/*
 * Serves stream calls from memory. Reads and seeks in a caller's block change current and
 * remaining together, so that both describe the same place, while writes go through an
 * LMemoryWriter that does the growing.
 */
#include "base/bytes/MemoryStreams.h"

#include <cstring>

int32_t LMemoryReadStream::Read(void* buffer, uint64_t n, uint64_t* done) {
  uint64_t piece = n < remaining ? n : remaining;
  if (piece) std::memcpy(buffer, current, piece);
  current += piece;
  remaining -= piece;
  if (done) *done = piece;
  return piece == n ? kStreamOk : kStreamIncomplete;
}

int32_t LMemoryReadStream::Seek(int64_t move, uint32_t origin, uint64_t* position) {
  int64_t target = SeekTarget(move, origin, static_cast<uint64_t>(current - start), size);
  // The sign is tested before the cast, which would turn a negative target into a huge one: with
  // size 10, -3 gives 0 and 25 gives 10.
  uint64_t clamped = target < 0 ? 0 : static_cast<uint64_t>(target) > size ? size : static_cast<uint64_t>(target);
  current = start + clamped;
  remaining = size - clamped;
  if (position) *position = clamped;
  return kStreamOk;
}

int32_t LMemoryReadStream::Stat(LStreamStat* stat) { return StatOfSize(stat, size); }

int32_t LMemoryWriteStream::Write(const void* data, uint64_t n, uint64_t* done) {
  // The writer takes all n bytes or none; n = 0 returns 0 and so counts as kStreamOk.
  uint64_t put = writer.Write(data, n);
  if (done) *done = put;
  return put == n ? kStreamOk : kStreamIncomplete;
}

int32_t LMemoryWriteStream::Seek(int64_t move, uint32_t origin, uint64_t* position) {
  uint64_t size = writer.target ? writer.target->length : 0;
  int64_t target = SeekTarget(move, origin, writer.position, size);
  // The end itself is allowed, so that the next write appends.
  if (target >= 0 && static_cast<uint64_t>(target) <= size) writer.position = static_cast<uint64_t>(target);
  if (position) *position = static_cast<uint64_t>(target);
  return kStreamOk;
}

int32_t LMemoryWriteStream::Stat(LStreamStat* stat) {
  return StatOfSize(stat, writer.target ? writer.target->length : 0);
}

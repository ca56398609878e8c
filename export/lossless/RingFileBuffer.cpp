#include "export/lossless/RingFileBuffer.h"

bool LRingFileBuffer::Flush() {
  if (file == kInvalidFileHandle) return false;
  uint64_t filled = writeOffset - readOffset;
  // The offsets are taken as 32-bit distances, as the capture side keeps them.
  if (static_cast<int32_t>(static_cast<uint32_t>(filled)) < 0) filled += capacity;
  for (;;) {
    uint64_t room = bufferSize > readOffset ? bufferSize - readOffset : 0;
    if (room == 0 && filled != 0) {
      if (bufferSize == 0) return false;  // a ring without a buffer holds nothing to write
      readOffset = 0;
      continue;
    }
    uint64_t chunk = filled < room ? filled : room;
    uint64_t done = 0;
    bool ok = chunk == 0 || PlatformWriteFile(file, buffer + readOffset, chunk, &done);
    if (!ok || done < chunk) {
      PlatformCloseFile(file);
      file = kInvalidFileHandle;
      return false;
    }
    totalWritten += chunk;
    readOffset = bufferSize ? (readOffset + chunk) % bufferSize : 0;
    if (chunk == filled) return true;
    filled -= chunk;
  }
}

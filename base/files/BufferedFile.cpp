/*
 * Serves reads from a window of the file, the bytes from readPos up to fill, and refills it when
 * the two meet. The file's own pointer stands at the end of that window, so the logical position
 * is the pointer plus readPos minus fill. Whatever moves the pointer must empty the buffer or keep
 * that relation.
 */
#include "base/files/BufferedFile.h"

#include <cstring>

#include "base/files/FileRetry.h"

uint64_t GetHandlePosition(LFileHandle file) {
  uint64_t position = 0;
  if (!PlatformSeekFile(file, 0, kSeekCurrent, &position)) return 0;
  return position;
}

bool LBufferedFile::Open(const char16_t* path, uint32_t timeoutMs) {
  Close();
  file = CreateFileRetrying(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, timeoutMs);
  readPos = fill = 0;
  return file != kInvalidFileHandle;
}

void LBufferedFile::Close() {
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
  file = kInvalidFileHandle;
  readPos = fill = 0;
}

// End of file and a read error look the same: both leave readPos and fill at 0, so the next read
// asks the file again.
bool LBufferedFile::Refill() {
  readPos = 0;
  uint64_t done = 0;
  if (!PlatformReadFile(file, buffer, kBufferSize, &done)) done = 0;
  fill = static_cast<int64_t>(done);
  return fill > 0;
}

uint64_t LBufferedFile::Read(void* destination, uint64_t n) {
  uint8_t* to = static_cast<uint8_t*>(destination);
  uint64_t delivered = 0;
  while (n > 0) {
    if (readPos == fill) {
      // The buffer is empty here and stays so, which keeps Tell right. With 100 bytes buffered, a
      // request for 1000 copies those and reads 900 directly; a request for 300 has 200 left and
      // refills instead.
      if (n > kDirectReadThreshold) {
        uint64_t done = 0;
        if (!PlatformReadFile(file, to, n, &done)) done = 0;
        return delivered + done;
      }
      if (!Refill()) return delivered;
    }
    uint64_t available = static_cast<uint64_t>(fill - readPos);
    uint64_t piece = n < available ? n : available;
    const uint8_t* from = buffer + readPos;
    switch (piece) {  // the common small reads as single moves
      case 1: *to = *from; break;
      case 2: std::memcpy(to, from, 2); break;
      case 4: std::memcpy(to, from, 4); break;
      case 8: std::memcpy(to, from, 8); break;
      default: std::memcpy(to, from, piece); break;
    }
    readPos += static_cast<int64_t>(piece);
    to += piece;
    delivered += piece;
    n -= piece;
  }
  return delivered;
}

bool LBufferedFile::ReadLine(char* line, uint64_t n) {
  uint64_t stored = 0;
  bool any = false;
  for (;;) {
    if (readPos == fill && !Refill()) {
      if (n) line[stored] = 0;
      return any;
    }
    // Scan the buffered bytes for the line end in one go.
    const uint8_t* start = buffer + readPos;
    const uint8_t* end = buffer + fill;
    const uint8_t* p = start;
    while (p < end && *p != '\r' && *p != '\n') ++p;
    uint64_t run = static_cast<uint64_t>(p - start);
    if (run) {
      any = true;
      // Keeps one byte for the NUL: with n = 10 and 9 stored, room is 0 and the rest of the line
      // is consumed but dropped. With n = 0 nothing is stored at all.
      uint64_t room = n > stored + 1 ? n - 1 - stored : 0;
      uint64_t keep = run < room ? run : room;
      std::memcpy(line + stored, start, keep);
      stored += keep;
    }
    readPos += static_cast<int64_t>(run);
    // The line goes on in the next fill; what is stored so far stays.
    if (p == end) continue;
    const uint8_t lineEnd = *p;
    ++readPos;
    if (lineEnd == '\r') {
      // A CR ending the buffer: its LF may start the next fill.
      if (readPos == fill && !Refill()) {
        if (n) line[stored] = 0;
        return true;
      }
      if (buffer[readPos] == '\n') ++readPos;
    }
    if (n) line[stored] = 0;
    return true;
  }
}

uint8_t LBufferedFile::ReadByte() {
  if (readPos == fill && !Refill()) return 0;
  return buffer[readPos++];
}

void LBufferedFile::Seek(uint64_t position) {
  PlatformSeekFile(file, static_cast<int64_t>(position), kSeekBegin, nullptr);
  readPos = fill = 0;
}

void LBufferedFile::Skip(int64_t distance) {
  // The file pointer is ahead of the reader by the unread bytes, so they are taken back first:
  // readPos 100, fill 8192 and distance 10 seek by -8082.
  PlatformSeekFile(file, readPos - fill + distance, kSeekCurrent, nullptr);
  readPos = fill = 0;
}

uint64_t LBufferedFile::Tell() const { return GetHandlePosition(file) + readPos - fill; }

uint64_t LBufferedFile::GetSize() const {
  uint64_t size = 0;
  if (!PlatformGetFileSizeOf(file, &size)) return 0;
  return size;
}

uint64_t LBufferedFile::Peek(void* destination, uint64_t n) {
  uint64_t start = Tell();
  uint64_t done = Read(destination, n);
  // Seeking back empties the buffer, so the next read fetches the bytes from the file again.
  Seek(start);
  return done;
}

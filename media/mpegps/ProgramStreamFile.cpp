#include "media/mpegps/ProgramStreamFile.h"

bool LProgramStreamFile::Open(const char16_t* path) {
  if (!path || !file_.Open(path, 0)) return false;
  size_ = file_.GetSize();
  position_ = 0;
  return true;
}

bool LProgramStreamFile::ReadByte(uint8_t* b) {
  if (position_ >= size_) return false;
  *b = file_.ReadByte();
  ++position_;
  return true;
}

uint64_t LProgramStreamFile::Read(void* destination, uint64_t n) {
  if (position_ >= size_) return 0;
  if (n > size_ - position_) n = size_ - position_;
  uint64_t done = file_.Read(destination, n);
  position_ += done;
  // A large read may have gone around the buffer; an exhausted buffer is
  // marked empty so that SeekTo never takes its stale bytes for these.
  if (file_.readPos == file_.fill) file_.readPos = file_.fill = 0;
  return done;
}

bool LProgramStreamFile::ReadBE16(uint32_t* value) {
  uint8_t b[2];
  if (Read(b, 2) != 2) return false;
  *value = (uint32_t{b[0]} << 8) | b[1];
  return true;
}

void LProgramStreamFile::SeekTo(uint64_t position) {
  if (position > size_) position = size_;
  // The buffer holds the bytes from position_ - readPos to position_ + (fill - readPos).
  uint64_t bufferStart = position_ - static_cast<uint64_t>(file_.readPos);
  uint64_t bufferEnd = position_ + static_cast<uint64_t>(file_.fill - file_.readPos);
  if (position >= bufferStart && position <= bufferEnd) {
    file_.readPos = static_cast<int64_t>(position - bufferStart);
  } else {
    file_.Seek(position);
  }
  position_ = position;
}

bool LProgramStreamFile::FindStartCode(uint8_t* id, uint64_t* offset, uint64_t reach) {
  uint32_t last = 0xFFFFFF;  // the three bytes before the current one
  uint64_t end = reach < size_ - position_ ? position_ + reach : size_;
  while (position_ < end) {
    // Scan the buffered bytes directly; refill through ReadByte.
    if (file_.readPos == file_.fill) {
      uint8_t b = file_.ReadByte();
      if (file_.fill == 0) return false;  // read error: the file ended early
      ++position_;
      if (last == 0x000001 && b >= 0xB9) {
        *id = b;
        *offset = position_ - 4;
        return true;
      }
      last = ((last << 8) | b) & 0xFFFFFF;
      continue;
    }
    const uint8_t* p = file_.buffer + file_.readPos;
    uint64_t available = static_cast<uint64_t>(file_.fill - file_.readPos);
    if (available > end - position_) available = end - position_;
    for (uint64_t i = 0; i < available; ++i) {
      uint8_t b = p[i];
      if (last == 0x000001 && b >= 0xB9) {
        file_.readPos += static_cast<int64_t>(i + 1);
        position_ += i + 1;
        *id = b;
        *offset = position_ - 4;
        return true;
      }
      last = ((last << 8) | b) & 0xFFFFFF;
    }
    file_.readPos += static_cast<int64_t>(available);
    position_ += available;
  }
  return false;
}

#include "base/formats/SdfUpdate.h"

#include "base/files/FileRetry.h"
#include "base/formats/SdfFormat.h"

namespace {

constexpr uint32_t kUpdateTimeoutMs = 3000;

struct Child {
  int64_t header;  // file offset of the chunk header
  uint16_t tag;
  uint16_t type;
  int64_t data;
  int64_t length;
};

bool ReadAt(LFileHandle file, int64_t offset, void* buffer, uint64_t n) {
  uint64_t done = 0;
  return offset >= 0 && PlatformReadFileAt(file, buffer, n, static_cast<uint64_t>(offset), &done) && done == n;
}

bool WriteAt(LFileHandle file, int64_t offset, const void* bytes, uint64_t n) {
  uint64_t done = 0;
  return PlatformWriteFileAt(file, bytes, n, static_cast<uint64_t>(offset), &done) && done == n;
}

// Calls visit for each child chunk in [from, end); false when a header
// cannot be read or a child runs past end (the file is damaged).
template <typename Visit>
bool WalkChildren(LFileHandle file, int64_t from, int64_t end, Visit visit) {
  int64_t at = from;
  while (at < end) {
    uint8_t header[kSdfChunkHeaderSize];
    if (end - at < kSdfChunkHeaderSize || !ReadAt(file, at, header, sizeof header)) return false;
    Child child{at, LoadLE16(header), LoadLE16(header + 2), at + kSdfChunkHeaderSize,
                static_cast<int64_t>(LoadLE64(header + 4))};
    if (child.length < 0 || child.length > end - child.data) return false;
    visit(child);
    at = child.data + child.length;
  }
  return true;
}

bool MarkDeleted(LFileHandle file, const Child& child) {
  uint8_t tag[2];
  StoreLE16(tag, kSdfDeletedTag);
  return WriteAt(file, child.header, tag, 2);
}

// Marks every child of [from, end) with the tag deleted, except the one
// whose header is at keep; flushed so the marks precede what follows.
bool DeleteOthers(LFileHandle file, int64_t from, int64_t end, uint16_t tag, int64_t keep) {
  bool written = true;
  bool any = false;
  WalkChildren(file, from, end, [&](const Child& child) {
    if (child.tag != tag || child.header == keep) return;
    written = MarkDeleted(file, child) && written;
    any = true;
  });
  return written && (!any || PlatformFlushFile(file));
}

// The open file with its root checked: magic, a root of tag 0 and type 0
// that fits in the file, and the trailer right after it.
class UpdateFile {
 public:
  explicit UpdateFile(const char16_t* path) {
    file_ = CreateFileRetrying(path, kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileOpenExisting,
                               kUpdateTimeoutMs);
    if (file_ == kInvalidFileHandle) return;
    uint8_t head[kSdfRootDataOffset];
    uint64_t size = 0;
    if (!ReadAt(file_, 0, head, sizeof head) || !PlatformGetFileSizeOf(file_, &size)) return;
    int64_t length = static_cast<int64_t>(LoadLE64(head + kSdfRootLengthOffset));
    if (LoadLE32(head) != kSdfMagic || LoadLE16(head + 12) != 0 || LoadLE16(head + 14) != kSdfContainer ||
        length < 0 || length > static_cast<int64_t>(size) - kSdfRootDataOffset - kSdfTrailerSize) {
      return;
    }
    uint8_t trailer[kSdfTrailerSize];
    rootEnd_ = kSdfRootDataOffset + length;
    sound_ = ReadAt(file_, rootEnd_, trailer, sizeof trailer) && LoadLE32(trailer) == kSdfMagic;
  }
  ~UpdateFile() {
    if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
  }
  UpdateFile(const UpdateFile&) = delete;
  UpdateFile& operator=(const UpdateFile&) = delete;

  bool sound() const { return sound_; }
  LFileHandle handle() const { return file_; }
  int64_t rootEnd() const { return rootEnd_; }

 private:
  LFileHandle file_ = kInvalidFileHandle;
  int64_t rootEnd_ = 0;
  bool sound_ = false;
};

// Appends {tag, type, n, data} at the root's end. The length, data and new
// trailer go behind the old trailer first, then the root's length grows,
// and last the tag and type replace the old trailer's bytes: until then a
// reader sees the old file, or an unknown chunk it skips.
bool Append(const UpdateFile& update, uint16_t tag, uint16_t type, const void* data, uint64_t n) {
  LFileHandle file = update.handle();
  int64_t at = update.rootEnd();
  uint8_t length[8];
  uint8_t trailer[kSdfTrailerSize];
  StoreLE64(length, n);
  StoreLE32(trailer, kSdfMagic);
  int64_t end = at + kSdfChunkHeaderSize + static_cast<int64_t>(n);
  if (!WriteAt(file, at + 4, length, 8) || !WriteAt(file, at + kSdfChunkHeaderSize, data, n) ||
      !WriteAt(file, end, trailer, sizeof trailer) || !PlatformFlushFile(file)) {
    return false;
  }
  uint8_t rootLength[8];
  StoreLE64(rootLength, static_cast<uint64_t>(end - kSdfRootDataOffset));
  if (!WriteAt(file, kSdfRootLengthOffset, rootLength, 8) || !PlatformFlushFile(file)) return false;
  uint8_t tagType[4];
  StoreLE16(tagType, tag);
  StoreLE16(tagType + 2, type);
  return WriteAt(file, at, tagType, 4);
}

}  // namespace

bool SdfUpdateItem(const char16_t* path, uint16_t tag, uint16_t type, const void* data, uint64_t n) {
  if (!data || tag == kSdfDeletedTag) return false;
  UpdateFile update(path);
  if (!update.sound()) return false;
  LFileHandle file = update.handle();
  Child match{-1, 0, 0, 0, 0};
  Child slot{-1, 0, 0, 0, 0};
  int64_t want = static_cast<int64_t>(n);
  bool walked = WalkChildren(file, kSdfRootDataOffset, update.rootEnd(), [&](const Child& child) {
    if (child.tag == tag && child.length == want && match.header < 0) match = child;
    if (child.tag == kSdfDeletedTag && child.length == want && slot.header < 0) slot = child;
  });
  if (!walked) return false;

  if (match.header >= 0) {
    if (!DeleteOthers(file, kSdfRootDataOffset, update.rootEnd(), tag, match.header)) return false;
    if (match.type != type) {
      uint8_t bytes[2];
      StoreLE16(bytes, type);
      if (!WriteAt(file, match.header + 2, bytes, 2)) return false;
    }
    return WriteAt(file, match.data, data, n);
  }
  // The old item goes first: a crash from here on loses the value, never
  // leaves two of them.
  if (!DeleteOthers(file, kSdfRootDataOffset, update.rootEnd(), tag, -1)) return false;
  if (slot.header < 0) return Append(update, tag, type, data, n);
  // The payload fills the slot while it is still deleted; the header makes it live.
  if (!WriteAt(file, slot.data, data, n) || !PlatformFlushFile(file)) return false;
  uint8_t tagType[4];
  StoreLE16(tagType, tag);
  StoreLE16(tagType + 2, type);
  return WriteAt(file, slot.header, tagType, 4);
}

bool SdfUpdateNestedItem(const char16_t* path, const void* data, uint64_t n, const uint16_t tagPath[2]) {
  if (!data || !tagPath) return false;
  UpdateFile update(path);
  if (!update.sound()) return false;
  LFileHandle file = update.handle();
  Child section{-1, 0, 0, 0, 0};
  bool walked = WalkChildren(file, kSdfRootDataOffset, update.rootEnd(), [&](const Child& child) {
    if (child.tag == tagPath[0] && section.header < 0) section = child;
  });
  if (!walked || section.header < 0 || section.type != kSdfContainer) return false;
  int64_t end = section.data + section.length;
  Child match{-1, 0, 0, 0, 0};
  walked = WalkChildren(file, section.data, end, [&](const Child& child) {
    if (child.tag == tagPath[1] && child.length == static_cast<int64_t>(n) && match.header < 0) match = child;
  });
  if (!walked || tagPath[1] == kSdfDeletedTag) return false;
  if (!DeleteOthers(file, section.data, end, tagPath[1], match.header)) return false;
  return match.header >= 0 && WriteAt(file, match.data, data, n);
}

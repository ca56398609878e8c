/*
 * Walks the start of an AVI file chunk by chunk with small reads and relative skips, without
 * building an index. Each probe opens the file anew through LAviFile, which closes it on return.
 * ReadAviHeaderInfo and CountAviStreams both pass ReadAviStart first and then go through the
 * stream lists, while IsOpenDmlAvi steps over whole RIFF lists. Every skip depends on how many
 * bytes have been read already, so reads and skips must be changed together.
 */
#include "media/containers/AviProbes.h"

#include <cctype>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "platform/File.h"

namespace {

constexpr uint32_t kOpenTimeoutMs = 1000;


bool Is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// A file read straight through the handle, closed on leaving.
class LAviFile {
 public:
  // A null or empty path leaves the handle invalid without an attempt to open, so callers test
  // ok() before reading.
  explicit LAviFile(const char16_t* path)
      : file_(path && path[0] ? CreateFileRetrying(path, kFileAccessRead, kFileShareRead | kFileShareWrite,
                                                   kFileOpenExisting, kOpenTimeoutMs)
                              : kInvalidFileHandle) {}
  ~LAviFile() {
    if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
  }
  LAviFile(const LAviFile&) = delete;
  LAviFile& operator=(const LAviFile&) = delete;

  bool ok() const { return file_ != kInvalidFileHandle; }
  // A short read counts as failure, so a header cut off by the file's end is not examined.
  bool Read(uint8_t* out, uint64_t n) {
    uint64_t done = 0;
    return PlatformReadFile(file_, out, n, &done) && done == n;
  }
  bool Skip(int64_t n) { return PlatformSeekFile(file_, n, kSeekCurrent, nullptr); }

  // "RIFF" … "AVI ", "LIST" … "hdrl", "avih" …: the three headers every probe starts with.
  bool ReadAviStart() {
    // 12 bytes of RIFF header, 12 of list header and 8 of chunk header; success leaves the
    // position at the first byte of the "avih" body.
    uint8_t head[32];
    return Read(head, sizeof head) && Is(head, "RIFF") && Is(head + 8, "AVI ") && Is(head + 12, "LIST") &&
           Is(head + 20, "hdrl") && Is(head + 24, "avih");
  }

 private:
  LFileHandle file_;
};

// Makes handlers comparable whatever their case: "xvid" and "XVID" both give 0x44495658.
uint32_t UpperFourCC(const uint8_t* p) {
  uint8_t upper[4];
  for (int i = 0; i < 4; ++i) upper[i] = static_cast<uint8_t>(std::toupper(p[i]));
  return LoadLE32(upper);
}

// Skips a chunk's body, rounded up to an even size.
int64_t Padded(uint32_t size) { return (static_cast<int64_t>(size) + 1) & ~int64_t{1}; }

}  // namespace

void ReadAviHeaderInfo(LAviHeaderInfo* info, const char16_t* path) {
  if (!info) return;
  LAviFile file(path);
  if (!file.ok() || !file.ReadAviStart()) return;
  uint8_t main[56];
  if (!file.Read(main, sizeof main)) return;
  info->microsecondsPerFrame = LoadLE32(main);
  info->width = LoadLE32(main + 32);
  info->height = LoadLE32(main + 36);

  uint8_t list[12];
  while (file.Read(list, sizeof list) && Is(list, "LIST") && Is(list + 8, "strl")) {
    for (;;) {
      uint8_t chunk[8];
      if (!file.Read(chunk, sizeof chunk)) return;
      uint32_t size = LoadLE32(chunk + 4);
      if (static_cast<int32_t>(size) < 0) return;
      if (Is(chunk, "LIST")) {
        // The list needs a 12-byte header read, of which 8 bytes are gone; stepping back lets the
        // outer loop read it whole and check for "strl".
        if (!file.Skip(-8)) return;
        break;
      }
      if (Is(chunk, "strh") && size >= 8) {
        uint8_t type[4];
        if (!file.Read(type, 4)) return;
        if (Is(type, "vids")) {
          uint8_t handler[4];
          if (file.Read(handler, 4)) info->videoHandler = UpperFourCC(handler);
          return;
        }
        // The four type bytes are already consumed: a size of 56 skips 52 more, and a size of 57
        // skips 54, which includes the padding byte.
        if (!file.Skip(Padded(size - 4))) return;
        continue;
      }
      if (!file.Skip(Padded(size))) return;
    }
  }
}

bool HasAviExtension(const char16_t* path) {
  if (!path) return false;
  char16_t extension[kMaxPath];
  GetFileExtension(extension, path);
  const char16_t avi[] = u".avi";
  // The fifth comparison covers the terminating zero, so ".avix" does not match.
  for (int i = 0; i < 5; ++i) {
    char16_t c = extension[i] >= u'A' && extension[i] <= u'Z' ? static_cast<char16_t>(extension[i] + 32) : extension[i];
    if (c != avi[i]) return false;
  }
  return true;
}

bool IsOpenDmlAvi(const char16_t* path) {
  if (!HasAviExtension(path)) return false;
  LAviFile file(path);
  if (!file.ok()) return false;
  uint8_t head[12];
  while (file.Read(head, sizeof head) && Is(head, "RIFF")) {
    if (Is(head + 8, "AVIX")) return true;
    uint32_t size = LoadLE32(head + 4);
    // The list size includes the four form bytes already read, so only size - 4 remain before the
    // next RIFF header.
    if (size <= 4 || !file.Skip(static_cast<int64_t>(size) - 4)) return false;
  }
  return false;
}

uint32_t CountAviStreams(const char16_t* path) {
  LAviFile file(path);
  if (!file.ok() || !file.ReadAviStart() || !file.Skip(56)) return 0;
  uint32_t count = 0;
  uint8_t list[12];
  for (;;) {
    if (!file.Read(list, sizeof list)) return 0;
    // The first entry that is not a stream list ends the count; a failed read or skip before that
    // gives 0, not a partial count.
    if (!Is(list + 8, "strl")) return count;
    ++count;
    uint32_t size = LoadLE32(list + 4);
    if (size < 4 || !file.Skip(static_cast<int64_t>(size) - 4)) return 0;
  }
}

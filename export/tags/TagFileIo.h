// The file access the container tag readers and writers share: positioned
// reads and writes that must move every byte, UTF-8 text cut on a character
// boundary, and a cover picture handed to a tag set from bytes in memory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/File.h"

class LTagSet;

// Covers larger than this are not loaded from a file's tags.
inline constexpr uint64_t kMaxCoverBytes = 16ull << 20;

class LTagFile {
 public:
  LTagFile() = default;
  ~LTagFile() { Close(); }
  LTagFile(const LTagFile&) = delete;
  LTagFile& operator=(const LTagFile&) = delete;

  // Both wait up to a second while another handle holds the file.
  bool OpenRead(const char16_t* path);
  bool OpenWrite(const char16_t* path);
  // Takes over a handle (closed with this object); Release gives it back
  // without closing it.
  void Adopt(LFileHandle file);
  LFileHandle Release() {
    LFileHandle file = file_;
    file_ = kInvalidFileHandle;
    return file;
  }
  void Close();

  bool Read(uint64_t at, void* buffer, uint64_t n) const;
  bool Write(uint64_t at, const void* data, uint64_t n);
  uint64_t Size() const;
  bool SetSize(uint64_t size);
  bool Flush();
  LFileHandle handle() const { return file_; }
  bool IsOpen() const { return file_ != kInvalidFileHandle; }

 private:
  LFileHandle file_ = kInvalidFileHandle;
};

// A new file beside the one whose tags change, renamed over it only when
// everything was written into it.
class LTagReplacement {
 public:
  bool Begin(const char16_t* path);
  LTagFile& file() { return target_; }
  // Renames the new file over the old one when ok (close the old file's
  // handles first), else deletes it; true when renamed.
  bool Finish(bool ok);

 private:
  LPlatformAtomicFile atomic_;
  LTagFile target_;
};

// Copies n bytes from one file to another in large blocks.
bool CopyFileRange(const LTagFile& from, uint64_t at, LTagFile& to, uint64_t toAt, uint64_t n);

// The UTF-8 form of a wide text, at most maxBytes bytes, never cutting a
// character in two.
std::string TagUtf8(const char16_t* text, uint64_t maxBytes = 259);
// The wide form of n UTF-8 bytes (ill-formed bytes become U+FFFD).
std::u16string TagWide(const char* bytes, uint64_t n);
// Sets key from n UTF-8 bytes, at most 259 characters.
void SetTagFromUtf8(LTagSet& set, const char16_t* key, const char* bytes, uint64_t n);

// Writes the picture to a unique temporary file with the extension, gives
// it to LTagSet::SetCoverImage and deletes the temporary file.
bool SetCoverFromBytes(LTagSet& set, const void* bytes, uint64_t n, const char16_t* extension);
// The whole file, when it exists and holds at most maxBytes bytes.
bool ReadTagPictureFile(const char16_t* path, std::string* out, uint64_t maxBytes = kMaxCoverBytes);
// The lower-cased extension of a path (with its dot), "" when none.
std::u16string LowerPathExtension(const char16_t* path);

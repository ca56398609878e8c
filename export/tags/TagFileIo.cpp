/*
 * Gives the tag code positioned file access that succeeds only when all bytes moved, a
 * replace-by-rename writer, and text conversions with length limits. An LTagFile owns its handle
 * and closes it on reopening, adoption or destruction. LTagReplacement lends the atomic file's
 * handle to such an LTagFile between Begin and Finish, and Finish takes it back before the new
 * file is committed or abandoned. A cover in memory reaches the tag set by way of a temporary
 * file.
 */
#include "export/tags/TagFileIo.h"

#include "base/files/FileRetry.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Strings.h"
#include "export/tags/TagSet.h"
#include "platform/FileSystem.h"

namespace {
constexpr uint32_t kLockWaitMs = 1000;
}  // namespace

bool LTagFile::OpenRead(const char16_t* path) {
  Close();
  file_ = CreateFileRetrying(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting,
                             kLockWaitMs);
  return IsOpen();
}

bool LTagFile::OpenWrite(const char16_t* path) {
  Close();
  file_ = CreateFileRetrying(path, kFileAccessRead | kFileAccessWrite, kFileShareRead | kFileShareWrite,
                             kFileOpenExisting, kLockWaitMs);
  return IsOpen();
}

void LTagFile::Adopt(LFileHandle file) {
  Close();
  file_ = file;
}

void LTagFile::Close() {
  if (file_ != kInvalidFileHandle) PlatformCloseFile(file_);
  file_ = kInvalidFileHandle;
}

bool LTagFile::Read(uint64_t at, void* buffer, uint64_t n) const {
  uint64_t done = 0;
  return IsOpen() && PlatformReadFileAt(file_, buffer, n, at, &done) && done == n;
}

bool LTagFile::Write(uint64_t at, const void* data, uint64_t n) {
  uint64_t done = 0;
  return IsOpen() && PlatformWriteFileAt(file_, data, n, at, &done) && done == n;
}

// An empty file and a failed query both give 0, so callers cannot tell them apart.
uint64_t LTagFile::Size() const {
  uint64_t size = 0;
  return IsOpen() && PlatformGetFileSizeOf(file_, &size) ? size : 0;
}

bool LTagFile::SetSize(uint64_t size) { return IsOpen() && PlatformSetFileSize(file_, size); }
bool LTagFile::Flush() { return IsOpen() && PlatformFlushFile(file_); }

bool LTagReplacement::Begin(const char16_t* path) {
  if (!atomic_.Begin(path)) return false;
  // Two objects now hold one handle, so each Begin that succeeds must be followed by Finish.
  target_.Adopt(atomic_.handle());
  return true;
}

bool LTagReplacement::Finish(bool ok) {
  target_.Release();  // the atomic file closes its own handle
  if (!ok) {
    atomic_.Abandon();
    return false;
  }
  return atomic_.Commit();
}

bool CopyFileRange(const LTagFile& from, uint64_t at, LTagFile& to, uint64_t toAt, uint64_t n) {
  // The block is at most 1 MiB and no larger than the range: 2.5 MiB goes in steps of 1, 1 and 0.5
  // MiB, and a range of 0 succeeds without any I/O.
  std::string block(n < (1u << 20) ? n : (1u << 20), '\0');
  while (n) {
    uint64_t step = n < block.size() ? n : block.size();
    if (!from.Read(at, block.data(), step) || !to.Write(toAt, block.data(), step)) return false;
    at += step;
    toAt += step;
    n -= step;
  }
  return true;
}

std::string TagUtf8(const char16_t* text, uint64_t maxBytes) {
  if (!text) return {};
  LUtf8Buf utf8(text);
  std::string out = utf8.text;
  if (out.size() > maxBytes) {
    // With a limit of 259 and a two-byte character at offsets 258 and 259, out[259] is a
    // continuation byte, so the cut moves back to 258.
    uint64_t n = maxBytes;
    // Back to the first byte of a character.
    while (n && (static_cast<uint8_t>(out[n]) & 0xC0) == 0x80) --n;
    out.resize(n);
  }
  return out;
}

std::u16string TagWide(const char* bytes, uint64_t n) {
  // The copy supplies the terminator SetUtf8 needs; a zero byte inside the text ends it there.
  std::string copy(bytes, n);
  LStringW wide;
  wide.SetUtf8(copy.c_str());
  return std::u16string(wide.c_str());
}

void SetTagFromUtf8(LTagSet& set, const char16_t* key, const char* bytes, uint64_t n) {
  std::u16string wide = TagWide(bytes, n);
  if (wide.size() > 259) wide.resize(259);
  set.SetValue(key, wide.c_str());
}

bool SetCoverFromBytes(LTagSet& set, const void* bytes, uint64_t n, const char16_t* extension) {
  char16_t folder[260], path[260];
  if (!GetTempFolder(folder) || !MakeUniqueFileName(folder, path, extension)) return false;
  LFileHandle file = PlatformCreateFile(path, kFileAccessWrite, kFileShareNone, kFileCreateNew, kFileOpenPrivate);
  if (file == kInvalidFileHandle) return false;
  uint64_t done = 0;
  bool ok = PlatformWriteFile(file, bytes, n, &done) && done == n;
  // Closed before SetCoverImage gets the path, as the handle was created without sharing.
  PlatformCloseFile(file);
  ok = ok && set.SetCoverImage(path);
  PlatformDeleteFile(path);
  return ok;
}

bool ReadTagPictureFile(const char16_t* path, std::string* out, uint64_t maxBytes) {
  out->clear();
  LTagFile file;
  if (!path || !path[0] || !file.OpenRead(path)) return false;
  uint64_t size = file.Size();
  if (size > maxBytes) return false;
  out->resize(size);
  return file.Read(0, out->data(), size);
}

std::u16string LowerPathExtension(const char16_t* path) {
  char16_t extension[260] = {};
  if (path) GetFileExtension(extension, path);
  std::u16string out = extension;
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  return out;
}

/*
 * Decides whether two files are equal by opening both, comparing their sizes and then reading them
 * in step, block against block. Each early return closes whatever was opened, because the
 * descriptors belong to LReadFile objects on the stack. Two empty files are equal without a read.
 */
#include "base/files/FileCompare.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include "base/text/CharsetConversion.h"

namespace {

constexpr size_t kBlock = 64 * 1024;

class LReadFile {
 public:
  explicit LReadFile(const char16_t* path) : fd_(open(LUtf8Buf(path).text, O_RDONLY | O_CLOEXEC)) {}
  ~LReadFile() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same descriptor a second time.
  LReadFile(const LReadFile&) = delete;
  LReadFile& operator=(const LReadFile&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  int64_t Size() const {
    struct stat info;
    return fstat(fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
  }
  // Fills n bytes unless the file ends or fails first.
  bool ReadFully(char* buffer, size_t n) {
    // read may return less than asked, so the loop asks for the rest. A file that ends early gives
    // false.
    while (n) {
      ssize_t got = read(fd_, buffer, n);
      if (got <= 0) return false;
      buffer += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

bool FilesAreIdentical(LProgressSink* sink, const char16_t* pathA, const char16_t* pathB) {
  LReadFile a(pathA);
  if (!a.IsOpen()) return false;
  LReadFile b(pathB);
  if (!b.IsOpen()) return false;
  int64_t size = a.Size();
  if (size != b.Size()) return false;
  std::unique_ptr<char[]> blocks(new (std::nothrow) char[2 * kBlock]);
  if (!blocks) return false;
  char* blockA = blocks.get();
  char* blockB = blocks.get() + kBlock;
  for (int64_t offset = 0; offset < size;) {
    if (sink && sink->IsCancelled()) return false;
    // A file of 100000 bytes is compared as 65536 and then 34464 bytes.
    size_t n = static_cast<size_t>(size - offset < static_cast<int64_t>(kBlock) ? size - offset : kBlock);
    if (!a.ReadFully(blockA, n) || !b.ReadFully(blockB, n)) return false;
    if (std::memcmp(blockA, blockB, n) != 0) return false;
    offset += static_cast<int64_t>(n);
  }
  return true;
}

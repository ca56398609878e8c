// Fuzzing helper: the fuzzer's bytes as a file that the path-opening
// readers can open (a memory file named through /proc/self/fd).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

class MemoryFilePath {
 public:
  MemoryFilePath(const uint8_t* data, size_t size) {
    fd_ = memfd_create("fuzz", 0);
    if (fd_ < 0) return;
    if (size > 0 && write(fd_, data, size) != static_cast<ssize_t>(size)) {
      close(fd_);
      fd_ = -1;
      return;
    }
    std::string text = "/proc/self/fd/" + std::to_string(fd_);
    path_.assign(text.begin(), text.end());
  }
  ~MemoryFilePath() {
    if (fd_ >= 0) close(fd_);
  }
  MemoryFilePath(const MemoryFilePath&) = delete;
  MemoryFilePath& operator=(const MemoryFilePath&) = delete;

  bool ok() const { return fd_ >= 0; }
  const char16_t* path() const { return path_.c_str(); }

 private:
  int fd_ = -1;
  std::u16string path_;
};

// A fresh folder under /tmp for one test, removed with everything in it
// when the object goes.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/roduvido-test-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
  }
  ~TempFolder() {
    if (!path_.empty()) nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path as UTF-16 (the folder names are ASCII).
  std::u16string wide() const { return std::u16string(path_.begin(), path_.end()); }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int flag, struct FTW*) {
    return flag == FTW_DP ? rmdir(path) : unlink(path);
  }
  std::string path_;
};

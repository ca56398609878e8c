// A private runtime folder for a test under /tmp: socket paths must stay
// within the 107 bytes a Unix socket address holds, which a folder in the
// build tree does not leave room for.
#pragma once

#include <stdlib.h>

#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

class ShortRuntimeFolder {
 public:
  ShortRuntimeFolder() {
    char pattern[] = "/tmp/rdv-XXXXXX";
    char* made = mkdtemp(pattern);  // mode 0700
    EXPECT_NE(made, nullptr);
    path_ = made ? made : "";
    env_ = new ScopedEnv("XDG_RUNTIME_DIR", path_);
  }
  ~ShortRuntimeFolder() {
    delete env_;
    if (!path_.empty()) {
      nftw(path_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
           FTW_DEPTH | FTW_PHYS);
    }
  }
  ShortRuntimeFolder(const ShortRuntimeFolder&) = delete;
  ShortRuntimeFolder& operator=(const ShortRuntimeFolder&) = delete;

  const std::string& Native() const { return path_; }

 private:
  std::string path_;
  ScopedEnv* env_ = nullptr;
};

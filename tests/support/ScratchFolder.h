// Test helpers for file code: a scratch folder under the build tree
// (removed afterwards), byte-exact file reads and writes, folder listings
// and scoped environment values.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Utf.h"


// A fresh folder below the test's working folder (the build tree).
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "scratch-XXXXXX";
    char* made = mkdtemp(pattern);
    EXPECT_NE(made, nullptr);
    char cwd[4096];
    EXPECT_NE(getcwd(cwd, sizeof cwd), nullptr);
    native_ = std::string(cwd) + "/" + made;
  }
  ~ScratchFolder() {
    // Give every folder back its permissions first, then remove the tree.
    nftw(native_.c_str(), [](const char* p, const struct stat* st, int type, struct FTW*) {
      if (type == FTW_D) chmod(p, 0700);
      (void)st;
      return 0;
    }, 16, FTW_PHYS);
    nftw(native_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Native() const { return native_; }
  std::string Native(const std::string& name) const { return native_ + "/" + name; }
  std::u16string Path() const { return U16(native_); }
  std::u16string Path(const std::string& name) const { return U16(Native(name)); }

 private:
  std::string native_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

inline std::string ReadBytes(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return "<missing>";
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fd);
  return out;
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (struct dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Sets an environment variable for the scope of a test (a change of TZ is
// applied with tzset both ways).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
    if (std::string(name_) == "TZ") tzset();
  }
  ~ScopedEnv() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
    if (std::string(name_) == "TZ") tzset();
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

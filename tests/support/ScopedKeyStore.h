// Puts both trees of the settings key store into a fresh temporary folder for
// the life of the object, and removes the folder afterwards.
#pragma once

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/KeyStore.h"

class ScopedKeyStore {
 public:
  ScopedKeyStore() {
    char pattern[] = "/tmp/keystore-test-XXXXXX";
    if (mkdtemp(pattern)) folder_ = pattern;
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, (folder_ + "/user").c_str());
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, (folder_ + "/machine").c_str());
  }
  ~ScopedKeyStore() {
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, nullptr);
    if (!folder_.empty()) nftw(folder_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  ScopedKeyStore(const ScopedKeyStore&) = delete;
  ScopedKeyStore& operator=(const ScopedKeyStore&) = delete;

  // The temporary folder; the trees are its "user" and "machine" folders.
  const std::string& folder() const { return folder_; }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int flag, struct FTW*) {
    return flag == FTW_DP ? rmdir(path) : unlink(path);
  }
  std::string folder_;
};

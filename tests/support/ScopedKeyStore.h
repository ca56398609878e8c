// Puts both trees of the settings key store into a fresh temporary folder for
// the life of the object, and removes the folder afterwards.
#pragma once

#include <string>

#include "TempFolder.h"
#include "platform/KeyStore.h"

class ScopedKeyStore {
 public:
  ScopedKeyStore() {
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, (folder_.path() + "/user").c_str());
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, (folder_.path() + "/machine").c_str());
  }
  ~ScopedKeyStore() {
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, nullptr);
  }
  ScopedKeyStore(const ScopedKeyStore&) = delete;
  ScopedKeyStore& operator=(const ScopedKeyStore&) = delete;

  // The temporary folder; the trees are its "user" and "machine" folders.
  const std::string& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

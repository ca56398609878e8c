// Puts both trees of the settings key store into a fresh scratch folder for
// the life of the object.
#pragma once

#include <string>

#include "ScratchFolder.h"
#include "platform/KeyStore.h"

class ScopedKeyStore {
 public:
  ScopedKeyStore() {
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, folder_.Native("user").c_str());
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, folder_.Native("machine").c_str());
  }
  ~ScopedKeyStore() {
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, nullptr);
  }
  ScopedKeyStore(const ScopedKeyStore&) = delete;
  ScopedKeyStore& operator=(const ScopedKeyStore&) = delete;

  // The scratch folder; the trees are its "user" and "machine" folders.
  const std::string& folder() const { return folder_.Native(); }

 private:
  ScratchFolder folder_;
};

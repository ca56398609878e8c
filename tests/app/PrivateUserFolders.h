// Gives a test (and the helper copies it starts) folders of its own: the
// data folder, the settings key store and the temporary folder all live in
// one scratch folder while the object exists.
#pragma once

#include <string>

#include "ScratchFolder.h"
#include "platform/KeyStore.h"

class PrivateUserFolders {
 public:
  PrivateUserFolders()
      : data_("XDG_DATA_HOME", folder_.Native("data")),
        config_("XDG_CONFIG_HOME", folder_.Native("config")),
        temp_("TMPDIR", folder_.Native("tmp")) {
    for (const char* name : {"data", "config", "tmp"}) mkdir(folder_.Native(name).c_str(), 0700);
    // The key store's default place for this XDG_CONFIG_HOME, so helper
    // copies see the same settings.
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, KeyFolder().c_str());
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, folder_.Native("machine").c_str());
  }
  ~PrivateUserFolders() {
    SetKeyStoreFolderForTesting(kKeyRootCurrentUser, nullptr);
    SetKeyStoreFolderForTesting(kKeyRootLocalMachine, nullptr);
  }
  PrivateUserFolders(const PrivateUserFolders&) = delete;
  PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

  std::string KeyFolder() const { return folder_.Native("config") + "/roduvido/keys"; }
  std::string DumpFolder() const { return folder_.Native("data") + "/QVX Software/Roduvido/Dumps"; }
  std::string LogFolder() const { return folder_.Native("data") + "/QVX Software/Roduvido/Logs"; }
  std::string TempFolder() const { return folder_.Native("tmp") + "/roduvido-" + std::to_string(geteuid()); }
  const ScratchFolder& folder() const { return folder_; }

 private:
  ScratchFolder folder_;
  ScopedEnv data_;
  ScopedEnv config_;
  ScopedEnv temp_;
};

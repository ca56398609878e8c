// The mounted file systems (the mount table) and the kind of storage each
// is, for the places of the file dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/Volume.h"

struct LMountEntry {
  std::string device;
  std::string folder;  // where it is mounted, UTF-8
  std::string type;    // the file system's name ("ext4", "nfs4", ...)
};

// The entries of a table in the fstab form of /proc/self/mounts (fields
// separated by blanks, octal escapes such as "\040" for a space); lines that
// do not parse are skipped. Empty when the file cannot be read.
std::vector<LMountEntry> PlatformReadMountTable(const char* path);
// /proc/self/mounts, or the table a test set.
std::vector<LMountEntry> PlatformMountTable();
// A test's table file in place of /proc/self/mounts; null restores it.
void PlatformSetMountTablePath(const char* path);

// Kernel and pseudo file systems (proc, sysfs, cgroup, overlay, ...) that
// hold no user files and are not offered as places.
bool PlatformIsPseudoFileSystem(const std::string& type);
// The drive kind from the file system's name (network, optical, memory
// file systems); for other names the kind PlatformGetDriveType gives the
// mounted folder.
LDriveType PlatformDriveTypeOfMount(const LMountEntry& entry);
// The entry whose folder holds the path (the longest matching folder);
// null when none does.
const LMountEntry* PlatformMountHolding(const std::vector<LMountEntry>& table, const std::string& path);

// The user's home folder ($HOME, else the password database's), UTF-8;
// empty when neither names one.
std::string PlatformHomeFolder();

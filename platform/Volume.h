// What kind of storage holds a path (local disk, removable, network, optical,
// memory) and how much room is left on it.
#pragma once

#include <cstdint>

enum LDriveType : uint32_t {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,  // the path names no reachable storage
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// The kind of the file system holding the path, or its nearest existing
// folder: network file systems are remote, ISO 9660 and UDF optical, tmpfs
// and ramfs memory, block devices that the kernel marks removable (USB
// sticks, card readers) removable; other local file systems fixed.
LDriveType PlatformGetDriveType(const char16_t* path);

// Bytes available to the user on the file system holding the path (or its
// nearest existing folder); false when it cannot be asked.
bool PlatformGetFreeDiskSpace(const char16_t* path, uint64_t* freeBytes);

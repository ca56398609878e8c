/*
 * Answers questions about the storage under a path by first cutting the path back to something
 * that exists, so a file yet to be created can be asked about. The file system's type number
 * settles network, optical and memory storage; only for other types does the block device's
 * removable flag in sysfs decide between removable and fixed.
 */
#include "platform/Volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/NativePath.h"

namespace {

// Cuts the path back to its nearest existing folder (or file); false when
// nothing of it exists.
bool NearestExisting(const char16_t* path, char* out) {
  LNativePath native(path);
  if (!native.ok()) return false;
  std::strcpy(out, native.c_str());
  struct stat st;
  for (;;) {
    if (stat(out, &st) == 0) return true;
    char* slash = std::strrchr(out, '/');
    if (!slash) return false;
    // The root's own slash is kept: "/new" becomes "/", not an empty path.
    if (slash == out) {
      out[1] = 0;
      return stat(out, &st) == 0;
    }
    *slash = 0;
  }
}

// A missing or unreadable file counts as no.
bool ReadsOne(const char* file) {
  int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char c = 0;
  bool one = read(fd, &c, 1) == 1 && c == '1';
  close(fd);
  return one;
}

// The kernel marks the whole disk removable; a partition asks its parent.
bool IsRemovableDevice(dev_t device) {
  char link[128];
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u/removable", major(device), minor(device));
  if (ReadsOne(link)) return true;
  // The numbered entry is a link to the device's folder, so ".." leads from a partition to its
  // disk.
  std::snprintf(link, sizeof link, "/sys/dev/block/%u:%u/../removable", major(device), minor(device));
  return ReadsOne(link);
}

}  // namespace

LDriveType PlatformGetDriveType(const char16_t* path) {
  char existing[kNativePathMax];
  if (!NearestExisting(path, existing)) return kDriveNoRootDir;
  struct statfs fs;
  struct stat st;
  if (statfs(existing, &fs) != 0 || stat(existing, &st) != 0) return kDriveUnknown;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
      return kDriveRemote;
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
      return kDriveCdRom;
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return kDriveRamDisk;
    default:
      break;
  }
  return IsRemovableDevice(st.st_dev) ? kDriveRemovable : kDriveFixed;
}

bool PlatformGetFreeDiskSpace(const char16_t* path, uint64_t* freeBytes) {
  char existing[kNativePathMax];
  if (!NearestExisting(path, existing)) return false;
  struct statvfs vfs;
  // f_bavail leaves out blocks reserved for root and is counted in f_frsize units: 1000 blocks of
  // 4096 give 4096000 bytes.
  if (statvfs(existing, &vfs) != 0) return false;
  *freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return true;
}

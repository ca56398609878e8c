/*
 * Reads the mount table into entries, tells what kind of storage each one is, and finds the mount
 * that holds a path. The table is read anew on each call; the only state kept is the path of a
 * test's table, guarded by g_pathLock. The home folder lookup stands apart and uses neither.
 */
#include "platform/MountTable.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/NativePath.h"

namespace {

std::mutex g_pathLock;
std::string g_testPath;

// "\040" and the other octal escapes the kernel writes for blanks and
// backslashes.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // The first digit stops at 3 so that the value fits a byte: "\377" is 255, and "\040" gives 0
    // + 32 + 0, a space. A backslash that starts no full escape is copied as it is.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<LMountEntry> PlatformReadMountTable(const char* path) {
  std::vector<LMountEntry> out;
  std::ifstream in(path ? path : "");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    LMountEntry e;
    // Split first, unescape after: a decoded blank in a folder name would otherwise break the
    // field in two.
    if (!(fields >> e.device >> e.folder >> e.type)) continue;
    e.device = Unescape(e.device);
    e.folder = Unescape(e.folder);
    // Drops entries without an absolute folder, such as an fstab swap line that has "none" there.
    if (e.folder.empty() || e.folder[0] != '/') continue;
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<LMountEntry> PlatformMountTable() {
  std::string path;
  {
    // The path is copied under the lock, so the file is read without holding it.
    std::lock_guard<std::mutex> hold(g_pathLock);
    path = g_testPath;
  }
  return PlatformReadMountTable(path.empty() ? "/proc/self/mounts" : path.c_str());
}

void PlatformSetMountTablePath(const char* path) {
  std::lock_guard<std::mutex> hold(g_pathLock);
  g_testPath = path ? path : "";
}

// tmpfs is not listed, so it does not count as pseudo; PlatformDriveTypeOfMount calls it a RAM
// disk.
bool PlatformIsPseudoFileSystem(const std::string& type) {
  static const char* const kPseudo[] = {"proc",     "sysfs",   "cgroup",  "cgroup2",   "devpts",     "devtmpfs",
                                        "mqueue",   "hugetlbfs", "debugfs", "tracefs",  "securityfs", "pstore",
                                        "bpf",      "configfs", "fusectl", "autofs",    "binfmt_misc", "overlay",
                                        "nsfs",     "efivarfs", "rpc_pipefs", "selinuxfs", "ramfs"};
  for (const char* p : kPseudo)
    if (type == p) return true;
  return false;
}

LDriveType PlatformDriveTypeOfMount(const LMountEntry& entry) {
  const std::string& t = entry.type;
  if (t == "nfs" || t == "nfs4" || t == "cifs" || t == "smb3" || t == "smbfs" || t == "9p" || t == "afs" ||
      t == "ceph" || t == "fuse.sshfs" || StartsWith(t, "fuse.smb") || t == "davfs" || t == "fuse.davfs2")
    return kDriveRemote;
  if (t == "iso9660" || t == "udf") return kDriveCdRom;
  if (t == "tmpfs" || t == "ramfs") return kDriveRamDisk;
  char16_t wide[4096];
  if (!NativeToWide(entry.folder.c_str(), wide, 4096)) return kDriveUnknown;
  return PlatformGetDriveType(wide);
}

// The result points into table and is good only while the vector is unchanged.
const LMountEntry* PlatformMountHolding(const std::vector<LMountEntry>& table, const std::string& path) {
  const LMountEntry* best = nullptr;
  for (const LMountEntry& e : table) {
    const std::string& f = e.folder;
    // The character after the folder must be a slash or the end: "/home" holds "/home/data" but
    // not "/homes". The root needs its own test, as its slash is already part of the prefix.
    const bool holds = f == "/" ? !path.empty() && path[0] == '/'
                                : path.compare(0, f.size(), f) == 0 && (path.size() == f.size() || path[f.size()] == '/');
    // A later mount over the same folder hides the earlier one.
    if (holds && (!best || f.size() >= best->folder.size())) best = &e;
  }
  return best;
}

std::string PlatformHomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  // A user without an entry also gives 0, with found left null, hence both tests. pw_dir points
  // into buffer and is copied into the returned string.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir) return found->pw_dir;
  return {};
}

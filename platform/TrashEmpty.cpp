// Emptying the trash folders (platform/Trash.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/KnownFolders.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

namespace {

const char* g_mountTable = nullptr;

// Deeper folders than this are left in place (each level holds a descriptor).
constexpr int kMaxFolderDepth = 200;

// Deletes everything inside the open folder; the folder itself stays. Every
// step goes through the folder's descriptor, so a name swapped for a link on
// the way is removed as a link, never followed.
bool RemoveContents(int folder, int depth) {
  int listing = dup(folder);
  if (listing < 0) return false;
  DIR* dir = fdopendir(listing);
  if (!dir) {
    close(listing);
    return false;
  }
  bool ok = true;
  while (struct dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (unlinkat(folder, name, 0) == 0) continue;
    int sub = depth < kMaxFolderDepth ? openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (sub < 0) {
      ok = false;
      continue;
    }
    ok = RemoveContents(sub, depth + 1) && ok;
    close(sub);
    if (unlinkat(folder, name, AT_REMOVEDIR) != 0) ok = false;
  }
  closedir(dir);
  return ok;
}

// A real folder (not a link) owned by this user.
bool IsOwnFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Empties "files" and "info" of one trash and drops its size cache.
bool EmptyOneTrash(const std::string& trash) {
  if (!IsOwnFolder(trash)) return true;  // no trash here
  int root = open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (root < 0) return false;
  bool ok = true;
  for (const char* part : {"files", "info"}) {
    int sub = openat(root, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) continue;
    ok = RemoveContents(sub, 1) && ok;
    close(sub);
  }
  unlinkat(root, "directorysizes", 0);
  close(root);
  return ok;
}

// The mount table's escapes (\040 for a blank and the like) decoded.
std::string DecodeMountField(const char* field) {
  std::string out;
  for (const char* p = field; *p; ++p) {
    if (p[0] == '\\' && p[1] >= '0' && p[1] <= '3' && p[2] >= '0' && p[2] <= '7' && p[3] >= '0' && p[3] <= '7') {
      out += static_cast<char>((p[1] - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0'));
      p += 3;
    } else {
      out += *p;
    }
  }
  return out;
}

bool EmptyVolumeTrashes(const std::string& top) {
  const std::string base = top == "/" ? "" : top;
  const std::string uid = std::to_string(static_cast<unsigned long>(getuid()));
  bool ok = true;
  struct stat st;
  std::string shared = base + "/.Trash";
  if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
    ok = EmptyOneTrash(shared + "/" + uid) && ok;
  return EmptyOneTrash(base + "/.Trash-" + uid) && ok;
}

}  // namespace

void SetTrashMountTableForTesting(const char* path) { g_mountTable = path; }

bool PlatformEmptyTrash() {
  bool ok = true;
  char16_t dataHome[kNativePathMax];
  char home[kNativePathMax];
  if (PlatformGetUserDataHome(dataHome, kNativePathMax) && WideToNative(dataHome, home, sizeof home))
    ok = EmptyOneTrash(std::string(home) + "/Trash");

  FILE* mounts = std::fopen(g_mountTable ? g_mountTable : "/proc/self/mounts", "re");
  if (!mounts) return ok;
  char line[8192];
  while (std::fgets(line, sizeof line, mounts)) {
    char device[4096], point[4096];
    if (std::sscanf(line, "%4095s %4095s", device, point) != 2) continue;
    ok = EmptyVolumeTrashes(DecodeMountField(point)) && ok;
  }
  std::fclose(mounts);
  return ok;
}

/*
 * Accepts only a directory owned by the effective user, making it when missing, and clears its
 * group and other bits.
 */
#include "platform/PrivateFolder.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

bool MakeFolderPrivate(const char* folder) {
  if (!folder || !*folder) return false;
  struct stat st;
  if (lstat(folder, &st) != 0) {
    if (errno != ENOENT) return false;
    // On EEXIST someone else made it meanwhile; the second lstat fetches what is there.
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) return false;
    if (lstat(folder, &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) == 0) return true;
  return chmod(folder, st.st_mode & 0700) == 0;
}

#include "platform/FileShareLocks.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/File.h"

namespace {

// The lock bytes lie at the top of the offset range, where no file's data goes.
constexpr off_t kLockBase = 0x7FFFFFFFFFFF0000LL;
enum LockByte : off_t {
  kHoldsRead = 0,
  kHoldsWrite = 1,
  kDeniesRead = 2,
  kDeniesWrite = 3,
  kDeniesDelete = 4,
};

struct flock Range(short type, LockByte byte) {
  struct flock l = {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = kLockBase + byte;
  l.l_len = 1;
  return l;
}

// 1 taken, 0 conflict (cannot happen for shared locks among ourselves), -1
// locks unsupported here (the handle then shares everything).
int TakeShared(int fd, LockByte byte) {
  struct flock l = Range(F_RDLCK, byte);
  if (fcntl(fd, F_OFD_SETLK, &l) == 0) return 1;
  return -1;
}

void Release(int fd, LockByte byte) {
  struct flock l = Range(F_UNLCK, byte);
  fcntl(fd, F_OFD_SETLK, &l);
}

// Another open file description holds a lock on the byte.
bool OthersHold(int fd, LockByte byte) {
  struct flock l = Range(F_WRLCK, byte);
  if (fcntl(fd, F_OFD_GETLK, &l) != 0) return false;
  return l.l_type != F_UNLCK;
}

}  // namespace

bool TakeShareLocks(int fd, uint32_t access, uint32_t share) {
  const bool read = (access & kFileAccessRead) || !(access & kFileAccessWrite);
  const bool write = (access & kFileAccessWrite) != 0;
  LockByte mine[5];
  int count = 0;
  if (read) mine[count++] = kHoldsRead;
  if (write) mine[count++] = kHoldsWrite;
  if (!(share & kFileShareRead)) mine[count++] = kDeniesRead;
  if (!(share & kFileShareWrite)) mine[count++] = kDeniesWrite;
  if (!(share & kFileShareDelete)) mine[count++] = kDeniesDelete;
  for (int i = 0; i < count; ++i) {
    if (TakeShared(fd, mine[i]) < 0) {
      // A write-only descriptor or a file system without these locks: the
      // handle takes no part in sharing rather than failing to open.
      for (int k = 0; k < i; ++k) Release(fd, mine[k]);
      return true;
    }
  }
  bool conflict = (read && OthersHold(fd, kDeniesRead)) || (write && OthersHold(fd, kDeniesWrite)) ||
                  (!(share & kFileShareRead) && OthersHold(fd, kHoldsRead)) ||
                  (!(share & kFileShareWrite) && OthersHold(fd, kHoldsWrite));
  if (conflict) {
    for (int i = 0; i < count; ++i) Release(fd, mine[i]);
    return false;
  }
  return true;
}

bool IsDeleteDenied(const char* nativePath) {
  int fd = open(nativePath, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool denied = OthersHold(fd, kDeniesDelete);
  close(fd);
  return denied;
}

#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/Internal.h"
#include "platform/NativePath.h"
#include "platform/ProgramSearch.h"
#include "platform/Utf8Codec.h"

extern char** environ;

// Shared by a process handle and nobody else; the pidfd is the handle's fd.
struct LPlatformProcessRecord {
  pid_t pid = 0;
  bool ownGroup = false;
  std::mutex lock;
  bool reaped = false;
  uint32_t exitCode = 0;
  bool terminated = false;
  uint32_t terminateCode = 0;
};

namespace {

int PidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSendSignal(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

uint32_t ExitCodeFromStatus(int status, const LPlatformProcessRecord& record) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    if (record.terminated && WTERMSIG(status) == SIGKILL) return record.terminateCode;
    return 128u + static_cast<uint32_t>(WTERMSIG(status));
  }
  return kProcessExitUnknown;
}

// Reaps the child when it has ended; the record's lock is held. True once
// reaped (now or before).
bool TryReap(LPlatformProcessRecord* record) {
  if (record->reaped) return true;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(record->pid, &status, WNOHANG);
  } while (got < 0 && errno == EINTR);
  if (got == record->pid) {
    record->exitCode = ExitCodeFromStatus(status, *record);
  } else if (got < 0 && errno == ECHILD) {
    // Someone else reaped it (SIGCHLD set to be ignored, or a stray wait).
    record->exitCode = kProcessExitUnknown;
  } else {
    return false;
  }
  record->reaped = true;
  return true;
}

// --- The background reaper: children whose handle was closed while they
// still ran are waited for here, so none stays a zombie. ---

struct Orphan {
  pid_t pid;
  int pidfd;
  Orphan* next;
};

std::mutex g_reaperLock;
Orphan* g_orphans = nullptr;
int g_reaperWake = -1;

void ReapReadyOrphans(const pollfd* fds, size_t count) {
  std::lock_guard<std::mutex> hold(g_reaperLock);
  for (size_t i = 0; i < count; ++i) {
    if (!fds[i].revents) continue;
    for (Orphan** link = &g_orphans; *link; link = &(*link)->next) {
      Orphan* orphan = *link;
      if (orphan->pidfd != fds[i].fd) continue;
      int status;
      pid_t got;
      do {
        got = waitpid(orphan->pid, &status, WNOHANG);
      } while (got < 0 && errno == EINTR);
      if (got == orphan->pid || (got < 0 && errno == ECHILD)) {
        *link = orphan->next;
        close(orphan->pidfd);
        delete orphan;
      }
      break;
    }
  }
}

void* ReaperMain(void*) {
  pollfd* fds = nullptr;
  size_t room = 0;
  for (;;) {
    size_t count = 0;
    {
      std::lock_guard<std::mutex> hold(g_reaperLock);
      size_t needed = 1;
      for (Orphan* o = g_orphans; o; o = o->next) ++needed;
      if (needed > room) {
        auto* bigger = static_cast<pollfd*>(std::realloc(fds, needed * 2 * sizeof(pollfd)));
        if (bigger) {
          fds = bigger;
          room = needed * 2;
        }
      }
      if (room) fds[count++] = {g_reaperWake, POLLIN, 0};
      for (Orphan* o = g_orphans; o && count < room; o = o->next) fds[count++] = {o->pidfd, POLLIN, 0};
    }
    if (count == 0) {
      // No memory for even the wake descriptor: look again a little later.
      pollfd none{g_reaperWake, POLLIN, 0};
      poll(&none, 1, 1000);
      continue;
    }
    if (poll(fds, count, -1) <= 0) continue;
    if (fds[0].revents) DrainEventFd(g_reaperWake);
    ReapReadyOrphans(fds + 1, count - 1);
  }
  return nullptr;
}

// Starts the reaper once; the lock is held. False when it cannot run.
bool StartReaperLocked() {
  if (g_reaperWake >= 0) return true;
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return false;
  // The reaper takes no signals: they belong to the threads that handle them.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  g_reaperWake = wake;
  int made = pthread_create(&thread, nullptr, ReaperMain, nullptr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (made != 0) {
    g_reaperWake = -1;
    close(wake);
    return false;
  }
  pthread_setname_np(thread, "ChildReaper");
  pthread_detach(thread);
  return true;
}

// The reaper owns pidfd from now on.
void HandToReaper(pid_t pid, int pidfd) {
  std::lock_guard<std::mutex> hold(g_reaperLock);
  auto* orphan = new (std::nothrow) Orphan{pid, pidfd, g_orphans};
  if (!orphan || !StartReaperLocked()) {
    // Without the reaper the child would stay a zombie; better to leave one
    // zombie than to block the caller until the child ends.
    delete orphan;
    close(pidfd);
    return;
  }
  g_orphans = orphan;
  SignalEventFd(g_reaperWake);
}

// --- Spawning ---

// The UTF-8 argument vector, owned.
class NativeArguments {
 public:
  ~NativeArguments() {
    if (argv_) {
      for (size_t i = 0; argv_[i]; ++i) delete[] argv_[i];
      delete[] argv_;
    }
  }
  bool Convert(const char16_t* const* arguments) {
    size_t count = 0;
    while (arguments[count]) ++count;
    if (count == 0) return false;
    argv_ = new (std::nothrow) char*[count + 1]();
    if (!argv_) return false;
    for (size_t i = 0; i < count; ++i) {
      size_t n = 0;
      while (arguments[i][n]) ++n;
      size_t bytes = Utf16ToUtf8(arguments[i], n, nullptr, 0).written;
      argv_[i] = new (std::nothrow) char[bytes + 1];
      if (!argv_[i]) return false;
      Utf16ToUtf8(arguments[i], n, argv_[i], bytes);
      argv_[i][bytes] = 0;
    }
    return true;
  }
  char** argv() const { return argv_; }

 private:
  char** argv_ = nullptr;
};

// A descriptor to copy onto 0, 1 or 2 must not itself be one of those, or
// an earlier copy could overwrite it: such ones are raised to 3 or above.
int RaiseDescriptor(int fd, int* raised) {
  *raised = -1;
  if (fd < 0 || fd > 2) return fd;
  *raised = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  return *raised;
}

bool AddStream(posix_spawn_file_actions_t* actions, int stream, int target, int readWrite) {
  if (stream == kChildStreamInherit) return true;
  if (stream == kChildStreamNull)
    return posix_spawn_file_actions_addopen(actions, target, "/dev/null", readWrite, 0) == 0;
  if (stream == kChildStreamStdout) return posix_spawn_file_actions_adddup2(actions, 1, target) == 0;
  if (stream < 0) return false;
  return posix_spawn_file_actions_adddup2(actions, stream, target) == 0;
}

pid_t Spawn(const LPlatformSpawn& spawn) {
  if (!spawn.arguments || !spawn.arguments[0]) return -1;
  if (spawn.input == kChildStreamStdout || spawn.output == kChildStreamStdout) return -1;
  NativeArguments args;
  if (!args.Convert(spawn.arguments)) return -1;

  // The program: a path through the path boundary, a bare name from PATH.
  char program[kNativePathMax];
  const char16_t* first = spawn.arguments[0];
  bool isPath = false;
  for (const char16_t* c = first; *c; ++c) isPath = isPath || *c == u'/' || *c == u'\\';
  if (isPath) {
    LNativePath native(first);
    if (!native.ok()) return -1;
    std::strcpy(program, native.c_str());
  } else if (!PlatformFindProgramNative(args.argv()[0], program, sizeof program)) {
    return -1;
  }

  int raised[3];
  int input = RaiseDescriptor(spawn.input, &raised[0]);
  int output = RaiseDescriptor(spawn.output, &raised[1]);
  int error = RaiseDescriptor(spawn.error, &raised[2]);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  bool ok = (spawn.input < 0 || input >= 0) && (spawn.output < 0 || output >= 0) &&
            (spawn.error < 0 || error >= 0);
  ok = ok && AddStream(&actions, input, 0, O_RDONLY) && AddStream(&actions, output, 1, O_WRONLY) &&
       AddStream(&actions, error, 2, O_WRONLY);
  // No other descriptor of ours reaches the child, close-on-exec or not.
  ok = ok && posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;

  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (spawn.newProcessGroup) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig = 1; sig < 32; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&defaults, sig);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, flags);

  pid_t pid = -1;
  if (ok && posix_spawn(&pid, program, &actions, &attributes, args.argv(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int fd : raised) {
    if (fd >= 0) close(fd);
  }
  return pid;
}

LPlatformProcessRecord* RecordOf(PlatformHandle handle) {
  if (!handle || handle->kind != LPlatformWaitable::Kind::kProcess) return nullptr;
  return handle->process;
}

// True when the child has ended (the pidfd is readable), reaped or not.
bool HasEnded(PlatformHandle handle) {
  pollfd fd{handle->fd, POLLIN, 0};
  return poll(&fd, 1, 0) == 1;
}

}  // namespace

PlatformHandle PlatformSpawnProcess(const LPlatformSpawn& spawn, uint32_t* processId) {
  pid_t pid = Spawn(spawn);
  if (pid <= 0) return nullptr;
  // The child cannot be reaped before this, so the pid still names it.
  int pidfd = PidfdOpen(pid);
  auto* record = new (std::nothrow) LPlatformProcessRecord;
  auto* handle = new (std::nothrow) LPlatformWaitable;
  if (pidfd < 0 || !record || !handle) {
    delete record;
    delete handle;
    kill(pid, SIGKILL);
    if (pidfd >= 0) {
      HandToReaper(pid, pidfd);
    } else {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return nullptr;
  }
  record->pid = pid;
  record->ownGroup = spawn.newProcessGroup;
  handle->kind = LPlatformWaitable::Kind::kProcess;
  handle->fd = pidfd;
  handle->process = record;
  if (processId) *processId = static_cast<uint32_t>(pid);
  return handle;
}

bool PlatformSpawnDetached(const LPlatformSpawn& spawn) {
  PlatformHandle process = PlatformSpawnProcess(spawn, nullptr);
  if (!process) return false;
  PlatformCloseHandle(process);
  return true;
}

void ReleaseProcessRecord(LPlatformWaitable* handle) {
  LPlatformProcessRecord* record = handle->process;
  bool reaped;
  {
    std::lock_guard<std::mutex> hold(record->lock);
    reaped = TryReap(record);
  }
  if (reaped) {
    close(handle->fd);
  } else {
    HandToReaper(record->pid, handle->fd);
  }
  handle->fd = -1;
  handle->process = nullptr;
  delete record;
}

bool PlatformGetExitCodeProcess(PlatformHandle process, uint32_t* exitCode) {
  LPlatformProcessRecord* record = RecordOf(process);
  if (!record) return false;
  std::lock_guard<std::mutex> hold(record->lock);
  if (!TryReap(record)) return false;
  if (exitCode) *exitCode = record->exitCode;
  return true;
}

uint32_t PlatformGetProcessIdOf(PlatformHandle process) {
  LPlatformProcessRecord* record = RecordOf(process);
  return record ? static_cast<uint32_t>(record->pid) : 0;
}

bool PlatformTerminateProcess(PlatformHandle process, uint32_t exitCode) {
  LPlatformProcessRecord* record = RecordOf(process);
  if (!record) return false;
  std::lock_guard<std::mutex> hold(record->lock);
  if (record->reaped || HasEnded(process)) return false;
  record->terminated = true;
  record->terminateCode = exitCode;
  // Through the pidfd, so a recycled process id can never be hit.
  return PidfdSendSignal(process->fd, SIGKILL) == 0;
}

bool PlatformTerminateProcessGroup(PlatformHandle process, uint32_t exitCode) {
  LPlatformProcessRecord* record = RecordOf(process);
  if (!record || !record->ownGroup) return false;
  std::lock_guard<std::mutex> hold(record->lock);
  // While the leader is not reaped its id cannot be reused, so the group id
  // still names our child's group.
  if (record->reaped) return false;
  if (!HasEnded(process)) {
    record->terminated = true;
    record->terminateCode = exitCode;
  }
  return kill(-record->pid, SIGKILL) == 0;
}

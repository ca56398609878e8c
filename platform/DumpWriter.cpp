/*
 * Writes a text dump of another process: crash details, loaded modules, and for each thread its
 * registers, call frames and raw stack. The target's threads are stopped with ptrace first,
 * described while they stand still, and released before the file is committed. ptrace accepts
 * requests only from the thread that attached, so a whole dump has to run on one thread. Text
 * passes through a buffer that remembers a failed write, and the file is committed only if
 * everything was written. Some helpers use static buffers, so two dumps must not run at once in
 * one process.
 */
#include "platform/DumpWriter.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/AtomicFile.h"
#include "platform/ModuleMap.h"
#include "platform/ProcFile.h"
#include "platform/StackWalk.h"

namespace {

// Must not exceed 64, because WriteThread shifts a 64-bit mask of signal frames by the frame
// index.
constexpr int kMaxFrames = 64;
constexpr int kMaxThreads = 1024;
constexpr uint64_t kSmallStackBytes = 16384;
constexpr uint64_t kFullStackBytes = 65536;
// Listing and stopping repeats because a thread not yet stopped can start another one after the
// list was read.
constexpr int kAttachRounds = 4;

// Buffered lines into the new file; a failed write is remembered.
class LDumpText {
 public:
  explicit LDumpText(LFileHandle file) : file(file) {}
  ~LDumpText() { Flush(); }

  void Line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[4352];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    // vsnprintf returns the length the text would have had, so it is cut back to what fits. That
    // leaves at most 4350 characters, with room for the newline added below.
    size_t length = static_cast<size_t>(n) < sizeof line - 2 ? static_cast<size_t>(n) : sizeof line - 2;
    line[length++] = '\n';
    Put(line, length);
  }

  bool Flush() {
    if (used > 0 && ok) {
      uint64_t done = 0;
      // A short write counts as a failure too.
      ok = PlatformWriteFile(file, buffer, used, &done) && done == used;
    }
    // Emptied even after a failure, so Put always finds room; the text is then dropped and ok
    // stays false.
    used = 0;
    return ok;
  }

 private:
  void Put(const char* data, size_t n) {
    // Relies on n being no larger than the buffer, which holds because Line passes at most 4351
    // bytes.
    if (used + n > sizeof buffer) Flush();
    std::memcpy(buffer + used, data, n);
    used += n;
  }

  LFileHandle file;
  char buffer[65536];
  size_t used = 0;
  bool ok = true;
};

struct LThreadIdList {
  uint32_t ids[kMaxThreads];
  int count = 0;
  bool Has(uint32_t tid) const {
    for (int i = 0; i < count; ++i) {
      if (ids[i] == tid) return true;
    }
    return false;
  }
};

int ListThreads(uint32_t pid, LThreadIdList* list) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/task", pid);
  DIR* dir = opendir(path);
  if (!dir) return errno ? errno : ESRCH;
  list->count = 0;
  while (dirent* entry = readdir(dir)) {
    // Skips "." and "..", and ignores threads beyond the array's room.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || list->count == kMaxThreads) continue;
    list->ids[list->count++] = static_cast<uint32_t>(std::strtoul(entry->d_name, nullptr, 10));
  }
  closedir(dir);
  return 0;
}

// Stops one thread under ptrace; 0 or errno.
int StopThread(uint32_t tid) {
  // PTRACE_SEIZE attaches without stopping the thread; the interrupt that follows does that, and
  // the wait confirms it has really stopped. Registers can be read only after that.
  if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0) return errno;
  if (ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr) != 0) {
    int error = errno;
    ptrace(PTRACE_DETACH, tid, nullptr, nullptr);
    return error;
  }
  int status = 0;
  // __WALL is needed because threads made with clone are otherwise not reported to this wait. A
  // signal arriving here merely restarts it.
  while (waitpid(static_cast<pid_t>(tid), &status, __WALL) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// Stops every thread, also those that start meanwhile. 0, or the error of
// the first thread that could not be stopped when none could.
int StopAllThreads(uint32_t pid, LThreadIdList* stopped) {
  int firstError = 0;
  LThreadIdList* listed = new (std::nothrow) LThreadIdList;
  if (!listed) return ENOMEM;
  // Ends early once a round stops nobody new. Threads that refuse are passed over, and their error
  // matters only if no thread at all was stopped, so a partial set still returns 0.
  for (int round = 0; round < kAttachRounds; ++round) {
    int error = ListThreads(pid, listed);
    if (error != 0) {
      if (firstError == 0) firstError = error;
      break;
    }
    bool added = false;
    for (int i = 0; i < listed->count && stopped->count < kMaxThreads; ++i) {
      uint32_t tid = listed->ids[i];
      if (stopped->Has(tid)) continue;
      error = StopThread(tid);
      if (error == 0) {
        stopped->ids[stopped->count++] = tid;
        added = true;
      } else if (firstError == 0) {
        firstError = error;
      }
    }
    if (!added) break;
  }
  delete listed;
  if (stopped->count == 0) return firstError ? firstError : ESRCH;
  return 0;
}

void ReleaseThreads(const LThreadIdList& stopped) {
  // Detaching also lets the thread run on. Errors are ignored, as a thread may have died
  // meanwhile.
  for (int i = 0; i < stopped.count; ++i) ptrace(PTRACE_DETACH, stopped.ids[i], nullptr, nullptr);
}

void ThreadName(uint32_t pid, uint32_t tid, char* name, size_t n) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%u/task/%u/comm", pid, tid);
  if (PlatformReadSmallFile(path, name, n) < 0) name[0] = 0;
  // The kernel ends the name with a newline, which is cut off. Quotes and control characters would
  // break the quoted field in the thread line, so they become underscores. char is signed on
  // x86-64, so bytes from 0x80 up compare below the space and are replaced as well.
  for (char* p = name; *p; ++p) {
    if (*p == '\n') *p = 0;
    else if (*p == '"' || *p < ' ') *p = '_';
  }
}

struct LModuleList {
  LDumpText* out;
  bool full;
  char lastPath[4096];
};

bool ListModule(const LMapping& mapping, void* context) {
  auto* list = static_cast<LModuleList*>(context);
  if (list->full) {
    list->out->Line("region %llx-%llx %s %s", static_cast<unsigned long long>(mapping.start),
                    static_cast<unsigned long long>(mapping.end), mapping.permissions, mapping.path);
  }
  // A library usually has several mappings in a row, and only the first gives a module line.
  // Anonymous and bracketed mappings are skipped without touching lastPath, so one lying between
  // two parts of a library does not cause a repeat.
  if (mapping.path[0] != '/' || std::strcmp(list->lastPath, mapping.path) == 0) return true;
  std::snprintf(list->lastPath, sizeof list->lastPath, "%s", mapping.path);
  list->out->Line("module %llx %s", static_cast<unsigned long long>(mapping.moduleBase), mapping.path);
  return true;
}

// "libc.so.6+29d90" for each address, "?" outside every module.
using LPlaceName = char[kModuleNameRoom + 24];
void PlaceNames(uint32_t pid, const uint64_t* addresses, int n, LModulePlace* places, LPlaceName* names) {
  // If the lookup fails as a whole, places may hold nothing usable, so every name becomes "?".
  bool read = n > 0 && PlatformFindModules(pid, addresses, n, places);
  for (int i = 0; i < n; ++i) {
    if (!read || !places[i].found) {
      std::snprintf(names[i], sizeof names[i], "?");
    } else {
      std::snprintf(names[i], sizeof names[i], "%s+%llx", places[i].module,
                    static_cast<unsigned long long>(places[i].offset));
    }
  }
}

void WriteCrash(LDumpText* out, uint32_t pid, const LPlatformCrash& crash) {
  uint64_t address = crash.instructionPointer;
  LModulePlace place;
  LPlaceName name;
  PlaceNames(pid, &address, 1, &place, &name);
  out->Line("crash signal %d code %d thread %u at %s", crash.signal, crash.code, crash.threadId, name);
  // Each register takes a space and at most 16 hex digits, 17 characters, so 18 apiece plus the
  // terminator always suffices.
  char registers[LPlatformCrash::kRegisterCount * 18 + 1] = {};
  size_t used = 0;
  for (int i = 0; i < LPlatformCrash::kRegisterCount; ++i) {
    used += static_cast<size_t>(std::snprintf(registers + used, sizeof registers - used, " %llx",
                                              static_cast<unsigned long long>(crash.registers[i])));
  }
  out->Line("crash-registers%s", registers);
}

void WriteStackBytes(LDumpText* out, uint32_t pid, uint64_t sp, uint64_t limit) {
  static uint8_t bytes[kFullStackBytes];
  if (limit > sizeof bytes) limit = sizeof bytes;
  // Page by page, so the read stops at the end of the stack's mapping.
  uint64_t got = 0;
  while (got < limit) {
    uint64_t at = sp + got;
    // Reads up to the next page boundary: with sp ending in f10 the first piece is 4096 - 3856 =
    // 240 bytes, and whole pages follow. A failed read ends the loop but keeps what was already
    // fetched.
    uint64_t piece = 4096 - at % 4096;
    if (piece > limit - got) piece = limit - got;
    iovec local{bytes + got, piece};
    iovec remote{reinterpret_cast<void*>(at), piece};
    ssize_t n = process_vm_readv(static_cast<pid_t>(pid), &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  // States the number of bytes really read, which may be below the limit or even 0, so that the
  // hex rows below can be matched to it.
  out->Line("stack %llx %llu", static_cast<unsigned long long>(sp), static_cast<unsigned long long>(got));
  static const char kHex[] = "0123456789abcdef";
  char line[129];
  // One row for each 64 bytes: 100 bytes give a row of 128 digits and one of 72.
  for (uint64_t at = 0; at < got; at += 64) {
    uint64_t n = got - at < 64 ? got - at : 64;
    for (uint64_t i = 0; i < n; ++i) {
      line[2 * i] = kHex[bytes[at + i] >> 4];
      line[2 * i + 1] = kHex[bytes[at + i] & 15];
    }
    line[2 * n] = 0;
    out->Line("%s", line);
  }
}

void WriteThread(LDumpText* out, const LDumpTarget& target, uint32_t tid) {
  char name[64];
  ThreadName(target.processId, tid, name, sizeof name);
  out->Line("thread %u \"%s\"%s", tid, name, tid == target.focusThreadId ? " focus" : "");
  // Zeroed so that a failed register read leaves rsp at 0, which skips the stack section below.
  user_regs_struct regs{};
  if (ptrace(PTRACE_GETREGS, tid, nullptr, &regs) == 0) {
    out->Line("registers rip=%llx rsp=%llx rbp=%llx rax=%llx rbx=%llx rcx=%llx rdx=%llx rsi=%llx rdi=%llx",
              regs.rip, regs.rsp, regs.rbp, regs.rax, regs.rbx, regs.rcx, regs.rdx, regs.rsi, regs.rdi);
  }
  uint64_t pcs[kMaxFrames];
  uint64_t signalFrames = 0;
  // The crashed thread now waits in the crash handler: its stack as it was
  // at the crash is the one that tells what happened.
  bool atCrash = target.crash && target.crash->threadId == tid;
  // In the crash case signalFrames is not filled in and stays 0, so no frame is marked as a signal
  // frame.
  int n = atCrash ? PlatformWalkStoppedThreadFrom(tid, target.crash->registers, pcs, kMaxFrames)
                  : PlatformWalkStoppedThread(tid, pcs, kMaxFrames, &signalFrames);
  if (atCrash) out->Line("frames at-crash");
  if (n < 0) {
    out->Line("frames unavailable");
  } else {
    static LModulePlace places[kMaxFrames];
    static LPlaceName names[kMaxFrames];
    PlaceNames(target.processId, pcs, n, places, names);
    for (int i = 0; i < n; ++i) out->Line("frame %s%s", names[i], (signalFrames >> i) & 1 ? " signal" : "");
  }
  // The stack bytes have to start from the same state as the frames above, so a crashed thread
  // uses the pointer saved at the crash.
  uint64_t sp = atCrash ? target.crash->stackPointer : regs.rsp;
  if (sp != 0) WriteStackBytes(out, target.processId, sp, target.full ? kFullStackBytes : kSmallStackBytes);
  out->Line("end-thread");
}

}  // namespace

int PlatformWriteProcessDump(const LDumpTarget& target, const char16_t* path) {
  if (target.processId == 0 || !path) return EINVAL;
  LPlatformAtomicFile file;
  // Cleared so that a value left by an earlier call is not reported as the reason; if Begin sets
  // none, EIO stands in.
  errno = 0;
  if (!file.Begin(path, true)) return errno ? errno : EIO;

  LThreadIdList* stopped = new (std::nothrow) LThreadIdList;
  if (!stopped) return ENOMEM;
  int error = StopAllThreads(target.processId, stopped);
  if (error != 0) {
    delete stopped;
    return error;  // the new file is abandoned
  }

  bool written;
  {
    LDumpText* out = new (std::nothrow) LDumpText(file.handle());
    if (!out) {
      ReleaseThreads(*stopped);
      delete stopped;
      return ENOMEM;
    }
    out->Line("roduvido-dump %d", kDumpFormatVersion);
    out->Line("kind %s", target.full ? "full" : "small");
    out->Line("process %u", target.processId);
    out->Line("focus-thread %u", target.focusThreadId);
    out->Line("time %lld", static_cast<long long>(std::time(nullptr)));
    if (target.note && target.note[0]) out->Line("note %s", target.note);
    if (target.crash) WriteCrash(out, target.processId, *target.crash);
    // The empty initialiser makes lastPath a valid empty string for the first comparison. If this
    // allocation fails, the module lines are left out and the dump goes on.
    LModuleList* modules = new (std::nothrow) LModuleList{out, target.full, {}};
    if (modules) PlatformForEachMapping(target.processId, ListModule, modules);
    delete modules;
    // The focus thread first, then the others in the order listed.
    if (stopped->Has(target.focusThreadId)) WriteThread(out, target, target.focusThreadId);
    for (int i = 0; i < stopped->count; ++i) {
      if (stopped->ids[i] != target.focusThreadId) WriteThread(out, target, stopped->ids[i]);
    }
    out->Line("end %d", stopped->count);
    // The threads run again before the last buffered text is written, as nothing more is needed
    // from them.
    ReleaseThreads(*stopped);
    // Flushed explicitly because the destructor would throw the result away. The buffer is then
    // deleted ahead of Commit, since it writes through the file's handle.
    written = out->Flush();
    delete out;
  }
  delete stopped;
  if (!written || !file.Commit()) return EIO;
  return 0;
}

// Yama accepts the named process and its descendants as tracers, so naming the caller itself lets
// a child process attach to it. Passing 0 withdraws the permission.
void PlatformLetDescendantsTrace(bool allow) {
  // Without Yama the call fails and nothing is needed.
  prctl(PR_SET_PTRACER, allow ? static_cast<unsigned long>(getpid()) : 0UL, 0, 0, 0);
}

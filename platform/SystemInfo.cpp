/*
 * Collects facts about the machine and the user by reading small kernel files, executing CPUID and
 * asking libc for the user and group databases. Small local helpers do the text work: they trim a
 * one-line file, parse a number from it, pick one value out of a uevent file or convert to UTF-16.
 * Failures surface as empty text, zeros or false. No state is kept between calls, so the functions
 * can be called in any order.
 */
#include "platform/SystemInfo.h"

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/NativePath.h"
#include "platform/ProcFile.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define RODUVIDO_HAVE_CPUID 1
#endif

namespace {

// Reads a one-line file and drops the line end; false when unreadable.
bool ReadLineFile(const char* path, char* out, size_t n) {
  // Emptying out on failure lets callers ignore the result and still hold a valid string, as the
  // board and adapter code does.
  if (PlatformReadSmallFile(path, out, n) < 0) {
    out[0] = 0;
    return false;
  }
  // A text of "ab \n" becomes "ab"; a file holding only a line end becomes empty and still counts
  // as read.
  size_t length = std::strlen(out);
  while (length > 0 && (out[length - 1] == '\n' || out[length - 1] == ' ')) out[--length] = 0;
  return true;
}

// Gives -1 for an unreadable file and for text that does not start with a digit, so a negative
// number in the file also ends as -1.
int64_t ReadNumberFile(const char* path) {
  char text[32];
  if (!ReadLineFile(path, text, sizeof text) || text[0] < '0' || text[0] > '9') return -1;
  return static_cast<int64_t>(PlatformParseDecimal(text, nullptr));
}

void CopyToWide(const char* text, char16_t* out, size_t n) {
  if (!NativeToWide(text, out, n) && n > 0) out[0] = 0;
}

// "KEY=value" of a uevent file into out.
void ReadUeventValue(const char* path, const char* key, char* out, size_t n) {
  // Emptied first, so a missing file or key leaves empty text; n must be at least 1.
  out[0] = 0;
  char text[1024];
  if (PlatformReadSmallFile(path, text, sizeof text) < 0) return;
  size_t keyLength = std::strlen(key);
  // The buffer is cut into lines in place: each line end becomes a NUL, which stops the copy below
  // at the end of its line. A last line without a line end makes next null and ends the loop.
  for (char* line = text; line && *line;) {
    char* next = std::strchr(line, '\n');
    if (next) *next++ = 0;
    // Asking for '=' right after the key keeps "DRIVER" from matching a longer key that merely
    // starts with it.
    if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == '=') {
      std::snprintf(out, n, "%s", line + keyLength + 1);
      return;
    }
    line = next;
  }
}

}  // namespace

bool PlatformCommitFigures(uint64_t* limit, uint64_t* committed, uint64_t* processPrivate) {
  *limit = *committed = *processPrivate = 0;
  LProcField system[] = {{"CommitLimit", limit, false}, {"Committed_AS", committed, false}};
  bool systemRead = PlatformReadProcFields("/proc/meminfo", system, 2);
  uint64_t anonymous = 0, swapped = 0;
  LProcField own[] = {{"RssAnon", &anonymous, false}, {"VmSwap", &swapped, false}};
  bool ownRead = PlatformReadProcFields("/proc/self/status", own, 2);
  *processPrivate = anonymous + swapped;
  return systemRead || ownRead;
}

void PlatformReadHypervisorLeaves(LHypervisorLeaves* leaves) {
  std::memset(leaves, 0, sizeof *leaves);
#ifdef RODUVIDO_HAVE_CPUID
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return;
  leaves->hypervisorBit = (ecx >> 31) & 1;
  // Without this bit the 0x40000000 range has no defined contents, so the other fields stay zero.
  if (!leaves->hypervisorBit) return;
  // The hypervisor range is outside what __get_cpuid checks against.
  __cpuid(0x40000000, eax, ebx, ecx, edx);
  // The signature fills all 12 bytes without a terminating NUL, so compare it by length and not as
  // a C string.
  std::memcpy(leaves->vendor, &ebx, 4);
  std::memcpy(leaves->vendor + 4, &ecx, 4);
  std::memcpy(leaves->vendor + 8, &edx, 4);
  // EAX of leaf 0x40000000 is the highest hypervisor leaf. With a maximum of 0x40000001, leaf
  // 0x40000003 is not asked and its field stays 0.
  if (eax >= 0x40000003) {
    __cpuid(0x40000003, eax, ebx, ecx, edx);
    leaves->leaf40000003Ebx = ebx;
  }
#endif
}

void PlatformReadBoardIdentity(char16_t* vendor, char16_t* product, size_t n) {
  char text[256];
  ReadLineFile("/sys/class/dmi/id/board_vendor", text, sizeof text);
  CopyToWide(text, vendor, n);
  ReadLineFile("/sys/class/dmi/id/board_name", text, sizeof text);
  CopyToWide(text, product, n);
}

LKernelVersion PlatformKernelVersion() {
  LKernelVersion version{0, 0, 0};
  utsname names{};
  if (uname(&names) != 0) return version;
  const char* p = names.release;
  // Each parse moves p to the first character after the digits, and the next part is read only if
  // that is a dot. "6.10-rc1" gives 6, 10 and 0, because the '-' ends the chain.
  version.major = static_cast<int32_t>(PlatformParseDecimal(p, &p));
  if (*p == '.') version.minor = static_cast<int32_t>(PlatformParseDecimal(p + 1, &p));
  if (*p == '.') version.patch = static_cast<int32_t>(PlatformParseDecimal(p + 1, &p));
  return version;
}

bool PlatformIsUserAdministrator() {
  if (geteuid() == 0) return true;
  gid_t groups[256];
  // On failure count is -1, the inner loop does not run and the answer is false.
  int count = getgroups(256, groups);
  for (const char* name : {"sudo", "wheel", "admin"}) {
    group entry{};
    group* found = nullptr;
    char buffer[4096];
    // A group this system does not have is skipped, so one list of names serves different
    // distributions.
    if (getgrnam_r(name, &entry, buffer, sizeof buffer, &found) != 0 || !found) continue;
    for (int i = 0; i < count; ++i) {
      if (groups[i] == found->gr_gid) return true;
    }
  }
  return false;
}

bool PlatformGetUserName(char16_t* out, size_t n) {
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  char name[64];
  const char* text = name;
  // getpwuid_r also returns 0 when there is no such user, which is why found is tested too.
  // pw_name points into the local buffer, so it has to be converted before returning.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name) {
    text = found->pw_name;
  } else {
    std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(getuid()));
  }
  return NativeToWide(text, out, n);
}

bool PlatformReadBootId(char* out) {
  char text[64];
  if (!ReadLineFile("/proc/sys/kernel/random/boot_id", text, sizeof text) || std::strlen(text) != 36) {
    out[0] = 0;
    return false;
  }
  // 36 characters plus the NUL; the length test above makes this fixed size right.
  std::memcpy(out, text, 37);
  return true;
}

uint64_t PlatformMillisecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  // 12 s and 345678901 ns give 12345; the fraction is cut, not rounded.
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

int PlatformListDisplayAdapters(LDisplayAdapter* adapters, int max) {
  int count = 0;
  // Card numbers can have gaps, so a missing card is skipped and does not end the search.
  for (int card = 0; card < 64 && count < max; ++card) {
    char path[128];
    std::snprintf(path, sizeof path, "/sys/class/drm/card%d/device/uevent", card);
    if (access(path, F_OK) != 0) continue;
    LDisplayAdapter& adapter = adapters[count++];
    std::memset(&adapter, 0, sizeof adapter);
    ReadUeventValue(path, "DRIVER", adapter.driver, sizeof adapter.driver);
    ReadUeventValue(path, "PCI_ID", adapter.pciId, sizeof adapter.pciId);
    // The module's path needs the driver's name; without one the version keeps the empty text from
    // the memset.
    if (adapter.driver[0]) {
      char versionPath[160];
      std::snprintf(versionPath, sizeof versionPath, "/sys/module/%s/version", adapter.driver);
      ReadLineFile(versionPath, adapter.version, sizeof adapter.version);
    }
    std::snprintf(path, sizeof path, "/sys/class/drm/card%d/device/mem_info_vram_total", card);
    int64_t vram = ReadNumberFile(path);
    // The file exists only for some drivers; the -1 for a missing one becomes 0, meaning unknown.
    adapter.memoryBytes = vram > 0 ? static_cast<uint64_t>(vram) : 0;
  }
  return count;
}

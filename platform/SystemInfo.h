// Facts about the machine and the user from the kernel (/proc, /sys,
// CPUID, uname, the user and group databases), for problem reports and the
// abnormal-end check. Processors and cores are platform/Processors.h; the
// processor's name and the physical memory platform/SystemFacts.h.
#pragma once

#include <cstddef>
#include <cstdint>

// The system's commit limit and the memory committed now (CommitLimit and
// Committed_AS of /proc/meminfo), and this process's private memory in use
// (RssAnon + VmSwap of /proc/self/status), in bytes. False when neither
// file can be read; unreadable figures stay 0.
bool PlatformCommitFigures(uint64_t* limit, uint64_t* committed, uint64_t* processPrivate);

// The hypervisor leaves of CPUID: the "hypervisor present" bit of leaf 1,
// the vendor signature of leaf 0x40000000 (EBX, ECX, EDX: 12 bytes) and
// EBX of leaf 0x40000003. All zero on processors without CPUID.
struct LHypervisorLeaves {
  bool hypervisorBit;
  char vendor[12];
  uint32_t leaf40000003Ebx;
};
void PlatformReadHypervisorLeaves(LHypervisorLeaves* leaves);

// The firmware's board maker and board name (/sys/class/dmi/id board_vendor
// and board_name), UTF-16 into arrays of n; empty when unreadable.
void PlatformReadBoardIdentity(char16_t* vendor, char16_t* product, size_t n);

// The running kernel's version from uname: "6.1.0-13-amd64" gives 6, 1, 0.
struct LKernelVersion {
  int32_t major;
  int32_t minor;
  int32_t patch;
};
LKernelVersion PlatformKernelVersion();

// True for root and for members of the groups that may administer the
// system ("sudo", "wheel", "admin").
bool PlatformIsUserAdministrator();

// The current user's login name, UTF-16 into an array of n (the user id in
// decimal when the user database has no entry). False when it does not fit.
bool PlatformGetUserName(char16_t* out, size_t n);

// The kernel's id of this boot (/proc/sys/kernel/random/boot_id): 36
// characters and a NUL into out[37]; false (empty) when unreadable.
bool PlatformReadBootId(char* out);
// Milliseconds since the machine started, suspended time included.
uint64_t PlatformMillisecondsSinceBoot();

// The display adapters the kernel's DRM layer lists (/sys/class/drm/card<n>).
struct LDisplayAdapter {
  char driver[64];     // "amdgpu", "i915", "nouveau"; empty when unknown
  char pciId[32];      // "1002:73BF" from the device's uevent; empty when none
  char version[64];    // the driver module's version; empty when none
  uint64_t memoryBytes;  // dedicated memory where the driver tells it; 0 otherwise
};
// Fills up to max adapters in card order; their number.
int PlatformListDisplayAdapters(LDisplayAdapter* adapters, int max);

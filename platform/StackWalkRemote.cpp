// The walk of a stopped thread of another process: libunwind's generic
// (remote) entry points with its ptrace accessors, optionally starting from
// registers the caller gives (the registers at a crash) instead of the
// thread's current ones.
#include <libunwind-ptrace.h>
#include <libunwind.h>

#include "platform/CrashSignals.h"
#include "platform/StackWalk.h"

namespace {

// The registers a walk starts from, for the address space of that walk.
// Every accessor gets the ptrace state as its argument (libunwind passes it
// on into nested calls), so the registers travel beside it.
thread_local unw_addr_space_t t_space = nullptr;
thread_local const uint64_t* t_registers = nullptr;

// libunwind's x86-64 register numbers (rax 0 ... r15 15, rip 16) as indexes
// of the kernel's register order.
constexpr int kRegisterIndex[] = {13, 12, 14, 11, 9, 8, 10, 15, 0, 1, 2, 3, 4, 5, 6, 7, 16};
constexpr int kRegisterCount = sizeof kRegisterIndex / sizeof(int);

int AccessReg(unw_addr_space_t as, unw_regnum_t reg, unw_word_t* value, int write, void* arg) {
  if (as == t_space && t_registers && !write && reg >= 0 && reg < kRegisterCount) {
    *value = t_registers[kRegisterIndex[reg]];
    return 0;
  }
  return _UPT_access_reg(as, reg, value, write, arg);
}

int Walk(uint32_t tid, const uint64_t* registers, uint64_t* pcs, int max, uint64_t* signalFrames) {
  if (signalFrames) *signalFrames = 0;
  if (!pcs || max <= 0) return 0;
  unw_accessors_t accessors = _UPT_accessors;
  accessors.access_reg = AccessReg;
  unw_addr_space_t space = unw_create_addr_space(&accessors, 0);
  if (!space) return -1;
  t_space = space;
  t_registers = registers;
  void* upt = _UPT_create(static_cast<pid_t>(tid));
  unw_cursor_t cursor;
  int n = -1;
  if (upt && unw_init_remote(&cursor, space, upt) == 0) {
    n = 0;
    do {
      unw_word_t ip = 0;
      if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
      if (signalFrames && n < 64 && unw_is_signal_frame(&cursor) > 0) *signalFrames |= uint64_t{1} << n;
      pcs[n++] = ip;
    } while (n < max && unw_step(&cursor) > 0);
  }
  if (upt) _UPT_destroy(upt);
  t_space = nullptr;
  t_registers = nullptr;
  unw_destroy_addr_space(space);
  return n;
}

static_assert(kRegisterCount == 17, "rax to rip");
static_assert(LPlatformCrash::kRegisterCount > 16, "the crash registers hold rip");

}  // namespace

int PlatformWalkStoppedThread(uint32_t tid, uint64_t* pcs, int max, uint64_t* signalFrames) {
  return Walk(tid, nullptr, pcs, max, signalFrames);
}

int PlatformWalkStoppedThreadFrom(uint32_t tid, const uint64_t* registers, uint64_t* pcs, int max) {
  return Walk(tid, registers, pcs, max, nullptr);
}

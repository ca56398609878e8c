// The walk of a stopped thread of another process: libunwind's generic
// (remote) entry points with its ptrace accessors.
#include <libunwind-ptrace.h>
#include <libunwind.h>

#include "platform/StackWalk.h"

int PlatformWalkStoppedThread(uint32_t tid, uint64_t* pcs, int max, uint64_t* signalFrames) {
  if (signalFrames) *signalFrames = 0;
  if (!pcs || max <= 0) return 0;
  unw_addr_space_t space = unw_create_addr_space(&_UPT_accessors, 0);
  if (!space) return -1;
  void* upt = _UPT_create(static_cast<pid_t>(tid));
  unw_cursor_t cursor;
  if (!upt || unw_init_remote(&cursor, space, upt) != 0) {
    if (upt) _UPT_destroy(upt);
    unw_destroy_addr_space(space);
    return -1;
  }
  int n = 0;
  do {
    unw_word_t ip = 0;
    if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
    if (signalFrames && n < 64 && unw_is_signal_frame(&cursor) > 0) *signalFrames |= uint64_t{1} << n;
    pcs[n++] = ip;
  } while (n < max && unw_step(&cursor) > 0);
  _UPT_destroy(upt);
  unw_destroy_addr_space(space);
  return n;
}

// The local walk only: libunwind's local-only entry points.
#define UNW_LOCAL_ONLY
#include "platform/StackWalk.h"

#include <libunwind.h>

__attribute__((noinline)) int PlatformWalkCallingThread(uint64_t* pcs, int max) {
  if (!pcs || max <= 0) return 0;
  unw_context_t context;
  unw_cursor_t cursor;
  if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0) return -1;
  int n = 0;
  // The first step leaves this function's own frame.
  while (n < max && unw_step(&cursor) > 0) {
    unw_word_t ip = 0;
    if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
    pcs[n++] = ip;
  }
  return n;
}

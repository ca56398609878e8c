// The platform tests' own child processes (see ChildMode.h).
#include <unistd.h>

#include <cstdio>

#include "ChildMode.h"
#include "Utf.h"
#include "platform/NamedMutex.h"

namespace {

// Takes the named mutex, says "held" on standard output, then keeps it
// until standard input ends; exits without releasing it.
int HoldMutex(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return 2;
  int mutex = PlatformOpenNamedMutex(U16(arguments[0]).c_str(), nullptr);
  LNamedMutexTry got = PlatformTryLockNamedMutex(mutex);
  if (got != kNamedMutexTaken && got != kNamedMutexAbandoned) return 3;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char c;
  while (read(0, &c, 1) > 0) {
  }
  return 0;
}

const TestChildMode kModes[] = {{"hold-mutex", HoldMutex}, {nullptr, nullptr}};

const bool kChildModeChecked = (RunTestChildModeIfAsked(kModes), true);

}  // namespace

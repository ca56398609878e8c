// Lets a test program serve as its own helper copy: started as
// "<program> -exe <helper name>", a static initializer registers the test's
// helpers, runs the named one on standard input and output, and ends the
// process (exit code 1 when the helper did not succeed).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChildMode.h"
#include "Utf.h"
#include "base/system/HelperRegistry.h"

// Returns when the process was not started as a helper.
inline void RunHelperModeIfAsked(void (*registerHelpers)()) {
  std::vector<std::string> arguments = TestProgramArguments();
  if (arguments.size() < 3 || arguments[1] != "-exe") return;
  if (registerHelpers) registerHelpers();
  std::u16string name = U16(arguments[2]);
  int code = RunHelperMode(name.c_str()) != 0 ? 1 : 0;
  std::fflush(nullptr);
  _exit(code);
}

// A child program whose standard input and output are pipes to us: how the
// encoder executables and the program's own helper copies are driven.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "platform/File.h"
#include "platform/Waitable.h"

// The holder closes both ends and the process handle (Close does all three).
struct LProcessPipes {
  PlatformHandle process = nullptr;
  LFileHandle input = kInvalidFileHandle;   // we write the child's standard input here
  LFileHandle output = kInvalidFileHandle;  // we read the child's standard output here

  void ClosePipes();
  void Close();
};

// Starts the program (argument vector, program first) without a window in a
// process group of its own, standard input and output on new pipes of about
// the given buffer sizes, standard error on ours. The child gets only its
// two pipe ends and the calling thread's priority. False (every member
// invalid) when a pipe or the process cannot be made or the command line
// would pass 4095 characters.
bool StartProcessWithPipes(const LStrList& arguments, uint32_t inputSize, uint32_t outputSize, LProcessPipes* pipes);

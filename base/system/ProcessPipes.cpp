/*
 * Starts a child with its standard input and output on two new pipes and hands our ends and the
 * process handle to the caller. The result is filled only after the spawn succeeded, so each
 * failure path closes the ends it still has and leaves the result reset.
 */
#include "base/system/ProcessPipes.h"

#include "base/system/Processes.h"
#include "platform/Pipe.h"
#include "platform/Process.h"

namespace {

constexpr uint64_t kPipedCommandLimit = 4095;

}  // namespace

// Leaves the process handle open, so the child can still be waited for.
void LProcessPipes::ClosePipes() {
  PlatformClosePipe(input);
  PlatformClosePipe(output);
  input = kInvalidFileHandle;
  output = kInvalidFileHandle;
}

void LProcessPipes::Close() {
  ClosePipes();
  PlatformCloseHandle(process);
  process = nullptr;
}

bool StartProcessWithPipes(const LStrList& arguments, uint32_t inputSize, uint32_t outputSize, LProcessPipes* pipes) {
  *pipes = LProcessPipes();
  // Tested before any pipe exists, so this return has nothing to clean up.
  if (!arguments.items || arguments.count == 0 || CommandLineLength(arguments) > kPipedCommandLimit) return false;
  int childInput, parentInput, parentOutput, childOutput;
  if (!PlatformCreatePipe(&childInput, &parentInput, inputSize)) return false;
  if (!PlatformCreatePipe(&parentOutput, &childOutput, outputSize)) {
    PlatformClosePipe(childInput);
    PlatformClosePipe(parentInput);
    return false;
  }
  LPlatformSpawn spawn;
  spawn.arguments = arguments.items;
  spawn.input = childInput;
  spawn.output = childOutput;
  PlatformHandle process = PlatformSpawnProcess(spawn, nullptr);
  // The child's ends are closed here whether or not it started, so that its
  // end of the pipes is the only one left.
  PlatformClosePipe(childInput);
  // A write end kept open here would stop our reads from seeing the end of the output once the
  // child exits.
  PlatformClosePipe(childOutput);
  if (!process) {
    PlatformClosePipe(parentInput);
    PlatformClosePipe(parentOutput);
    return false;
  }
  pipes->process = process;
  pipes->input = parentInput;
  pipes->output = parentOutput;
  return true;
}

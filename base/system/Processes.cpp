/*
 * Runs other programs from argument vectors, either detached or awaited through a sink. The
 * awaited runs check the command length and meet in RunCommand, which picks the output target, and
 * RunAndWait, which spawns, waits and closes the process handle. Their refused or failed starts
 * give the time-out code, so the result does not tell these cases from a real time-out. Detached
 * starts go through StartProcess.
 */
#include "base/system/Processes.h"

#include "base/threads/ProgressSink.h"
#include "platform/File.h"
#include "platform/Process.h"

namespace {

constexpr uint64_t kStartProcessLimit = 519;
constexpr uint64_t kHiddenRunLimit = 4095;
constexpr uint64_t kCapturedRunLimit = 16383;

// An empty vector is refused too, because its first item names the program.
bool FitsLimit(const LStrList& arguments, uint64_t limit) {
  return arguments.items && arguments.count > 0 && CommandLineLength(arguments) <= limit;
}

int32_t RunAndWait(LProgressSink* sink, const LStrList& arguments, uint32_t timeoutMs, int output,
                   uint32_t* exitCode) {
  LPlatformSpawn spawn;
  spawn.arguments = arguments.items;
  spawn.output = output;
  // Errors follow the output into the same file, or are dropped with it when there is none.
  spawn.error = output == kChildStreamNull ? kChildStreamNull : kChildStreamStdout;
  PlatformHandle process = PlatformSpawnProcess(spawn, nullptr);
  if (!process) return WaitResultCode(LWaitResult::kTimedOut);
  LWaitResult waited = sink->WaitForHandle(process, timeoutMs);
  // A cancelled tool must not go on writing behind the user's back.
  if (waited == LWaitResult::kCancelled) PlatformTerminateProcessGroup(process, 1);
  // The exit code is stored only when the wait saw the program end; after a cancel or time-out the
  // caller's variable keeps its old value.
  if (waited == LWaitResult::kSignalled && exitCode && !PlatformGetExitCodeProcess(process, exitCode))
    *exitCode = kProcessExitUnknown;
  PlatformCloseHandle(process);
  return WaitResultCode(waited);
}

}  // namespace

uint64_t CommandLineLength(const LStrList& arguments) {
  uint64_t length = 0;
  for (uint64_t i = 0; i < arguments.count; ++i) {
    const char16_t* argument = arguments.items[i];
    uint64_t n = StrLenW(argument);
    bool quoted = n == 0;
    for (uint64_t k = 0; k < n && !quoted; ++k) quoted = argument[k] == u' ' || argument[k] == u'\t';
    // The items x, "a b" and an empty one give 1 + 6 + 3 = 10: the second and third each add two
    // quotes and a separating blank.
    length += n + (quoted ? 2 : 0) + (i > 0 ? 1 : 0);
  }
  return length;
}

int32_t StartProcess(const LStrList& arguments, int32_t showState) {
  if (!FitsLimit(arguments, kStartProcessLimit)) return 0;
  LPlatformSpawn spawn;
  spawn.arguments = arguments.items;
  return PlatformSpawnDetached(spawn) ? 32 : 0;
}

int32_t RunHiddenAndWait(LProgressSink* sink, const LStrList& arguments, uint32_t timeoutMs) {
  // The tighter limit has to be tested here, since RunCommand itself accepts up to 16383
  // characters.
  if (!FitsLimit(arguments, kHiddenRunLimit)) return WaitResultCode(LWaitResult::kTimedOut);
  return RunCommand(sink, arguments, timeoutMs, nullptr, nullptr);
}

int32_t RunCapturedCommand(LProgressSink* sink, const LStrList& arguments, const char16_t* outputPath) {
  if (!FitsLimit(arguments, kCapturedRunLimit)) return WaitResultCode(LWaitResult::kTimedOut);
  return RunCommand(sink, arguments, kCapturedCommandTimeoutMs, outputPath, nullptr);
}

int32_t RunCommand(LProgressSink* sink, const LStrList& arguments, uint32_t timeoutMs, const char16_t* outputPath,
                   uint32_t* exitCode) {
  if (!FitsLimit(arguments, kCapturedRunLimit)) return WaitResultCode(LWaitResult::kTimedOut);
  if (!outputPath) return RunAndWait(sink, arguments, timeoutMs, kChildStreamNull, exitCode);
  // The file is opened before the start, so a program whose output cannot be stored is not run at
  // all.
  LFileHandle output = PlatformCreateFile(outputPath, kFileAccessWrite, kFileShareRead, kFileCreateAlways,
                                          kFileOpenNoFollow | kFileOpenPrivate);
  if (output == kInvalidFileHandle) return WaitResultCode(LWaitResult::kTimedOut);
  int32_t result = RunAndWait(sink, arguments, timeoutMs, output, exitCode);
  PlatformCloseFile(output);
  return result;
}

int32_t StartProgramNamed(const char16_t* program, int32_t showState) {
  LStrList arguments;
  // As a single item the text may hold blanks: "my tool" stays one program name and counts 9
  // characters, quotes included.
  if (!program || !*program || !arguments.Add(program)) return 0;
  return StartProcess(arguments, showState);
}

/*
 * Starts the helper, writes the input block, then alternates between waiting for output and
 * reading one message at a time until a final message, a cancel or a failure settles the outcome.
 * WaitForOutput watches the pipe, the process, the sink and the silence limit;
 * LHelperMessageReader decodes the bytes and calls the sink. The caller's buffer serves as both
 * input and result block, so a result must have exactly the size of the input. Whatever the
 * outcome, the pipes are closed before the last wait for the process.
 */
#include "base/system/HelperProcess.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "base/system/HelperProtocol.h"
#include "base/system/ProcessPipes.h"
#include "base/system/Processes.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/Clock.h"
#include "platform/Pipe.h"
#include "platform/Process.h"
#include "platform/ReadableHandle.h"
#include "platform/SelfProcess.h"

namespace {

constexpr uint64_t kHelperCommandLimit = 259;
constexpr uint32_t kOutputPipeSize = 32768;
constexpr uint32_t kLookMs = 200;
constexpr int kCancelLooks = 25;
constexpr uint32_t kFinalWaitMs = 5000;
constexpr int32_t kStillRunning = -1;

std::atomic<LHelperClock> g_clock{nullptr};

uint64_t Now() {
  LHelperClock clock = g_clock.load();
  return clock ? clock() : PlatformTickCount64();
}

bool OutputWaiting(LFileHandle output) {
  uint32_t waiting = 0;
  return PlatformPipeBytesAvailable(output, &waiting) && waiting > 0;
}

// A wait of 0 ms only asks for the state and does not block.
bool HasEnded(PlatformHandle process) { return PlatformWaitForHandle(process, 0) == kPlatformWaitObject0; }

bool ReadExact(LFileHandle output, void* buffer, uint64_t n) {
  uint64_t got = 0;
  return PlatformReadPipe(output, buffer, n, &got) && got == n;
}

// Reads and acts on one message: kStillRunning, or the final result.
class LHelperMessageReader {
 public:
  LHelperMessageReader(LFileHandle output, LProgressSink* sink, void* block, uint32_t size)
      : output(output), sink(sink), block(block), size(size) {}

  int32_t ReadOne() {
    uint8_t code;
    // A stream that ends where a code should come means the helper went without a final message,
    // which counts as failed.
    if (!ReadExact(output, &code, 1)) return 2;
    // Tested before the switch because every code from 128 up is followed by a count and a text.
    // They must be read even for an unknown code, or the next read would take text bytes for a
    // code.
    if (code >= kHelperFirstTextCode) return ReadText(code);
    switch (code) {
      case kHelperFailed: {
        // The outcome is 2 whether or not the whole block arrives, so the read's result does not
        // matter.
        ReadExact(output, block, size);
        return 2;
      }
      case kHelperSucceeded:
        return ReadExact(output, block, size) ? 0 : 2;
      case kHelperCancelled:
        return 1;
      case kHelperProgress: {
        uint8_t bytes[8];
        if (!ReadExact(output, bytes, sizeof bytes)) return 2;
        uint64_t bits = 0;
        // The bytes came low first, so going from the last to the first puts byte 7 at the top of
        // the bits.
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | bytes[i];
        double fraction;
        std::memcpy(&fraction, &bits, sizeof fraction);
        // The helper is another process: only a fraction from 0 to 1 passes.
        if (!std::isnan(fraction)) sink->SetProgress(fraction < 0 ? 0 : fraction > 1 ? 1 : fraction);
        return kStillRunning;
      }
      case kHelperIndeterminate:
        sink->SetIndeterminate();
        return kStillRunning;
      case kHelperDeterminate:
        sink->SetDeterminate();
        return kStillRunning;
      default:  // the keep-alive, and codes without payload we do not know
        return kStillRunning;
    }
  }

 private:
  int32_t ReadText(uint8_t code) {
    uint8_t count[2];
    if (!ReadExact(output, count, 2)) return 2;
    // Low byte first: the bytes 2 and 1 give 2 + 256 = 258 units.
    uint32_t units = count[0] | (uint32_t{count[1]} << 8);
    if (!text.Reserve(units + 1)) return 2;
    uint8_t piece[4096];
    for (uint32_t done = 0; done < units;) {
      // At most 2048 units fit in a piece, so a text of 5000 units is read as 2048, 2048 and 904.
      uint32_t take = units - done < sizeof piece / 2 ? units - done : sizeof piece / 2;
      if (!ReadExact(output, piece, take * 2)) return 2;
      for (uint32_t i = 0; i < take; ++i)
        text.data[done + i] = static_cast<char16_t>(piece[2 * i] | (piece[2 * i + 1] << 8));
      done += take;
    }
    text.data[units] = 0;
    text.length = units;
    // Other text codes have been read in full by now and are dropped without a call.
    if (code == kHelperError) {
      sink->ShowError(text.data);
    } else if (code >= kHelperText0 && code <= kHelperText0 + 2) {
      sink->SetText(text.data, code - kHelperText0);
    }
    return kStillRunning;
  }

  LFileHandle output;
  LProgressSink* sink;
  void* block;
  uint32_t size;
  LStringW text;
};

// Waits until output waits, the output ends or the helper ends (true,
// *ended set for the last two), the sink is cancelled (false, *cancelled) or
// the silence limit passes (false: the helper was ended).
bool WaitForOutput(LProgressSink* sink, const LProcessPipes& pipes, PlatformHandle outputReadable,
                   uint64_t silenceMs, bool* ended, bool* cancelled) {
  // Taken anew on each call, so the limit measures the silence since the last messages were
  // handled, not the helper's whole running time.
  const uint64_t silenceStart = Now();
  for (;;) {
    // Looked at before the end of the pipe and of the process, so that messages already written
    // are read even when the helper has gone.
    if (OutputWaiting(pipes.output)) return true;
    if (PlatformPipeAtEnd(pipes.output)) {
      *ended = true;
      return true;
    }
    LHandleSet set;
    set.Add(pipes.process);
    if (outputReadable) set.Add(outputReadable);
    LWaitResult waited = sink->WaitForHandles(&set, kLookMs);
    if (waited == LWaitResult::kCancelled) {
      *cancelled = true;
      return false;
    }
    // A signal may also mean just new output; then the helper has not ended and the next pass
    // finds the waiting bytes.
    if (waited == LWaitResult::kSignalled && HasEnded(pipes.process)) {
      *ended = true;
      return true;
    }
    if (Now() - silenceStart > silenceMs) {
      // Returning false with *cancelled untouched is how the caller tells silence (outcome 2) from
      // a cancel.
      PlatformTerminateProcess(pipes.process, 1);
      return false;
    }
  }
}

}  // namespace

void SetHelperClockForTesting(LHelperClock clock) { g_clock.store(clock); }

void RunSelfAsHelper(int32_t* result, LProgressSink* sink, void* buffer, uint32_t size,
                     const char16_t* helperName, bool shortTimeout, const char16_t* executablePath) {
  *result = 2;
  char16_t own[kMaxPath];
  if (!executablePath) {
    if (!PlatformGetExecutablePath(own, kMaxPath)) return;
    executablePath = own;
  }
  LStrList arguments;
  if (!arguments.Add(executablePath) || !arguments.Add(u"-exe") || !arguments.Add(helperName ? helperName : u""))
    return;
  // A command line over 259 characters is refused before anything is started.
  if (CommandLineLength(arguments) > kHelperCommandLimit) return;
  LProcessPipes pipes;
  if (!StartProcessWithPipes(arguments, size, kOutputPipeSize, &pipes)) return;
  // A helper that dies before reading shows up below as a broken stream.
  PlatformWritePipe(pipes.input, buffer, size, nullptr);

  PlatformHandle outputReadable = PlatformCreateReadableHandle(pipes.output);
  LHelperMessageReader reader(pipes.output, sink, buffer, size);
  const uint64_t silenceMs = shortTimeout ? kHelperShortSilenceMs : kHelperLongSilenceMs;
  int32_t outcome = kStillRunning;
  bool cancelled = false;
  while (outcome == kStillRunning && !cancelled) {
    if (sink->IsCancelled()) {
      cancelled = true;
      break;
    }
    bool ended = false;
    if (!WaitForOutput(sink, pipes, outputReadable, silenceMs, &ended, &cancelled)) {
      if (!cancelled) outcome = 2;
      break;
    }
    // Any message restarts the silence clock on the next pass.
    do {
      // While output waits, messages are read without another wait. Once the helper or its output
      // has ended, the loop goes on regardless, until a final message settles the outcome or the
      // exhausted stream makes ReadOne return 2.
      outcome = reader.ReadOne();
      if (outcome != kStillRunning) break;
      if (sink->IsCancelled()) {
        cancelled = true;
        break;
      }
    } while (ended || OutputWaiting(pipes.output));
  }

  // A final message that was already read wins over a cancel: ReadOne's outcome is checked before
  // the sink is asked again.
  if (cancelled && outcome == kStillRunning) {
    outcome = 1;
    if (!HasEnded(pipes.process)) {
      uint8_t cancel = kHelperCancelByte;
      PlatformWritePipe(pipes.input, &cancel, 1, nullptr);
      if (!shortTimeout) {
        // Waited on the helper itself: the sink is cancelled and would not wait.
        bool gone = false;
        // 25 looks of 200 ms give the helper about 5 seconds to finish by itself before it is
        // ended.
        for (int look = 0; look < kCancelLooks && !gone; ++look)
          gone = PlatformWaitForHandle(pipes.process, kLookMs) == kPlatformWaitObject0;
        if (!gone) PlatformTerminateProcess(pipes.process, 1);
      }
    }
  }
  PlatformCloseHandle(outputReadable);
  // Closed before the wait, because a helper still looking at its input takes the end of that pipe
  // as a cancel.
  pipes.ClosePipes();
  PlatformWaitForHandle(pipes.process, kFinalWaitMs);
  pipes.Close();  // a helper still running is reaped once it ends
  *result = outcome;
}

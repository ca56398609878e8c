#include "media/pipes/DecoderProcess.h"

#include <atomic>

#include "base/bytes/ByteOrder.h"
#include "base/system/Components.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Pipe.h"
#include "platform/Process.h"
#include "platform/ReadableHandle.h"

namespace {

constexpr uint32_t kCloseWaitMs = 5000;
constexpr uint32_t kDefaultReadTimeoutMs = 10000;
std::atomic<uint32_t> g_readTimeoutMs{kDefaultReadTimeoutMs};

bool HasEnded(PlatformHandle process) { return PlatformWaitForHandle(process, 0) == kPlatformWaitObject0; }


}  // namespace

bool IsPipedProcessFinished(const LPipedProcess& process) {
  if (!process.pipes.process) return true;
  if (!HasEnded(process.pipes.process)) return false;
  uint32_t waiting = 0;
  return !PlatformPipeBytesAvailable(process.pipes.output, &waiting) || waiting == 0;
}

void LDecoderProcess::SetReadTimeoutForTesting(uint32_t ms) {
  g_readTimeoutMs.store(ms ? ms : kDefaultReadTimeoutMs);
}

LDecoderProcess::LDecoderProcess(int32_t rate, uint8_t channels) : rate_(rate), channels_(channels) {
  process_.cancelEvent = PlatformCreateEvent(true, false);
}

LDecoderProcess::~LDecoderProcess() {
  CloseProcess();
  PlatformCloseHandle(process_.cancelEvent);
}

void LDecoderProcess::CloseProcess() {
  // The input first, so the child sees the end of its input and can finish.
  PlatformClosePipe(process_.pipes.input);
  process_.pipes.input = kInvalidFileHandle;
  PlatformClosePipe(process_.pipes.output);
  process_.pipes.output = kInvalidFileHandle;
  if (process_.pipes.process) {
    if (PlatformWaitForHandle(process_.pipes.process, kCloseWaitMs) != kPlatformWaitObject0)
      PlatformTerminateProcessGroup(process_.pipes.process, 1);
    PlatformCloseHandle(process_.pipes.process);
    process_.pipes.process = nullptr;
  }
}

void LDecoderProcess::KillProcess() {
  if (process_.pipes.process && !HasEnded(process_.pipes.process))
    PlatformTerminateProcessGroup(process_.pipes.process, 1);
  CloseProcess();
}

// Only the event is touched here: the reading thread owns the handles, wakes
// on the event and ends the child's process group itself.
void LDecoderProcess::Cancel() { PlatformSetEvent(process_.cancelEvent); }

bool LDecoderProcess::StartComponent(const char16_t* component, const char16_t* const* arguments,
                                     uint32_t inputSize, uint32_t outputSize) {
  CloseProcess();
  PlatformResetEvent(process_.cancelEvent);
  // Only the program of the installed component, started without a shell.
  char16_t program[kMaxPath];
  if (!FindInstalledComponent(component, program)) return false;
  LStrList argv;
  if (!argv.Add(program)) return false;
  for (const char16_t* const* a = arguments; *a; ++a)
    if (!argv.Add(*a)) return false;
  return StartProcessWithPipes(argv, inputSize, outputSize, &process_.pipes);
}

// In pieces that fit the pipe's free room, each after a wait for room that
// ends at the time-out or on cancel: a child that stops reading cannot hold
// the write forever, and is stopped.
bool LDecoderProcess::WriteAll(const void* data, int64_t n) {
  if (process_.pipes.input == kInvalidFileHandle || n < 0) return false;
  const auto* at = static_cast<const uint8_t*>(data);
  const uint64_t deadline = PlatformTickCount64() + g_readTimeoutMs.load();
  constexpr uint32_t kSliceMs = 50;
  while (n > 0) {
    bool room = false;
    while (!room) {
      uint64_t now = PlatformTickCount64();
      if (now >= deadline || PlatformIsEventSet(process_.cancelEvent)) {
        KillProcess();
        return false;
      }
      uint64_t left = deadline - now;
      room = PlatformWaitPipeWritable(process_.pipes.input, left < kSliceMs ? static_cast<uint32_t>(left) : kSliceMs);
    }
    uint64_t piece = n < static_cast<int64_t>(kPipeAtomicWrite) ? static_cast<uint64_t>(n) : kPipeAtomicWrite;
    uint64_t done = 0;
    if (!PlatformWritePipe(process_.pipes.input, at, piece, &done) || done != piece) {
      // The child is gone (or its input broke) mid-packet: stopped like any
      // other failure, so no later call talks to what is left of it.
      KillProcess();
      return false;
    }
    at += piece;
    n -= static_cast<int64_t>(piece);
  }
  return true;
}

bool LDecoderProcess::ReadExactly(uint8_t* buffer, int64_t n) {
  if (process_.pipes.output == kInvalidFileHandle || n < 0) return false;
  PlatformHandle readable = PlatformCreateReadableHandle(process_.pipes.output);
  if (!readable) return false;
  process_.reading.exchange(1);
  const uint64_t deadline = PlatformTickCount64() + g_readTimeoutMs.load();
  bool ok = true;
  int64_t got = 0;
  while (got < n) {
    uint64_t now = PlatformTickCount64();
    if (now >= deadline) {
      ok = false;
      break;
    }
    PlatformHandle handles[2] = {process_.cancelEvent, readable};
    uint32_t wait = PlatformWaitForHandles(handles, 2, static_cast<uint32_t>(deadline - now));
    if (wait == kPlatformWaitObject0) {
      ok = false;
      break;
    }
    if (wait != kPlatformWaitObject0 + 1) {
      ok = false;  // the time-out, or a failed wait
      break;
    }
    uint32_t waiting = 0;
    if (!PlatformPipeBytesAvailable(process_.pipes.output, &waiting) || waiting == 0) {
      ok = false;  // readable with nothing waiting: the child closed its output
      break;
    }
    uint64_t want = static_cast<uint64_t>(n - got);
    if (want > waiting) want = waiting;
    uint64_t done = 0;
    if (!PlatformReadPipe(process_.pipes.output, buffer + got, want, &done) || done == 0) {
      ok = false;
      break;
    }
    got += static_cast<int64_t>(done);
  }
  process_.reading.exchange(0);
  PlatformCloseHandle(readable);
  // A child that stalls, dies or is cancelled is stopped, so it cannot answer late.
  if (!ok) KillProcess();
  return ok;
}

// ---- AMR ------------------------------------------------------------------

int64_t LAmrDecoderProcess::CountFrames(const uint8_t* data, int64_t n) {
  static constexpr int32_t kFrameBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
  int64_t frames = 0;
  int64_t at = 0;
  while (at < n) {
    at += 1 + kFrameBytes[(data[at] >> 3) & 0x0F];
    ++frames;
  }
  return at == n ? frames : -1;
}

bool LAmrDecoderProcess::Start() {
  headerWritten_ = false;
  frames_ = 0;
  const char16_t* arguments[] = {u"-", u"-", nullptr};
  return StartComponent(u"amrdec2", arguments, 1024, 1024);
}

bool LAmrDecoderProcess::Write(const uint8_t* data, int64_t n) {
  frames_ = 0;
  if (!data || n <= 0) return false;
  int64_t frames = CountFrames(data, n);
  // A packet whose last frame is cut short would leave the child waiting.
  if (frames < 0 || frames > UINT32_MAX) return false;
  if (!headerWritten_) {
    if (!WriteAll("#!AMR\n", 6)) return false;
    headerWritten_ = true;
  }
  if (!WriteAll(data, n)) return false;
  frames_ = static_cast<uint32_t>(frames);
  return true;
}

int64_t LAmrDecoderProcess::Read(uint8_t* buffer, int64_t capacity) {
  int64_t total = PendingBytes();
  frames_ = 0;
  if (!buffer || total == 0 || total > capacity) return 0;
  return ReadExactly(buffer, total) ? total : 0;
}

// ---- AAC and AC-3: 8-byte lengths in, 4-byte lengths out ------------------

bool LDecoderProcess::WriteLengthFramed(const uint8_t* data, int64_t n) {
  if (!data || n <= 0) return false;
  uint8_t length[8];
  StoreLE64(length, static_cast<uint64_t>(n));
  return WriteAll(length, 8) && WriteAll(data, n);
}

int64_t LDecoderProcess::ReadLengthFramed(uint8_t* buffer, int64_t capacity) {
  uint8_t length[4];
  if (!buffer || !ReadExactly(length, 4)) return 0;
  int64_t n = static_cast<int64_t>(static_cast<uint32_t>(length[0]) | static_cast<uint32_t>(length[1]) << 8 |
                                   static_cast<uint32_t>(length[2]) << 16 | static_cast<uint32_t>(length[3]) << 24);
  if (n > capacity) {
    // More than the buffer holds: the rest would be read as the next answer.
    KillProcess();
    return 0;
  }
  return n == 0 || ReadExactly(buffer, n) ? n : 0;
}

bool LAacDecoderProcess::Start() {
  char16_t rate[16], objectType[16];
  LFixedStringW rateText(rate, 16), typeText(objectType, 16);
  FormatString(&rateText, u"%d", FormatArgs(rate_).data());
  rateText.Terminate();
  FormatString(&typeText, u"%d", FormatArgs(static_cast<int32_t>(objectType_)).data());
  typeText.Terminate();
  const char16_t* arguments[] = {u"-s", rate, u"-l", objectType, u"-d", u"-w", u"-", nullptr};
  if (!StartComponent(u"aacdec3", arguments, 16384, 4587520)) return false;
  // A decoder that ends or speaks before it has any input is not one of ours.
  uint32_t waiting = 0;
  if (HasEnded(process_.pipes.process) || !PlatformPipeBytesAvailable(process_.pipes.output, &waiting) ||
      waiting != 0) {
    KillProcess();
    return false;
  }
  return true;
}

bool LAacDecoderProcess::Write(const uint8_t* data, int64_t n) { return WriteLengthFramed(data, n); }
int64_t LAacDecoderProcess::Read(uint8_t* buffer, int64_t capacity) { return ReadLengthFramed(buffer, capacity); }

bool LAc3DecoderProcess::Start() {
  const char16_t* arguments[] = {u"-o", u"raw", nullptr};
  return StartComponent(u"a52dec3", arguments, 16384, 1048576);
}

bool LAc3DecoderProcess::Write(const uint8_t* data, int64_t n) { return WriteLengthFramed(data, n); }
int64_t LAc3DecoderProcess::Read(uint8_t* buffer, int64_t capacity) { return ReadLengthFramed(buffer, capacity); }

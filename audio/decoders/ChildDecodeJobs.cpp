/*
 * Runs decodes in a child copy of the program and holds both ends of that exchange. In the parent,
 * RunHelperJobForOpener sends a block with two paths and waits under a time limit. In the child,
 * the registered LChildDecodeJob checks the block and calls its worker, which opens the source
 * through the registered opener and writes a WAV file. RegisterChildDecodeJobs must have run in
 * the child before a job can decode.
 */
#include "audio/decoders/ChildDecodeJobs.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "audio/AudioStream.h"
#include "audio/files/AudioFileOpener.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/HelperChannel.h"
#include "base/system/HelperProcess.h"
#include "base/system/HelperRegistry.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "platform/FileSystem.h"

namespace {

std::atomic<LChildAudioOpener> g_opener{nullptr};
// Guards g_program, which is copied out under the lock rather than used in place.
std::mutex g_programLock;
char16_t g_program[kMaxPath] = {};

using LChildWorker = int32_t (*)(LProgressSink* sink, const char16_t* source, const char16_t* output);

// True when field holds a NUL within its n units: a path that is not ended
// inside its field is refused rather than read past.
bool Terminated(const char16_t* field, uint32_t n) {
  // A NUL in the first unit also gives false, so an empty path is refused too.
  for (uint32_t i = 0; i < n; ++i)
    if (field[i] == 0) return i > 0;
  return false;
}

class LChildDecodeJob final : public LHelperEntry {
 public:
  LChildDecodeJob(const char16_t* name, uint32_t field, LChildWorker worker)
      : LHelperEntry(name), field(field), worker(worker) {}

  int32_t Run(LHelperChannel* channel) override {
    // Two path fields of two-byte units, source first and output second: for a field of 260 that
    // is 2 × 260 × 2 = 1040 bytes.
    const uint32_t size = 2 * field * sizeof(char16_t);
    auto* block = static_cast<char16_t*>(CheckedMalloc(size));
    if (!block) {
      channel->WriteResult(2, nullptr, 0);
      return 2;
    }
    // The block is written back even when the input could not be read, so it must hold defined
    // bytes from the start.
    std::memset(block, 0, size);
    int32_t result = 2;
    if (channel->ReadInput(block, size) && Terminated(block, field) && Terminated(block + field, field))
      result = worker(channel, block, block + field);
    channel->WriteResult(result, block, size);
    CheckedFree(block);
    return result;
  }

 private:
  uint32_t field;
  LChildWorker worker;
};

// Decodes through the registered reader; an output that did not come
// complete is removed.
int32_t DecodeToWav(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  LChildAudioOpener opener = g_opener.load();
  if (!opener) return 2;
  LAudioSourceRef decoded;
  opener(&decoded, source, -1);
  if (!decoded || decoded->state != kAudioStateUsable) return 2;
  int32_t result = WriteStreamToWav(sink, decoded, source, output);
  if (result == 2) PlatformDeleteFile(output);
  return result;
}

// DSS files begin with a version byte and "dss".
bool LooksLikeDss(const char16_t* path) {
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  uint8_t head[4] = {};
  uint64_t got = 0;
  // The version byte is skipped and not checked; a file shorter than four bytes fails on the count
  // read.
  bool dss = PlatformReadFile(file, head, 4, &got) && got == 4 && std::memcmp(head + 1, "dss", 3) == 0;
  PlatformCloseFile(file);
  return dss;
}

}  // namespace

int32_t DecodeWithDirectShow(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  sink->SetText(u"Decoding with DirectX", 0);
  sink->SetText(source, 1);
  return DecodeToWav(sink, source, output);
}

int32_t DecodeDssWithLibrary(LProgressSink* sink, const char16_t* source, const char16_t* output) {
  sink->SetText(u"Decoding DSS File", 0);
  sink->SetText(source, 1);
  sink->SetProgress(0);
  if (!LooksLikeDss(source)) {
    sink->ShowError(u"Unable to open DSS file.\r\nThis means the file might not be a true DSS file or the file is "
                    u"corrupt.");
    return 2;
  }
  return DecodeToWav(sink, source, output);
}

void RegisterChildDecodeJobs(LChildAudioOpener opener) {
  // Stored outside the call_once, so that a later call still replaces the reader although the jobs
  // are registered just once.
  g_opener.store(opener);
  static std::once_flag once;
  std::call_once(once, [] {
    // The registry is handed the addresses of these objects, hence static storage.
    static LChildDecodeJob directX(u"DirectXAudioDecoding", kDirectXDecodeField, DecodeWithDirectShow);
    static LChildDecodeJob dss(u"DSSDecode", kDssDecodeField, DecodeDssWithLibrary);
    RegisterHelper(&directX);
    RegisterHelper(&dss);
  });
}

void SetChildDecodeProgramForTesting(const char16_t* path) {
  std::lock_guard<std::mutex> hold(g_programLock);
  CopyMaxPathW(g_program, path ? path : u"");
}

int32_t RunHelperJobForOpener(const char16_t* job, const void* block, uint32_t size, LAudioOpenContext* context) {
  char16_t program[kMaxPath];
  {
    std::lock_guard<std::mutex> hold(g_programLock);
    CopyMaxPathW(program, g_program);
  }
  // The helper writes its result block back over the input: a copy of ours.
  void* copy = CheckedMalloc(size ? size : 1);
  if (!copy) return 2;
  std::memcpy(copy, block, size);
  LDecodeLimitSink limited(context->progress, AudioDecodeTimeLimitMs());
  // Stays 2, a failure, unless the helper run puts another result here.
  int32_t result = 2;
  RunSelfAsHelper(&result, &limited, copy, size, job, true, program[0] ? program : nullptr);
  CheckedFree(copy);
  // An overrun stops the child the way a cancel does. It is turned into a failure unless the user
  // really cancelled, so that the caller does not take a timeout for the user's wish.
  if (result == 1 && limited.expired && !context->progress->IsCancelled()) result = 2;
  return result;
}

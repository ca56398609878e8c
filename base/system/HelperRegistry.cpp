#include "base/system/HelperRegistry.h"

#include <mutex>

#include "base/editing/CaptureQueries.h"
#include "base/text/CharsetConversion.h"
#include "base/system/HelperChannel.h"
#include "base/system/HelperProtocol.h"
#include "base/text/Strings.h"
#include "base/threads/ThreadTable.h"
#include "platform/FatalSignalExit.h"

namespace {

std::mutex g_lock;
LHelperEntry* g_head = nullptr;

// The helpers whose work is a capture-device query of 1040 bytes.
class LCaptureQueryHelper final : public LHelperEntry {
 public:
  LCaptureQueryHelper(const char16_t* helperName, int32_t (*query)(LHelperChannel*, uint8_t*))
      : LHelperEntry(helperName), query(query) {}

  int32_t Run(LHelperChannel* channel) override {
    uint8_t block[kCaptureQueryBlockSize] = {};
    int32_t result = 2;
    if (channel->ReadInput(block, sizeof block)) result = query(channel, block);
    channel->WriteResult(result, block, sizeof block);
    return result;
  }

 private:
  int32_t (*query)(LHelperChannel*, uint8_t*);
};

// Made and linked on first use rather than by static initialisers, whose
// order across files is not fixed (a helper process may look a helper up
// from another file's initialiser).
void RegisterOwnHelpersLocked() {
  static LCaptureQueryHelper crossbar(u"FindFilterProcessCrossbar", QueryCrossbarFilter);
  static LCaptureQueryHelper tvTuner(u"FindFilterProcessTVTuner", QueryTvTunerFilter);
  static LCaptureQueryHelper dvCamera(u"IsDVCameraProcess", QueryDvCamera);
  static bool done = false;
  if (done) return;
  done = true;
  for (LHelperEntry* entry : {static_cast<LHelperEntry*>(&crossbar), static_cast<LHelperEntry*>(&tvTuner),
                              static_cast<LHelperEntry*>(&dvCamera)}) {
    entry->next = g_head;
    g_head = entry;
  }
}

}  // namespace

void RegisterHelper(LHelperEntry* entry) {
  if (!entry) return;
  std::lock_guard<std::mutex> hold(g_lock);
  RegisterOwnHelpersLocked();
  entry->next = g_head;
  g_head = entry;
}

LHelperEntry* FindHelper(const char16_t* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> hold(g_lock);
  RegisterOwnHelpersLocked();
  for (LHelperEntry* entry = g_head; entry; entry = entry->next) {
    if (StrCompareW(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

int32_t RunHelperMode(const char16_t* helperName) {
  LHelperEntry* entry = FindHelper(helperName);
  if (!entry) return 2;
  LUtf8Buf mark(helperName);
  SetThreadActivityMark(mark.text);
  // A crash shows to the parent as a broken pipe, which it reports as failed.
  PlatformExitOnCrashSignals(1);
  LHelperChannel channel(1, 0);
  return entry->Run(&channel);
}

bool IsHelperModeCommandLine(int32_t count, const char16_t* const* arguments) {
  return count >= 3 && arguments && arguments[1] && StrCompareW(arguments[1], u"-exe") == 0 && arguments[2];
}

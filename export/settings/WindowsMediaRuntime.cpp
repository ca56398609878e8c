/*
 * Holds the registered Windows Media table in one atomic pointer and answers version and
 * default-format questions from it, with fallbacks when it is absent.
 */
#include "export/settings/WindowsMediaRuntime.h"

#include <atomic>

namespace {
std::atomic<const LWindowsMediaRuntime*> registered{nullptr};
}  // namespace

void SetWindowsMediaRuntime(const LWindowsMediaRuntime* runtime) { registered.store(runtime); }

const LWindowsMediaRuntime* GetWindowsMediaRuntime() { return registered.load(); }

int32_t GetWindowsMediaVersion() {
  const LWindowsMediaRuntime* r = registered.load();
  return r && r->version ? r->version() : 0;
}

void GetDefaultWmaFormat(int64_t* codecIndex, int64_t* formatIndex) {
  // Loaded once, so the checks and the call use the same table. A registered table that gives no
  // format sets both indices to 0.
  const LWindowsMediaRuntime* r = registered.load();
  int64_t codec = 0, format = 0;
  if (r && r->defaultAudioFormat && r->defaultAudioFormat(&codec, &format)) {
    *codecIndex = codec;
    *formatIndex = format;
  } else if (r) {
    *codecIndex = 0;
    *formatIndex = 0;
  }
}

int32_t DefaultWmvVideoCodec() { return GetWindowsMediaVersion() == 0x90000 ? 1 : 0; }

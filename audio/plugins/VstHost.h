// The VST 2 host: LVstEffect loads a Linux ".so" plug-in that exports
// "VSTPluginMain", keeps one instance of it, hands its state out and back
// as bytes, and wraps streams in a processor that runs it. A plug-in is
// loaded only from a trusted place: its real path must be one of the
// scanned plug-ins or lie inside a configured plug-in folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/effects/PluginTypes.h"

struct LVstPluginRecord;

// Settings section "VST Plugins": "Count" scanned plug-ins "Path0".., and
// "FolderCount" configured folders "Folder0"...
inline constexpr const char16_t* kVstSettingsSection = u"VST Plugins";

// True when the path's real path is a scanned plug-in or lies inside a
// configured plug-in folder (the folder's real path, then "/").
bool IsTrustedVstPath(const char16_t* path);

class LVstEffect : public LPluginEffect {
 public:
  // Loads the plug-in at path (at most 259 characters) when it is trusted;
  // otherwise the effect stays unavailable and says why in `refusal`.
  explicit LVstEffect(const char16_t* path);
  ~LVstEffect() override;

  bool IsAvailable() override { return plugin != nullptr; }
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
  char16_t* GetName(char16_t* buffer) override;
  LAudioEffect* Clone() override;

  // The plug-in's state: its chunk when it keeps one, else its parameters
  // as little-endian floats. Empty when unavailable.
  std::vector<uint8_t> GetState();
  void SetState(const uint8_t* bytes, uint64_t size);

  // Counted sharing between clip effects (atomic).
  void AddRef() { refs.fetch_add(1); }
  void Release() {
    if (refs.fetch_sub(1) == 1) delete this;
  }

  // Runs frames of one block through the plug-in (channel arrays).
  void ProcessBlock(float** inputs, float** outputs, int32_t frames, int32_t rate);

  char16_t path[260] = {};
  const char16_t* refusal = u"";
  LVstPluginRecord* plugin = nullptr;
  std::mutex lock;  // one block at a time, whichever stream asks
  int32_t preparedRate = 0;
  std::atomic<int32_t> refs{0};
};

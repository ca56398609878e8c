// The VST Plugins clip effect's own record: the shared plug-in descriptor,
// its parameter string ("vstpath", "vstparas" in hexadecimal, "vstparalen")
// and the processor it builds.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LStringA;
class LVstEffect;

struct LVstClipRecord {
  LVstClipRecord() = default;
  LVstClipRecord(const LVstClipRecord& other);  // shares the plug-in
  LVstClipRecord& operator=(const LVstClipRecord&) = delete;
  ~LVstClipRecord();

  // Same path and the same state bytes; true when neither has a plug-in.
  bool Equals(const LVstClipRecord& other) const;
  // Nothing unless the plug-in is available.
  void Write(LStringA* out) const;
  // Makes a new descriptor for "vstpath" on every read (only trusted paths
  // load) and restores the state when "vstparas" has 2 × "vstparalen" digits.
  void Read(const char* text);
  // The plug-in's processor, or the input itself while it is unavailable.
  void BuildNode(LAudioSourceRef* out, const LAudioSourceRef& input) const;
  void Take(LVstEffect* effect);  // holds a new reference (null: none)

  LVstEffect* plugin = nullptr;
};

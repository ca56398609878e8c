// LVdFilterInstance: one activation of a registered filter plug-in: its
// instance data, the source and destination bitmaps it reads and writes, its
// state record, and its settings text (a script call the filter writes, or
// its instance data as Base64).
#pragma once

#include <cstdint>
#include <string>

#include "effects/vdfilter/VdFilterApi.h"

struct LVdFilterDef;

class LVdFilterInstance {
 public:
  // preview null: the instance's own preview that does nothing.
  LVdFilterInstance(const LVdFilterDef& filter, VdFilterPreview2* preview = nullptr);
  ~LVdFilterInstance();
  LVdFilterInstance(const LVdFilterInstance&) = delete;
  LVdFilterInstance& operator=(const LVdFilterInstance&) = delete;

  // False when the instance data could not be allocated.
  bool IsUsable() const { return usable_; }
  // initProc when the filter has one; true when it returned 0 (or is absent).
  bool Init();
  // deinitProc when present and Init succeeded; once.
  void Deinit();

  // The settings text: the filter's script call (cut at 511 characters), or
  // with allowRaw its instance data as unpadded Base64; else empty.
  void GetConfigText(std::string* out, bool allowRaw);
  // Applies a settings text: a script call for a script-configured filter
  // (unreadable calls are skipped), else decoded Base64 copied into the
  // instance data, never more bytes than were decoded.
  void SetConfigText(const char* text);

  // A filter configured by script: it has a function list whose first entry
  // has a function and a script-string procedure ("SubLog Extractor(v1.00)"
  // never counts).
  static bool HasScriptConfig(const VdFilterDefinition* definition);

  const VdFilterDefinition* Definition() const { return activation.filter; }
  int32_t FilterId() const { return filterId; }

  int32_t filterId = -1;
  VdPixmapLayout layout = {};
  VdPixmap srcPixmap = {};
  VdPixmap dstPixmap = {};
  VdFilterBitmap dst = {};
  VdFilterBitmap src = {};
  VdFilterStateInfo state = {};
  VdFilterActivation activation = {};

 private:
  void CallScript(const char* text);

  bool usable_ = true;
  bool initialised_ = false;
};

// The host's callback table, handed to every filter call.
const VdFilterFunctions* VdHostCallbacks();
// The host's bitmap operations table.
void* VdBitmapOpsTable();

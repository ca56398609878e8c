// LVdFilterNode: runs one filter plug-in on every frame. Each node loads its
// own private copy of the filter's module (only a module the user added),
// owns one activation, announces 32-bit frames of at least 32 x 18 pixels and
// an even width to the filter (doubling small pictures, repeating the last
// column of odd ones) and hands back frames of the upstream's size with
// opaque alpha. Filters that work in place see the picture bottom-up, as
// their interface expects; a flip after the node turns it back.
#pragma once

#include <cstdint>
#include <memory>

#include "base/formats/ParamMap.h"
#include "frame/FrameFilter.h"
#include "frame/ImageBuffer.h"

class LVdFilterInstance;
struct LVdModule;

class LVdFilterNode final : public LFrameFilter {
 public:
  // The node for a description text ("path", "name", "desc", "maker",
  // "data"), or for its parsed map: the node, behind a vertical flip for
  // in-place filters, or a null source (kind 2) when the filter cannot run.
  static LFrameSourcePtr Create(const LFrameSourcePtr& upstream, const char* description);
  // moduleMissing (when given) tells whether the module itself could not be
  // loaded (not added by the user, or its file changed since).
  static LFrameSourcePtr Create(const LFrameSourcePtr& upstream, const LParamMap& map, bool* moduleMissing = nullptr);

  explicit LVdFilterNode(const LFrameSourcePtr& upstream);
  ~LVdFilterNode() override;

  bool Open(const LParamMap& map);
  bool ModuleLoaded() const { return module_ != nullptr; }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t, int64_t) override { return Seek(timeMs); }

  LVdFilterInstance* Instance() const { return instance_.get(); }
  // Passes over the picture in the last read besides the filter's own.
  int32_t CopiesInLastRead() const { return copies_; }

  bool inPlace = false;
  bool started = false;
  bool flipInput = false;
  bool pad = false;
  bool upscale = false;
  bool restartEachFrame = false;
  LVideoFormat input;  // what the filter sees

 private:
  void BecomeNullNode();
  bool RunFilter(LVideoFrame& frame);

  std::unique_ptr<LVdFilterInstance> instance_;
  LVdModule* module_ = nullptr;
  LImageBuffer output_;  // the destination block
  LVideoFrame work_;
  int32_t copies_ = 0;
};

// Builds the node of a filter effect (type ids 500 to 1000) over upstream
// from its kept description text; false for other effects and when the
// module is missing (the effect then passes frames through).
class LEffect;
bool BuildVdFilterEffectNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

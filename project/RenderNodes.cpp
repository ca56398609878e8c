// The registered frame node factory and the small node rules shared by the
// clip kinds.
#include "project/RenderNodes.h"

#include <atomic>

#include "project/Effect.h"

namespace {

// Without a renderer nothing can be drawn: every node is the null source.
class LNullNodeFactory : public LRenderNodeFactory {
 public:
  // Ignores its argument and answers with an empty pointer, as do the other methods here except
  // WrapWithVideoCache.
  LFrameSourcePtr CreateCachedFrameSource(uint16_t) override { return LFrameSourcePtr(); }
  // Caching adds nothing to the picture, so the source is handed back as it came, whatever the id.
  // No frames are stored under the id.
  LFrameSourcePtr WrapWithVideoCache(uint16_t, const LFrameSourcePtr& source) override { return source; }
  LFrameSourcePtr CreateRangeFilter(const LFrameSourcePtr&, int64_t, int64_t) override { return LFrameSourcePtr(); }
  LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr&, int32_t, int32_t, uint8_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr AdaptFrameRate(const LFrameSourcePtr&, double, int64_t, int64_t) override { return LFrameSourcePtr(); }
  LFrameSourcePtr CreateFixedRateFrameSource(const LFrameSourcePtr&, double, int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateEffectChainFilter(const LFrameSourcePtr&, LEffect* effects, const LRenderOutput&) override {
    // The node made by this call takes ownership of the effect list. No node is made here, so the
    // list has to be freed at once or each call would leak it. Callers can then treat the list as
    // gone after the call, whichever factory is in use.
    FreeEffectList(effects);
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateSpeedFrameSource(const LFrameSourcePtr&, double, bool, int32_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr ConvertPixelFormat(const LFrameSourcePtr&, int32_t) override { return LFrameSourcePtr(); }
  LFrameSourcePtr CreateFadeInFilter(const LFrameSourcePtr&, int64_t) override { return LFrameSourcePtr(); }
  LFrameSourcePtr CreateFileClipFrameSource(const char16_t*, int32_t, int32_t, bool, int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateSolidFrameSource(const LRenderOutput&, uint32_t, uint8_t, int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateGradientFrameSource(const LRenderOutput&, const uint32_t*, const float*, int32_t,
                                            const float*, const float*, int64_t, int32_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreatePatternFrameSource(const LRenderOutput&, int32_t, double, bool, int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateCaptionFrameSource(const LRenderOutput&, uint32_t, const char16_t*, int32_t, int32_t, int32_t,
                                           int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateTransitionSource(const LFrameSourcePtr&, const LFrameSourcePtr&, const LTransition&,
                                         const LRenderOutput&, int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateCropNode(const LFrameSourcePtr&, int32_t, int32_t, int32_t, int32_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreatePadNode(const LFrameSourcePtr&, int32_t, int32_t, uint32_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateTextFrameSource(const LRenderOutput&, const LTextClip&, int64_t, bool) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateTitleFrameSource(const LRenderOutput&, const LTitleClip&, int64_t) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateTransitionSpanSource(LProject*, const LTransitionCacheJob&, const LRenderOutput&,
                                             double) override {
    return LFrameSourcePtr();
  }
  LFrameSourcePtr CreateTimeWindow(const LFrameSourcePtr&, int64_t, int64_t) override { return LFrameSourcePtr(); }
  LFrameSourcePtr LimitFrameRate(const LFrameSourcePtr&, double) override { return LFrameSourcePtr(); }
};

// Has no fields, so one instance serves all callers, and GetRenderNodeFactory has something to
// return before any registration and after a removal.
LNullNodeFactory gNullFactory;
// Null means that no factory is registered. Only the pointer is atomic, and nothing here deletes
// the object, so whoever registers a factory must keep it alive while callers may still use it.
std::atomic<LRenderNodeFactory*> gFactory{nullptr};

}  // namespace

void SetRenderNodeFactory(LRenderNodeFactory* factory) { gFactory.store(factory); }

LRenderNodeFactory* GetRenderNodeFactory() {
  // Loaded once, so the test and the result agree even if another thread changes the registration
  // in between. A caller that holds on to the result keeps using the earlier factory after such a
  // change.
  LRenderNodeFactory* f = gFactory.load();
  return f ? f : &gNullFactory;
}

bool IsFullResolutionEffectType(int32_t type) {
  // Types not listed give false, so 31 answers true and 32 false. A new effect type that needs the
  // full picture has to be added to this list.
  switch (type) {
    case 31: case 34: case 46: case 58: case 64: case 78: case 80:
      return true;
    default:
      return false;
  }
}

LFrameSourcePtr MakeRangeSource(const LFrameSourcePtr& source, int64_t start, int64_t end) {
  // A range over the whole source adds no node. With a length of 5000, 0 to 5000 returns the
  // source itself, while 5000 to 0 fails this test and becomes a filter over 0 to 5000.
  if (start == 0 && end == source->length) return source;
  // The two choices put the times in order: start 900 and end 400 ask for 400 to 900, and equal
  // times ask for an empty range.
  return GetRenderNodeFactory()->CreateRangeFilter(source, start < end ? start : end, start < end ? end : start);
}

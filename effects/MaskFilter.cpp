/*
 * Limits effects to a masked area of the picture. AddEffect sorts effects into a chain for the
 * frame and, for geometric ones, also a chain for the mask. ReadFrame then fetches a frame, lets
 * GenerateMask draw the mask, runs both pictures through their chains and has BlendMasked put them
 * together. The pipelines are built when first needed, kept from frame to frame, and dropped when
 * AddEffect changes their chain or the frame size changes.
 */
#include "effects/MaskFilter.h"

#include <atomic>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectChainFilter.h"
#include "frame/StillFrameSource.h"
#include "project/Effect.h"

namespace {
// Atomic, so the maker can be set on one thread while another creates filters. Null means that the
// plain LMaskFilter is used.
std::atomic<LMaskFilterMaker> registered{nullptr};
constexpr int32_t kClearMaskType = 400;
// The mask's own pipeline has no end of its own: it repeats one picture.
constexpr int64_t kEndlessMs = 2147483647;

bool SameSize(const LImageBuffer& a, const LImageBuffer& b) {
  return a.format == kPixelBgra32 && b.format == kPixelBgra32 && a.width == b.width && a.height == b.height;
}
}  // namespace

// Keeps its own copy of the mask effect, which the destructor deletes, so the caller's effect may
// change or go away.
LMaskFilter::LMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask, bool soft)
    : LFrameFilter(upstream), soft_(soft), mask_(CloneEffect(mask)) {}

// Releases the pipelines while the chains they were built from still exist; the members themselves
// are destroyed after this body.
LMaskFilter::~LMaskFilter() {
  maskPipeline_.Clear();
  framePipeline_.Clear();
  delete mask_;
}

// These types are applied to the mask as well as to the frame, so that the masked area moves along
// with the picture.
bool LMaskFilter::IsGeometricEffect(int32_t typeId) {
  switch (typeId) {
    case 10: case 17: case 30: case 33: case 34: case 35: case 36: case 46: case 47: case 51: case 53:
    case 61: case 62: case 77: case 78: case 79: case 80: case 89: case 90: case 91: case 116:
      return true;
    default:
      return false;
  }
}

// Mask effects and the clear type are accepted but left out of both chains. A geometric effect is
// cloned twice, because the chains link effects through next and one object can't stand in both.
bool LMaskFilter::AddEffect(const LEffect& effect) {
  if (IsMaskEffectType(effect.typeId) || effect.typeId == kClearMaskType) return true;
  if (IsGeometricEffect(effect.typeId)) {
    LEffect* copy = CloneEffect(effect);
    if (!copy) return false;
    copy->next = nullptr;
    maskChain_.AppendEffect(copy);
    // The still pointer refers to a source inside the pipeline, so the two must be dropped
    // together. The next ReadFrame builds them with the new effect.
    maskPipeline_.Clear();
    maskStill_ = nullptr;
  }
  LEffect* copy = CloneEffect(effect);
  if (!copy) return false;
  copy->next = nullptr;
  frameChain_.AppendEffect(copy);
  framePipeline_.Clear();
  frameStill_ = nullptr;
  return true;
}

// The base class draws no mask, so ReadFrame hands on the input frame without the effects. Derived
// filters return kMaskDone after drawing one.
int32_t LMaskFilter::GenerateMask(int32_t, int32_t, double, LProgressSink&) { return kMaskNone; }

// Puts one picture at the head of the pipeline and seeks to the given time. The caller reads the
// result from the pipeline afterwards. still is a plain pointer to the head and is valid only as
// long as the pipeline is.
bool LMaskFilter::FeedPipeline(LFrameSourcePtr& pipeline, LStillFrameSource*& still, const LEffectChain& chain,
                               const LImageBuffer& image, int64_t lengthMs, int64_t timeMs) {
  // A chain built for another frame size is built again.
  if (still && (still->format.image.width != image.width || still->format.image.height != image.height)) {
    pipeline.Clear();
    still = nullptr;
  }
  // With a pipeline in place just the picture is exchanged, and the effect nodes stay as they are.
  if (still) {
    if (!still->SetImage(image)) return false;
  } else {
    still = CheckedNew<LStillFrameSource>(image, format.frameRate, lengthMs);
    if (!still) return false;
    // From here on source holds the node, so the failure paths reset still and do not delete it.
    LFrameSourcePtr source(still);
    if (source->IsNull()) {
      still = nullptr;
      return false;
    }
    pipeline = chain.HasActiveEffect()
                   ? BuildEffectChainFilter(source, chain, LImageFormat(kPixelBgra32, image.width, image.height))
                   : source;
    // Both are reset after a failed build, so the next call starts afresh and does not feed a
    // useless pipeline.
    if (pipeline->IsNull()) {
      pipeline.Clear();
      still = nullptr;
      return false;
    }
  }
  return pipeline->Seek(timeMs);
}

bool LMaskFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs) || sink.IsCancelled()) return false;
  // The blending works on four bytes per pixel, so other formats are converted first. If that
  // fails, the filter marks itself as unusable.
  if (frame.buffer.format != kPixelBgra32) {
    LImageBuffer converted;
    converted.Allocate(LImageFormat(kPixelBgra32, frame.buffer.width, frame.buffer.height));
    if (!converted.IsValid() || !converted.ConvertFrom(frame.buffer)) {
      format.image.Set(kPixelNone, 0, 0);
      format.frameRate = 30.0;
      nullKind = kFrameNullUnusable;
      return false;
    }
    frame.buffer.MoveFrom(converted);
  }
  const int32_t width = frame.buffer.width;
  const int32_t height = frame.buffer.height;
  format.image.Set(kPixelBgra32, width, height);

  const double rate = format.frameRate > 0 ? format.frameRate : 30.0;
  // The last frame starts one frame length before the end, so that is where the position reaches
  // 1: with 10000 ms at 25 frames per second, time 9960 gives 9960 / 9960.
  const double position = static_cast<double>(frame.time) / (static_cast<double>(length) - 1000.0 / rate);
  const int32_t status = GenerateMask(width, height, position, sink);
  // No mask is a success with the frame left as read; other results than kMaskDone fail.
  if (status == kMaskNone) return true;
  if (status != kMaskDone || sink.IsCancelled()) return false;

  // frame.buffer must stay unchanged until the blend, which takes the pixels outside the mask from
  // it.
  if (!FeedPipeline(framePipeline_, frameStill_, frameChain_, frame.buffer, length, frame.time)) return false;
  LVideoFrame processed;
  if (!framePipeline_->ReadFrame(sink, processed, waitMs) || !processed.IsValid()) return false;
  // BlendMasked reads the bytes directly, so the picture has to be in main memory as well as in
  // the right format.
  if (processed.buffer.format != kPixelBgra32 || !processed.buffer.EnsureCpuMemory()) {
    LImageBuffer converted;
    converted.Allocate(LImageFormat(kPixelBgra32, processed.buffer.width, processed.buffer.height));
    if (!converted.IsValid() || !converted.ConvertFrom(processed.buffer)) return false;
    processed.buffer.MoveFrom(converted);
  }
  // Without geometric effects the mask is used as drawn, without a pipeline.
  if (maskChain_.HasActiveEffect()) {
    if (!FeedPipeline(maskPipeline_, maskStill_, maskChain_, CurrentMask(), kEndlessMs, frame.time)) return false;
    LVideoFrame maskFrame;
    if (!maskPipeline_->ReadFrame(sink, maskFrame, waitMs) || !maskFrame.IsValid()) return false;
    if (maskFrame.buffer.format != kPixelBgra32 || !maskFrame.buffer.EnsureCpuMemory()) {
      LImageBuffer converted;
      converted.Allocate(LImageFormat(kPixelBgra32, maskFrame.buffer.width, maskFrame.buffer.height));
      if (!converted.IsValid() || !converted.ConvertFrom(maskFrame.buffer)) return false;
      maskFrame.buffer.MoveFrom(converted);
    }
    // The transformed mask takes the place of the drawn one, which is where BlendMasked looks for
    // it.
    CurrentMask().Swap(maskFrame.buffer);
  }
  BlendMasked(processed.buffer, frame.buffer);
  frame.buffer.MoveFrom(processed.buffer);
  // Both masks are dropped, so GenerateMask has to draw again for the next frame.
  hardMask_.Reset();
  softMask_.Reset();
  return true;
}

// Writes the result into processed. When sizes or formats differ or bits are missing, it returns
// early and the effects show on the full frame.
void LMaskFilter::BlendMasked(LImageBuffer& processed, const LImageBuffer& input) {
  LImageBuffer& mask = CurrentMask();
  if (!SameSize(mask, processed) || !SameSize(mask, input)) return;
  const uint8_t* maskBits = mask.GetBits();
  uint8_t* out = processed.GetBits();
  const uint8_t* in = const_cast<LImageBuffer&>(input).GetBits();
  if (!maskBits || !out || !in) return;
  const int32_t width = processed.width;
  const bool hard = !soft_ && !FeatheringActive();
  for (int32_t y = 0; y < processed.height; ++y) {
    const uint8_t* m = maskBits + y * mask.stride0;
    const uint8_t* o = in + y * input.stride0;
    uint8_t* p = out + y * processed.stride0;
    if (hard) {
      // The third byte of a mask pixel, red in BGRA, is the coverage. In a hard mask 0 brings back
      // the input pixel and other values keep the processed one.
      for (int32_t x = 0; x < width; ++x)
        if (m[x * 4 + 2] == 0) std::memcpy(p + x * 4, o + x * 4, 4);
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t a = m[x * 4 + 2];
      const uint32_t na = 255 - a;
      uint8_t* pp = p + x * 4;
      const uint8_t* oo = o + x * 4;
      // Divides by 255 without a division. Input 100, processed 200 and coverage 128 give 12700 +
      // 25600 + 1 = 38301, times 257 and shifted down 150. Coverage 0 and 255 return the input and
      // the processed value exactly.
      for (int c = 0; c < 4; ++c) pp[c] = static_cast<uint8_t>(((oo[c] * na + pp[c] * a + 1) * 257) >> 16);
    }
  }
}

void SetMaskFilterMaker(LMaskFilterMaker maker) { registered.store(maker); }

// If no maker is set or it returns null, the plain filter is made, which passes frames on
// unmasked.
LMaskFilter* CreateMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask) {
  if (LMaskFilterMaker maker = registered.load())
    if (LMaskFilter* node = maker(upstream, mask)) return node;
  return CheckedNew<LMaskFilter>(upstream, mask);
}

bool IsMaskEffectType(int32_t typeId) { return typeId == 48 || (typeId >= 110 && typeId <= 113); }

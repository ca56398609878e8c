/*
 * Puts a BGRA32 converter in front of an effect node's upstream, maps frame times to clip
 * positions and repeats failed renders. Both LEffectFilter constructors go through
 * ConvertUpstream, which settles the null state and copies the format, so the sizing constructor
 * can adjust the size only after it. RenderWithRetry reaches the derived node through the virtual
 * Render.
 */
#include "effects/EffectFilter.h"

#include "effects/FormatConvertFilter.h"
#include "gpu/D3DRenderer.h"
#include "platform/Clock.h"
#include "project/Effect.h"

namespace {
constexpr int kMaxRenderAttempts = 5;
}

LPassThroughFilter::LPassThroughFilter(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {
  if (this->upstream->IsNull()) BecomeNull(kFrameNullUnusable);
}

LEffectFilter::LEffectFilter(const LFrameSourcePtr& upstream) : LPassThroughFilter(upstream) { ConvertUpstream(); }

LEffectFilter::LEffectFilter(const LFrameSourcePtr& upstream, const LEffect& sizing) : LPassThroughFilter(upstream) {
  ConvertUpstream();
  if (IsNull()) return;
  int32_t w = format.image.width, h = format.image.height;
  sizing.AdjustOutputSize(&w, &h);
  format.image.Set(format.image.format, w < 0 ? 0 : w, h < 0 ? 0 : h);
}

void LEffectFilter::ConvertUpstream() {
  // The converter holds the only reference to the given upstream from here.
  LFrameSourcePtr converter = MakeBgraConverter(upstream);
  upstream = converter;
  if (upstream->IsNull()) {
    BecomeNull(kFrameNullEffectUpstream);
    return;
  }
  nullKind = kFrameNullNone;
  format = upstream->format;
}

double LEffectFilter::GetProgress(int64_t timeMs) const {
  double rate = UsableFrameRate(format.frameRate);
  // At 25 frames a second and a length of 1000, d is 960, so time 480 gives 0.5. A clip of one
  // frame or less has no span to divide by and stays at 0.
  double d = static_cast<double>(length) - 1000.0 / rate;
  if (!(d > 0)) return 0.0;
  double p = static_cast<double>(timeMs) / d;
  if (!(p > 0)) return 0.0;
  return p >= 1.0 ? 1.0 : p;
}

bool LEffectFilter::SceneRendererAvailable() const { return IsD3D9Available(); }

bool LEffectFilter::RenderWithRetry(LProgressSink& sink, LVideoFrame& frame, uint32_t budgetMs) {
  if (!SceneRendererAvailable()) return false;
  uint32_t start = PlatformTickCount();
  LImageBuffer out;
  for (int failed = 0;;) {
    if (Render(out, frame, frame.time)) {
      if (out.IsValid()) frame.buffer.MoveFrom(out);
      return true;
    }
    ++failed;
    if (sink.IsCancelled()) return false;
    // The budget counts only from the second failure, so a slow first attempt still gets its
    // repeat.
    if (failed >= 2 && PlatformTickCount() - start > budgetMs) return false;
    if (failed >= kMaxRenderAttempts) return false;
  }
}

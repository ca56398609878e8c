/*
 * Renders colour, keying and fade effects, and supplies the pixel helpers they use. Most effects
 * are plain render functions listed in kSteps and run by the generic kernel filter, which passes
 * them the frame and the progress p. Two-Tone, Green Screen and Fade In have their own filter
 * classes, because they keep a history, a prepared key or a length between frames. In the render
 * functions, returning true with the frame unchanged is a normal outcome, for instance at a
 * neutral value, while false means that no frame was produced.
 */
#include "effects/ColourNodes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "effects/CensorNode.h"
#include "effects/EffectTypes.h"
#include "effects/FadeInEffect.h"
#include "effects/GlowBlurNodes.h"
#include "effects/GreenScreenEffect.h"
#include "effects/InvertImageColours.h"
#include "effects/KernelEffectFilter.h"
#include "effects/TransparencyFilter.h"
#include "effects/kernels/AlphaFeather.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/StyliseKernels.h"
#include "effects/kernels/ThreadRandom.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/kernels/ChromaKey.h"
#include "image/kernels/ColourKernels.h"
#include "image/kernels/PixelKernels.h"
#include "project/Effect.h"

namespace {

constexpr double kTiny = std::numeric_limits<double>::epsilon();

// Drops the fraction and keeps the low byte, so 300 gives 44 and -1 gives 255. The limit of 1e15
// keeps the cast to 64 bits defined.
uint8_t LowByte(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(std::clamp(v, -1e15, 1e15)) & 0xFF);
}

int32_t RoundedValue(double v) {
  if (!std::isfinite(v)) return 0;
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limit keeps the result within
  // 32 bits.
  return static_cast<int32_t>(std::lround(std::clamp(v, -1e6, 1e6)));
}

bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0 && frame.GetBits();
}

template <typename PixelOp>
void ForEachPixel(LImageBuffer& frame, PixelOp op) {
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) op(q);
  }
}

bool RenderNegative(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  // A cancel here passes the frame on unchanged and reports success.
  if (!EffectEnabledAt(node.Effect(), p) || sink.IsCancelled()) return true;
  int result = 0;
  InvertImageColours(&result, frame.buffer);
  return true;
}

bool RenderSepia(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  const double k = node.OwnNumberAt(p) * 0.01;
  if (!UsableBgra(frame.buffer) || sink.IsCancelled() || !std::isfinite(k)) return true;
  // Source and destination are the same pixel, so the effect needs no second image.
  ForEachPixel(frame.buffer, [k](uint8_t* q) { SepiaPixel(k, q, q); });
  return true;
}

bool RenderSaturation(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  const int32_t e = RoundedValue(node.OwnNumberAt(p));
  // Tested after rounding, so keyed values such as 0.4 also leave the frame alone.
  if (e == 0) return true;
  LQuietProgressSink quiet(&sink);
  SaturateImage(quiet, frame.buffer, SaturationFactor(e));
  return true;
}

bool RenderTemperature(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  LChannelMatrix m;
  m.temperature = RoundedValue(node.OwnNumberAt(p));
  if (m.temperature == 0) return true;
  // The weights depend on the keyed value, so they are worked out again for each frame.
  BuildTemperatureWeights(m.temperature, m.weights);
  LQuietProgressSink quiet(&sink);
  ApplyChannelMatrix(m, quiet, frame.buffer);
  return true;
}

bool RenderTint(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  // Stored as blue, green, red, so that index c matches the byte order of the pixel.
  const uint8_t colour[3] = {LowByte(node.NumberAt("blue", p)), LowByte(node.NumberAt("green", p)),
                             LowByte(node.NumberAt("red", p))};
  const double o = node.NumberAt("intensity", p) * 0.01;
  if (!UsableBgra(frame.buffer) || !std::isfinite(o)) return true;
  ForEachPixel(frame.buffer, [&](uint8_t* q) {
    for (int c = 0; c < 3; ++c)
      q[c] = static_cast<uint8_t>(static_cast<int32_t>(colour[c] * o) + static_cast<int32_t>(q[c] * (1 - o)));
  });
  return true;
}

bool RenderPosterize(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!EffectEnabledAt(node.Effect(), p)) return true;
  LQuietProgressSink quiet(&sink);
  PosterizeImage(64, 32, quiet, frame.buffer);
  return true;
}

bool RenderPixelate(LKernelEffectFilter& node, LProgressSink&, LVideoFrame& frame, double p) {
  // Each block is computed from source pixels that must not have been overwritten yet, so the
  // result goes to the node's scratch image. The swap then hands it over without copying pixels.
  LImageBuffer& out = node.scratch;
  out.Allocate(frame.buffer.Format());
  if (!out.IsValid()) return false;
  PixelateImage(out, frame.buffer, PixelateBlockSide(node.OwnNumberAt(p), frame.buffer.width, frame.buffer.height));
  frame.buffer.Swap(out);
  return true;
}

bool RenderNightVision(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p) {
  if (!node.SwitchAt("enable", p)) return true;
  LImageBuffer& image = frame.buffer;
  if (!UsableBgra(image)) return false;
  LQuietProgressSink quiet(&sink);
  // Exposure with factor 2: 1 - (1 - i/256)^2.
  std::array<uint8_t, 256> exposure;
  for (int32_t i = 0; i < 256; ++i) {
    const double d = 1.0 - i / 256.0;
    // Input 128 gives 0.75 x 256 = 192. Input 255 rounds to 256, which is why the result has to be
    // limited before it becomes a byte.
    exposure[i] = static_cast<uint8_t>(std::clamp(std::lround((1.0 - d * d) * 256.0), 0L, 255L));
  }
  ForEachPixel(image, [&](uint8_t* q) { q[0] = exposure[q[0]], q[1] = exposure[q[1]], q[2] = exposure[q[2]]; });
  if (sink.IsCancelled()) return false;
  // The noise goes in before the grey conversion, so the contrast and glow passes work on it like
  // the rest of the picture.
  AddUniformNoise(image);
  if (sink.IsCancelled() || GreyFrameWeighted(image, quiet) == 2 || sink.IsCancelled()) return false;
  LColorAdjustSettings contrast;
  contrast.contrast = 8;
  ColorAdjustImage(contrast, quiet, image);
  if (sink.IsCancelled()) return false;
  ForEachPixel(image, [](uint8_t* q) {
    q[0] = static_cast<uint8_t>(q[0] * 0.65);
    // The channels are equal after the grey pass, so the added 89 is what makes the picture green:
    // grey 100 becomes 65, 154, 65.
    q[1] = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(q[1] * 0.65) + 89));
    q[2] = static_cast<uint8_t>(q[2] * 0.65);
  });
  if (GlowFrame(0.05, quiet, image) != 0 || sink.IsCancelled()) return false;
  // Scan lines rolling with a period of 225 ms.
  const int32_t n = std::max(1, static_cast<int32_t>(image.height * 0.015));
  // The second remainder keeps the phase in 0..224 for negative times too: -1 gives 224.
  const int64_t phase = ((frame.time % 225) + 225) % 225;
  // One period moves the start by two bands, a full cycle of the pattern. With 16-row bands, phase
  // 112 gives trunc(15.93) = 15.
  const int32_t first = static_cast<int32_t>(static_cast<double>(phase) / 225.0 * 2 * n);
  uint8_t* bits = image.GetBits();
  for (int32_t y = first; y < image.height; ++y) {
    // Counted from the start row, even bands are left alone and odd ones are brightened by 10.
    if (((y - first) / n) % 2 == 0) continue;
    uint8_t* q = bits + static_cast<uint64_t>(y) * image.stride0;
    for (int32_t x = 0; x < image.width; ++x, q += 4)
      for (int c = 0; c < 3; ++c) q[c] = q[c] >= 245 ? 255 : static_cast<uint8_t>(q[c] + 10);
  }
  // The vignette comes last, so it covers the scan lines as well.
  if (node.SwitchAt("vignette", p)) {
    LVignetteSettings v;
    v.size = 0.5;
    v.strength = 0.9;
    if (ApplyVignette(v, image) != 0) return false;
  }
  return true;
}

// Two-Tone keeps the history of mean brightness that sets its threshold, so
// a cut restarts the average.
class LTwoToneFilter final : public LEffectFilter {
 public:
  LTwoToneFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    // An inactive effect passes the frame on before the average is touched, so such frames leave
    // no trace in the history.
    if (!effect_->IsActive()) return true;
    LImageBuffer& image = frame.buffer;
    if (!UsableBgra(image)) return false;
    const double p = GetProgress(frame.time);
    uint64_t sum = 0;  // 64 bits: a large frame overflows 32
    // The weights add up to 1024, so the shift by 10 divides them out, and the added 512 rounds to
    // the nearest value.
    ForEachPixel(image, [&](uint8_t* q) { sum += (306u * q[2] + 601u * q[1] + 117u * q[0] + 512u) >> 10; });
    const uint8_t m = static_cast<uint8_t>(sum / (static_cast<uint64_t>(image.width) * image.height));
    // A mean that differs by more than 25 from the previous frame's is taken as a cut. After means
    // of 100 and 110 the threshold is 105, and a following mean of 150 clears the history and sets
    // the threshold to 150.
    if (index_ != 0 && std::abs(static_cast<int32_t>(m) - static_cast<int32_t>(last_)) > 25) {
      ring_.fill(0);
      index_ = 0;
    }
    last_ = m;
    ring_[index_] = m;
    index_ = (index_ + 1) % ring_.size();
    uint32_t total = 0, count = 0;
    // Zero marks an empty slot, so only nonzero entries count towards the average. A completely
    // black frame therefore adds nothing to it.
    for (uint8_t v : ring_) total += v, count += v != 0;
    LTwoToneSettings s;
    // With no nonzero entry there is nothing to divide by, and the current mean is used.
    s.threshold = count ? static_cast<uint8_t>(total / count) : m;
    s.red1 = LowByte(EffectNumberAt(*effect_, "ra", p)), s.green1 = LowByte(EffectNumberAt(*effect_, "ga", p));
    s.blue1 = LowByte(EffectNumberAt(*effect_, "ba", p));
    s.red2 = LowByte(EffectNumberAt(*effect_, "rb", p)), s.green2 = LowByte(EffectNumberAt(*effect_, "gb", p));
    s.blue2 = LowByte(EffectNumberAt(*effect_, "bb", p));
    LQuietProgressSink quiet(&sink);
    return TwoToneImage(s, quiet, image) == 0;
  }

 private:
  std::unique_ptr<LEffect> effect_;
  // The mean brightness of up to 50 recent frames, written in a circle. The threshold thus depends
  // on which frames were read before, and not on the current frame alone.
  std::array<uint8_t, 50> ring_{};
  size_t index_ = 0;
  uint8_t last_ = 0;
};

// Fade In: the alpha rises over the first milliseconds of the clip.
class LFadeInFilter final : public LEffectFilter {
 public:
  LFadeInFilter(const LFrameSourcePtr& upstream, int64_t lengthMs) : LEffectFilter(upstream), lengthMs_(lengthMs) {}

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    // A fade without length passes everything through, and the division below never sees zero.
    if (lengthMs_ <= 0) return true;
    // With a length of 1000 ms, a frame at 250 ms gets 0.25. Times before 0 count as 0 and times
    // past the end as 1.
    const double c = std::clamp(static_cast<double>(frame.time) / static_cast<double>(lengthMs_), 0.0, 1.0);
    // Returning before EnsureCpuMemory means that frames after the fade are not brought into CPU
    // memory for nothing.
    if (std::abs(c - 1) <= kTiny) return true;
    if (!frame.buffer.EnsureCpuMemory()) return false;
    if (c <= kTiny) {
      frame.buffer.Clear();
      return true;
    }
    LQuietProgressSink quiet(&sink);
    return ScaleFrameAlpha(quiet, frame.buffer, std::clamp(c * 100, 0.0, 100.0) * 0.01);
  }

 private:
  int64_t lengthMs_;
};

// Green Screen: the key set once from the effect's values when built.
class LGreenScreenFilter final : public LEffectFilter {
 public:
  LGreenScreenFilter(const LFrameSourcePtr& upstream, const LGreenScreenEffect& effect) : LEffectFilter(upstream) {
    const LGreenScreenKeySettings s = effect.KeySettings();
    key_.keyRed = static_cast<uint8_t>(s.red), key_.keyGreen = static_cast<uint8_t>(s.green);
    key_.keyBlue = static_cast<uint8_t>(s.blue);
    key_.SetMode(s.mode);
    key_.SetThresholds(static_cast<uint8_t>(s.lowerThreshold), static_cast<uint8_t>(s.upperThreshold));
    // Limited to 0..1, with 0 for a value that is not finite, because the feather radius is scaled
    // from it for each frame.
    key_.feather = static_cast<float>(std::isfinite(s.smoothing) ? std::clamp(s.smoothing, 0.0, 1.0) : 0.0);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    LQuietProgressSink quiet(&sink);
    if (key_.KeyFrame(quiet, frame.buffer) != 0) return false;
    // Feathering works on the alpha that the keying has just written, so it has to follow it. The
    // radius comes from the size of this frame.
    const int32_t radius = GreenScreenFeatherRadius(frame.buffer.width, frame.buffer.height, key_.feather);
    if (radius <= 0) return true;
    LAlphaFeather feather;
    feather.SetRadius(static_cast<uint64_t>(radius));
    // The feather reads the keyed frame while it writes, so it fills a separate image, which is
    // then swapped in.
    LImageBuffer out;
    if (feather.Apply(quiet, out, frame.buffer) != 0) return false;
    frame.buffer.Swap(out);
    return true;
  }

 private:
  LChromaKey key_;
};

struct LColourStep {
  int32_t typeId;
  LKernelRenderStep step;
};

// BuildColourNode searches this list by type id, so a new effect that keeps nothing between frames
// only needs a render function and an entry here.
constexpr LColourStep kSteps[] = {
    {kEffectTypeNegative, RenderNegative},       {kEffectTypeSepia, RenderSepia},
    {kEffectTypeSaturation, RenderSaturation},   {kEffectTypeTemperature, RenderTemperature},
    {kEffectTypeTint, RenderTint},               {kEffectTypePosterize, RenderPosterize},
    {kEffectTypePixelate, RenderPixelate},       {kEffectTypeNightVision, RenderNightVision},
};

}  // namespace

void BuildTemperatureWeights(int32_t e, uint8_t weights[9]) {
  std::fill(weights, weights + 9, 0);
  if (e == 0) return;
  // Wraps a signed value into a byte. For a negative v, b(v - 1) equals 255 minus its size: -122
  // gives b(-123) = 133.
  auto b = [](int32_t v) { return static_cast<uint8_t>(static_cast<int8_t>(v)); };
  const int32_t f = (e * 155) >> 7, g = (e * 50) >> 7;
  // Rows by output channel: {from red, from green, from blue}.
  uint8_t red[3], green[3], blue[3];
  // Negative values cool the picture: part of red moves to green and blue, and part of green moves
  // to blue. At -100, red keeps 133 and gives 60 to each of the others, a total of 253, so
  // brightness stays nearly the same.
  if (e < 1) {
    red[0] = b(f - 1), red[1] = 0, red[2] = 0;
    green[0] = b((e * -77) >> 7), green[1] = b(g - 1), green[2] = 0;
    blue[0] = b((e * -77) >> 7), blue[1] = b((e * -50) >> 7), blue[2] = 255;
  } else {
    // Positive values move part of blue to red and green, and part of green to red. At 100, f is
    // 121 and g is 39: green keeps 216 and gives 39 to red, while blue keeps 134 and gives 60 to
    // each of the others.
    red[0] = 255, red[1] = b(g), red[2] = b((e * 77) >> 7);
    green[0] = 0, green[1] = static_cast<uint8_t>(~b(g)), green[2] = b((e * 77) >> 7);
    blue[0] = 0, blue[1] = 0, blue[2] = static_cast<uint8_t>(~b(f));
  }
  for (int from = 0; from < 3; ++from) {
    // The result is stored by source channel, the transpose of the rows above: the first three
    // weights say where red goes.
    weights[from * 3 + 0] = red[from];
    weights[from * 3 + 1] = green[from];
    weights[from * 3 + 2] = blue[from];
  }
}

double SaturationFactor(int32_t e) {
  // 100 gives a factor of 3, and 50 gives about 1.73.
  if (e >= 1) return std::pow(3.0, e / 100.0);
  if (e == 0) return 1;
  double v = e;
  // Below -89 a cubic makes the curve fall much faster, so the last steps approach grey: -95
  // becomes -125 - 90 = -215, a factor of about 0.007. At -91 the cubic still gives -91, so there
  // is no jump.
  if (v < -89) v = std::pow(v + 90, 3) - 90;
  return std::pow(10.0, v / 100.0);
}

// The step must be at least 1, or the search loop would not advance. PosterizeImage refuses
// smaller steps before it calls this.
void PosterizePixel(int32_t step, int32_t halfStep, const uint8_t source[4], uint8_t destination[4]) {
  for (int c = 0; c < 3; ++c) {
    const int32_t v = source[c];
    int32_t out;
    if (v < step) {
      out = 0;
    } else if (v >= 256 - step) {
      out = 255;
    } else {
      // Finds the upper edge of the band that holds v and steps back from it. With 64 and 32,
      // input 100 has edge 128 and gives 96, and 150 has edge 192 and gives 160. Together with the
      // two ends this makes four levels: 0, 96, 160 and 255.
      int32_t e = 2 * step;
      while (e <= v) e += step;
      out = e - halfStep;
    }
    destination[c] = static_cast<uint8_t>(out);
  }
  destination[3] = source[3];
}

int32_t PosterizeImage(int32_t step, int32_t halfStep, LProgressSink& sink, LImageBuffer& image) {
  if (step < 1 || !UsableBgra(image)) return 2;
  sink.SetProgress(0);
  if (sink.IsCancelled()) return 1;
  // The levels of all 256 inputs, so the pixel loop is a look-up.
  uint8_t table[256];
  for (int32_t i = 0; i < 256; ++i) {
    // All three colour channels follow the same rule, so filling the first one is enough to get
    // the table.
    uint8_t in[4] = {static_cast<uint8_t>(i), 0, 0, 0}, out[4];
    PosterizePixel(step, halfStep, in, out);
    table[i] = out[0];
  }
  uint8_t* bits = image.GetBits();
  // Spaces the cancel checks and progress reports so that an image gets fewer than ten: 1080 rows
  // give one every 109 rows.
  const int32_t every = image.height < 10 ? 1 : image.height / 10 + 1;
  for (int32_t y = 0; y < image.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * image.stride0;
    for (int32_t x = 0; x < image.width; ++x, q += 4) q[0] = table[q[0]], q[1] = table[q[1]], q[2] = table[q[2]];
    if ((y + 1) % every == 0) {
      // The rows above are already converted at this point, so a result of 1 leaves a mixed image.
      if (sink.IsCancelled()) return 1;
      sink.SetProgress(static_cast<double>(y + 1) / image.height);
    }
  }
  return 0;
}

int32_t PixelateBlockSide(double v, int32_t width, int32_t height) {
  // The value is a percentage of the shorter side: 10 at 1920 x 1080 gives blocks of 108 pixels.
  const double side = v * 0.01 * std::min(width, height);
  // A side of at least 1 is guaranteed, also for zero, negative and non-finite values.
  if (!std::isfinite(side) || side < 1) return 1;
  return static_cast<int32_t>(std::min(side, 1e9));
}

int32_t GreenScreenFeatherRadius(int32_t width, int32_t height, double feather) {
  // Full feather is 15 percent of the shorter side. At 1920 x 1080 a feather of 0.5 gives a radius
  // of 81, and 0 means that no feathering is done.
  const double r = std::min(width, height) * feather * 0.15;
  return std::isfinite(r) && r > 0 ? static_cast<int32_t>(std::min(r, 1e6)) : 0;
}

void AddUniformNoise(LImageBuffer& frame) {
  if (!UsableBgra(frame)) return;
  LXorshiftState s = DrawThreadXorshift();
  ForEachPixel(frame, [&](uint8_t* q) {
    // The offset lies between -17 and 18. One draw serves all three channels, so the noise changes
    // brightness and adds no colour speckles, except where a channel reaches its limit.
    const int32_t n = 18 - static_cast<int32_t>(s.Next() % 36);
    for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(std::clamp(q[c] + n, 0, 255));
  });
}

bool BuildColourNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  if (effect.typeId == kEffectTypeTwoTone) {
    out = LFrameSourcePtr(CheckedNew<LTwoToneFilter>(upstream, effect));
    return true;
  }
  if (effect.typeId == kEffectTypeGreenScreen) {
    const auto* key = dynamic_cast<const LGreenScreenEffect*>(&effect);
    // An effect with this type id but another class has no key settings to read, so it is reported
    // as not handled.
    if (!key) return false;
    out = LFrameSourcePtr(CheckedNew<LGreenScreenFilter>(upstream, *key));
    return true;
  }
  if (effect.typeId == kEffectTypeFadeIn) {
    const auto* fade = dynamic_cast<const LFadeInEffect*>(&effect);
    // An effect of another class gets length 0, which makes the node pass its frames through.
    out = LFrameSourcePtr(CheckedNew<LFadeInFilter>(upstream, fade ? fade->durationMs : int64_t{0}));
    return true;
  }
  for (const LColourStep& s : kSteps)
    if (s.typeId == effect.typeId) {
      out = LFrameSourcePtr(CheckedNew<LKernelEffectFilter>(upstream, effect, s.step));
      return true;
    }
  return false;
}

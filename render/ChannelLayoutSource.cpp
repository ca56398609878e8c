/*
 * Remixes interleaved float audio between two speaker layouts named by table index. The
 * constructor turns both indices into masks, checks the source against the first, and sets up the
 * swresample context and two chunk buffers; active_ is set last, when all of that has succeeded.
 * Read then pulls source frames into work_, converts them into converted_ and copies them to the
 * caller, or writes silence while active_ is false.
 */
#include "render/ChannelLayoutSource.h"

#include <algorithm>
#include <bit>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "base/containers/CheckedAlloc.h"

namespace {

// The position is the layout index, so entries must keep their order, and the length 27 is
// repeated in the two lookups below. Each set bit is one channel: index 1 has mask 3, two bits, so
// two channels.
constexpr uint64_t kLayoutMasks[27] = {4,    3,    11,   259,  7,    15,   263,  271,  1539, 51,
                                       1543, 1551, 55,   63,   1799, 1731, 311,  1807, 319,  1739,
                                       1591, 1735, 1599, 1743, 255,  1847, 0x60000000ull};

}  // namespace

uint64_t GetChannelLayoutMask(int32_t index) { return index >= 0 && index < 27 ? kLayoutMasks[index] : 0; }

int32_t GetChannelLayoutIndex(uint64_t mask) {
  for (int32_t i = 0; i < 27; ++i)
    if (kLayoutMasks[i] == mask) return i;
  return -1;
}

LChannelLayoutSource::LChannelLayoutSource(const LAudioSourceRef& src, int32_t fromLayout, int32_t toLayout)
    : LAudioFilterSource(src) {
  peakBound = 16.0f;
  const uint64_t from = GetChannelLayoutMask(fromLayout), to = GetChannelLayoutMask(toLayout);
  if (from == 0 || to == 0) return;
  inChannels_ = std::popcount(from);
  outChannels_ = std::popcount(to);
  // Set before the remaining checks, because Read sizes the silence of an inactive converter by
  // channels.
  channels = static_cast<uint8_t>(outChannels_);
  // A stream of another channel count would be read past its frames.
  if (!source || source->channels != inChannels_) return;
  const int rate = source->sampleRate > 0 ? source->sampleRate : 44100;
  AVChannelLayout inLayout{}, outLayout{};
  if (av_channel_layout_from_mask(&inLayout, from) < 0 || av_channel_layout_from_mask(&outLayout, to) < 0) return;
  // Both sides run at the same rate, so only channels are mixed and the frame count stays the
  // same.
  const int made = swr_alloc_set_opts2(&context_, &outLayout, AV_SAMPLE_FMT_FLT, rate, &inLayout, AV_SAMPLE_FMT_FLT,
                                       rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (made < 0 || !context_ || swr_init(context_) < 0) return;
  work_ = static_cast<float*>(CheckedMalloc(sizeof(float) * kChunkFrames * inChannels_));
  converted_ = static_cast<float*>(CheckedMalloc(sizeof(float) * kChunkFrames * outChannels_));
  active_ = work_ && converted_;
}

LChannelLayoutSource::~LChannelLayoutSource() {
  swr_free(&context_);
  CheckedFree(work_);
  CheckedFree(converted_);
}

void LChannelLayoutSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  if (!active_) {
    std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(frames) * channels);
    return;
  }
  // A request for 20000 frames runs as chunks of 8192, 8192 and 3616.
  for (int64_t done = 0; done < frames;) {
    const int64_t n = std::min(kChunkFrames, frames - done);
    source->Read(work_, n);
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(work_)};
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(converted_)};
    const int got = swr_convert(context_, out, static_cast<int>(n), in, static_cast<int>(n));
    float* target = buffer + done * outChannels_;
    // A conversion error is negative and counts as 0 frames. Whatever the converter did not
    // deliver becomes silence, so the caller's buffer is written in full.
    const int64_t have = got > 0 ? std::min<int64_t>(got, n) : 0;
    std::memcpy(target, converted_, sizeof(float) * static_cast<size_t>(have) * outChannels_);
    std::memset(target + have * outChannels_, 0, sizeof(float) * static_cast<size_t>(n - have) * outChannels_);
    done += n;
  }
}

LAudioSourceRef CreateChannelLayoutSource(const LAudioSourceRef& source, int32_t fromLayout, int32_t toLayout) {
  if (!source) return LAudioSourceRef(GetSilentAudioSource());
  if (source->state != kAudioStateUsable) return source;
  return LAudioSourceRef(CheckedNew<LChannelLayoutSource>(source, fromLayout, toLayout));
}

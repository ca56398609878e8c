/*
 * Limits a stream by holding three blocks of it ahead and moving one applied gain smoothly between
 * the gains those blocks need. Read uses up the current block, then rotates the buffers, reads a
 * new block and works out a new slope; Seek and the first Read fill all three through Prime. A
 * position equal to lead means nothing is held yet, which also makes the read-ahead reported by
 * GetPosition and Control come out as zero.
 */
#include "audio/LimiterSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/AudioStream.h"
#include "audio/SampleStatistics.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

LLimiterSource::LLimiterSource(const LAudioSourceRef& from, float limitValue)
    : LAudioFilterSource(from), limit(limitValue) {
  peakBound = limit;
  const int32_t rate = sampleRate;
  // At 44100 a block is 1260 frames, or 630 for a live source, where the delay matters more.
  window = std::clamp<int64_t>(source->IsLive() ? rate / 70 : rate / 35, 16, 8192);
  lead = 3 * window;
  position = lead;
  for (float*& block : blocks) block = AllocFloatArray(static_cast<uint64_t>(window) * channels);
  // current stays null unless all three buffers exist; Read and Seek test only that pointer.
  if (blocks[0] && blocks[1] && blocks[2]) {
    current = blocks[0];
    next = blocks[1];
    newest = blocks[2];
  }
}

LLimiterSource::~LLimiterSource() {
  for (float* block : blocks) CheckedFree(block);
}

float LLimiterSource::ReadBlock(float* into) {
  ReadSamplesOrSilence(source, into, window);
  float peak = ClearNonFiniteAndGetPeak(into, window * channels);
  if (!(peak > limit)) return 1.0f;
  // Stays set until a kAudioControlClipped request collects it.
  engaged.store(true, std::memory_order_relaxed);
  // limit / peak, moved by the last bit of rounding so that the peak sample
  // times the gain comes out as close to the limit as floats allow without
  // passing it.
  float gain = limit / peak;
  while (gain > 0.0f && peak * gain > limit) gain = std::nextafter(gain, 0.0f);
  float up = std::nextafter(gain, 1.0f);
  if (peak * up <= limit) gain = up;
  return gain;
}

// Aims the gain so that by the end of the current block it is no higher than that block or the
// next one needs. With gains 1, 1, 0.5, 1 and gain 1, the mean asks for -0.125 but the nearest for
// -0.5, so the gain arrives at 0.5 just as the loud block begins. Once that block has passed, the
// mean slows the rise.
void LLimiterSource::UpdateSlope() {
  float mean = (gains[1] + gains[0] + gains[2] + gains[3]) * 0.25f - gain;
  float nearest = std::min(gains[1], gains[2]) - gain;
  slope = std::min(mean, nearest) / static_cast<float>(window);
  // A very small descent is steepened, so it can end slightly below its aim but not above it.
  if (slope < 0.0f && slope > -1e-7f) slope = -1e-7f;
}

void LLimiterSource::Prime() {
  // The three reads must follow stream order. No block came before the first, so its gain stands
  // in for G0.
  gains[0] = gains[1] = ReadBlock(current);
  gains[2] = ReadBlock(next);
  gains[3] = ReadBlock(newest);
  gain = gains[1];
  UpdateSlope();
  position = 0;
}

void LLimiterSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  if (!current) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
    return;
  }
  const int64_t ch = channels;
  for (int64_t done = 0; done < frames;) {
    if (position >= window) {
      if (position < lead) {
        // The used-up buffer is recycled for the newest block; the gains shift along with the
        // buffers and must stay matched to them.
        float* finished = current;
        current = next;
        next = newest;
        newest = finished;
        gains[0] = gains[1];
        gains[1] = gains[2];
        gains[2] = gains[3];
        gains[3] = ReadBlock(newest);
        UpdateSlope();
        position = 0;
      } else {
        Prime();
      }
    }
    // A run stops at the block's end or the request's end. With 1260-frame blocks and position
    // 1000, a request for 500 frames becomes runs of 260 and 240.
    const int64_t end = std::min(frames, done + window - position);
    const float* in = current + position * ch;
    float* out = buffer + done * ch;
    const int64_t run = end - done;
    // The applied gain does not exceed the block's own, so a gain of 1 means the block already
    // fits and can be copied exactly.
    if (gain >= 1.0f && slope == 0.0f) {
      std::memcpy(out, in, static_cast<size_t>(run * ch) * sizeof(float));
    } else {
      // The slope is summed apart and added to the run's first gain, so no
      // rounding builds up in the gain itself.
      // A gain between block gains can round a sample past the limit by a
      // last bit: the clamp keeps the promise exactly.
      const float start = gain;
      float rise = 0.0f;
      for (int64_t i = 0; i < run; ++i) {
        for (int64_t c = 0; c < ch; ++c) {
          float v = in[i * ch + c] * gain;
          out[i * ch + c] = v > limit ? limit : v < -limit ? -limit : v;
        }
        rise += slope;
        gain = start + rise;
      }
    }
    position += run;
    done = end;
  }
}

int64_t LLimiterSource::GetPosition() {
  int64_t at = source->GetPosition();
  return at + source->MapPosition(position - lead, at);
}

int64_t LLimiterSource::GetLength() {
  int64_t length = source->GetLength();
  return source->IsLive() ? length - lead : length;
}

void LLimiterSource::Seek(int64_t frame) {
  source->Seek(frame);
  if (current) Prime();
}

bool LLimiterSource::Control(int32_t request, void* data, int64_t extra) {
  switch (request) {
    case kAudioControlCorrectPosition: {
      // ahead is zero or negative, so subtracting it after the source has mapped it adds the
      // read-ahead. The request then goes on so that earlier stages can add theirs.
      if (!data) return true;
      int64_t ahead = position - lead;
      source->Control(kAudioControlMapOffset, &ahead, 0);
      *static_cast<int64_t*>(data) -= ahead;
      source->Control(kAudioControlCorrectPosition, data, extra);
      return true;
    }
    case kAudioControlGetDelay:
      if (data) *static_cast<int64_t*>(data) = lead - position;
      return true;
    case kAudioControlClipped:
      // The exchange reads and clears in one step, so limiting that starts in between is not lost.
      if (data) *static_cast<uint8_t*>(data) = engaged.exchange(false) ? 1 : 0;
      return true;
    default:
      return source->Control(request, data, extra);
  }
}

void LLimiterEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  float bound = source ? source->peakBound : 16.0f;
  if (bound > limit) {
    *out = LAudioSourceRef(CheckedNew<LLimiterSource>(source, limit));
  } else {
    *out = LAudioSourceRef(source.get());
  }
}

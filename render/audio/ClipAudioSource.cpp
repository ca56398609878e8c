/*
 * Builds the playable stream of a clip and shapes its volume while it is being pulled.
 * Construction stacks the stages in a fixed order, speed first and effects next, then turns the in
 * and out times into frames and ends with Seek(0), which sets up the fade envelope. Read pulls a
 * block through all those stages and multiplies it by the envelope and the channel gains. Seek and
 * Read share the envelope state: cursor is the fade point being approached, segmentFramesLeft the
 * distance to it, and currentGain moves towards targetGain. The free functions at the end wrap the
 * stream in a form tied to one clip handle, so that it can answer live gain and mute requests.
 */
#include "render/audio/ClipAudioSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "audio/AudioStream.h"
#include "audio/PitchShiftEffect.h"
#include "audio/ReverseSource.h"
#include "audio/SpeedChange.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/Decibels.h"
#include "project/AudioInfo.h"
#include "project/ClipAudioServices.h"
#include "project/clips/EffectChain.h"
#include "project/clips/FadePoint.h"
#include "render/audio/SpeedLengthSource.h"

namespace {

// The fade points sorted by position (stable), as a linked list.
void SortFadePoints(LFadePoint*& head) {
  // Each node is unlinked before it is inserted again, so the list is reordered in place and
  // nothing is allocated or freed.
  LFadePoint* sorted = nullptr;
  while (head) {
    LFadePoint* point = head;
    head = head->next;
    point->next = nullptr;
    InsertFadePoint(sorted, point);
  }
  head = sorted;
}

}  // namespace

// The factor 0.05 is the division by 20: 0 dB gives 1.0, -20 dB gives 0.1 and +6 dB about 1.995.
float DecibelsToAmplitude(float decibels) { return std::pow(10.0f, decibels * 0.05f); }

// Volume 0.5 becomes +6 dB and -0.5 becomes -24 dB. Values within the tolerance of -1 go straight
// to -127, while -0.99 gives -47.52, which rounds to -48 dB.
float FadeVolumeToGain(double volume) {
  double d;
  if (volume > 0.0) d = 12.0 * volume;
  else if (std::fabs(volume + 1.0) <= kSpeedTolerance) d = -127.0;
  else d = 48.0 * volume;
  d = std::round(d);
  // A NaN fails every comparison above and arrives here still NaN; the negated test catches it,
  // which d <= -127.0 would not. The index below therefore stays within -127 to 127, negative
  // values included.
  if (!(d > -127.0)) d = -127.0;  // NaN too
  if (d > 127.0) d = 127.0;
  return GetDecibelTables()->amplitude[static_cast<int>(d)];
}

// The pitch stage gets only the size of the speed, so a negative speed is reversed before it.
// LSpeedChange gets the signed speed and no reverse stage is added here.
void ApplyClipSpeed(LAudioSourceRef* stream, const LEffectChain& chain) {
  double s = ClampPlaybackSpeed(chain.speed);
  LAudioSourceRef source = *stream;
  // Backward playback begins at the end of the source, so the source is moved there before
  // anything is wrapped around it.
  if (s < 0) source->Seek(source->GetLength());
  // Backwards at the natural speed needs no stretch: the stretch stage's
  // frames would only blur the samples and shift them by a hop.
  if (s < 0 && IsNormalSpeed(-s)) {
    *stream = LAudioSourceRef(CheckedNew<LReverseSource>(source));
    return;
  }
  if (chain.audioPitchChange) {
    if (s < 0) source = LAudioSourceRef(CheckedNew<LReverseSource>(source));
    CreatePitchStage(stream, source, std::fabs(s), false);
    return;
  }
  LSpeedChange change;
  change.speed = s;
  change.timeline = 1;
  change.CreateProcessor(stream, source);
}

void ApplyClipSpeedFast(LAudioSourceRef* stream, const LEffectChain& chain) {
  double s = ClampPlaybackSpeed(chain.speed);
  LAudioSourceRef source = *stream;
  if (s < 0) source->Seek(source->GetLength());
  double size = std::fabs(s);
  // At speed 2 a source of 44100 frames is presented as 22050 frames, at -0.5 as 88200. The
  // direction is handled apart, by the reverse stage wrapped around the result.
  int64_t length = static_cast<int64_t>((1.0 / size) * static_cast<double>(source->GetLength()));
  source = LAudioSourceRef(CheckedNew<LSpeedLengthSource>(source, length));
  if (s < 0) source = LAudioSourceRef(CheckedNew<LReverseSource>(source));
  *stream = source;
}

// Each effect takes the output of the one before it. An effect that returns nothing, or the same
// stream, is passed over and the chain goes on with what it had.
void ApplyEffectChainEffects(LAudioSourceRef* stream, const LEffectChain& chain, int64_t inMs, int64_t outMs) {
  for (const LEffect* effect = chain.effects; effect; effect = effect->next) {
    LAudioSourceRef out;
    effect->CreateAudioNode(out, *stream, inMs, outMs);
    if (out && out.get() != stream->get()) *stream = out;
  }
  // A reference made from nullptr stands for the shared silent stream, unlike an empty reference,
  // so callers can use the result without a null check.
  if (!*stream) *stream = LAudioSourceRef(nullptr);
}

LClipAudioSource::LClipAudioSource(const LAudioInfo& info, int64_t inMs, int64_t outMs, const LEffectChain& chain,
                                   bool fastSpeed) {
  // This format only serves the unusable case below, which needs some rate to turn milliseconds
  // into frames. Otherwise the finished inner stream's format replaces it.
  sampleRate = 44100;
  channels = 2;
  inner = OpenCachedAudioSource(info);
  if (!inner) inner = LAudioSourceRef(nullptr);
  TakeChainGains(chain);
  if (inner->state != kAudioStateUsable) {
    // Unusable audio plays as silence for the clip's whole time.
    startFrame = MillisecondsToSamples(inMs, sampleRate);
    endFrame = MillisecondsToSamples(outMs, sampleRate);
    return;
  }
  double speed = ClampPlaybackSpeed(chain.speed);
  if (!IsNormalSpeed(speed)) {
    if (fastSpeed) ApplyClipSpeedFast(&inner, chain);
    else ApplyClipSpeed(&inner, chain);
  }
  // The effects come after the speed stage, so they work on the changed timeline, the one inMs and
  // outMs are measured on.
  ApplyEffectChainEffects(&inner, chain, inMs, outMs);
  // The format is read once the stages are in place, because a stage may deliver another rate. The
  // frame conversions below, and every later one for fade points, depend on sampleRate.
  TakeFormatOfInner();
  startFrame = MillisecondsToSamples(inMs, sampleRate);
  endFrame = MillisecondsToSamples(outMs, sampleRate);
  CopyFadePoints(fadePoints, chain.fadePoints);
  if (fadePoints && !IsNormalSpeed(speed)) MapFadePointsToSpeed(speed);
  // Must come last: it needs startFrame, sampleRate and the final fade points to place both the
  // inner stream and the envelope.
  Seek(0);
}

LClipAudioSource::LClipAudioSource(const LAudioSourceRef& stream, int64_t inMs, int64_t outMs,
                                   const LEffectChain& chain) {
  inner = stream ? stream : LAudioSourceRef(nullptr);
  TakeFormatOfInner();
  TakeChainGains(chain);
  ApplyEffectChainEffects(&inner, chain, inMs, outMs);
  startFrame = MillisecondsToSamples(inMs, sampleRate);
  endFrame = MillisecondsToSamples(outMs, sampleRate);
  CopyFadePoints(fadePoints, chain.fadePoints);
  Seek(0);
}

LClipAudioSource::~LClipAudioSource() { FreeFadePoints(fadePoints); }

// Streams with more than two channels have no left and right pair to tell apart, so they take the
// louder setting: left -6 dB and right 0 dB give 1.0 for every channel.
void LClipAudioSource::TakeChainGains(const LEffectChain& chain) {
  leftGain = DecibelsToAmplitude(chain.leftGain);
  rightGain = DecibelsToAmplitude(chain.rightGain);
  multiChannelGain = DecibelsToAmplitude(std::max(chain.leftGain, chain.rightGain));
  mute = chain.mute;
}

void LClipAudioSource::TakeFormatOfInner() {
  sampleRate = inner->sampleRate;
  channels = inner->channels;
  DefaultInvalidFormat();
}

// Needs at least one fade point, since the backward case reads the first one after sorting; the
// constructor checks this before calling.
void LClipAudioSource::MapFadePointsToSpeed(double speed) {
  double factor = 1.0 / std::fabs(speed);
  if (speed > 0) {
    int64_t previous = -1;
    for (LFadePoint* p = fadePoints; p; p = p->next) {
      int64_t at = static_cast<int64_t>(static_cast<double>(p->position) * factor);
      // Truncation can put neighbours on the same millisecond: at speed 2, points at 1000 and 1001
      // both give 500, and the second is moved to 501 so that the order stays strict.
      if (at <= previous) at = previous + 1;
      p->position = previous = at;
    }
    return;
  }
  int64_t v = SamplesToMilliseconds(inner->GetLength(), sampleRate);
  int64_t previous = v;
  for (LFadePoint* p = fadePoints; p; p = p->next) {
    int64_t at = static_cast<int64_t>(static_cast<double>(v - p->position) * factor);
    if (at >= previous) at = previous - 1;
    if (at < 0) at = 0;
    p->position = previous = at;
  }
  // Playing backwards turns the order round: at speed -1 in a stream of 10000 ms, points at 2000
  // and 3000 land at 8000 and 7000. Seek and AdvanceEnvelope walk the list forwards and need
  // rising positions.
  SortFadePoints(fadePoints);
  // Seek starts from gain 1 at frame 0, so without a point there the envelope would slide from
  // full volume to the first point. The added point holds that first volume from the start
  // instead.
  if (fadePoints->position != 0) {
    if (LFadePoint* first = NewFadePoint(0, fadePoints->volume, fadePoints->fadeType)) {
      first->next = fadePoints;
      fadePoints = first;
    }
  }
}

void LClipAudioSource::AdvanceEnvelope(int64_t frame) {
  while (segmentFramesLeft < 1 && cursor) {
    const LFadePoint* passed = cursor;
    // Snapping to the target also drops the rounding error that the repeated additions in Read
    // have built up.
    currentGain = targetGain;  // the point is reached exactly
    cursor = cursor->next;
    if (!cursor) {
      // After the last point current and target gain are equal, so the step is zero and the level
      // holds however long this count lasts.
      segmentFramesLeft = INT_MAX;
      return;
    }
    targetGain = FadeVolumeToGain(cursor->volume);
    // A result of zero means the next point stands on the same frame; the loop then passes it at
    // once and the gain jumps.
    segmentFramesLeft = MillisecondsToSamples(cursor->position, sampleRate) - frame;
    if (segmentFramesLeft < 0) segmentFramesLeft = MillisecondsToSamples(cursor->position - passed->position, sampleRate);
  }
}

void LClipAudioSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  // The inner stream is read even when muted, so its position keeps moving with playback.
  inner->Read(buffer, frames);
  const int64_t total = static_cast<int64_t>(channels) * frames;
  if (mute) {
    std::memset(buffer, 0, static_cast<size_t>(total) * sizeof(float));
    return;
  }
  // The inner stream has delivered the block: frame `done` of it stands at
  // end - (frames - done).
  const int64_t end = inner->GetPosition();
  // A mono stream gets the average of both sides: left 1.0 and right 0.5 give 0.75.
  const float mono = 0.5f * leftGain + 0.5f * rightGain;
  for (int64_t done = 0; done < frames;) {
    // If a block of 512 frames ended at 10512 and 200 are done, the envelope stands at frame
    // 10200.
    if (segmentFramesLeft < 1) AdvanceEnvelope(end - (frames - done));
    float step = segmentFramesLeft >= 1 ? (targetGain - currentGain) / static_cast<float>(segmentFramesLeft) : 0.0f;
    // A run stops at the next fade point or at the block's end. With 300 frames left in the
    // segment, a block of 1024 is handled as 300 frames and then the rest under a new step.
    int64_t run = segmentFramesLeft >= 1 ? std::min(segmentFramesLeft, frames - done) : frames - done;
    float* at = buffer + done * channels;
    for (int64_t i = 0; i < run; ++i, at += channels) {
      if (channels == 1) {
        at[0] *= currentGain * mono;
      } else if (channels == 2) {
        at[0] *= currentGain * leftGain;
        at[1] *= currentGain * rightGain;
      } else {
        for (int c = 0; c < channels; ++c) at[c] *= currentGain * multiChannelGain;
      }
      // The gain moves once per frame, after all its channels. From 1.0 to 0 over 4 frames the
      // factors are 1.0, 0.75, 0.5 and 0.25; the target itself belongs to the next frame.
      currentGain += step;
    }
    if (segmentFramesLeft >= 1) segmentFramesLeft -= run;
    done += run;
  }
}

// Frame 0 is the clip's in point, so the search runs in inner stream frames (q). It finds the
// first point beyond q, keeping the gain and frame of the point before it in f and h.
void LClipAudioSource::Seek(int64_t frame) {
  const int64_t q = frame + startFrame;
  inner->Seek(q);
  float f = 1.0f;
  int64_t h = 0;
  for (const LFadePoint* p = fadePoints; p; p = p->next) {
    int64_t m = MillisecondsToSamples(p->position, sampleRate);
    if (m > q) {
      cursor = p;
      targetGain = FadeVolumeToGain(p->volume);
      segmentFramesLeft = m - q;
      // Linear position between the two points: from gain 1.0 at frame 0 to 0 at frame 44100, a
      // seek to 11025 gives 0.75 with 33075 frames left.
      currentGain = f + static_cast<float>(q - h) * (targetGain - f) / static_cast<float>(m - h);
      return;
    }
    f = FadeVolumeToGain(p->volume);
    h = m;
  }
  // Beyond the last point its gain is held, and without any points the gain is 1. With no cursor
  // and no frames left, Read handles each block as one run with step zero.
  cursor = nullptr;
  segmentFramesLeft = 0;
  currentGain = targetGain = f;
}

int64_t LClipAudioSource::GetPosition() { return inner->GetPosition() - startFrame; }
int64_t LClipAudioSource::GetLength() { return endFrame - startFrame; }

bool LClipAudioSource::Control(int32_t request, void* data, int64_t extra) {
  return inner->Control(request, data, extra);
}

// A request for another clip falls through to the inner stream, so clip streams nested further
// down can still answer it.
bool LBoundClipAudioSource::Control(int32_t request, void* data, int64_t extra) {
  if (data && request == kAudioControlClipGains) {
    auto* gains = static_cast<LGainRequest*>(data);
    if (gains->handle == clipHandle) {
      // The values are stored as they come, as amplitude factors and not decibels.
      leftGain = gains->left;
      rightGain = gains->right;
      return true;
    }
  } else if (data && request == kAudioControlClipMute) {
    auto* request4100 = static_cast<LClipMuteRequest*>(data);
    if (request4100->clip == clipHandle) {
      mute = request4100->mute != 0;
      return true;
    }
  }
  return LClipAudioSource::Control(request, data, extra);
}

LAudioSourceRef CreateClipAudioSource(int64_t clip, const LAudioInfo& info, int64_t inMs, int64_t outMs,
                                      const LEffectChain& chain, bool fastSpeed) {
  auto* stream = CheckedNew<LBoundClipAudioSource>(info, inMs, outMs, chain, fastSpeed);
  if (stream) stream->clipHandle = clip;
  return LAudioSourceRef(stream);
}

LAudioSourceRef CreateClipAudioSourceOver(int64_t clip, const LAudioSourceRef& stream, int64_t inMs, int64_t outMs,
                                          const LEffectChain& chain) {
  auto* made = CheckedNew<LBoundClipAudioSource>(stream, inMs, outMs, chain);
  if (made) made->clipHandle = clip;
  return LAudioSourceRef(made);
}

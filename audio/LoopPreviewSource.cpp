/*
 * Repeats a short stretch of a source, building each request piece by piece. The source's own
 * position is the only play cursor: Read checks it, returns to loopStart once it is outside the
 * window, then copies straight through or mixes two stretches. Anything else that moves the source
 * therefore moves the preview too.
 */
#include "audio/LoopPreviewSource.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr int64_t kWorkFrames = 8192;

}  // namespace

LLoopPreviewSource::LLoopPreviewSource(const LAudioSourceRef& from, int64_t centreFrame)
    : source(from ? from : LAudioSourceRef(GetSilentAudioSource())) {
  sampleRate = source->sampleRate;
  channels = source->channels;
  peakBound = source->peakBound;  // a crossfade of two parts never exceeds their bound
  state = kAudioStateUsable;
  DefaultInvalidFormat();
  if (!from || from->state != kAudioStateUsable) state = kAudioStateSourceMissing;
  int64_t rate = sampleRate;
  // At 44100 Hz a tenth of a second is 4410 frames, so the 5000 minimum wins; the fade is 2205 and
  // the window wraps after 2795 frames.
  loopLength = std::max<int64_t>(rate * 100 / 1000, 5000);
  loopStart = std::max<int64_t>(0, centreFrame - loopLength / 2);
  fadeLength = rate * 50 / 1000;
  loopEnd = loopStart + loopLength - fadeLength;
  fadeStep = fadeLength > 0 ? 1.0f / static_cast<float>(fadeLength) : 0.0f;
  uint64_t bytes = static_cast<uint64_t>(kWorkFrames) * channels * sizeof(float);
  following = static_cast<float*>(CheckedMalloc(bytes));
  opening = static_cast<float*>(CheckedMalloc(bytes));
  if (!following || !opening) state = kAudioStateOutOfMemory;
  source->Seek(loopStart);
  firstPass = source->GetPosition() < loopStart + fadeLength;
}

LLoopPreviewSource::~LLoopPreviewSource() {
  CheckedFree(following);
  CheckedFree(opening);
}

void LLoopPreviewSource::Seek(int64_t frame) {
  int64_t span = loopEnd - loopStart;
  if (span > 0 && (frame < loopStart || frame >= loopEnd)) {
    // The remainder keeps its sign: with a span of 2795, loopStart - 1 gives -1, then 2794, the
    // window's last frame.
    int64_t into = (frame - loopStart) % span;
    frame = loopStart + (into < 0 ? into + span : into);
  }
  source->Seek(frame);
}

void LLoopPreviewSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  if (!following || !opening) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
    return;
  }
  for (int64_t done = 0; done < frames;) {
    float* out = buffer + done * channels;
    int64_t left = frames - done;
    int64_t at = source->GetPosition();
    if (at >= loopEnd || at < loopStart) {
      Seek(loopStart);
      at = loopStart;
    }
    int64_t into = at - loopStart;
    if (firstPass || into >= fadeLength) {
      if (into > fadeLength) firstPass = false;
      int64_t n = std::min(left, loopEnd - at);
      source->Read(out, n);
      done += n;
      continue;
    }
    // Just after a loop: the audio that follows the loop end fades into the
    // window's start.
    int64_t n = std::min({left, fadeLength - into, kWorkFrames});
    // Seeks the source directly, since this class's Seek would wrap a frame past loopEnd. The
    // opening is read second so that the source is left at the frame where the next pass resumes.
    source->Seek(loopEnd + into);
    source->Read(following, n);
    source->Seek(at);
    source->Read(opening, n);
    // Derived from the offset, so a fade split over several reads carries on evenly: 441 frames
    // into a fade of 2205 the opening weighs 0.2 and the following audio 0.8.
    float weight = static_cast<float>(into) * fadeStep;
    for (int64_t i = 0; i < n; ++i) {
      for (int c = 0; c < channels; ++c) {
        int64_t k = i * channels + c;
        out[k] = (1.0f - weight) * following[k] + weight * opening[k];
      }
      weight += fadeStep;
    }
    done += n;
  }
}

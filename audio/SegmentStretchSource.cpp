/*
 * Plays its source faster or slower without resampling it. Output is made in segments of fixed
 * length, each fading from the continuation of the previous one to data read further on, so the
 * source moves by advance while the output moves by one segment. Prime fills the buffer and resets
 * the indices, Read mixes and calls NextSegment at each boundary, and Seek starts over through
 * Prime. A bounded list of recent runs lets offsets in output frames be turned back into source
 * frames.
 */
#include "audio/SegmentStretchSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {
// The largest single read of Prime, in frames.
constexpr int64_t kReadPiece = 8192;
// Older runs matter only for counts reaching far back; the list stays bounded.
constexpr int64_t kMaxRuns = 4096;
}  // namespace

LSegmentStretchSource::LSegmentStretchSource(const LAudioSourceRef& input, double ratioIn, double endRatio,
                                             int64_t rampMilliseconds, bool timelineIn)
    : LAudioFilterSource(input), ratio(ratioIn), timeline(timelineIn) {
  int64_t c = std::max<int>(channels, 1);
  // Roughly 11 ms, kept between 20 and 2730 frames and counted in samples: 44100 Hz stereo gives
  // 490 frames, so 980.
  segmentSamples = c * std::clamp<int64_t>(sampleRate / 90, 20, 2730);
  int64_t s = segmentSamples;
  advance = static_cast<int64_t>(static_cast<double>(s) * ratio);
  endAdvance = static_cast<int64_t>(static_cast<double>(s) * endRatio);
  rampSamples = c * (std::max<int64_t>(rampMilliseconds, 0) * sampleRate / 1000);
  buffer = AllocFloatArray(static_cast<uint64_t>(8 * s));
  window = AllocFloatArray(static_cast<uint64_t>(s));
  runs = AllocArrayIfMemoryAvailable<Run>(kMaxRuns);
  if (!buffer || !window || !runs) {
    state = kAudioStateOutOfMemory;
    return;
  }
  // The outgoing weight holds at 1 for half the segment and then falls along a half cosine. The
  // next segment starts at weight 1 on the data just faded in, so there is no jump at the
  // boundary.
  int64_t flat = s / 2, fall = s - s / 2;
  for (int64_t j = 0; j < s; ++j) {
    window[j] = j < flat ? 1.0f : static_cast<float>(0.5 + 0.5 * std::cos(M_PI * static_cast<double>(j - flat) / fall));
  }
  // A timeline stream rewinds its source to the start; otherwise playback begins where the source
  // already stands.
  if (timeline) {
    Seek(0);
  } else {
    Prime();
  }
}

LSegmentStretchSource::~LSegmentStretchSource() {
  CheckedFree(buffer);
  CheckedFree(window);
  CheckedFree(runs);
}

void LSegmentStretchSource::Prime() {
  // With a and b equal, the first segment mixes the data with itself and comes out as a plain
  // copy.
  a = b = c = 0;
  runCount = runHead = 0;
  int64_t total = 8 * segmentSamples;
  for (int64_t at = 0; at < total;) {
    int64_t frames = std::min<int64_t>((total - at) / channels, kReadPiece);
    source->Read(buffer + at, frames);
    at += frames * channels;
  }
  filled = total;
  segmentPosition = 0;
}

void LSegmentStretchSource::NextSegment() {
  int64_t s = segmentSamples;
  a = b;
  c += advance;
  // Every segment takes its fresh data from the source at the new position;
  // the buffer only keeps the continuation being faded out.
  int64_t target = source->GetPosition() + (c - filled) / channels;
  // The source stands at the data's end, index filled, so c - filled is the distance back to the
  // wanted start. With 980 samples per segment, stereo and ratio 2, the first call after priming
  // at 0 gives 3920 + (1960 - 7840) / 2 = frame 980.
  source->Seek(std::max<int64_t>(target, 0));
  // The continuation at a still needs one segment, so the new data goes right behind it or back to
  // index 0, never over it. Two segments are read: one to fade in now and one to continue from
  // next time.
  int64_t u = a < 2 * s ? a + s : 0;
  source->Read(buffer + u, 2 * s / channels);
  c = u;
  filled = u + 2 * s;
  b = c;
  segmentPosition = 0;
  if (rampSamples > 0) {
    // The remaining difference is spread over the remaining ramp, and takes effect from the next
    // segment. A difference of 1000 with 2940 samples left and a segment of 980 gives 333. The
    // last step sets endAdvance itself, so rounding leaves no error.
    int64_t v = (endAdvance - advance) * s / rampSamples;
    rampSamples -= s;
    advance = rampSamples < 1 ? endAdvance : advance + v + ((advance + v) % channels);
  }
}

void LSegmentStretchSource::AddRun(int64_t outputFrames) {
  // A ring with the newest run at runHead; once it is full the oldest run is overwritten.
  runHead = (runHead + 1) % kMaxRuns;
  runs[runHead] = {outputFrames, static_cast<int64_t>(std::llround(static_cast<double>(outputFrames) * ratio))};
  runCount = std::min(runCount + 1, kMaxRuns);
}

void LSegmentStretchSource::Read(float* out, int64_t frames) {
  if (!out || frames <= 0) return;
  int64_t total = frames * channels;
  if (state == kAudioStateOutOfMemory) {
    std::memset(out, 0, static_cast<size_t>(total) * sizeof(float));
    return;
  }
  for (int64_t done = 0; done < total;) {
    if (segmentPosition >= segmentSamples) NextSegment();
    int64_t run = std::min(segmentSamples - segmentPosition, total - done);
    AddRun(run / channels);
    for (int64_t i = 0; i < run; ++i) {
      float w = window[segmentPosition];
      out[done + i] = w * buffer[a] + (1.0f - w) * buffer[b];
      ++a;
      ++b;
      ++segmentPosition;
    }
    done += run;
  }
}

int64_t LSegmentStretchSource::GetPosition() {
  // What lies between b and filled has been read from the source but not yet played. Right after
  // Prime this is the whole buffer, so the position equals the place sought.
  int64_t lag = (filled - b) / channels;
  int64_t p = source->GetPosition() - lag;
  if (!timeline) return p;
  if (ratio == 0.0) return 0;
  return std::max<int64_t>(0, static_cast<int64_t>(static_cast<double>(p) / ratio));
}

int64_t LSegmentStretchSource::GetLength() {
  int64_t length = source->GetLength();
  if (!timeline) return length;
  if (ratio == 0.0) return 0;
  // The absolute value keeps the length positive for a negative ratio: 44100 source frames last
  // 22050 at ratio 2.
  return static_cast<int64_t>(static_cast<double>(length) / std::fabs(ratio));
}

void LSegmentStretchSource::Seek(int64_t frame) {
  if (state == kAudioStateOutOfMemory) return;
  int64_t target = frame;
  // Only a positive ratio scales the target; otherwise the frame is used as a source frame.
  if (timeline && ratio > 0) target = static_cast<int64_t>(static_cast<double>(frame) * ratio);
  // A source without frames has only one place to be.
  if (!source->IsLive() && source->GetLength() <= 0) target = 0;
  source->Seek(target);
  Prime();
}

int64_t LSegmentStretchSource::ToSourceFrames(int64_t count) const {
  // Only negative counts, which reach back into played output, are converted. The walk goes from
  // the newest run to older ones, and what the list no longer covers is taken at the plain ratio.
  // With runs of 490 output and 980 source frames, -735 becomes -(980 + 490) = -1470.
  if (count >= 0) return count;
  double left = static_cast<double>(-count), result = 0.0;
  for (int64_t i = 0; i < runCount && left > 0; ++i) {
    const Run& r = runs[(runHead - i + kMaxRuns) % kMaxRuns];
    if (r.outputFrames <= 0) continue;
    double take = std::min(left, static_cast<double>(r.outputFrames));
    result += take * static_cast<double>(r.sourceFrames) / static_cast<double>(r.outputFrames);
    left -= take;
  }
  result += left * ratio;
  return -static_cast<int64_t>(std::llround(result));
}

bool LSegmentStretchSource::Control(int32_t request, void* data, int64_t extra) {
  // The count is converted in place before it is passed on, so the source receives it in its own
  // frames. The answer is true whatever the source replies.
  if (data && request == kAudioControlMapOffset) {
    auto* count = static_cast<int64_t*>(data);
    *count = ToSourceFrames(*count);
    source->Control(request, data, extra);
    return true;
  }
  if (data && request == kAudioControlCorrectPosition) {
    // Adds the frames read ahead but not yet played, the same lag that GetPosition subtracts.
    auto* count = static_cast<int64_t*>(data);
    *count += ToSourceFrames((filled - b) / channels);
    source->Control(request, data, extra);
    return true;
  }
  return source->Control(request, data, extra);
}

int64_t LSegmentStretchSource::MapPosition(int64_t offset, int64_t position) {
  return source->MapPosition(ToSourceFrames(offset), position);
}

void LSegmentStretchEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  auto* stream = CheckedNew<LSegmentStretchSource>(source, ratio, endRatio, rampMilliseconds, timeline != 0);
  *out = LAudioSourceRef(stream);
}

// Playing joined videos.
#include "project/JoinedSources.h"

#include <algorithm>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "frame/PixelFormat.h"
#include "project/ArrayAppend.h"
#include "project/ClipAudioServices.h"
#include "project/Project.h"
#include "project/clips/SilenceSource.h"
#include "project/sequence/Transition.h"

namespace {

// The rate (or channel count) whose time share passes 80 %, alone or as
// the running sum in ascending order.
int32_t Predominant(LArray<std::pair<int32_t, int64_t>>& times, int64_t total, int32_t fallback) {
  // No time at all would make the divisions below divide by zero.
  if (total == 0) return fallback;
  // The division truncates, so a share has to reach 81 %: 809 of 1000 gives 80 and fails, 810
  // gives 81 and wins.
  for (uint64_t i = 0; i < times.used; ++i)
    if (times[i].second * 100 / total > 80) return times[i].first;
  // Pairs sort by value first. With 22050 for 30, 44100 for 55 and 48000 for 15 of 100, the sums
  // run 30, 85, and 44100 is returned.
  std::sort(times.items, times.items + times.used);
  int64_t sum = 0;
  for (uint64_t i = 0; i < times.used; ++i) {
    sum += times[i].second;
    if (sum * 100 / total > 80) return times[i].first;
  }
  // With every time recorded the last sum is the whole total, 100 %, so this is reached only when
  // AddTime could not store an entry.
  return fallback;
}

// Keeps one entry per value, which lets Predominant compare whole shares; an entry that cannot be
// added is dropped.
void AddTime(LArray<std::pair<int32_t, int64_t>>& times, int32_t value, int64_t time) {
  for (uint64_t i = 0; i < times.used; ++i)
    if (times[i].first == value) {
      times[i].second += time;
      return;
    }
  // Newest first, as the values were met.
  if (!AppendToArray(times, std::pair<int32_t, int64_t>{value, time})) return;
  for (uint64_t i = times.used - 1; i > 0; --i) std::swap(times[i], times[i - 1]);
}

// Plays a list of segments, each a stretch of one member or a transition between two neighbours. A
// segment's start is its time in the joined video, its offset the time inside the source it opens.
// ReadFrame and Seek translate between the two, and Prepare swaps the open source.
class LJoinedFrameSource : public LFrameSource {
 public:
  LJoinedFrameSource(const LProject& source, const LRenderOutput& out, const LRenderSettings& s, const LHandle* members,
                     uint64_t count, const LTransition* t)
      : output(out), settings(s) {
    project.CopyFrom(source, false);
    if (t) {
      // Prepare dereferences this copy for a transition segment, so a layout made without a
      // transition must contain no such segment.
      transition.reset(CreateTransition(t->GetType()));
      if (transition) transition->CopyFrom(*t);
    }
    LArray<const LClip*> clips;
    for (uint64_t i = 0; i < count; ++i) {
      LClip* c = project.FindMediaClip(members[i]);
      if (!c) {
        // Leaving before the layout keeps the segment list empty, which makes ReadFrame and Seek
        // return false.
        BecomeNull(kFrameNullUnusable);
        return;
      }
      AppendToArray(clips, static_cast<const LClip*>(c));
      // Handles are added in step with the clips, because a segment's member number indexes this
      // array later.
      AppendToHandleArray(handles, members[i]);
    }
    LayoutJoinedSegments(clips.items, clips.used, transition.get(), segments);
    length = 0;
    for (uint64_t i = 0; i < segments.used; ++i) length += segments[i].length;
    format.image.Set(kPixelBgra32, output.width, output.height);
    format.frameRate = output.frameRate;
    if (segments.used > 0) Prepare(0);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    while (current < segments.used) {
      const LJoinedSegment& s = segments[current];
      // Source time becomes joined time here. With start 5000, offset 200 and length 1000, a frame
      // at 700 comes out at 5500, while one at 1200 lies past the segment and opens the next.
      if (active->ReadFrame(sink, frame, waitMs)) {
        const int64_t within = frame.time - s.offset;
        if (within < s.length) {
          frame.time = within + s.start;
          return true;
        }
      }
      // The last segment stays current at the end, so a later Seek inside it can reuse the open
      // source.
      if (current + 1 >= segments.used) return false;
      Prepare(current + 1);
      // Prepare does not position the source it opens, so the segment's offset must be sought
      // before reading.
      active->Seek(segments[current].offset);
    }
    return false;
  }

  bool Seek(int64_t t) override {
    if (segments.used == 0) return false;
    if (t < 0) t = 0;
    if (current < segments.used) {
      const LJoinedSegment& s = segments[current];
      // A time inside the current segment keeps the source that is already open.
      if (t >= s.start && t < s.start + s.length) return active->Seek(t - s.start + s.offset);
    }
    // The walk stops at the last segment even past the end. With lengths 1000, 500 and 800, time
    // 1200 gives segment 1 with rest 200, and 5000 gives segment 2 with rest 3500.
    uint64_t i = 0;
    int64_t rest = t;
    while (i + 1 < segments.used && rest >= segments[i].length) rest -= segments[i++].length;
    Prepare(i);
    return active->Seek(rest + segments[i].offset);
  }

 private:
  // Brings each member to the output's format, so that the two inputs of a transition match; a
  // clip that is not found gives an empty source.
  LFrameSourcePtr MemberSource(uint64_t member) {
    LClip* clip = project.FindMediaClip(handles[member]);
    if (!clip) return LFrameSourcePtr();
    return FitSourceToOutput(clip->CreateSourceNode(&project, output, settings), output, settings);
  }

  void Prepare(uint64_t index) {
    current = index;
    const LJoinedSegment& s = segments[index];
    if (!s.isTransition) {
      active = MemberSource(s.member);
      return;
    }
    // A transition segment names its first member; the second is the one after it in the handle
    // list.
    const LClip* first = project.FindMediaClip(handles[s.member]);
    active = GetRenderNodeFactory()->CreateTransitionSource(MemberSource(s.member), MemberSource(s.member + 1),
                                                            *transition, output,
                                                            first ? first->GetOut() - first->GetIn() : 0);
  }

  // Declared first and so destroyed last: the open source was created with a pointer to this
  // project.
  LProject project;
  LRenderOutput output;
  LRenderSettings settings;
  std::unique_ptr<LTransition> transition;
  LHandleArray handles;
  LArray<LJoinedSegment> segments;
  // The starting value means nothing is prepared and fails every test against the segment count.
  uint64_t current = UINT64_MAX;
  LFrameSourcePtr active;
};

// Positions are in frames at the joined sample rate, and neighbours overlap by the cross-fade. Two
// sounds of 44100 frames with a fade of 441 start at 0 and 43659 and give a total of 87759.
struct LJoinedSoundSegment {
  LHandle sound = 0;  // the member's sound clip, 0 for none
  int64_t start = 0;
  int64_t length = 0;
  int64_t fadeIn = 0;
  int64_t fadeOut = 0;
};

// Plays one stream until its fade-out begins, then mixes it, as previous, with the next member's
// stream until it ends. Segments, Read and Seek agree that a segment gives way to its successor at
// length minus fadeOut.
class LJoinedAudioSource : public LAudioSource {
 public:
  LJoinedAudioSource(const LProject& source, const LHandle* members, uint64_t count, int64_t crossfadeMs) {
    project.CopyFrom(source, false);
    LHandleArray wanted;
    for (uint64_t i = 0; i < count; ++i) AppendToHandleArray(wanted, members[i]);
    LClipRefList collected;
    // The linked clips are needed twice: their formats decide the joined format, and the loop
    // below finds each member's sound among them.
    project.CollectClipsWithLinked(wanted, collected);
    LArray<const LClip*> clips;
    for (const LClipRef* r = collected.First(); r; r = r->next) AppendToArray(clips, static_cast<const LClip*>(r->clip));
    int32_t rate = 0, channelCount = 0;
    ChooseJoinedAudioFormat(clips.items, clips.used, &rate, &channelCount);
    if (rate <= 0 || channelCount <= 0) state = kAudioStateFormatDefaulted;
    sampleRate = rate > 0 ? rate : 44100;
    channels = static_cast<uint8_t>(channelCount > 0 ? channelCount : 1);
    const int64_t e = MillisecondsToFrames(crossfadeMs, sampleRate);
    if (e > 0) {
      // Room for 8192 frames of all channels, the most that Read mixes in one step.
      scratch = static_cast<float*>(CheckedMalloc(sizeof(float) * 8192 * channels));
      if (!scratch) state = 9;
    }
    for (uint64_t i = 0; i < count; ++i) {
      const LClip* member = nullptr;
      for (uint64_t k = 0; k < clips.used && !member; ++k)
        if (clips[k]->GetHandle() == members[i]) member = clips[k];
      if (!member) {
        state = kAudioStateSourceMissing;
        // Without segments Read delivers only silence and the length is 0.
        segments.used = 0;
        total = 0;
        return;
      }
      const LClip* sound = nullptr;
      for (uint64_t k = 0; k < clips.used && !sound; ++k)
        if (member->GetLinkedClip() != 0 && clips[k]->GetHandle() == member->GetLinkedClip()) sound = clips[k];
      // A member without sound still takes up its own playing time, as silence.
      const LClip& timed = sound ? *sound : *member;
      LJoinedSoundSegment s;
      s.sound = sound ? sound->GetHandle() : 0;
      s.length = MillisecondsToFrames(timed.GetOut() - timed.GetIn(), sampleRate);
      s.start = total;
      // The outer ends have nothing to fade with: no fade-in on the first member, no fade-out on
      // the last.
      s.fadeIn = i == 0 ? 0 : e;
      s.fadeOut = i + 1 == count ? 0 : e;
      AppendToArray(segments, s);
      total += s.length - s.fadeOut;
    }
    if (segments.used > 0) Prepare(0, &stream);
  }
  ~LJoinedAudioSource() override { CheckedFree(scratch); }

  void Read(float* buffer, int64_t n) override {
    const int32_t c = channels;
    while (n > 0) {
      // The buffer is always filled completely, with silence after the last segment or when there
      // is none.
      if (current >= segments.used) {
        std::fill(buffer, buffer + n * c, 0.0f);
        return;
      }
      const LJoinedSoundSegment& s = segments[current];
      if (!fading) {
        const int64_t pos = stream.get() ? stream->GetPosition() : 0;
        // Only the part before the fade-out is played alone. With until at 43659 and the stream at
        // 43000, a request for 1000 frames copies 659 here and mixes the other 341.
        const int64_t until = s.length - s.fadeOut;
        const int64_t k = std::min(n, std::max<int64_t>(0, until - pos));
        ReadStream(stream, buffer, k);
        buffer += k * c;
        n -= k;
        if (pos + k >= until) {
          // The ending stream is kept at its position to sound under the next one; without the
          // scratch buffer the join is a plain cut.
          if (s.fadeOut > 0 && scratch) {
            previous = stream;
            fading = true;
          }
          stream.Reset();
          if (++current < segments.used) Prepare(current, &stream);
        }
        continue;
      }
      // Cross-fade: the previous stream's end under the current's start.
      const LJoinedSoundSegment& before = segments[current - 1];
      // A missing previous stream counts as finished, which ends the fade instead of waiting for
      // it.
      const int64_t prevPos = previous.get() ? previous->GetPosition() : before.length;
      const int64_t k = std::min({n, std::max<int64_t>(0, before.length - prevPos), int64_t{8192}});
      const int64_t p = stream.get() ? stream->GetPosition() : 0;
      ReadStream(stream, buffer, k);
      ReadStream(previous, scratch, k);
      for (int64_t j = 0; j < k; ++j) {
        // The incoming weight rises linearly: 100 frames into a fade of 400, x is 0.25 and the
        // previous stream keeps 0.75.
        const float x = s.fadeIn > 0 ? static_cast<float>(p + j) / static_cast<float>(s.fadeIn) : 1.0f;
        for (int32_t ch = 0; ch < c; ++ch)
          buffer[j * c + ch] = (1.0f - x) * scratch[j * c + ch] + x * buffer[j * c + ch];
      }
      buffer += k * c;
      n -= k;
      // prevPos was taken before the read, so k must be added to see whether the old stream is
      // used up.
      if (prevPos + k >= before.length) {
        previous.Reset();
        fading = false;
      }
    }
  }
  int64_t GetPosition() override {
    if (current >= segments.used) return total;
    // During a cross-fade this follows the incoming stream, whose segment is already the current
    // one.
    return (stream.get() ? stream->GetPosition() : 0) + segments[current].start;
  }
  int64_t GetLength() override { return total; }
  // Finds the segment that f falls in, counting each one only up to its fade-out, then reopens the
  // streams. A position past the end leaves no stream open.
  void Seek(int64_t f) override {
    stream.Reset();
    previous.Reset();
    fading = false;
    if (segments.used == 0) return;
    current = 0;
    if (f > 0)
      while (current < segments.used &&
             f >= segments[current].start + segments[current].length - segments[current].fadeOut)
        ++current;
    if (current >= segments.used) return;
    const LJoinedSoundSegment& s = segments[current];
    // Landing inside a fade needs both streams. In the example of two 44100-frame sounds, f =
    // 43700 puts the previous stream at 43700 and the current one at 41.
    if (current > 0 && f > 0 && f < s.start + s.fadeIn && scratch) {
      Prepare(current - 1, &previous);
      if (previous.get()) previous->Seek(f - segments[current - 1].start);
      fading = true;
    }
    Prepare(current, &stream);
    if (stream.get()) stream->Seek(std::max<int64_t>(0, f - s.start));
  }

 private:
  // An empty stream is written as silence, so the mixing never reads samples left over from an
  // earlier step.
  void ReadStream(LAudioSourceRef& s, float* out, int64_t frames) {
    if (frames <= 0) return;
    if (s.get())
      s->Read(out, frames);
    else
      std::fill(out, out + frames * channels, 0.0f);
  }

  void Prepare(uint64_t index, LAudioSourceRef* out) {
    // Opening the previous segment for a fade must not move current back, hence the maximum; the
    // unset value is replaced by the index first.
    current = std::max(current == UINT64_MAX ? index : current, index);
    const LJoinedSoundSegment& s = segments[index];
    LAudioSourceRef opened;
    if (s.sound != 0) {
      if (LClip* sound = project.FindMediaClip(s.sound)) {
        const LAudioCacheEntry* first = sound->audioInfo.segments;
        // Cached audio is preferred, and the media file is opened only when the first entry has no
        // cache files.
        if (first && HasAudioCacheFiles(first->cacheId))
          opened = OpenCachedAudioSource(sound->audioInfo);
        else if (sound->GetMediaPath())
          opened = OpenMediaAudioSource(sound->GetMediaPath(), -1);
        // Cross-fading mixes sample by sample, so all streams need the same rate and channel
        // count.
        if (opened.get()) opened = ConvertAudioFormat(opened, sampleRate, channels);
      }
      if (!opened.get()) opened = LAudioSourceRef(GetSilentAudioSource());
    } else {
      auto* silence = CheckedNew<LTimedSilenceSource>(sampleRate, channels, s.length);
      opened = LAudioSourceRef(silence ? static_cast<LAudioSource*>(silence) : GetSilentAudioSource());
    }
    *out = opened;
  }

  LProject project;
  LArray<LJoinedSoundSegment> segments;
  uint64_t current = UINT64_MAX;
  bool fading = false;
  float* scratch = nullptr;
  int64_t total = 0;
  // previous is set only while fading is true.
  LAudioSourceRef stream, previous;
};

}  // namespace

LFrameSourcePtr FitSourceToOutput(const LFrameSourcePtr& input, const LRenderOutput& output,
                                  const LRenderSettings& settings) {
  LRenderNodeFactory* nodes = GetRenderNodeFactory();
  LFrameSourcePtr source = nodes->ConvertPixelFormat(input, kPixelBgra32);
  const int32_t W = output.width, H = output.height;
  const int32_t w = source->format.image.width, h = source->format.image.height;
  // Cross-multiplying in 64 bits compares the proportions without rounding. 1920 × 1080 for 1280 ×
  // 720 gives 1382400 on both sides, so only the scaling at the end applies.
  if (static_cast<int64_t>(H) * w != static_cast<int64_t>(W) * h && w > 0 && h > 0) {
    switch (settings.fitMode) {
      case 0:
        source = nodes->CreateResizedFrameSource(source, W, H, settings.quality);
        break;
      case 1:
        if (static_cast<int64_t>(w) * H > static_cast<int64_t>(W) * h) {
          // A source that is too wide loses its sides equally: 1920 × 1080 for 640 × 480 is cut to
          // 1440 × 1080, starting at x = 240.
          const int32_t cw = static_cast<int32_t>(static_cast<int64_t>(h) * W / H);
          source = nodes->CreateCropNode(source, (w - cw) / 2, 0, cw, h);
        } else {
          const int32_t ch = static_cast<int32_t>(static_cast<int64_t>(w) * H / W);
          source = nodes->CreateCropNode(source, 0, (h - ch) / 2, w, ch);
        }
        break;
      case 2:
        return nodes->CreateResizedFrameSource(source, W, H, settings.quality);
      case 3:
        // Bars extend the short side instead: 1920 × 1080 for 640 × 480 becomes 1920 × 1440.
        if (static_cast<int64_t>(w) * H > static_cast<int64_t>(W) * h)
          source = nodes->CreatePadNode(source, w, static_cast<int32_t>(static_cast<int64_t>(w) * H / W),
                                        settings.padColour);
        else
          source = nodes->CreatePadNode(source, static_cast<int32_t>(static_cast<int64_t>(h) * W / H), h,
                                        settings.padColour);
        break;
      default:
        break;
    }
  }
  // Cropping and padding settle only the proportion; the scaling to the output's size happens
  // here.
  if (source->format.image.height != H) source = nodes->CreateResizedFrameSource(source, W, H, settings.quality);
  return source;
}

void ChooseJoinedAudioFormat(const LClip* const* clips, uint64_t count, int32_t* rate, int32_t* channels) {
  *rate = ReadSettingInt(u"Settings", u"SampleRate", 44100);
  *channels = ReadSettingInt(u"Settings", u"Channels", 2);
  // Rate and channel count are weighed separately, so the chosen pair may be one that no single
  // clip has.
  LArray<std::pair<int32_t, int64_t>> rates, channelTimes;
  int64_t total = 0;
  for (uint64_t i = 0; i < count; ++i) {
    // Only audio clips count, so the caller has to pass the members' linked sound clips as well.
    if (clips[i]->GetType() != kClipAudio) continue;
    const int64_t time = clips[i]->GetOut() - clips[i]->GetIn();
    total += time;
    AddTime(rates, clips[i]->GetSampleRate(), time);
    AddTime(channelTimes, clips[i]->GetChannels(), time);
  }
  *rate = Predominant(rates, total, *rate);
  *channels = Predominant(channelTimes, total, *channels);
}

LFrameSourcePtr OpenJoinedFrameSource(const LProject& project, const LRenderOutput& output,
                                      const LRenderSettings& settings, const LHandle* members, uint64_t count,
                                      const LTransition* transition) {
  return LFrameSourcePtr(CheckedNew<LJoinedFrameSource>(project, output, settings, members, count, transition));
}

LAudioSourceRef OpenJoinedAudioSource(const LProject& project, const LHandle* members, uint64_t count,
                                      int64_t crossfadeMs) {
  auto* source = CheckedNew<LJoinedAudioSource>(project, members, count, crossfadeMs);
  // When the allocation fails the caller gets the silent source in its place.
  return LAudioSourceRef(source ? static_cast<LAudioSource*>(source) : GetSilentAudioSource());
}

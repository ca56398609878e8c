/*
 * Plays one track's clips as a single stream. The constructor turns the clips into a list of
 * entries in timeline order, settling fades, transitions and overlaps as frame numbers, and
 * FinishEntries allocates the buffers and seeks to the start. Read walks the list from the first
 * entry that has not ended, lets ReadClip open, scale and fade its sound, and adds the following
 * entry where the two overlap. It then puts peak levels into a ring that Control empties, with
 * atomic indices so that the two sides can run on different threads.
 */
#include "render/audio/TrackAudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/AudioStream.h"
#include "audio/SourceFormatConversion.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/Decibels.h"
#include "base/containers/MemoryCheck.h"
#include "project/Project.h"
#include "project/ProjectLookups.h"
#include "project/VolumeLevels.h"
#include "project/clips/ClipTypes.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"
#include "render/audio/ClipAudioSource.h"

namespace {

constexpr int64_t kRunFrames = 8192;
// Audio transitions are 0x70000000 plus the video transition id; 1 is the crossfade.
constexpr int32_t kAudioCrossfade = 0x70000001;

bool CarriesSound(int32_t type) { return type == kClipAudio || type == kClipSequence || type == kClipJoinedVideo; }

void FreeEntries(LTrackClipEntry*& head) {
  while (head) {
    LTrackClipEntry* next = head->next;
    delete head->trackClip;
    delete head;
    head = next;
  }
}

}  // namespace

LTrackAudioSource::LTrackAudioSource(const LTrack& track, LProject* projectCopy, bool fast, int32_t rate,
                                     uint8_t channelCount, bool background)
    : trackHandle(track.GetHandle()), project(projectCopy), fastSpeed(fast) {
  sampleRate = rate;
  channels = channelCount;
  DefaultInvalidFormat();
  // -127 dB (a side panned away) gives 10^-6.35, not exact silence.
  leftGain = DecibelsToAmplitude(track.GetLeftGainDecibels());
  rightGain = DecibelsToAmplitude(track.GetRightGainDecibels());
  multiChannelGain = DecibelsToAmplitude(VolumeToDecibels(track.volume));
  // Appending through the tail pointer keeps the track's clip order, which Read relies on when it
  // looks at just the current entry and the next.
  LTrackClipEntry** tail = &entries;
  for (const LTrackClip* c = track.GetClips(); c; c = c->NextClip()) {
    if (!c->GetOriginalClipHandle()) continue;
    const LClip* media = FindProjectMediaClip(project, c->GetOriginalClipHandle());
    if (!media || !CarriesSound(media->GetType()) || media->isBackgroundSound != background) continue;
    auto* entry = CheckedNew<LTrackClipEntry>();
    if (!entry) {
      // The other clips are still collected, but this state makes Read return silence for the
      // whole track.
      state = kAudioStateOutOfMemory;
      continue;
    }
    // The overlap step below changes clip edges, so it works on a clone and leaves the track's own
    // clip untouched.
    entry->trackClip = static_cast<LTrackClip*>(c->Clone());
    if (!entry->trackClip) state = kAudioStateOutOfMemory;
    entry->stream = LAudioSourceRef(nullptr);
    entry->startFrame = MillisecondsToSamples(c->GetPosition(), sampleRate);
    entry->endFrame = MillisecondsToSamples(c->GetTimelineEnd(), sampleRate);
    entry->fadeInEnd = c->fadeInDuration > 0
                           ? entry->startFrame + MillisecondsToSamples(c->fadeInDuration, sampleRate)
                           : entry->startFrame;
    entry->fadeOutStart = entry->endFrame;
    entry->silentUntil = entry->startFrame;
    *tail = entry;
    tail = &entry->next;
  }
  // Transitions and overlaps, between each entry and the next.
  for (LTrackClipEntry* e = entries; e && e->trackClip; e = e->next) {
    LTrackClip& a = *e->trackClip;
    LTrackClipEntry* n = e->next;
    LTrackClip* b = n ? n->trackClip : nullptr;
    const LTransition* t = a.GetTransitionHandle() ? track.FindTransition(a.GetTransitionHandle()) : nullptr;
    if (t) {
      bool intoNext = b && t->GetClipB() == b->GetHandle();
      if (t->GetType() == kAudioCrossfade) {
        // With a ending at 10000 ms and durationA 500, its fade-out runs from 9500 to 10000. The
        // next clip fades in from its own start over durationB, and only if the transition really
        // leads to it.
        e->fadeOutStart = MillisecondsToSamples(a.GetTimelineEnd() - t->durationA, sampleRate);
        if (intoNext) n->fadeInEnd = MillisecondsToSamples(b->GetPosition() + t->durationB, sampleRate);
      } else {
        // Other transition types become a hard cut at the middle of the transition. With a ending
        // at 10000 ms, durationA 600 and duration 1000, the cut is at 10000 - 600 + 500 = 9900 ms.
        int64_t cut = MillisecondsToSamples(a.GetTimelineEnd() - t->durationA + t->duration / 2, sampleRate);
        e->endFrame = e->fadeOutStart = cut;
        // The next clip keeps its startFrame and is only muted up to the cut, so its stream runs
        // on and is at the right place when it becomes audible.
        if (intoNext) n->silentUntil = cut;
      }
    } else if (b && b->GetPosition() < a.GetTimelineEnd()) {
      // Overlapping clips without a transition cut at the middle of the overlap.
      int64_t f = (a.GetTimelineEnd() - b->GetPosition()) / 2;
      // If a ends at 5000 ms and b starts at 4000, f is 500: a loses 500 ms at its end and b moves
      // to 4500. Raising b's in point by the same amount makes it skip the part that was cut.
      a.out -= f;
      b->position += f;
      b->in += f;
      a.MarkModified();
      b->MarkModified();
      e->endFrame = e->fadeOutStart = MillisecondsToSamples(a.GetTimelineEnd(), sampleRate);
      n->startFrame = n->fadeInEnd = MillisecondsToSamples(b->GetPosition(), sampleRate);
    }
  }
  // Taken from the track's own list, so a last clip that got no entry, such as a silent one, still
  // counts towards the length.
  const LTrackClip* last = nullptr;
  for (const LTrackClip* c = track.GetClips(); c; c = c->NextClip()) last = c;
  length = last ? MillisecondsToSamples(last->GetTimelineEnd(), sampleRate) : 0;
  FinishEntries();
}

LTrackAudioSource::LTrackAudioSource(LTrackClipEntry* list, int32_t rate, uint8_t channelCount) : entries(list) {
  sampleRate = rate;
  channels = channelCount;
  DefaultInvalidFormat();
  for (LTrackClipEntry* e = entries; e; e = e->next) {
    if (!e->stream) e->stream = LAudioSourceRef(nullptr);
    length = std::max(length, e->endFrame);
  }
  FinishEntries();
}

void LTrackAudioSource::FinishEntries() {
  scratch = AllocFloatArray(static_cast<uint64_t>(kRunFrames) * channels);
  ring = AllocArrayIfMemoryAvailable<LTrackLevelRecord>(kTrackLevelSlots);
  if (!scratch || !ring) {
    state = kAudioStateOutOfMemory;
    return;
  }
  // Both buffers exist from here on, and the ring starts out as silence with no channels.
  for (int64_t i = 0; i < kTrackLevelSlots; ++i) {
    ring[i].channelCount = 0;
    std::memset(ring[i].levels, kSilenceDecibels, sizeof ring[i].levels);
  }
  // An earlier out-of-memory state is kept, so an empty list is reported as a missing source only
  // when nothing else went wrong.
  if (!entries) {
    if (state == kAudioStateUsable) state = kAudioStateSourceMissing;
    return;
  }
  // Opens the entries that cover frame 0. This runs inside the constructor, where a virtual call
  // does not reach a derived class, so an overridden OpenEntry first takes effect in a later Read
  // or Seek.
  Seek(0);
}

LTrackAudioSource::~LTrackAudioSource() {
  FreeEntries(entries);
  CheckedFree(scratch);
  CheckedFree(ring);
}

LAudioSourceRef LTrackAudioSource::OpenEntry(LTrackClipEntry& entry) {
  if (!entry.trackClip || !project) return LAudioSourceRef(nullptr);
  LAudioSourceRef stream = entry.trackClip->CreateAudioSource(project);
  if (!stream) return LAudioSourceRef(nullptr);
  // Clip streams have to deliver the track's rate and channel count, because ReadClip counts
  // timeline frames and scales by channel.
  ConvertAudioSourceFormat(sampleRate, channels, &stream);
  return stream;
}

void LTrackAudioSource::EnsureOpen(LTrackClipEntry& entry) {
  // The silent source does not count as open, so a clip that has only silence is tried again at
  // the next call.
  if (entry.stream && entry.stream->state == kAudioStateUsable && entry.stream.get() != GetSilentAudioSource()) return;
  entry.stream = OpenEntry(entry);
  if (!entry.stream) entry.stream = LAudioSourceRef(nullptr);
}

// Fills out with up to count frames of the entry from timeline frame index and returns how many it
// covers, which is fewer when the clip ends inside the range. A null entry gives count frames of
// silence.
int64_t LTrackAudioSource::ReadClip(float* out, LTrackClipEntry* entry, int64_t index, int64_t count) {
  const int c = channels;
  if (!entry) {
    std::memset(out, 0, static_cast<size_t>(count * c) * sizeof(float));
    return count;
  }
  const int64_t s = entry->startFrame, e = entry->endFrame;
  // d is the silent lead-in before the clip and r the frames up to its end. For a clip from 1000
  // to 5000 and a count of 500, index 900 gives d 100 and r 500, while index 4800 gives d 0 and r
  // 200.
  int64_t d = index < s ? std::min(count, s - index) : 0;
  int64_t r = e - index < count ? std::max<int64_t>(e - index, 0) : count;
  std::memset(out, 0, static_cast<size_t>(d * c) * sizeof(float));
  if (r <= d) return r;
  bool wasOpen = entry->stream && entry->stream->state == kAudioStateUsable && entry->stream.get() != GetSilentAudioSource();
  EnsureOpen(*entry);
  // Only a stream opened just now needs placing inside the clip; one that was already open has
  // been kept in step by earlier reads and seeks.
  if (!wasOpen && s < index) entry->stream->Seek(index - s);
  entry->stream->Read(out + d * c, r - d);
  float* block = out + d * c;
  int64_t frames = r - d;
  if (c <= 2) {
    // Control can change these gains at any time, so they are loaded once and the whole block uses
    // the same pair. Mono uses the left gain.
    float l = leftGain.load(), rg = rightGain.load();
    for (int64_t i = 0; i < frames; ++i) {
      block[i * c] *= l;
      if (c == 2) block[i * c + 1] *= rg;
    }
  } else {
    for (int64_t i = 0; i < frames * c; ++i) block[i] *= multiChannelGain;
  }
  const int64_t from = std::max(index, s), to = index + r;
  for (int64_t i = from; i < std::min(to, entry->silentUntil); ++i)
    std::memset(out + (i - index) * c, 0, static_cast<size_t>(c) * sizeof(float));
  // The gain rises in a straight line: with a start of 1000 and fadeInEnd 1200, frame 1050 gets
  // 0.25. Without a fade-in both are equal, the loop does not run and nothing is divided by zero.
  for (int64_t i = from; i < std::min(to, entry->fadeInEnd); ++i) {
    float g = static_cast<float>(static_cast<double>(i - s) / static_cast<double>(entry->fadeInEnd - s));
    for (int ch = 0; ch < c; ++ch) out[(i - index) * c + ch] *= g;
  }
  // The mirror of the fade-in: with fadeOutStart 4000 and an end of 5000, frame 4250 gets 0.75. It
  // multiplies with the fade-in where both cover a frame.
  for (int64_t i = std::max(index, entry->fadeOutStart); i < std::min(to, e); ++i) {
    float g = static_cast<float>(1.0 - static_cast<double>(i - entry->fadeOutStart) /
                                           static_cast<double>(e - entry->fadeOutStart));
    for (int ch = 0; ch < c; ++ch) out[(i - index) * c + ch] *= g;
  }
  return r;
}

void LTrackAudioSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  const int c = channels;
  // The buffers may be null in this state, so Read returns before it touches them; position does
  // not advance.
  if (state == kAudioStateOutOfMemory) {
    std::memset(buffer, 0, static_cast<size_t>(frames * c) * sizeof(float));
    return;
  }
  float* whole = buffer;
  int64_t total = frames;
  while (frames > 0) {
    int64_t run = std::min(frames, kRunFrames);
    // One pass covers at most the rest of the current clip. If it ends 200 frames into a run of
    // 8192, the next pass starts at the following entry with 7992 frames left.
    for (int64_t done = 0; done < run;) {
      // Clips already played give up their streams (a seek back reopens them).
      LTrackClipEntry* current = entries;
      while (current && current->endFrame <= position) {
        current->stream = LAudioSourceRef(nullptr);
        current = current->next;
      }
      int64_t d = ReadClip(buffer + done * c, current, position, run - done);
      if (d <= 0) {
        // Nothing more of this clip: the rest of the piece waits for the next.
        std::memset(buffer + done * c, 0, static_cast<size_t>((run - done) * c) * sizeof(float));
        position += run - done;
        break;
      }
      LTrackClipEntry* following = current ? current->next : nullptr;
      // Only the next entry is mixed in, so at most two clips sound at once. Reading it here also
      // advances its stream, so it simply continues when it becomes the current one.
      if (following && following->startFrame < position + d) {
        int64_t got = ReadClip(scratch, following, position, d);
        if (got < d) std::memset(scratch + got * c, 0, static_cast<size_t>((d - got) * c) * sizeof(float));
        for (int64_t i = 0; i < d * c; ++i) buffer[done * c + i] += scratch[i];
      }
      position += d;
      done += d;
    }
    buffer += run * c;
    frames -= run;
  }
  // Levels are measured on the finished output, after gains, fades and mixing.
  WriteLevels(whole, total);
}

void LTrackAudioSource::WriteLevels(const float* block, int64_t frames) {
  int64_t w = writeIndex.load(std::memory_order_relaxed);
  // The ring counts as full when the next write would meet the read index. One slot therefore
  // stays unused, and 1025 slots hold 1024 records.
  int64_t next = (w + 1) % kTrackLevelSlots;
  if (next == readIndex.load(std::memory_order_acquire)) return;  // full
  int64_t time = SamplesToMilliseconds(position, sampleRate);
  // Position has already moved past the block, so time is the block's end. After a record at 1000
  // ms, a time of 960 is refused and 961 is accepted.
  if (!(time + 40 > lastRecordTime)) return;
  LTrackLevelRecord& record = ring[w];
  record.channelCount = channels;
  std::memset(record.levels, kSilenceDecibels, sizeof record.levels);
  for (int ch = 0; ch < channels; ++ch) PeakToDecibelByte(&record.levels[ch], ch, block, frames, channels);
  record.time = time;
  lastRecordTime = time;
  // The release store comes after the record is filled, so a reader that sees the new index also
  // sees complete levels.
  writeIndex.store(next, std::memory_order_release);
}

void LTrackAudioSource::Seek(int64_t frame) {
  for (LTrackClipEntry* e = entries; e; e = e->next) {
    // Both ends count as inside, and overlapping clips are both opened and placed. Streams of the
    // other entries are given up until they are needed again.
    if (frame < e->startFrame || frame > e->endFrame) {
      e->stream = LAudioSourceRef(nullptr);
      continue;
    }
    EnsureOpen(*e);
    e->stream->Seek(frame - e->startFrame);
  }
  position = frame;
  // Drops the levels recorded before the seek, so a meter does not show sound from the old
  // position.
  readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
  // Without this reset, a seek backwards would leave new records refused until playback caught up
  // with the old time.
  lastRecordTime = -40;
}

bool LTrackAudioSource::Control(int32_t request, void* data, int64_t extra) {
  if (data && request == kAudioControlTrackLevels) {
    auto* ask = static_cast<LTrackLevelsRequest*>(data);
    // Another track is meant, and false lets the caller offer the request to the next input.
    if (ask->track != trackHandle) return false;
    const LTrackLevelRecord* taken = nullptr;
    if (ring) {
      while (readIndex.load(std::memory_order_relaxed) != writeIndex.load(std::memory_order_acquire)) {
        int64_t r = readIndex.load(std::memory_order_relaxed);
        taken = &ring[r];
        // Older records are used up on the way to the asked time. With records at 100, 200 and 300
        // ms and a position of 150, the answer is the one at 200, and 300 stays for later. If all
        // are older, the last one is the answer.
        bool enough = taken->time >= ask->position;
        ask->count = taken->channelCount;
        std::memcpy(ask->levels, taken->levels, sizeof ask->levels);
        // The slot is handed back only after its levels are copied, since the writer may refill it
        // from then on.
        readIndex.store((r + 1) % kTrackLevelSlots, std::memory_order_release);
        if (enough) break;
      }
    }
    if (!taken) {
      ask->count = 1;
      std::memset(ask->levels, kSilenceDecibels, sizeof ask->levels);
    }
    return true;
  }
  if (data && request == kAudioControlTrackGains) {
    auto* gains = static_cast<LGainRequest*>(data);
    if (gains->handle != trackHandle) return false;
    leftGain = gains->left;
    rightGain = gains->right;
    return true;
  }
  // The first entry that ends after the position is the one asked, even when the position lies in
  // a gap before it.
  for (LTrackClipEntry* e = entries; e; e = e->next) {
    if (e->endFrame > position) {
      bool open = e->stream && e->stream->state == kAudioStateUsable;
      return open ? e->stream->Control(request, data, extra) : false;
    }
  }
  return false;
}

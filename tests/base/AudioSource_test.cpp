/*
 * Checks the audio streams and sinks that are shared through counted handles: when a release
 * deletes a stream, what a filter takes over from the stream it wraps, and how times turn into
 * frames. FakeSource sits at the end of the chains, noting forwarded calls and its own deletion,
 * and PassThrough is the thinnest possible filter around it. One silent source is shared by the
 * tests and takes the place of an absent stream, so tests that look at its reference count compare
 * it with the earlier value or put it back.
 */
#include "base/media/AudioSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/media/AudioFilterSource.h"
#include "base/media/AudioSink.h"
#include "base/media/AudioSourceContainers.h"
#include "base/media/AudioSourceOps.h"

namespace {

// A stream of a given format that counts its own deletion and records what
// was forwarded to it.
class FakeSource : public LAudioSource {
 public:
  FakeSource(int32_t rate, uint8_t channelCount, uint8_t streamState, int* deletions = nullptr)
      : deletions_(deletions) {
    sampleRate = rate;
    channels = channelCount;
    state = streamState;
    peakBound = 0.5f;
  }
  ~FakeSource() override {
    if (deletions_) ++*deletions_;
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels; ++i) buffer[i] = 0.25f;
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override { position = frame; }
  // Answers true only for an extra of 7, so a filter that dropped or changed this argument would
  // be noticed.
  bool Control(int32_t request, void*, int64_t extra) override {
    lastRequest = request;
    return extra == 7;
  }
  // Weighs the two arguments differently so that swapped ones show: 3 and 10 give 16, while 10 and
  // 3 would give 23.
  int64_t MapPosition(int64_t offset, int64_t position) override { return offset * 2 + position; }
  bool IsLive() override { return true; }
  void Wait(int32_t milliseconds) override { lastWait = milliseconds; }

  int64_t position = 0;
  int64_t length = 0;
  int32_t lastRequest = 0;
  int32_t lastWait = 0;

 private:
  int* deletions_;
};

class PassThrough : public LAudioFilterSource {
 public:
  using LAudioFilterSource::LAudioFilterSource;
  void Read(float* buffer, int64_t frames) override { source->Read(buffer, frames); }
};

TEST(LAudioFilterSource, OverAnEmptyHandleWrapsTheSilentSourceWithState2) {
  LAudioSource* silent = GetSilentAudioSource();
  // The count depends on what ran earlier, so the check inside the block looks only for a rise by
  // one.
  int32_t before = silent->refCount.load();
  {
    PassThrough filter{LAudioSourceRef()};
    EXPECT_EQ(filter.sampleRate, 44100);
    EXPECT_EQ(filter.channels, 1);
    EXPECT_EQ(filter.peakBound, 16.0f);
    EXPECT_EQ(filter.state, kAudioStateSourceMissing);
    EXPECT_EQ(filter.source.get(), silent);
    EXPECT_EQ(silent->refCount.load(), before + 1);
    EXPECT_EQ(filter.GetLength(), 0);
    EXPECT_FALSE(filter.IsLive());
    // The silent source returns the offset and ignores the position, unlike FakeSource.
    EXPECT_EQ(filter.MapPosition(5, 100), 5);
  }
  // Released to zero, the silent source keeps a count of 1.
  EXPECT_EQ(silent->refCount.load(), before == 0 ? 1 : before);
}

// A rate of zero or less becomes 44100 and zero channels become 1, either of which gives the
// defaulted state. A wrapped stream whose own state isn't 0 yields the source-missing state
// whatever its format, as the row with 0 channels and state 5 shows, though its channel count is
// still corrected.
TEST(LAudioFilterSource, InvalidFormatsAreDefaultedAndAnUnusableSourceWins) {
  struct Case {
    int32_t rate;
    uint8_t channels, sourceState;
    int32_t wantRate;
    uint8_t wantChannels, wantState;
  } cases[] = {
      {48000, 2, 0, 48000, 2, kAudioStateUsable},
      {48000, 0, 0, 48000, 1, kAudioStateFormatDefaulted},
      {0, 2, 0, 44100, 2, kAudioStateFormatDefaulted},
      {-5, 2, 0, 44100, 2, kAudioStateFormatDefaulted},
      {48000, 0, 5, 48000, 1, kAudioStateSourceMissing},
      {22050, 1, 1, 22050, 1, kAudioStateSourceMissing},
  };
  for (const Case& c : cases) {
    LAudioSourceRef wrapped(new FakeSource(c.rate, c.channels, c.sourceState));
    PassThrough filter(wrapped);
    EXPECT_EQ(filter.sampleRate, c.wantRate);
    EXPECT_EQ(filter.channels, c.wantChannels);
    EXPECT_EQ(filter.state, c.wantState);
    EXPECT_EQ(filter.peakBound, 0.5f);
  }
}

TEST(LAudioFilterSource, ForwardsEveryOperationButReadAndReleasesItsSource) {
  int deletions = 0;
  // The bare pointer owns nothing; it can be used for the checks only while the filter lives.
  auto* fake = new FakeSource(48000, 2, 0, &deletions);
  {
    PassThrough* filter = new PassThrough(LAudioSourceRef(fake));
    LAudioSourceRef chain(filter);
    // The temporary handle passed to the constructor is gone by now, so the one reference left is
    // the filter's.
    EXPECT_EQ(fake->refCount.load(), 1);
    fake->length = 100;
    chain->Seek(40);
    EXPECT_EQ(chain->GetPosition(), 40);
    EXPECT_EQ(chain->GetLength(), 100);
    EXPECT_TRUE(chain->Control(9, nullptr, 7));
    EXPECT_EQ(fake->lastRequest, 9);
    EXPECT_EQ(chain->MapPosition(3, 10), 16);
    EXPECT_TRUE(chain->IsLive());
    chain->Wait(12);
    EXPECT_EQ(fake->lastWait, 12);
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(LAudioSourceRef, LastReleaseDeletesButTheSilentSourceSurvivesZero) {
  int deletions = 0;
  {
    LAudioSourceRef a(new FakeSource(44100, 1, 0, &deletions));
    LAudioSourceRef b = a;
    EXPECT_EQ(a->refCount.load(), 2);
    a.Clear();
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);

  LAudioSource* silent = GetSilentAudioSource();
  // The count is forced to 1 so that a single release takes it to zero. An ordinary stream would
  // be deleted there; this one goes back to 1. The old count is restored at the end because the
  // same object serves the other tests.
  int32_t saved = silent->refCount.load();
  silent->refCount.store(1);
  ReleaseReference(silent);
  EXPECT_EQ(silent->refCount.load(), 1);
  EXPECT_EQ(silent->sampleRate, 11025);
  EXPECT_EQ(silent->state, kAudioStateSilentSubstitute);
  float buffer[4] = {1, 1, 1, 1};
  silent->Read(buffer, 4);
  EXPECT_EQ(buffer[3], 0.0f);
  silent->refCount.store(saved);
}

// A default handle holds the silent source once it is reset, and so does a copy made from it; a
// handle built from a null pointer holds it at once. In these cases the stream can be called
// without a null check.
TEST(LAudioSourceRef, ResetAndNullStreamsGiveTheSilentSource) {
  LAudioSource* silent = GetSilentAudioSource();
  int deletions = 0;
  LAudioSourceRef held(new FakeSource(44100, 1, 0, &deletions));
  held.Reset();
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(held.get(), silent);
  LAudioSourceRef empty;
  empty.Reset();
  EXPECT_EQ(empty.get(), silent);

  LAudioSourceRef fromNull(nullptr);
  EXPECT_EQ(fromNull.get(), silent);
  EXPECT_EQ(fromNull->state, kAudioStateSilentSubstitute);
  EXPECT_EQ(fromNull->sampleRate, 11025);
  LAudioSourceRef none;
  LAudioSourceRef copyOfNone(none);
  EXPECT_EQ(copyOfNone.get(), silent);
}

// Self-assignment must not drop the only reference, or the stream would be deleted while still in
// use. An empty handle on the right is ignored, so assigning one doesn't release the stream; that
// takes Reset or Clear.
TEST(LAudioSourceRef, AssigningItselfOrAnEmptyHandleChangesNothing) {
  int deletions = 0;
  LAudioSourceRef held(new FakeSource(44100, 1, 0, &deletions));
  LAudioSource* stream = held.get();
  const LAudioSourceRef& alias = held;
  held = alias;
  EXPECT_EQ(held.get(), stream);
  EXPECT_EQ(stream->refCount.load(), 1);
  held = LAudioSourceRef();
  LAudioSourceRef empty;
  held = empty;
  EXPECT_EQ(held.get(), stream);
  EXPECT_EQ(deletions, 0);
}

TEST(LAudioSourceRef, CreateSilenceCarriesTheStateAndIsDestroyedNormally) {
  LAudioSourceRef quiet = LAudioSourceRef::CreateSilence(4);
  ASSERT_NE(quiet.get(), GetSilentAudioSource());
  EXPECT_EQ(quiet->state, 4);
  EXPECT_EQ(quiet->sampleRate, 11025);
  EXPECT_EQ(quiet->channels, 1);
  EXPECT_EQ(quiet->peakBound, 16.0f);
  float buffer[3] = {1, 1, 1};
  quiet->Read(buffer, 3);
  EXPECT_EQ(buffer[2], 0.0f);
  EXPECT_EQ(quiet->GetLength(), 0);
  EXPECT_EQ(quiet->MapPosition(-5, 9), -5);
}

TEST(AudioSourceOps, AnEmptyHandleIsAMonoStreamOfLengthZeroThatReadsZeros) {
  LAudioSourceRef empty;
  EXPECT_EQ(GetSourceSampleRate(empty), 44100);
  EXPECT_EQ(GetSourceChannelCount(empty), 1);
  EXPECT_FALSE(IsSourceUsable(empty));
  EXPECT_TRUE(IsSourceUnusable(empty));
  EXPECT_TRUE(IsSourceAtEnd(empty));
  EXPECT_EQ(GetSourcePositionMs(empty), 0);
  EXPECT_EQ(GetSourceLengthMs(empty), 0);
  SeekSourceMs(empty, 1000);
  float buffer[6] = {9, 9, 9, 9, 9, 9};
  float* cursor = buffer;
  ReadSamplesOrSilenceInto(empty, &cursor, 4);
  EXPECT_EQ(buffer[3], 0.0f);
  EXPECT_EQ(buffer[4], 9.0f);  // only `frames` values: a missing source counts as mono
}

TEST(AudioSourceOps, MillisecondPositionsSplitSecondsFromTheRemainder) {
  auto* fake = new FakeSource(44100, 2, 0);
  LAudioSourceRef source(fake);
  // 66150 frames are one whole second of 44100 plus 22050 more, which is 500 ms.
  fake->position = 66150;
  fake->length = 44100LL * 3600 * 24 * 365;  // a year of audio
  EXPECT_EQ(GetSourcePositionMs(source), 1500);
  EXPECT_EQ(GetSourceLengthMs(source), 1000LL * 3600 * 24 * 365);
  EXPECT_FALSE(IsSourceAtEnd(source));
  EXPECT_TRUE(IsSourceUsable(source));
  SeekSourceMs(source, 2500);
  EXPECT_EQ(fake->position, 110250);
  float buffer[4];
  ReadSamplesOrSilence(source, buffer, 2);
  EXPECT_EQ(buffer[3], 0.25f);

  struct Case {
    int64_t ms;
    int32_t rate;
    int64_t frames;
  } cases[] = {
      {-1500, 1000, -1500}, {1500, 0, 0},   {1500, -8000, 0},
      {1, 44100, 44},       {999, 44100, 44055}, {4000000000000000LL, 192000, 768000000000000000LL},
  };
  // Seconds and remainder are converted separately: 4000000000000000 ms times 192000 is 7.68e20,
  // beyond int64_t, but 4e12 seconds give 7.68e17. Fractions are cut off, so 999 ms at 44100,
  // which is 44055.9 frames, gives 44055. A rate of zero or less gives 0.
  for (const Case& c : cases) EXPECT_EQ(MillisecondsToSamples(c.ms, c.rate), c.frames) << c.ms << " " << c.rate;
}

class RecordingSink : public LAudioSink {
 public:
  void Write(const float*, int64_t frames) override { framesWritten += frames; }
  void Truncate(int64_t frame) override { truncatedAt = frame; }
  int64_t truncatedAt = -1;
};

TEST(LAudioSink, TruncateMsConvertsAtTheSinksRate) {
  RecordingSink sink;
  sink.sampleRate = 44100;
  sink.TruncateMs(1500);
  EXPECT_EQ(sink.truncatedAt, 66150);
  // Without a rate the time converts to frame 0, and the call still reaches Truncate, as the
  // change from 66150 shows.
  sink.sampleRate = 0;
  sink.TruncateMs(1500);
  EXPECT_EQ(sink.truncatedAt, 0);
}

TEST(LAudioSink, ResetToNullReleasesTheSinkForAFreshDiscardingOne) {
  LAudioSinkRef sink(new RecordingSink);
  // The handle isn't left empty: it ends up with a new sink that has one reference and the failed
  // flag, so a caller can go on using it.
  sink.ResetToNull();
  ASSERT_TRUE(sink);
  EXPECT_EQ(sink->flags & kAudioSinkFailed, kAudioSinkFailed);
  EXPECT_EQ(sink->refCount.load(), 1);
}

TEST(LAudioSink, TheNullSinkIsAFailedMono44100SinkThatDropsEverything) {
  LAudioSinkRef sink = CreateNullAudioSink();
  ASSERT_TRUE(sink);
  EXPECT_EQ(sink->refCount.load(), 1);
  EXPECT_EQ(sink->sampleRate, 44100);
  EXPECT_EQ(sink->channels, 1);
  EXPECT_EQ(sink->flags & kAudioSinkFailed, kAudioSinkFailed);
  float frames[8] = {0};
  sink->Write(frames, 8);
  sink->Truncate(0);
  EXPECT_EQ(sink->framesWritten, 0);
}

struct SourceNode {
  SourceNode* next;
  LAudioSourceRef source;
};

TEST(AudioSourceContainers, ArraysAndListsReleaseTheirSources) {
  int deletions = 0;
  LAudioSourceRef* refs = NewCountedArray<LAudioSourceRef>(3);
  ASSERT_NE(refs, nullptr);
  // Element 1 stays empty, so freeing the array must also cope with a handle that holds nothing.
  refs[0] = LAudioSourceRef(new FakeSource(44100, 1, 0, &deletions));
  refs[2] = LAudioSourceRef(new FakeSource(44100, 1, 0, &deletions));
  DeleteRefPtrArray(refs);
  EXPECT_EQ(deletions, 2);

  SourceNode* head = nullptr;
  for (int i = 0; i < 3; ++i) {
    head = new SourceNode{head, LAudioSourceRef(new FakeSource(44100, 1, 0, &deletions))};
  }
  // The caller's head pointer is cleared too, so it can't dangle. The three streams of the list
  // and the two from the array make 5 deletions.
  ClearAudioSourceList(head);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(deletions, 5);
}

}  // namespace

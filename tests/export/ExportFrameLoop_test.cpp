// The export frame loop: audio in half-second steps interleaved with the
// frames up to each step's time, progress modes, limits, dropped stamps,
// stalls, cancel and the release of the target; the fade at the audio's end.
#include <gtest/gtest.h>

#include "FrontDoubles.h"
#include "export/front/ExportFrameLoop.h"
#include "export/front/FadeOutAudioSource.h"

namespace {

// Drives RunVideoConversion with in-memory sources and sinks and checks what was written, in which
// order and with which result. LLoopFixture wires test doubles into an LExportTarget; the two
// sinks append to one shared log, which shows how audio pieces and frames interleave. The loop
// empties the target when it ends, so the fixture holds references of its own and the tests read
// the doubles through raw pointers afterwards. Separate tests replace the export clock to count
// progress reports, leave audio buffers unfilled, and check the fade-out source alone.
struct LLoopFixture {
  LEventLog log;
  LExportTarget target;
  LTestFrameSource* video = nullptr;
  LTestAudioSource* audio = nullptr;
  LLogFrameSink* writer = nullptr;
  LLogAudioSink* audioSink = nullptr;

  // An audioRate of 0 builds a video-only target: audio and audioSink stay null, and the target
  // keeps the audio members it was constructed with.
  LLoopFixture(int32_t frames, double rate, int64_t lengthMs, int32_t audioRate, int64_t audioFrames) {
    video = new LTestFrameSource(32, 16, rate, frames, lengthMs);
    target.frameSource.Attach(video);
    writer = new LLogFrameSink(&log, 32, 16);
    target.videoWriter.Attach(writer);
    if (audioRate > 0) {
      audio = new LTestAudioSource(audioRate, 2, audioFrames);
      target.audioSource = LAudioSourceRef(audio);
      audioSink = new LLogAudioSink(&log, audioRate, 2);
      target.audioSink = LAudioSinkRef(audioSink);
    }
    // Tests of endless waiting rely on this; the test of the 300 empty reads sets it back to 0.
    target.waitWithoutLimit = 1;
    keepWriter = target.videoWriter;
    keepAudio = target.audioSink;
    keepVideo = target.frameSource;
  }
  // Keep the sinks alive past the loop's release of the target.
  LFrameSinkRef keepWriter;
  LAudioSinkRef keepAudio;
  LFrameSourcePtr keepVideo;
};

TEST(ExportFrameLoop, TenSecondsAt48kHzWriteHalfSecondStepsEachFollowedByItsFrames) {
  LLoopFixture f(250, 25.0, 10000, 48000, 480000);
  LTestProgress progress;
  ASSERT_EQ(RunVideoConversion(progress, f.target, u"Exporting Video..."), 0);
  EXPECT_EQ(progress.status, u"Exporting Video...");
  ASSERT_GE(f.log.size(), 18u);
  std::vector<std::string> head(f.log.begin(), f.log.begin() + 18);
  // Half a second at 48 kHz is 24000 frames, written as 8192 + 8192 + 7616. The frames up to 500
  // ms follow, and v520, the first one past the step, is still written before the next audio
  // piece.
  std::vector<std::string> want = {"a8192", "a8192", "a7616", "v0",   "v40",  "v80",  "v120", "v160", "v200",
                                   "v240",  "v280",  "v320",  "v360", "v400", "v440", "v480", "v520", "a8192"};
  EXPECT_EQ(head, want);
  EXPECT_EQ(f.writer->times.size(), 250u);
  EXPECT_EQ(f.audioSink->framesWritten, 480000);
  // Never more than half a second of audio ahead of the frames written.
  int64_t audio = 0;
  for (const std::string& e : f.log) {
    // Adds up the audio frames logged so far, so that a frame's stamp can be held against the
    // audio time before it. For v520 the sum is 24000, or 500 ms, and the 40 ms allowance of one
    // frame sets the bound at 540.
    if (e[0] == 'a') audio += std::stoll(e.substr(1));
    else EXPECT_LE(std::stoll(e.substr(1)), audio * 1000 / 48000 + 40) << e;
  }
  EXPECT_EQ(progress.indeterminate, 0);
  EXPECT_DOUBLE_EQ(progress.progress.back(), 1.0);
  // The loop leaves the target holding placeholders only.
  EXPECT_EQ(f.target.frameSource.get(), GetSharedNullFrameSource());
  EXPECT_EQ(f.target.audioSource.get(), GetSilentAudioSource());
  EXPECT_NE(f.target.videoWriter.get(), f.writer);
  // The stamp of the last frame, 249 x 40 ms, not the 10000 ms length of the source.
  EXPECT_DOUBLE_EQ(f.target.finalDuration, 9960.0);
}

TEST(ExportFrameLoop, UnknownLengthShowsIndeterminateProgressAndEndsWithTheSource) {
  LLoopFixture f(30, 30.0, kFrameLengthUnknown, 0, 0);
  LTestProgress progress;
  EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
  EXPECT_EQ(progress.status, u"Converting video file...");
  EXPECT_EQ(progress.indeterminate, 1);
  EXPECT_EQ(f.writer->times.size(), 30u);
}

TEST(ExportFrameLoop, TimeLimitStopsVideoAtTheFirstFrameAtOrAfterIt) {
  for (bool stopAtEnd : {true, false}) {
    LLoopFixture f(250, 25.0, 10000, 48000, 480000);
    f.target.timeLimitMs = 5000;
    f.target.stopAtSourceEnd = stopAtEnd;
    LTestProgress progress;
    ASSERT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
    // At 40 ms a frame, 5000 ms is the stamp of frame 125, so the frame exactly at the limit is
    // still written.
    EXPECT_EQ(f.writer->times.back(), 5000);
    // With stopAtSourceEnd the audio ends at the limit as well, 5 s x 48000 = 240000 frames;
    // without it the whole 10 s of audio are written.
    EXPECT_EQ(f.audioSink->framesWritten, stopAtEnd ? 240000 : 480000) << stopAtEnd;
  }
}

TEST(ExportFrameLoop, AFrameNotLaterThanTheOneBeforeIsDroppedAndNoted) {
  LLoopFixture f(4, 25.0, 160, 0, 0);
  // Replaces the even 40 ms stamps; the third frame repeats stamp 40 and is the one to be dropped.
  f.video->times = {0, 40, 40, 80};
  LTestProgress progress;
  EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
  EXPECT_EQ(f.writer->times, (std::vector<int64_t>{0, 40, 80}));
  EXPECT_EQ(f.target.nonIncreasingStamps, 1);
}

TEST(ExportFrameLoop, ALiveAudioStreamThatStallsEndsTheTailAfterThreeSecondsOfWaits) {
  // The audio holds 24000 frames, half of the one-second video, so a live source runs dry while
  // the loop still wants its tail.
  LLoopFixture f(25, 25.0, 1000, 48000, 24000);
  f.audio->live = true;
  f.target.stopAtSourceEnd = 0;
  LTestProgress progress;
  EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
  // The loop gives up after 100 waits in a row without new audio: 100 x 30 ms = 3 s.
  EXPECT_EQ(progress.waits, 100);  // 30 ms each
  EXPECT_EQ(f.audioSink->framesWritten, 24000);
}

TEST(ExportFrameLoop, AStalledConversionSourceEndsNormallyAfter300EmptyReads) {
  // A source with no frames but a length of 1000 ms never delivers, so the loop has nothing but
  // empty reads to count.
  LLoopFixture f(0, 25.0, 1000, 0, 0);
  f.target.waitWithoutLimit = 0;
  f.target.stopAtSourceEnd = 0;
  LTestProgress progress;
  EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
  EXPECT_EQ(f.video->reads, 300);
}

TEST(ExportFrameLoop, CancelRefusalAndMissingSourceGiveTheirResults) {
  {
    LLoopFixture f(250, 25.0, 10000, 48000, 480000);
    LTestProgress progress;
    progress.cancelAfter = 20;
    EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 1);
    EXPECT_LT(f.writer->times.size(), 250u);
    EXPECT_EQ(f.target.audioSource.get(), GetSilentAudioSource());
  }
  {
    LLoopFixture f(250, 25.0, 10000, 0, 0);
    f.writer->refuseAfter = 3;
    LTestProgress progress;
    EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 2);
    EXPECT_EQ(f.target.writerFailed, 1);
  }
  {
    // A target nobody filled holds no usable frame source, which gives the failure result 2
    // instead of a crash.
    LExportTarget target;
    LTestProgress progress;
    EXPECT_EQ(RunVideoConversion(progress, target, nullptr), 2);
  }
  {
    // A source that breaks down half-way fails the export rather than
    // ending it early as if complete.
    struct LBreaking : LTestFrameSource {
      using LTestFrameSource::LTestFrameSource;
      // Delivers three frames through the base class, then turns itself into a null source and
      // reports no frame. The loop has to tell this from a normal end, hence result 2 with three
      // frames written.
      bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
        if (reads == 3) {
          BecomeNull(kFrameNullConversion);
          return false;
        }
        return LTestFrameSource::ReadFrame(sink, frame, waitMs);
      }
    };
    LLoopFixture f(0, 25.0, 400, 0, 0);
    // Replaces the fixture's own source, so f.video no longer points to the one the loop reads.
    f.target.frameSource.Attach(new LBreaking(32, 16, 25.0, 10, 400));
    LTestProgress progress;
    EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 2);
    EXPECT_EQ(f.writer->times.size(), 3u);
  }
}

TEST(ExportFrameLoop, FramesAreConvertedToTheWritersPixelFormat) {
  LLoopFixture f(3, 25.0, 120, 0, 0);
  // The source keeps its own format; only the writer's is changed, so the loop has to convert
  // before it writes.
  f.writer->format.image.Set(kPixelBgr24, 32, 16);
  LTestProgress progress;
  EXPECT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
  EXPECT_EQ(f.writer->formats, (std::vector<int32_t>{kPixelBgr24, kPixelBgr24, kPixelBgr24}));
}

TEST(ExportFrameLoop, PositionTextAndFraction) {
  LTestProgress progress;
  struct LLine : LTestProgress {
    std::u16string line1;
    void SetText(const char16_t* text, int32_t line) override {
      if (line == 1) line1 = text;
    }
  } sink;
  // 3723004 ms is 3600000 + 120000 + 3000 + 4, shown as 01:02:03.004, and half of 7446008.
  EXPECT_DOUBLE_EQ(ShowVideoPosition(sink, 3723004, 7446008), 0.5);
  EXPECT_EQ(sink.line1, u"Video position: 01:02:03.004");
  // A position past the end is held at 1.0 rather than returned as 9.0.
  EXPECT_DOUBLE_EQ(ShowVideoPosition(sink, 9000, 1000), 1.0);
}

}  // namespace

namespace {

uint64_t g_now = 0;
uint64_t StoppedClock() { return 0; }
// Moves on by 50 ms at each reading, so 100 ms have passed after two readings.
uint64_t SteppingClock() { return g_now += 50; }

// Restores the monotonic clock however the test ends.
struct LClockGuard {
  explicit LClockGuard(LExportClock clock) { SetExportClockForTesting(clock); }
  ~LClockGuard() { SetExportClockForTesting(nullptr); }
};

TEST(ExportFrameLoop, ProgressIsReportedAtMostEvery100ms) {
  {
    LClockGuard clock(StoppedClock);
    LLoopFixture f(50, 25.0, 2000, 0, 0);
    LTestProgress progress;
    ASSERT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
    // The opening position, one report at the first frame, the final 1.0.
    EXPECT_EQ(progress.progress.size(), 3u);
  }
  {
    LClockGuard clock(SteppingClock);
    LLoopFixture f(50, 25.0, 2000, 0, 0);
    LTestProgress progress;
    ASSERT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
    // The opening position and the final 1.0 make 2; the 50 frames add 25 more, as 100 ms pass
    // only once in two frames.
    EXPECT_EQ(progress.progress.size(), 2u + 25u);  // every second frame
  }
}

}  // namespace

namespace {

// Fills its first read, then leaves every later buffer untouched.
class LShortReadSource : public LTestAudioSource {
 public:
  using LTestAudioSource::LTestAudioSource;
  // Later reads leave the buffer as the caller passed it but still count its frames, so the source
  // seems to advance normally.
  void Read(float* buffer, int64_t frames) override {
    if (reads_++ == 0) LTestAudioSource::Read(buffer, frames);
    else position_ += frames;
  }
  // The base class knows only of the first read, so the frames skipped later are added to its
  // position.
  int64_t GetPosition() override { return LTestAudioSource::GetPosition() + position_; }

 private:
  int32_t reads_ = 0;
  int64_t position_ = 0;
};

TEST(ExportFrameLoop, AudioAShortReadLeftUnfilledIsSilenceNotThePreviousPiece) {
  LLoopFixture f(25, 25.0, 1000, 0, 0);
  auto* source = new LShortReadSource(48000, 2, 48000, 0.9f);
  f.target.audioSource = LAudioSourceRef(source);
  auto* sink = new LLogAudioSink(nullptr, 48000, 2);
  f.target.audioSink = LAudioSinkRef(sink);
  LAudioSinkRef keep(f.target.audioSink);
  LTestProgress progress;
  ASSERT_EQ(RunVideoConversion(progress, f.target, nullptr), 0);
  EXPECT_EQ(sink->framesWritten, 48000);
  // The first piece carries the level 0.9. If the loop reused its buffer without clearing it, that
  // level would still be in the last sample.
  EXPECT_EQ(sink->last, 0.0f);
}

}  // namespace

namespace {

TEST(FadeOutAudio, TheLastHalfSecondRampsToSilenceAtTheVideosEnd) {
  LAudioSourceRef tone(new LTestAudioSource(8000, 1, 20000, 1.0f));
  // At 8000 Hz the length of 16000 frames is 2 s and the ramp of 4000 is 0.5 s, so the fade starts
  // at frame 12000.
  LFadeOutAudioSource fade(tone, 16000, 4000);
  EXPECT_EQ(fade.GetLength(), 16000);
  std::vector<float> samples(16000);
  fade.Read(samples.data(), 16000);
  EXPECT_FLOAT_EQ(samples[11999], 1.0f);
  EXPECT_FLOAT_EQ(samples[12000], 1.0f);
  // Frame 14000 is 2000 of 4000 frames into the ramp, which gives the gain 0.5; at frame 15999 it
  // is 1/4000.
  EXPECT_FLOAT_EQ(samples[14000], 0.5f);
  EXPECT_NEAR(samples[15999], 0.0f, 0.001f);
  // A source shorter than the requested end keeps its own length and is not padded to 16000.
  LFadeOutAudioSource shorter(LAudioSourceRef(new LTestAudioSource(8000, 1, 100)), 16000, 4000);
  EXPECT_EQ(shorter.GetLength(), 100);
}

}  // namespace

/*
 * Checks what an export target holds before anyone fills it and in which order it lets go of its
 * parts. Reference counts show which placeholders are shared, and logging classes write their
 * destruction into one list that the order test compares. A last short test pins two fixed block
 * sizes.
 */
#include "audio/ExportTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/NoisyVoiceBlockSizes.h"

namespace {

// Filled by the destructors of all four logging classes, so a test must clear it before it creates
// any of them.
std::vector<std::string> gReleased;

class LoggedSource : public LAudioSource {
 public:
  ~LoggedSource() override { gReleased.push_back("audio source"); }
  void Read(float*, int64_t) override {}
  int64_t GetPosition() override { return 0; }
  int64_t GetLength() override { return 0; }
};

class LoggedSink : public LAudioSink {
 public:
  ~LoggedSink() override { gReleased.push_back("audio sink"); }
  void Write(const float*, int64_t) override {}
};

class LoggedFrameSource : public LFrameSource {
 public:
  ~LoggedFrameSource() override { gReleased.push_back("frame source"); }
  bool ReadFrame(LProgressSink&, LVideoFrame&, uint32_t) override { return false; }
  bool Seek(int64_t) override { return false; }
};

class LoggedFrameSink : public LFrameSink {
 public:
  ~LoggedFrameSink() override { gReleased.push_back("video writer"); }
  bool PutFrame(const LVideoFrame&) override { return false; }
};

TEST(LExportTarget, AnUnfilledTargetReleasesExactlyThePlaceholdersItMade) {
  LAudioSource* silent = GetSilentAudioSource();
  LFrameSource* emptyFrames = GetSharedNullFrameSource();
  // The placeholders are shared and may have other holders, so the counts are compared with these
  // starting values.
  int32_t silentRefs = silent->refCount.load(), frameRefs = emptyFrames->refCount.load();
  {
    LExportTarget target;
    EXPECT_EQ(target.frameSource.get(), emptyFrames);
    EXPECT_EQ(target.videoWriter->GetNullKind(), kFrameNullUnusable);
    EXPECT_EQ(target.audioSource.get(), silent);
    ASSERT_TRUE(target.audioSink);
    EXPECT_TRUE(target.audioSink->flags & kAudioSinkFailed);
    // Unlike the two shared sources, the failed sink belongs to this target alone, hence a count
    // of exactly 1.
    EXPECT_EQ(target.audioSink->refCount.load(), 1);
    EXPECT_EQ(silent->refCount.load(), silentRefs + 1);
    EXPECT_EQ(emptyFrames->refCount.load(), frameRefs + 1);
    EXPECT_EQ(target.exportValue, 0u);
    EXPECT_EQ(target.videoWriterPending, 1);
    EXPECT_EQ(target.settingByte, 0);
    for (uint8_t b : target.runSettings) EXPECT_EQ(b, 0);
  }
  EXPECT_EQ(silent->refCount.load(), silentRefs);
  EXPECT_EQ(emptyFrames->refCount.load(), frameRefs);
}

TEST(LExportTarget, ReleasesAudioSinkAudioSourceVideoWriterThenFrameSource) {
  gReleased.clear();
  {
    LExportTarget target;
    target.frameSource.Attach(new LoggedFrameSource);
    target.videoWriter.Attach(new LoggedFrameSink);
    target.audioSource = LAudioSourceRef(new LoggedSource);
    target.audioSink = LAudioSinkRef(new LoggedSink);
    // Replacing the placeholders must not destroy any of the new objects; they go only with the
    // target.
    EXPECT_TRUE(gReleased.empty());
  }
  EXPECT_EQ(gReleased, (std::vector<std::string>{"audio sink", "audio source", "video writer", "frame source"}));
}

TEST(NoisyVoiceBlockSizes, AreAlways1024And2048) {
  int32_t first = 0, second = 0;
  NoisyVoiceBlockSizes(&first, &second);
  EXPECT_EQ(first, 1024);
  EXPECT_EQ(second, 2048);
}

}  // namespace

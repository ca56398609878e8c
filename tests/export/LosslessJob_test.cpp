// A queued export job of a sequence that shows one H.264 file trimmed at
// both ends: asked for, the copy writes the file and the job's record says
// so; tried automatically with too small a copyable share, it gives up and
// the job encodes as usual.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "FrontDoubles.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "export/jobs/ExportJob.h"
#include "export/jobs/RunExportJob.h"
#include "export/lossless/LosslessPlan.h"
#include "export/lossless/LosslessRules.h"
#include "media/components/ComponentStore.h"
#include "media/open/ContainerOpen.h"
#include "project/Project.h"
#include "project/clips/VideoClip.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"
#include "project/sequence/Transition.h"

namespace {

std::string Source(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/lossless/" + name;
}

class LosslessJob : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallComponentStore(); }
  void SetUp() override { SetLosslessExport(RunLosslessExport); }
  void TearDown() override { SetLosslessExport(nullptr); }

  // A job whose sequence shows the file from inMs to outMs at time 0.
  void MakeJob(LExportJobData* job, int64_t inMs, int64_t outMs, int32_t mode, int64_t soundFrames = 0) {
    std::u16string source = U16(Source("lossless_h264.mp4"));
    auto* clip = new LVideoClip();
    clip->SetFilePath(source.c_str());
    clip->SetLength(6000);
    clip->SetOut(6000);
    project_.AddClip(clip);
    LSequence* sequence = project_.AddNewSequence();
    ASSERT_NE(sequence, nullptr);
    LHandle track = sequence->AddTrack(1);
    track_ = track;
    placed_ = sequence->AddClipToTrack(&project_, *clip, track, 0);
    LTrackClip* onTrack = project_.FindTrackClip(placed_);
    ASSERT_NE(onTrack, nullptr);
    onTrack->SetIn(inMs);
    onTrack->SetOut(outMs);
    onTrack->trimmed = true;
    onTrack->frameRates[0] = 25.0;  // what the media probe reports for the file
    sequence->UpdateLengthAfterNudge();
    sequence->SetOut(outMs - inMs);
    job->project.reset(nullptr);
    LExportJobInput input;
    input.project = &project_;
    input.video = OpenContainerVideoSource(source.c_str(), true);
    if (soundFrames) input.audio = LAudioSourceRef(new LTestAudioSource(48000, 2, soundFrames));
    input.settings = Mp4Settings();
    input.settings.frameRate = 25.0;
    input.destination.losslessMode = mode;
    SetPath(input.destination.filePath, folder_.Path("out.mp4"));
    export_ = std::make_unique<LExportJob>(input, 0, 0.0);
  }

  EncoderProgramsHere programs_;
  ScopedKeyStore keys_;
  ScratchFolder folder_;
  LProject project_;
  LHandle placed_ = 0;
  LHandle track_ = 0;
  std::unique_ptr<LExportJob> export_;
  LTestProgress progress_;
};

TEST_F(LosslessJob, AskedForTheCopyWritesTheFileAndTheRecordSaysSo) {
  LExportJobData unused;
  // Two seconds of sound under three of picture: silence fills the rest.
  MakeJob(&unused, 1000, 4000, 1, 96000);
  LExportJobData& job = export_->Data();
  ASSERT_EQ(RunExportJob(progress_, job), LJobResult::kDone)
      << (progress_.errors.empty() ? "" : U8(progress_.errors[0]));
  EXPECT_EQ(job.exportPath, kExportPathLosslessCopy);
  std::string output = folder_.Native("out.mp4");
  std::string frames = RunShell("ffprobe -v error -count_packets -select_streams v -show_entries "
                                "stream=nb_read_packets -of csv=p=0 '" + output + "'");
  EXPECT_EQ(frames, "75\n");
  std::string sound = RunShell("ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate,"
                               "channels,duration -of csv=p=0 '" + output + "'");
  ASSERT_EQ(sound.substr(0, 12), "aac,48000,2,") << sound;
  EXPECT_NEAR(std::atof(sound.c_str() + 12), 3.0, 0.1) << sound;
  EXPECT_EQ(RunShell("ffmpeg -nostdin -v error -i '" + output + "' -f null -"), "");
}

TEST_F(LosslessJob, AutomaticGivesUpSilentlyBelowItsShareAndTheJobEncodes) {
  LExportJobData unused;
  // From 300 ms: 0.7 s until the next key frame must be encoded, so only
  // 81 % could be copied.
  MakeJob(&unused, 300, 4000, 0);
  LExportJobData& job = export_->Data();
  ASSERT_EQ(RunExportJob(progress_, job), LJobResult::kDone)
      << (progress_.errors.empty() ? "" : U8(progress_.errors[0]));
  EXPECT_EQ(job.exportPath, kExportPathEncoded);
  EXPECT_TRUE(progress_.errors.empty());
}

TEST_F(LosslessJob, AnEffectKeepsTheSourceFromBeingCopied) {
  LExportJobData unused;
  MakeJob(&unused, 1000, 4000, 1);
  LExportJobData& job = export_->Data();
  LTrackClip* clip = job.project->FindTrackClip(placed_);
  ASSERT_NE(clip, nullptr);
  clip->GetEffectChain().speed = 2.0;
  EXPECT_EQ(RunLosslessExport(progress_, job, true), 2);
  ASSERT_EQ(progress_.errors.size(), 1u);
  EXPECT_EQ(progress_.errors[0].rfind(kLosslessSourceMessage, 0), 0u);
}

// A fade out over the clip's last second is encoded, the rest copied; a
// transition whose first clip is gone stops the copy with the message.
TEST_F(LosslessJob, TransitionsAreEncodedAndMustNameTheirClip) {
  LExportJobData unused;
  MakeJob(&unused, 1000, 4000, 1);
  LExportJobData& job = export_->Data();
  LTrack* track = job.project->FindTrack(track_);
  ASSERT_NE(track, nullptr);
  LTransition* fade = CreateTransition(kTransitionCrossFade);
  ASSERT_NE(fade, nullptr);
  fade->duration = 1000;
  fade = track->SetTransitionAfter(placed_, fade);
  ASSERT_NE(fade, nullptr);
  fade->SetClipB(0);
  ASSERT_EQ(RunLosslessExport(progress_, job, true), 0)
      << (progress_.errors.empty() ? "" : U8(progress_.errors[0]));
  std::string output = folder_.Native("out.mp4");
  std::string frames = RunShell("ffprobe -v error -count_packets -select_streams v -show_entries "
                                "stream=nb_read_packets -of csv=p=0 '" + output + "'");
  EXPECT_EQ(frames, "75\n");
  EXPECT_EQ(RunShell("ffmpeg -nostdin -v error -i '" + output + "' -f null -"), "");

  fade->SetClipA(placed_ + 1000);
  EXPECT_EQ(RunLosslessExport(progress_, job, true), 2);
  ASSERT_FALSE(progress_.errors.empty());
  EXPECT_EQ(progress_.errors.back().rfind(kLosslessSourceMessage, 0), 0u);
}

}  // namespace

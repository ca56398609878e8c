// Sound files of codecs with an encoder delay (MP3's LAME header, AAC's MP4
// edit list, Opus's pre-skip), each beside a video on the timeline and
// exported through the queue: a click at the 25th frame's time lands where
// the same click from a PCM WAV file lands, within a millisecond, and
// ffmpeg's decode of each file places it at that time. (The export's own AAC
// encoder delay shifts all of them alike.)
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"

namespace {

using namespace program_test;

// The time of the loudest sample, in seconds; -1 for no sound.
double ClickSeconds(const std::vector<float>& stereo) {
  size_t best = 0;
  for (size_t i = 0; i < stereo.size(); ++i)
    if (std::fabs(stereo[i]) > std::fabs(stereo[best])) best = i;
  return stereo.empty() || stereo[best] == 0.0f ? -1.0 : static_cast<double>(best / 2) / 48000.0;
}

class SoundPlacementExportTest : public ProgramExportFixture {};

TEST_F(SoundPlacementExportTest, ACodedSoundFileBesideAVideoExportsWithItsClickInPlace) {
  const struct {
    const char* name;
    const char* codec;
  } cases[] = {{"click.wav", "pcm_s16le"}, {"click.mp3", "libmp3lame"}, {"click.m4a", "aac"}, {"click.opus", "libopus"}};
  double pcmExport = -1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = World().folder.Native(c.name);
    ASSERT_TRUE(RunFfmpeg("-f lavfi -i \"aevalsrc='0.8*between(t,1,1.0005)':s=48000:d=2\" -ac 2 -c:a " +
                          std::string(c.codec) + " '" + source + "'"));
    EXPECT_NEAR(ClickSeconds(DecodeSound48k(source, out_.Native("source.f32"))), 1.0, 0.001);

    LProject project;
    LVideoClip* picture = Import(project, World().first);
    ASSERT_NE(picture, nullptr);
    LMediaImportRequest request;
    request.project = &project;
    SetPath(request.filePath, U16(source));
    LSilentProgressSink sink;
    ASSERT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0);
    LClip* sound = project.FindMediaClip(request.createdClip);
    ASSERT_NE(sound, nullptr);
    LSequence& s = *project.GetCurrentSequence();
    ASSERT_NE(s.AddClipToTrack(&project, *picture, TrackOf(s, kTrackVideo), 0), 0);
    ASSERT_NE(s.AddClipToTrack(&project, *sound, TrackOf(s, kTrackAudio), 0), 0);
    s.UpdateLength(false);

    const std::string file = out_.Native(std::string(c.name) + ".mp4");
    ASSERT_NE(Queue(project, file), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
    Notices();
    const double exported = ClickSeconds(DecodeSound48k(file, out_.Native("export.f32")));
    if (pcmExport < 0) {
      pcmExport = exported;
      EXPECT_NEAR(pcmExport, 1.0, 0.025);
    } else {
      EXPECT_NEAR(exported, pcmExport, 0.001);
    }
  }
}

}  // namespace

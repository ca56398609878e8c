// Effects of keying, text and speed through the whole program: a ".kqj"
// with Green Screen on the upper video track and a Simple Text Overlay is
// saved, loaded and exported, and the file shows the lower track through
// the keyed green with the text drawn; a clip under Speed Ramp exports at
// its effective speed, frames and sound as ffprobe counts them.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "effects/EffectTypes.h"
#include "effects/SpeedRampEffect.h"
#include "project/EffectFactory.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/TrackClip.h"

namespace {

using namespace program_test;

// Each test builds a project in memory, writes it as text, loads that text into a second project
// and exports the second one, so a setting lost in saving or loading shows in the exported file.
// Place fills the tracks that VideoTrack finds or makes, and effects go on the placed clips before
// SaveLoadExport runs. The tests then decode the exported file and judge its pixels, frame count
// and sound length. A test must set the project's path to the same name it hands to
// SaveLoadExport.
class KeyedSpeedExportTest : public ProgramExportFixture {
 protected:
  // The index-th video track, made when missing.
  LHandle VideoTrack(LSequence& s, int index) {
    // Only video tracks are counted, so audio tracks in between do not shift the index. With one
    // video track and index 1 the search ends at n = 1, the loop below adds one track and its
    // handle is returned.
    int n = 0;
    for (const LTrack* t = s.GetTracks(); t; t = t->next)
      if (t->GetKind() == kTrackVideo && n++ == index) return t->GetHandle();
    LHandle made = 0;
    while (n++ <= index) made = s.AddTrack(kTrackVideo);
    return made;
  }
  // The clip starts at time 0. With sound set, its linked clip goes on the audio track at 0 too,
  // so picture and sound start together. The placed clip is looked up again by its handle, and
  // callers check the result for null.
  LTrackClip* Place(LProject& project, LVideoClip& clip, LHandle track, bool sound) {
    LSequence& s = *project.GetCurrentSequence();
    const LHandle placed = s.AddClipToTrack(&project, clip, track, 0);
    EXPECT_NE(placed, 0);
    if (sound) {
      LClip* audio = project.FindMediaClip(clip.GetLinkedClip());
      EXPECT_NE(audio, nullptr);
      if (audio) EXPECT_NE(s.AddClipToTrack(&project, *audio, TrackOf(s, kTrackAudio), 0), 0);
    }
    s.UpdateLength(false);
    return static_cast<LTrackClip*>(s.FindTrack(track)->FindClip(placed));
  }
  // The file name comes back through a pointer because the ASSERT macros need a function returning
  // void. They leave only this function, so the caller must test HasFatalFailure before using the
  // file.
  void SaveLoadExport(LProject& project, const std::string& name, std::string* file) {
    LStringA text;
    ASSERT_TRUE(WriteProjectText(project, &text, true));
    // The text is written to the project's own path but loaded from the output folder under the
    // given name, so both must mean the same file.
    ASSERT_TRUE(SaveProjectText(project.projectPath, text));
    LProject loaded;
    LoadProject(out_.Native(name + ".kqj"), &loaded);
    ASSERT_FALSE(HasFatalFailure());
    *file = out_.Native(name + ".mp4");
    ASSERT_NE(Queue(loaded, *file), 0u);
    // The loaded project is a local, and the wait keeps it alive until the export reports its end.
    ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
    Notices();
  }
};

TEST_F(KeyedSpeedExportTest, GreenScreenOnTheUpperTrackAndTextReachTheFile) {
  const std::string blue = out_.Native("blue.mov"), green = out_.Native("green.mov");
  // The 4:4:4 pixel format keeps colour at full resolution, so the flat colours and the box's
  // edges are not blurred by chroma subsampling before the key sees them.
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=0x0000FF:size=320x240:rate=25:duration=1 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=1 -ac 2 -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv444p -c:a pcm_s16le '" + blue + "'"));
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i color=c=0x00FF00:size=320x240:rate=25:duration=1 -f lavfi -i "
                        "sine=frequency=660:sample_rate=48000:duration=1 -vf "
                        "drawbox=x=20:y=20:w=60:h=60:color=0xFF0000:t=fill -ac 2 -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv444p -c:a pcm_s16le '" + green + "'"));
  LProject project;
  SetPath(project.projectPath, out_.Path("keyed.kqj"));
  LVideoClip* lower = Import(project, blue);
  LVideoClip* upper = Import(project, green);
  ASSERT_TRUE(lower && upper);
  LSequence& s = *project.GetCurrentSequence();
  // Only the lower clip brings its sound; the upper one adds just its picture.
  ASSERT_NE(Place(project, *lower, VideoTrack(s, 0), true), nullptr);
  LTrackClip* top = Place(project, *upper, VideoTrack(s, 1), false);
  ASSERT_NE(top, nullptr);
  LEffect* key = CreateEffect(kEffectTypeGreenScreen);
  LEffect* text = CreateEffect(kEffectTypeSimpleTextOverlay);
  ASSERT_TRUE(key && text) << "the effect classes are registered at start-up";
  // %3D is an encoded equals sign, so each of these fields but the last holds a nested
  // value=number. The 0, 255, 0 among them match the 0x00FF00 the upper clip was made with.
  key->ReadParams("bg=value%3D20&fg=value%3D40&r=value%3D0&g=value%3D255&b=value%3D0&fe=value%3D0&mode=1");
  top->AppendEffect(key);
  top->AppendEffect(text);
  std::string file;
  SaveLoadExport(project, "keyed", &file);
  ASSERT_FALSE(HasFatalFailure());

  const std::vector<std::string> frames = DecodePictures(file);
  ASSERT_GE(frames.size(), 20u);
  const std::string& frame = frames[frames.size() / 2];
  // Pixels are three packed bytes, red, green, blue, for c = 0, 1, 2. The cast matters where char
  // is signed: a full 255 would otherwise read as -1.
  auto at = [&](int x, int y, int c) { return uint8_t(frame[(size_t(y) * kWidth + x) * 3 + c]); };
  // The keyed green shows the lower track's blue; the red box stays.
  EXPECT_LT(at(300, 10, 1), 40);
  EXPECT_GT(at(300, 10, 2), 200);
  // The box covers 20 to 79 both ways, so (50, 50) lies inside it and (300, 10) well outside. Low
  // blue here shows that the lower track does not shine through the red.
  EXPECT_GT(at(50, 50, 0), 200);
  EXPECT_LT(at(50, 50, 2), 60);
  // The text: pixels that are none of the three colours.
  int other = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int r = at(x, y, 0), g = at(x, y, 1), b = at(x, y, 2);
      // The limits of 60 and 190 leave room for the changes of lossy coding around pure 0 and 255.
      const bool isBlue = r < 60 && g < 60 && b > 190, isRed = r > 190 && g < 60 && b < 60;
      const bool isGreen = r < 60 && g > 190 && b < 60;
      other += !isBlue && !isRed && !isGreen;
    }
  EXPECT_GT(other, 100);
  // The upper bound fails a frame whose colours are wrong all over, which the lower bound alone
  // would take for text.
  EXPECT_LT(other, kWidth * kHeight / 2);
}

TEST_F(KeyedSpeedExportTest, SpeedRampExportsAtItsEffectiveSpeed) {
  const std::string source = out_.Native("four.mov");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=4 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=4 -ac 2 -c:v libx264 -preset ultrafast "
                        "-pix_fmt yuv420p -c:a pcm_s16le '" + source + "'"));
  LProject project;
  SetPath(project.projectPath, out_.Path("ramp.kqj"));
  LVideoClip* clip = Import(project, source);
  ASSERT_NE(clip, nullptr);
  LEffect* effect = CreateEffect(kEffectTypeSpeedRamp);
  auto* ramp = dynamic_cast<LSpeedRampEffect*>(effect);
  // The cast gives null both for a missing effect and for one of another class, so one check
  // covers both.
  ASSERT_NE(ramp, nullptr);
  ramp->speed.value = 200;
  LSequence& s = *project.GetCurrentSequence();
  LTrackClip* placed = Place(project, *clip, VideoTrack(s, 0), true);
  ASSERT_NE(placed, nullptr);
  // At 200 % the four seconds of source play in two on the time line, the
  // picture and its sound alike.
  LTrackClip* sound = s.FindTrack(TrackOf(s, kTrackAudio))->GetClips();
  ASSERT_NE(sound, nullptr);
  for (LTrackClip* c : {placed, sound}) {
    // Picture and sound each get an effect object of their own, the sound's being a clone with the
    // same speed.
    c->AppendEffect(c == placed ? effect : CloneEffect(*effect));
    c->in = 0;
    c->out = c->length = 2000;
  }
  // 2000 ms on the time line at 200 % use 2000 * 200 / 100 = 4000 ms of source, the whole file.
  EXPECT_EQ(placed->GetPlayedOut(), 4000);
  // Place worked out the sequence's length before the clips were trimmed, so it has to be done
  // again.
  s.UpdateLength(false);
  std::string file;
  SaveLoadExport(project, "ramp", &file);
  ASSERT_FALSE(HasFatalFailure());

  const std::string frames =
      RunFfprobe("-select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0", file);
  // Two seconds at 25 frames a second make 50. ffprobe counts the frames it really decodes, and an
  // empty answer turns into 0 and fails.
  EXPECT_NEAR(std::atof(frames.c_str()), 50.0, 2.0) << frames;
  const std::string heard = RunFfprobe("-select_streams a:0 -show_entries stream=duration -of csv=p=0", file);
  EXPECT_NEAR(std::atof(heard.c_str()), 2.0, 0.1) << heard;
  // The picture at 1.6 s is the source's at 3.2 s.
  const std::vector<std::string> got = DecodePictures(file), want = DecodePictures(source);
  // At 25 frames a second 1.6 s is frame 40 and 3.2 s is frame 80, so the lists need at least 41
  // and 81 entries.
  ASSERT_GE(got.size(), 41u);
  ASSERT_GE(want.size(), 81u);
  EXPECT_GT(Psnr(got[40], want[80]), 25.0);
  // Much of the test picture stays the same over time, so a good match alone proves little. The
  // frame must also be closer to source frame 80 than to frame 40, which normal speed would show.
  EXPECT_LT(Psnr(got[40], want[40]), Psnr(got[40], want[80]));
}

}  // namespace

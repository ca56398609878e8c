// A Count title over video and a pattern blank clip after it, saved in a
// ".kqj", opened and exported through the export queue: the title's last
// frame shows the end number as our own generator draws it, and the blank
// clip shows the tiled pattern.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../export/ExportHelpers.h"
#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "project/Project.h"
#include "project/clips/BlankClip.h"
#include "project/clips/TitleClips.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "text/PatternFrameSource.h"
#include "text/TitleResources.h"
#include "text/TitleSourceFactory.h"

namespace {

using namespace program_test;

class TitleClipExportTest : public ProgramExportFixture {};

// Describes both the saved title and the one drawn directly, so they count in the same way.
void DescribeCount(LCounterTitleClip* count) {
  // The name has 15 characters, so copying 16 brings the terminator along.
  std::char_traits<char16_t>::copy(count->font.face, u"Liberation Sans", 16);
  count->font.size = 40;
  count->font.style = 1;
  count->colour = 0xFFFFFF;
  count->start = 1;
  count->end = 10;
  count->out = count->length = kClipMs;
  // The animation lasts as long as the clip, so the count reaches 10 only at the clip's end, which
  // is why the test looks at the last frame.
  count->animationDuration = kClipMs;
}

// Our own sources draw at the size and rate of the exported file, so pixels and frame numbers
// correspond directly.
LVideoFormat Output() {
  LVideoFormat format;
  format.image.Set(kPixelBgra32, kWidth, kHeight);
  format.frameRate = kRate;
  return format;
}

// Frame n of the file as RGB rows.
std::string FrameOf(const std::string& mp4, int n, const std::string& out) {
  // The backslash reaches ffmpeg and keeps the comma inside the expression; a bare comma would
  // start the next filter. Frames count from 0. A failed run gives an empty string, which the
  // callers' size checks catch.
  if (!RunFfmpeg("-i '" + mp4 + "' -vf 'select=eq(n\\," + std::to_string(n) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                 out + "'"))
    return {};
  return ReadBytes(out);
}

TEST_F(TitleClipExportTest, TheCountEndsOnItsLastNumberAndThePatternIsTiled) {
  const std::string kqj = World().folder.Native("counted.kqj");
  {
    LProject project;
    SetPath(project.projectPath, World().folder.Path("counted.kqj"));
    LVideoClip* video = Import(project, World().first);
    ASSERT_NE(video, nullptr);
    LSequence& s = *project.GetCurrentSequence();
    const LHandle videoTrack = TrackOf(s, kTrackVideo);
    const LHandle titleTrack = s.AddTrack(kTrackVideo);
    ASSERT_NE(titleTrack, 0);
    ASSERT_NE(s.AddClipToTrack(&project, *video, videoTrack, 0), 0);
    auto* blank = new LBlankClip();
    blank->blankType = kBlankPattern;
    // Index 1 has to stay in step with the tile resource that the comparison at the end asks for,
    // one after the first.
    blank->patternIndex = 1;
    blank->patternScale = 1.0;
    blank->out = blank->length = kClipMs;
    project.ResolveClipFolder(&blank->folder, kClipBlank);
    project.AddClip(blank);
    // The blank clip starts where the title ends, on the video's own track, so no title lies over
    // it.
    ASSERT_NE(s.AddClipToTrack(&project, *blank, videoTrack, kClipMs), 0);
    auto* count = static_cast<LCounterTitleClip*>(CreateTitleClip(kTitleCount));
    // A null result stays null through the static_cast, so this check still catches a failed
    // creation.
    ASSERT_NE(count, nullptr);
    DescribeCount(count);
    project.ResolveClipFolder(&count->folder, kClipTitle);
    project.AddClip(count);
    ASSERT_NE(s.AddClipToTrack(&project, *count, titleTrack, 0), 0);
    s.UpdateLength(false);
    LStringA file;
    WriteProjectText(project, &file, true);
    ASSERT_TRUE(SaveProjectText(U16(kqj).c_str(), file));
  }
  LProject project;
  LoadProject(kqj, &project);
  ASSERT_FALSE(HasFatalFailure());
  const std::string mp4 = out_.Native("counted.mp4");
  ASSERT_NE(Queue(project, mp4), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();

  // The title's last frame: where our generator's "10" is fully covered,
  // the file is white.
  const int lastTitleFrame = static_cast<int>(kClipMs * kRate / 1000) - 1;
  // Frames count from 0, hence the minus one: a clip of 2000 ms at 25 frames a second has 50
  // frames, and the last is number 49.
  const std::string titled = FrameOf(mp4, lastTitleFrame, out_.Native("titled.rgb"));
  ASSERT_EQ(titled.size(), size_t(kWidth) * kHeight * 3);
  LCounterTitleClip still(kTitleCount);
  DescribeCount(&still);
  LFrameSourcePtr generator = CreateTitleFrameSource(still, Output());
  LSilentProgressSink sink;
  LVideoFrame drawn;
  // Seek takes milliseconds, so the frame number is turned back into its start time: frame 49 at
  // 25 frames a second starts at 1960 ms.
  ASSERT_TRUE(generator->Seek(lastTitleFrame * 1000 / kRate));
  ASSERT_TRUE(generator->ReadFrame(sink, drawn, 0));
  ExpectWhiteUnderOpaqueInterior(drawn, titled, kWidth, kHeight);

  // A frame of the blank clip: our pattern source's picture, within the
  // codec's loss.
  const std::string patterned = FrameOf(mp4, lastTitleFrame + 10, out_.Native("pattern.rgb"));
  // Ten frames past the title's last one is the tenth frame of the blank clip, well clear of the
  // cut.
  ASSERT_EQ(patterned.size(), size_t(kWidth) * kHeight * 3);
  RegisterTitleResources();
  // The tile and the scale of 1.0 repeat what the saved blank clip was given.
  LFrameSourcePtr pattern = CreatePatternSource(Output(), kFirstPatternTileResource + 1, 1.0, true);
  LVideoFrame tiled;
  ASSERT_TRUE(pattern->ReadFrame(sink, tiled, 0));
  double difference = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) {
        // Our rows are BGRA with a stride, the file's are packed RGB. For c = 0, red, the offset
        // is 2 in our pixel and 0 in the file's; for c = 2, blue, it is 0 and 2.
        const uint8_t ours = tiled.buffer.GetBits()[y * tiled.buffer.stride0 + x * 4 + 2 - c];
        const uint8_t theirs = static_cast<uint8_t>(patterned[(y * kWidth + x) * 3 + c]);
        difference += std::abs(int(ours) - int(theirs));
      }
  // This is the mean difference per colour byte, out of 255, so a few pixels may be far off at
  // hard edges as long as the picture as a whole agrees.
  EXPECT_LT(difference / (double(kWidth) * kHeight * 3), 6.0);
}

}  // namespace

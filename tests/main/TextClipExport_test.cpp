// A text clip over video, saved in a ".kqj", opened and exported through
// the export queue: the file's frames show the glyphs of our own still
// render of the same clip.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../export/ExportHelpers.h"
#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ColorFrameSource.h"
#include "frame/ImageBuffer.h"
#include "project/Project.h"
#include "project/clips/TextClip.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "text/TextOverlaySource.h"

namespace {

using namespace program_test;

class TextClipExportTest : public ProgramExportFixture {};

// Fills the clip that is saved and the one drawn directly, so the two pictures can differ only in
// the way they were made.
void Describe(LTextClip* text) {
  LRichText& d = text->document;
  d.Clear();
  d.SetFontName(0, u"Arial");
  d.SetColour(0, 0xFFFFFF);
  d.text.Assign(u"HIM");
  // All four runs start at character 0 and so cover the whole word. The font and colour runs carry
  // the slot numbers filled above, while size and bold carry the value itself.
  d.AddFormatRun(0, kRunFont, 0);
  d.AddFormatRun(0, kRunColour, 0);
  d.AddFormatRun(0, kRunSize, 60);
  d.AddFormatRun(0, kRunBold, 1);
  // A border or shadow would add opaque pixels that are not white, and the final comparison
  // expects white under the opaque ones.
  text->look.border = false;
  text->look.shadow = false;
}

TEST_F(TextClipExportTest, TheExportedFrameShowsTheGlyphsOfTheStillRender) {
  const std::string kqj = World().folder.Native("titled.kqj");
  LHandle textHandle = 0;
  {
    // The project that writes the file ends with this block, so the export below can draw only on
    // what was loaded back.
    LProject project;
    SetPath(project.projectPath, World().folder.Path("titled.kqj"));
    LVideoClip* video = Import(project, World().first);
    ASSERT_NE(video, nullptr);
    LSequence& s = *project.GetCurrentSequence();
    const LHandle videoTrack = TrackOf(s, kTrackVideo);
    // A track added after the first lies above it.
    const LHandle titleTrack = s.AddTrack(kTrackVideo);
    ASSERT_NE(titleTrack, 0);
    ASSERT_NE(s.AddClipToTrack(&project, *video, videoTrack, 0), 0);
    auto* text = new LTextClip();
    Describe(text);
    text->out = text->length = kClipMs;
    project.ResolveClipFolder(&text->folder, kClipText);
    project.AddClip(text);
    // The handle is kept outside the block because it has to find the same clip in the reopened
    // project.
    textHandle = text->GetHandle();
    ASSERT_NE(s.AddClipToTrack(&project, *text, titleTrack, 0), 0);
    s.UpdateLength(false);
    LStringA file;
    WriteProjectText(project, &file, true);
    ASSERT_TRUE(SaveProjectText(U16(kqj).c_str(), file));
  }
  LProject project;
  LoadProject(kqj, &project);
  // An ASSERT that fails inside a helper leaves only the helper, so the test has to ask for it and
  // stop here itself.
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NE(project.FindMediaClip(textHandle), nullptr);
  const std::string mp4 = out_.Native("titled.mp4");
  ASSERT_NE(Queue(project, mp4), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  Notices();
  const std::string got = out_.Native("got.rgb");
  ASSERT_TRUE(RunFfmpeg("-i '" + mp4 + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + got + "'"));
  const std::string frame = ReadBytes(got);
  // rgb24 rows are packed without padding, three bytes a pixel, so one whole frame has exactly
  // this size. The comparison below relies on it.
  ASSERT_EQ(frame.size(), size_t(kWidth) * kHeight * 3);

  // Our own still render of the clip's document and look on transparent frames.
  LTextClip still;
  Describe(&still);
  LVideoFormat format;
  format.image.Set(kPixelBgra32, kWidth, kHeight);
  format.frameRate = kRate;
  LColorAlpha clear;
  // With a fully transparent background, any opaque pixel in the still belongs to a glyph.
  clear.alpha = 0;
  LFrameSourcePtr background(new LColorAlphaFrameSource(format, clear, kClipMs, false));
  LFrameSourcePtr overlay = CreateTextOverlaySource(background, still.document, still.look);
  LSilentProgressSink sink;
  LVideoFrame drawn;
  ASSERT_TRUE(overlay->ReadFrame(sink, drawn, 0));
  ExpectWhiteUnderOpaqueInterior(drawn, frame, kWidth, kHeight);
}

}  // namespace

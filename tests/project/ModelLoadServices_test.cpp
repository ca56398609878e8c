// The project model's own answers to the project file readers: a project
// written with subtitle channels and cues, text and blank clips reads back
// into the same objects.
#include "project/ModelLoadServices.h"

#include <gtest/gtest.h>

#include <string>

#include "ProjectLoadDoubles.h"
#include "project/clips/BlankClip.h"
#include "project/clips/TextClip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

class ModelLoadServicesTest : public ProjectLoadTest {
 protected:
  void SetUp() override {
    ProjectLoadTest::SetUp();
    // Comes after the base SetUp so that the model's own services are the ones in force when the
    // test body reads a project.
    SetProjectLoadServices(&model);
  }
  // Registered by pointer, so it has to live for as long as the test reads projects.
  LModelLoadServices model;
};

// Builds a project in memory, writes it as text and reads that text into a second project, so what
// is found there came through the text. Handles taken before the write must find the same clips
// afterwards, which holds only if the reader keeps the handles of the file.
TEST_F(ModelLoadServicesTest, SubtitlesAndGeneratedClipsReadBack) {
  LProject written;
  LSequence& s = *written.GetCurrentSequence();
  s.GetMainSubtitleTrack().name.Assign(u"Main");
  auto* channel = new LSubtitleTrack();
  channel->name.Assign(u"Second");
  const LHandle channelHandle = channel->handle;
  LSubtitleTrack* list = channel;
  s.AppendSubtitleChannels(list);
  auto* cue = new LSubtitleClip();
  cue->offset = 2500;
  cue->length = cue->out = 1500;
  cue->style.Text.Assign(u"Hello there");
  const LHandle cueHandle = cue->GetHandle();
  ASSERT_TRUE(s.AddSubtitleClipToTrack(channelHandle, cue));
  auto* blank = new LBlankClip();
  blank->colour = 77;
  // The folder is picked by clip type and filled in before AddClip hands the clip to the project.
  written.ResolveClipFolder(&blank->folder, kClipBlank);
  written.AddClip(blank);
  auto* text = new LTextClip();
  text->look.scrollingMode = 2;
  written.ResolveClipFolder(&text->folder, kClipText);
  written.AddClip(text);
  const LHandle blankHandle = blank->GetHandle(), textHandle = text->GetHandle();

  LStringA file;
  BuildProjectText(written, &file, false);
  LProject read;
  // A result of 0 is success; the checks below make sense only after a complete read.
  ASSERT_EQ(Read(read, std::string(file.c_str(), file.length)), 0);
  const LSequence& back = *read.GetCurrentSequence();
  EXPECT_EQ(std::u16string(back.GetMainSubtitleTrack().name.c_str()), u"Main");
  ASSERT_NE(back.GetSubtitleChannels(), nullptr);
  EXPECT_EQ(std::u16string(back.GetSubtitleChannels()->name.c_str()), u"Second");
  // The channel is found by the handle it has after the read, while the cue must still answer to
  // the handle it had before the write.
  const LSubtitleClip* readCue = back.FindSubtitleClip(back.GetSubtitleChannels()->handle, cueHandle);
  ASSERT_NE(readCue, nullptr);
  EXPECT_EQ(readCue->GetOffset(), 2500);
  EXPECT_EQ(readCue->GetOut(), 1500);
  EXPECT_EQ(std::u16string(readCue->Text().c_str()), u"Hello there");

  // The cast checks the class as well: a clip with the right handle but of another class gives
  // null and fails the next assertion.
  const auto* readBlank = dynamic_cast<const LBlankClip*>(read.FindMediaClip(blankHandle));
  ASSERT_NE(readBlank, nullptr);
  EXPECT_EQ(readBlank->colour, 77u);
  const auto* readText = dynamic_cast<const LTextClip*>(read.FindMediaClip(textHandle));
  ASSERT_NE(readText, nullptr);
  EXPECT_EQ(readText->look.scrollingMode, 2);
}

}  // namespace

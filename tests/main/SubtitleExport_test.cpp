// A project with styled subtitle cues, saved as a ".kqj", opens through the
// program's open and load stages; its export through the queue carries the
// cue's text on the frames of the cue's time and nowhere else (against the
// same export without the subtitle layer); saved again, every style key of
// the cue is kept.
#include <string>

#include <gtest/gtest.h>

#include "../base/HandBack.h"
#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "project/ClipSwitches.h"
#include "project/Project.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"
#include "render/SequenceFrameSource.h"

namespace {

using namespace program_test;

// Builds a project in memory, writes it out as text, loads that file into a second project and
// exports this one twice, with the subtitle layer on and off. The two files are decoded and
// compared picture by picture, so whatever differs comes from the cue. The loaded project is then
// written once more and its text searched for the style keys. Both exports share the fixture's
// queue, list and notices, and run one after the other. The cue covers 500 to 1300 ms of the
// sequence.
constexpr int64_t kCueStart = 500, kCueLength = 800;

class SubtitleExportTest : public ProgramExportFixture {
 protected:
  // The record's switch-dependent keys travel, whatever this machine drew.
  void SetUp() override {
    ProgramExportFixture::SetUp();
    SetTextSwitchesForTesting(1, -1);
    SetSubtitleSwitchesForTesting(1, 1);
  }
  void TearDown() override {
    SetTextSwitchesForTesting(-1, -1);
    SetSubtitleSwitchesForTesting(-1, -1);
    ProgramExportFixture::TearDown();
  }

  // Serves as both the saved style and the expected one after loading, so a value changed here
  // must also change in the key list at the end of the test.
  static LTextStyle CueStyle() {
    LTextStyle s;
    s.Text.Assign(u"Subtitle text\r\nsecond line");
    s.TextColor = 0x00FFFF;  // yellow
    s.TextHeightPercent = 24;
    s.TextWeight = 700;
    s.TextBorder = true;
    s.TextBorderColor = 0x000000;
    s.TextBorderScale = 0.1f;
    s.TextBackground = true;
    // Yellow as 0x00FFFF puts red in the low byte, which makes this a dark blue; the saved key
    // holds it in decimal, 8388608.
    s.TextBackColor = 0x800000;
    s.TextBackOpacity = 200;
    s.TextItalic = true;
    s.SetFace(u"DejaVu Sans");
    s.TextVerticalAlign = 2;
    s.TextHorizontalAlign = 1;
    return s;
  }

  // Returns an empty string when the import fails, which the caller must check. Later failures are
  // only recorded, and the path is still returned.
  std::string SaveProject(const std::string& name) {
    LProject project;
    const std::u16string path = World().folder.Path(name);
    SetPath(project.projectPath, path);
    LVideoClip* clip = Import(project, World().first);
    if (!clip) return "";
    LSequence& s = *project.GetCurrentSequence();
    EXPECT_NE(s.AddClipToTrack(&project, *clip, TrackOf(s, kTrackVideo), 0), 0);
    auto* cue = new LSubtitleClip(CueStyle());
    cue->SetOffset(kCueStart);
    // The out point counts from the cue's own start, not the sequence's: it is 800 here, not 1300.
    cue->length = cue->out = kCueLength;
    cue->hmargin = 5;
    cue->vmargin = 8;
    s.AddMainSubtitleClip(cue);
    s.UpdateLength(false);
    LStringA text;
    WriteProjectText(project, &text, true);
    EXPECT_TRUE(SaveProjectText(path.c_str(), text));
    return World().folder.Native(name);
  }

  // The export command's job with the subtitle layer drawn or not.
  void Export(LProject& project, const std::string& file, int32_t subtitles) {
    LSequence& s = *project.GetCurrentSequence();
    LVideoFormat format;
    format.image.Set(kPixelBgra32, kWidth, kHeight);
    format.frameRate = kRate;
    LSequenceSourceOptions options;
    options.subtitles = subtitles;
    LExportJobInput input;
    input.project = &project;
    input.video = LFrameSourcePtr(new LSequenceFrameSource(s, project, format, options));
    input.audio = s.CreateAudioSourceWithFormat(&project, 0, 48000, 2);
    input.settings = Mp4Settings();
    input.settings.frameRate = kRate;
    SetPath(input.destination.filePath, U16(file));
    ASSERT_NE(QueueExport(queue_, list_, input, 0, 0), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
    Notices();
  }
};

// Pixels of two pictures that differ by more than a coding error.
int DifferentPixels(const std::string& a, const std::string& b) {
  int n = 0;
  // Three bytes make a pixel; the bounds stop at the shorter picture and skip an incomplete last
  // pixel.
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    int d = 0;
    // Takes the largest channel difference, so a pixel off by 40 in one channel is not counted and
    // one off by 50 is. Without the uint8_t cast, bytes above 127 could turn negative where char
    // is signed.
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(uint8_t(a[i + k])) - int(uint8_t(b[i + k]))));
    n += d > 48;
  }
  return n;
}

TEST_F(SubtitleExportTest, StyledCuesShowInTheExportAtTheirTimesAndKeepTheirKeys) {
  const std::string kqj = SaveProject("cues.kqj");
  ASSERT_FALSE(kqj.empty());
  LProject project;
  LoadProject(kqj, &project);
  // A fatal assertion inside a helper ends only that helper, so the test has to ask before it uses
  // the project.
  ASSERT_FALSE(HasFatalFailure());
  LSequence& s = *project.GetCurrentSequence();
  const auto* cue = static_cast<const LSubtitleClip*>(s.GetMainSubtitleTrack().clips);
  ASSERT_NE(cue, nullptr);
  EXPECT_EQ(cue->GetOffset(), kCueStart);
  EXPECT_EQ(cue->GetOut(), kCueLength);
  EXPECT_TRUE(cue->style == CueStyle());
  EXPECT_EQ(cue->hmargin, 5);
  EXPECT_EQ(cue->vmargin, 8);

  const std::string with = out_.Native("with.mp4"), without = out_.Native("without.mp4");
  Export(project, with, 1);
  Export(project, without, 0);
  const auto a = DecodePictures(with), b = DecodePictures(without);
  // Equal counts let one index serve both lists, and the minimum below keeps the loop from passing
  // on too few pictures.
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 45u);
  const int64_t frameMs = static_cast<int64_t>(1000 / kRate);
  for (size_t i = 0; i < a.size(); ++i) {
    const int64_t t = static_cast<int64_t>(i) * frameMs;
    const int changed = DifferentPixels(a[i], b[i]);
    // Two frames on either side of each cue edge go unchecked, leaving room for rounding of frame
    // times. With 40 ms frames, text is required from 580 to before 1220 ms and forbidden before
    // 420 and from 1380 ms on.
    if (t >= kCueStart + 2 * frameMs && t + 2 * frameMs < kCueStart + kCueLength)
      EXPECT_GT(changed, 300) << "no text at " << t << " ms";
    else if (t + 2 * frameMs < kCueStart || t >= kCueStart + kCueLength + 2 * frameMs)
      EXPECT_LT(changed, 30) << "text at " << t << " ms";
  }

  LStringA again;
  ASSERT_TRUE(WriteProjectText(project, &again, true));
  const std::string text(again.c_str(), again.length);
  // The ampersands around a key pin the whole value, so height=240 would not pass for height=24.
  // Keys that CueStyle leaves unset, such as shadow and charset, check that defaults are written
  // too.
  for (const char* key : {"&color=65535&", "&shadow=0&", "&backgroundcolor=8388608&", "&backgroundopacity=200&",
                          "&usebackground=1&", "&usefullbackground=0&", "&bordercolor=0&", "&borderscale=0.100000&",
                          "&useborder=1&", "&height=24&", "&weight=700&", "&underline=0&", "&italic=1&",
                          "&face=DejaVu%20Sans&", "&strikeout=0&", "&charset=0&", "&outline=0&",
                          "&outlinescale=0.100000&", "&valign=2&", "&halign=1&", "&hmargin=5&", "&vmargin=8&",
                          "&text=Subtitle%20text%0D%0Asecond%20line"})
    EXPECT_NE(text.find(key), std::string::npos) << key;
}

}  // namespace

// A picture clip in each still format the image front reads (BMP, GIF,
// JPEG, PNG, TIFF) reaches an export through the program's registrations
// alone: imported, saved as a ".kqj" project, opened, loaded and exported to
// MP4. ffmpeg's decode of a frame inside each clip must match ffmpeg's own
// decode of that picture scaled to the output, and not the others.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "base/text/Strings.h"
#include "project/clips/ImageClip.h"
#include "project/file/ProjectFileWriter.h"

namespace {

using namespace program_test;

// Clip i covers i * 1000 to (i + 1) * 1000 ms on the track. SaveProject lays the clips out with
// this length and the test computes its sample frames from it, so both must use the same constant.
constexpr int64_t kEachMs = 1000;
// Works as a limit in both directions: a frame must reach it against its own picture and stay
// below it against each other picture.
constexpr double kEncoderErrorDb = 33.0;

struct FormatPicture {
  const char* extension;
  const char* from;
  const char* to;
};
// The order here is the order on the track, and the index picks the frame to compare. A new entry
// needs a colour pair far from the others, or the cross comparison at the end of the test fails.
constexpr FormatPicture kFormats[] = {
    {"bmp", "red", "yellow"}, {"gif", "blue", "white"}, {"jpg", "green", "black"},
    {"png", "magenta", "cyan"}, {"tif", "orange", "navy"},
};

std::string PicturePath(const FormatPicture& f) { return World().folder.Native(std::string("format.") + f.extension); }

// The static local runs the tools once per process and keeps the result, including a failure.
// After the first failed command, ok short-circuits the remaining ones.
bool MakePictures() {
  static const bool made = [] {
    bool ok = true;
    for (const FormatPicture& f : kFormats) {
      // ffmpeg's GIF carries a disposal method, which makes it an animation
      // to the import; ImageMagick writes the plain still.
      const bool gif = std::string(f.extension) == "gif";
      // The GIF goes through a lossless intermediate, "format.gif.png", whose name does not
      // collide with the PNG case's own "format.png".
      const std::string made = gif ? PicturePath(f) + ".png" : PicturePath(f);
      ok = ok && RunFfmpeg(std::string("-f lavfi -i gradients=size=160x120:c0=") + f.from + ":c1=" + f.to +
                           ":x0=0:y0=0:x1=159:y1=119 -frames:v 1 '" + made + "'");
      if (gif) ok = ok && std::system(("convert '" + made + "' '" + PicturePath(f) + "'").c_str()) == 0;
    }
    return ok;
  }();
  return made;
}

// Every call writes the same scratch file, so the bytes are read back before the next decode. A
// failed run gives an empty string, which the caller's size check catches for the expected
// pictures.
std::string DecodeRgb(const std::string& input, const std::string& filter) {
  const std::string out = World().folder.Native("format-frame.rgb");
  if (!RunFfmpeg("-i '" + input + "' -vf '" + filter + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + out + "'"))
    return "";
  return ReadBytes(out);
}

class PictureFormatsExportTest : public ProgramExportFixture {
 protected:
  // Returns the project file's path, or an empty string when a picture did not import as a still;
  // the caller has to test for that, since the failures recorded here do not end the test.
  std::string SaveProject() {
    LProject project;
    const std::u16string path = World().folder.Path("formats.kqj");
    SetPath(project.projectPath, path);
    LSequence& s = *project.GetCurrentSequence();
    const LHandle track = TrackOf(s, kTrackVideo);
    int64_t position = 0;
    for (const FormatPicture& f : kFormats) {
      LMediaImportRequest request;
      request.project = &project;
      SetPath(request.filePath, U16(PicturePath(f)));
      LSilentProgressSink sink;
      EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0) << f.extension;
      LClip* clip = project.FindMediaClip(request.createdClip);
      if (!clip || clip->GetType() != kClipImage) {
        ADD_FAILURE() << f.extension << " was not imported as a picture";
        return "";
      }
      int32_t w = 0, h = 0;
      clip->GetDimensions(&w, &h);
      EXPECT_EQ(w, 160) << f.extension;
      EXPECT_EQ(h, 120) << f.extension;
      // The clip's range is set before it is placed and equals the step added to position, so the
      // clips lie end to end without gaps.
      clip->in = 0;
      clip->out = clip->length = kEachMs;
      EXPECT_NE(s.AddClipToTrack(&project, *clip, track, position), 0);
      position += kEachMs;
    }
    s.UpdateLength(false);
    LStringA text;
    WriteProjectText(project, &text, true);
    EXPECT_TRUE(SaveProjectText(path.c_str(), text));
    return World().folder.Native("formats.kqj");
  }
};

TEST_F(PictureFormatsExportTest, EachFormatsPictureExportsWithItsPixels) {
  ASSERT_TRUE(MakePictures()) << "ffmpeg could not make the pictures";
  const std::string kqj = SaveProject();
  ASSERT_FALSE(kqj.empty());
  LProject project;
  LoadProject(kqj, &project);
  // A fatal assertion inside LoadProject only leaves that helper, so the test has to ask for it
  // before going on.
  ASSERT_FALSE(HasFatalFailure());

  const std::string file = out_.Native("formats.mp4");
  ASSERT_NE(Queue(project, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  ASSERT_EQ(Notices().back(), kExportNoticeFinished);

  std::vector<std::string> expected;
  std::vector<std::string> frames;
  const std::string scale = "scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + ":flags=bicubic";
  for (size_t i = 0; i < std::size(kFormats); ++i) {
    expected.push_back(DecodeRgb(PicturePath(kFormats[i]), scale));
    ASSERT_EQ(expected.back().size(), static_cast<size_t>(kWidth * kHeight * 3)) << kFormats[i].extension;
    // Takes the middle of the clip, well away from the cuts. At 25 frames per second, i = 2 gives
    // 2500 * 25 / 1000 = 62, inside that clip's frames 50 to 74.
    const int64_t index = (static_cast<int64_t>(i) * kEachMs + kEachMs / 2) * static_cast<int64_t>(kRate) / 1000;
    // The backslash reaches ffmpeg, where it keeps the comma inside eq() from ending the filter.
    frames.push_back(DecodeRgb(file, "select=eq(n\\," + std::to_string(index) + ")"));
    EXPECT_GE(Psnr(frames.back(), expected.back()), kEncoderErrorDb) << kFormats[i].extension;
  }
  // Without this pass, a limit loose enough to accept a wrong picture would go unnoticed.
  for (size_t i = 0; i < frames.size(); ++i)
    for (size_t k = 0; k < expected.size(); ++k)
      if (i != k) EXPECT_LT(Psnr(frames[i], expected[k]), kEncoderErrorDb) << kFormats[i].extension << " / " << kFormats[k].extension;
}

}  // namespace

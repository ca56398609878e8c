// Pictures reach an export through the program's registrations alone: a
// PNG picture clip (imported, smaller than the output), an image-list clip
// of three PNG files and a video clip, saved as a ".kqj" project, opened and
// loaded, and exported to MP4 through the queue. ffmpeg's decode of a frame
// inside each clip must match the source picture scaled to the output the
// same way, within the encoder's error, and must not match the others.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "audio/ImageSequenceFile.h"
#include "base/text/Strings.h"
#include "project/clips/ImageClip.h"
#include "project/clips/ImageSequenceClip.h"
#include "project/file/ProjectFileWriter.h"

namespace {

using namespace program_test;

// Whole frames of the output everywhere, so each time names one frame.
constexpr double kListRate = 1.0;  // the image list: a second a picture
constexpr int64_t kListMs = 3000;
constexpr int64_t kPictureMs = 2000;
constexpr double kEncoderErrorDb = 35.0;

// The pictures, made once: smooth gradients in distinct colours, so that a
// frame matches its own picture closely and the others poorly.
struct Pictures {
  std::string picture;            // 160 x 120, scaled up by the sequence
  std::vector<std::string> list;  // the output's size
  std::string listFile;           // ".isq" naming them
  bool made = false;

  Pictures() {
    ScratchFolder& f = World().folder;
    picture = f.Native("picture.png");
    made = Gradient(picture, 160, 120, "red", "yellow");
    const char* colours[3][2] = {{"blue", "white"}, {"green", "black"}, {"magenta", "cyan"}};
    LStrList names;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "shot" + std::to_string(i) + ".png";
      list.push_back(f.Native(name));
      made = made && Gradient(list.back(), kWidth, kHeight, colours[i][0], colours[i][1]);
      names.Add(U16(name).c_str());
    }
    listFile = f.Native("shots.isq");
    made = made && WriteImageSequenceList(U16(listFile).c_str(), kListRate, names);
  }
  static bool Gradient(const std::string& path, int32_t w, int32_t h, const char* c0, const char* c1) {
    return RunFfmpeg("-f lavfi -i gradients=size=" + std::to_string(w) + "x" + std::to_string(h) + ":c0=" + c0 +
                     ":c1=" + c1 + ":x0=0:y0=0:x1=" + std::to_string(w - 1) + ":y1=" + std::to_string(h - 1) +
                     " -frames:v 1 '" + path + "'");
  }
};

Pictures& Made() {
  static Pictures pictures;
  return pictures;
}

// One frame as packed RGB at the output's size, decoded by ffmpeg; the
// filter picks and scales it. Empty when ffmpeg fails.
std::string DecodeRgb(const std::string& input, const std::string& filter) {
  const std::string out = World().folder.Native("frame.rgb");
  if (!RunFfmpeg("-i '" + input + "' -vf '" + filter + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + out + "'"))
    return "";
  return ReadBytes(out);
}

std::string FrameAt(const std::string& file, int64_t timeMs) {
  const int64_t index = timeMs * static_cast<int64_t>(kRate) / 1000;
  return DecodeRgb(file, "select=eq(n\\," + std::to_string(index) + ")");
}

std::string ScaledPicture(const std::string& file) {
  return DecodeRgb(file, "scale=" + std::to_string(kWidth) + ":" + std::to_string(kHeight) + ":flags=bicubic");
}

double Psnr(const std::string& a, const std::string& b) {
  if (a.empty() || a.size() != b.size()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i]);
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class PictureExportTest : public ProgramExportFixture {
 protected:
  // The registered import of one file; its clip.
  static LClip* ImportFile(LProject& project, const std::string& path) {
    LMediaImportRequest request;
    request.project = &project;
    SetPath(request.filePath, U16(path));
    LSilentProgressSink sink;
    EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0) << path;
    return project.FindMediaClip(request.createdClip);
  }

  // The picture, the image list and the first video, each imported, one after another on the
  // video track; saved beside the media. The project file's path.
  std::string SaveProject() {
    LProject project;
    const std::u16string path = World().folder.Path("pictures.kqj");
    SetPath(project.projectPath, path);

    LClip* picture = ImportFile(project, Made().picture);
    LClip* list = ImportFile(project, Made().listFile);
    if (!picture || picture->GetType() != kClipImage || !list || list->GetType() != kClipImageSequence) {
      ADD_FAILURE() << "the picture and the list were not imported as such";
      return "";
    }
    EXPECT_EQ(static_cast<LImageSequenceClip*>(list)->imageCount, 3u);
    EXPECT_EQ(list->GetLength(), kListMs);
    int32_t w = 0, h = 0;
    list->GetDimensions(&w, &h);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    // The bins give a picture its duration.
    picture->in = 0;
    picture->out = picture->length = kPictureMs;

    LVideoClip* video = Import(project, World().first);
    if (!video) return "";

    LSequence& s = *project.GetCurrentSequence();
    const LHandle track = TrackOf(s, kTrackVideo);
    int64_t position = 0;
    for (LClip* clip : {static_cast<LClip*>(picture), static_cast<LClip*>(list), static_cast<LClip*>(video)}) {
      EXPECT_NE(s.AddClipToTrack(&project, *clip, track, position), 0);
      position += clip->out - clip->in;
    }
    s.UpdateLength(false);
    LStringA text;
    WriteProjectText(project, &text, true);
    EXPECT_TRUE(SaveProjectText(path.c_str(), text));
    return World().folder.Native("pictures.kqj");
  }
};

TEST_F(PictureExportTest, PicturesAnImageListAndAVideoExportWithTheirPixels) {
  ASSERT_TRUE(Made().made) << "ffmpeg could not make the pictures";
  const std::string kqj = SaveProject();
  ASSERT_FALSE(kqj.empty());
  LProject project;
  LoadProject(kqj, &project);
  ASSERT_FALSE(HasFatalFailure());

  const std::string file = out_.Native("pictures.mp4");
  ASSERT_NE(Queue(project, file), 0u);
  ASSERT_TRUE(PumpUntil([&] { return Seen(kExportNoticeFinished); }, 120000));
  const std::vector<int32_t> kinds = Notices();
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), kExportNoticeFinished);

  // Each case: a time inside a clip and the picture it must show there.
  struct Case {
    const char* what;
    int64_t timeMs;
    std::string expected;
  };
  const std::vector<std::string> shots = {ScaledPicture(Made().list[0]), ScaledPicture(Made().list[1]),
                                          ScaledPicture(Made().list[2])};
  const std::string picture = ScaledPicture(Made().picture);
  const std::vector<Case> cases = {
      {"the picture clip", kPictureMs / 2, picture},
      {"the first listed picture", kPictureMs + 500, shots[0]},
      {"the second listed picture", kPictureMs + 1500, shots[1]},
      {"the third listed picture", kPictureMs + 2500, shots[2]},
      {"the video clip", kPictureMs + kListMs + 1000, FrameAt(World().first, 1000)},
  };
  std::vector<std::string> frames;
  for (const Case& c : cases) {
    ASSERT_EQ(c.expected.size(), static_cast<size_t>(kWidth * kHeight * 3)) << c.what;
    frames.push_back(FrameAt(file, c.timeMs));
    EXPECT_GE(Psnr(frames.back(), c.expected), kEncoderErrorDb) << c.what << " at " << c.timeMs << " ms";
  }
  // The measure tells the pictures apart: no frame matches another case's.
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t k = 0; k < cases.size(); ++k)
      if (i != k) EXPECT_LT(Psnr(frames[i], cases[k].expected), kEncoderErrorDb) << cases[i].what << " / " << cases[k].what;
}

TEST_F(PictureExportTest, AnImageListThatCannotBeReadIsRefusedAndAddsNothing) {
  ASSERT_TRUE(Made().made) << "ffmpeg could not make the pictures";
  ScratchFolder& f = World().folder;
  WriteBytes(f.Native("noise.isq"), std::string(512, '\x5a'));
  ASSERT_TRUE(WriteImageSequenceList(f.Path("empty.isq").c_str(), kListRate, LStrList()));
  LStrList outside;
  outside.Add(u"../shot0.png");
  ASSERT_TRUE(WriteImageSequenceList(f.Path("outside.isq").c_str(), kListRate, outside));
  auto clips = [](const LProject& project) {
    int32_t n = 0;
    for (const LClip* c = project.GetCurrentState()->clips; c; c = c->next) ++n;
    return n;
  };
  for (const char* name : {"noise.isq", "empty.isq", "outside.isq", "missing.isq"}) {
    LProject project;
    const int32_t before = clips(project);
    LMediaImportRequest request;
    request.project = &project;
    SetPath(request.filePath, f.Path(name));
    LSilentProgressSink sink;
    EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 2) << name;
    EXPECT_EQ(request.createdClip, 0) << name;
    EXPECT_EQ(clips(project), before) << name;
  }
}

}  // namespace

// Image sequences and still sources: numbered names from 000000, files that
// ffprobe and Pillow read, the sound file only when asked, clean-up of
// exactly what a cancelled export made, and still and image-list timing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/FileExport.h"
#include "export/front/ImageFiles.h"
#include "export/front/StillSources.h"
#include "frame/ImageFileType.h"

namespace {

// Copies one element more than the length, so the terminating zero is included. The field must
// have room for both.
void SetPath(char16_t* field, const std::string& path) {
  std::u16string wide = U16(path);
  std::char_traits<char16_t>::copy(field, wide.c_str(), wide.size() + 1);
}

// The order in which a folder lists its names is not fixed, so lists are sorted before they are
// compared.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImageSequenceExport, TenFramesAt25fpsBecomeNumberedImagesReadableByFfprobeAndPillow) {
  struct Case {
    int32_t kind;
    const char* extension;
    const char* codec;
  } cases[] = {{0, ".jpg", "mjpeg"}, {1, ".png", "png"}, {2, ".jp2", "jpeg2000"}, {4, ".tiff", "tiff"}};
  for (const Case& c : cases) {
    ScratchFolder scratch;
    std::string folder = scratch.Native("images");
    LExportContext context;
    context.destination = kDestinationImageSequence;
    SetPath(context.outputPath, folder);
    context.imageOptions.kind = c.kind;
    context.imageOptions.quality = 90;
    context.videoSource.Attach(new LTestFrameSource(64, 48, 25.0, 10, 400));
    // The context has sound, 19200 samples or 400 ms, but exportSound stays off. The exact list of
    // names below therefore proves that the flag decides, not the presence of audio.
    context.audioSource = LAudioSourceRef(new LTestAudioSource(48000, 2, 19200));
    LTestProgress progress;
    ASSERT_EQ(ExportToFile(progress, context), 0) << c.extension;
    std::vector<std::string> want;
    // Five zeros and one digit make the six-digit names, which works only while i stays below 10.
    for (int32_t i = 0; i < 10; ++i) want.push_back("00000" + std::to_string(i) + c.extension);
    EXPECT_EQ(Sorted(FolderNames(folder)), want) << "no sound file without the flag";
    // The finished export hands back a printf pattern for its images: %.6d pads to six digits, so
    // image 3 becomes 000003.
    EXPECT_EQ(std::u16string(context.imagePattern), U16(folder + "/%.6d" + c.extension));
    std::string probe = RunFfprobe("-show_entries stream=codec_name,width,height -of default=nw=1",
                                   folder + "/000003" + c.extension);
    EXPECT_NE(probe.find(std::string("codec_name=") + c.codec + "\nwidth=64\nheight=48"), std::string::npos)
        << probe;
    // Image.open reads little more than the header. The load() call forces Pillow to decode the
    // pixels, so damaged image data would show up.
    std::string pillow = RunShell("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + folder +
                                  "/000009" + c.extension + "'); im.load(); print(im.size)\"");
    EXPECT_EQ(pillow, "(64, 48)\n") << c.extension;
  }
}

TEST(ImageSequenceExport, TheSoundFlagWritesAWavThatFfprobeReads) {
  ScratchFolder scratch;
  std::string folder = scratch.Native("with sound");
  LExportContext context;
  context.destination = kDestinationImageSequence;
  SetPath(context.outputPath, folder);
  context.exportSound = true;
  context.videoSource.Attach(new LTestFrameSource(32, 32, 25.0, 10, 400));
  // The sound lasts 1 second and the pictures only 400 ms. The duration expected below is the full
  // second, so the sound is not cut to the length of the pictures.
  context.audioSource = LAudioSourceRef(new LTestAudioSource(48000, 2, 48000));
  LTestProgress progress;
  ASSERT_EQ(ExportToFile(progress, context), 0);
  std::string probe = RunFfprobe(
      "-show_entries stream=codec_name,sample_rate,channels -show_entries format=duration -of default=nw=1",
      folder + "/sound.wav");
  EXPECT_NE(probe.find("codec_name=pcm_s16le\nsample_rate=48000\nchannels=2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("duration=1.000000"), std::string::npos) << probe;
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + folder + "/sound.wav' -f null -"), "");
}

TEST(ImageSequenceExport, APercentInTheFolderNameIsNeverAFormat) {
  ScratchFolder scratch;
  // If the folder became part of a printf format, %s, %d and %n would each consume an argument,
  // and %n would even write to memory. Only the image number may be formatted.
  std::string folder = scratch.Native("100%s %d %n");
  LVideoFormat format;
  format.image.Set(kPixelBgra32, 16, 16);
  LImageSequenceSink sink(format, U16(folder).c_str(), LImageSequenceOptions{});
  LStringW name;
  sink.ImageName(12, &name);
  EXPECT_EQ(std::u16string(name.c_str()), U16(folder + "/000012.jpg"));
  // Six digits are the minimum width, not a limit: a seven-digit number keeps all its digits.
  sink.ImageName(1234567, &name);
  EXPECT_EQ(std::u16string(name.c_str()), U16(folder + "/1234567.jpg"));
}

TEST(ImageSequenceExport, ACancelledExportRemovesExactlyWhatItMade) {
  // The two rounds differ in who made the folder. A folder that was there keeps the user's files
  // and loses only the export's; a folder the export made is removed with its contents.
  for (bool existing : {true, false}) {
    ScratchFolder scratch;
    std::string folder = scratch.Native("out");
    std::string outside = scratch.Native("outside.txt");
    WriteBytes(outside, "keep");
    if (existing) {
      mkdir(folder.c_str(), 0755);
      WriteBytes(folder + "/mine.txt", "the user's");
      // A link among the user's files: removing it never touches its target.
      ASSERT_EQ(symlink(outside.c_str(), (folder + "/link.txt").c_str()), 0);
    }
    LExportContext context;
    context.destination = kDestinationImageSequence;
    SetPath(context.outputPath, folder);
    context.exportSound = true;
    context.videoSource.Attach(new LTestFrameSource(16, 16, 25.0, 100, 4000));
    context.audioSource = LAudioSourceRef(new LTestAudioSource(8000, 1, 32000));
    LTestProgress progress;
    // The cancel answer turns true after 60 questions while the source has 100 frames, so the
    // clean-up can meet images already written.
    progress.cancelAfter = 60;
    ASSERT_EQ(ExportToFile(progress, context), 1);
    if (existing) {
      EXPECT_EQ(Sorted(FolderNames(folder)), (std::vector<std::string>{"link.txt", "mine.txt"}));
    } else {
      EXPECT_FALSE(Exists(folder));
    }
    EXPECT_EQ(ReadBytes(outside), "keep");
  }
}

TEST(ImageSequenceExport, AFolderThatCannotBeMadeGivesTheInitialisationText) {
  ScratchFolder scratch;
  // A regular file stands where a parent folder is needed, so creating the folder below it fails
  // whatever the permissions are.
  std::string blocker = scratch.Native("file");
  WriteBytes(blocker, "x");
  LExportContext context;
  context.destination = kDestinationImageSequence;
  SetPath(context.outputPath, blocker + "/images");
  context.videoSource.Attach(new LTestFrameSource(16, 16, 25.0, 3, 120));
  LTestProgress progress;
  EXPECT_EQ(ExportToFile(progress, context), 2);
  EXPECT_FALSE(std::u16string(context.errorText).empty());
}

TEST(StillSources, AStillAtRate0Gives30FramesASecondAndSeeksByIndex) {
  LImageBuffer picture;
  picture.Create(8, 8, kPixelBgra32);
  LStillFrameSource still(picture, 0.0, 1000);
  LSilentProgressSink sink;
  std::vector<int64_t> times;
  LVideoFrame frame;
  while (still.ReadFrame(sink, frame, 0)) times.push_back(frame.time);
  // Rate 0 falls back to 30 frames per second, so one second holds 30 frames. Times are rounded to
  // the nearest millisecond: 33.3 gives 33, 66.7 gives 67 and the last, 29 * 1000 / 30 = 966.7,
  // gives 967.
  ASSERT_EQ(times.size(), 30u);
  EXPECT_EQ(times[1], 33);
  EXPECT_EQ(times[2], 67);
  EXPECT_EQ(times.back(), 967);

  LStillFrameSource at24(picture, 24.0, 2000);
  // 500 ms at 24 per second is exactly frame 12, and 12 * 1000 / 24 leads back to 500.
  at24.Seek(500);
  ASSERT_TRUE(at24.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 500);

  LImageBuffer none;
  LStillFrameSource empty(none, 25.0, 1000);
  EXPECT_TRUE(empty.IsNull());
  EXPECT_FALSE(empty.ReadFrame(sink, frame, 0));
}

TEST(StillSources, AnImageListPlaysItsFilesAtTheRateAndTakesTheFormatOfTheFirstWithAlpha) {
  ScratchFolder scratch;
  std::vector<LStringW> paths;
  for (int32_t i = 0; i < 10; ++i) {
    LImageBuffer picture;
    // Image 2 is the only one with alpha and the only one 20 wide. The list must take its format
    // from there and not from the first file.
    picture.Create(i == 2 ? 20 : 10, 10, i == 2 ? kPixelBgra32 : kPixelBgr24);
    uint8_t colour[4] = {static_cast<uint8_t>(i * 20), 0, 0, 255};
    picture.FillColor(colour);
    std::string name = scratch.Native("p" + std::to_string(i) + ".png");
    ASSERT_TRUE(SaveImageToFile(picture, U16(name).c_str(), kImageFilePng, nullptr));
    paths.emplace_back(U16(name).c_str());
  }
  LImageListSource list(paths, 25.0);
  EXPECT_EQ(list.length, 400);
  EXPECT_EQ(list.format.image.format, kPixelBgra32);
  EXPECT_EQ(list.format.image.width, 20);
  LSilentProgressSink sink;
  list.Seek(95);
  LVideoFrame frame;
  ASSERT_TRUE(list.ReadFrame(sink, frame, 0));
  // 95 ms at 25 per second is 2.375 frames. Seeking lands on the frame being shown at that time,
  // index 2, which starts at 80 ms.
  EXPECT_EQ(frame.time, 80);
  // The offset picks row 5, column 10 at four bytes per pixel. Blue comes first in BGRA, and image
  // 2 was filled with 2 * 20 = 40.
  EXPECT_EQ(frame.buffer.GetBits()[frame.buffer.stride0 * 5 + 10 * 4], 40);  // image 2's blue
  int32_t count = 1;
  while (list.ReadFrame(sink, frame, 0)) ++count;
  EXPECT_EQ(count, 8);  // images 2 to 9
}

}  // namespace

// File export end to end: the writer family by output type, the audio
// adapted to the writer, the path checks, image sequences with and without
// sound, clean-up after a cancel, and MP4 files judged by ffprobe/ffmpeg.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "audio/ChannelConvertSource.h"
#include "audio/LimiterSource.h"
#include "audio/ResampleSource.h"
#include "base/system/Components.h"
#include "export/front/ExportWriters.h"
#include "export/front/FileExport.h"
#include "export/settings/OutputType.h"
#include "media/components/ComponentStore.h"
#include "render/ChannelLayoutSource.h"
#include "render/FfmpegChannelLayoutEffect.h"

namespace {

// Eight vertical bars in I420, the same picture every frame.
class LColourBars : public LFrameSource {
 public:
  LColourBars(int32_t w, int32_t h, double rate, int32_t count) : rate_(rate), count_(count) {
    format.image.Set(kPixelI420, w, h);
    format.frameRate = rate;
    // Length in milliseconds, cut to a whole number: 250 frames at 25 per second give 10000.
    length = static_cast<int64_t>(count * 1000 / rate);
  }
  // Hands out copies of one stored picture, so only the time differs between frames: frame 3 at 25
  // per second gets 3 * 1000 / 25 = 120 ms. The picture is drawn on the first read that delivers a
  // frame. After count_ frames, or once the sink is cancelled, it returns false and next_ stays
  // put.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    if (sink.IsCancelled() || next_ >= count_) return false;
    if (!bars_.buffer.IsValid()) Draw();
    if (!frame.CopyFrom(bars_)) return false;
    frame.time = static_cast<int64_t>(next_ * 1000 / rate_);
    ++next_;
    return true;
  }
  // Reports success but leaves next_ alone, so reading goes on from the current frame. Use this
  // source only where frames are read once from the start.
  bool Seek(int64_t) override { return true; }

 private:
  void Draw() {
    static const uint8_t kY[8] = {235, 210, 170, 145, 106, 81, 41, 16};
    bars_.Prepare(format.image, 0, true);
    LImageBuffer& b = bars_.buffer;
    // Only row 0 is computed. The integer division maps each column to a bar: at width 1280 a bar
    // is 160 columns wide, so column 159 gives index 0 and column 160 gives index 1.
    for (int32_t c = 0; c < b.width; ++c) b.GetBits()[c] = kY[c * 8 / b.width];
    // The copy takes width bytes but steps by stride0, because a row in memory may be longer than
    // the visible picture.
    for (int32_t r = 1; r < b.height; ++r) std::memcpy(b.GetBits() + r * b.stride0, b.GetBits(), b.width);
    // I420 chroma has half the size in both directions. Rounding up covers the last row and column
    // of an odd-sized picture as well.
    for (int32_t r = 0; r < (b.height + 1) / 2; ++r) {
      std::memset(b.GetPlane1Bits() + r * b.stride1, 90, (b.width + 1) / 2);
      std::memset(b.GetPlane2Bits() + r * b.stride2, 160, (b.width + 1) / 2);
    }
  }

  double rate_;
  int32_t count_;
  int32_t next_ = 0;
  LVideoFrame bars_;
};

class LTone : public LAudioSource {
 public:
  // peakBound states the real amplitude used in Read(). It lies below full scale, so by the rule
  // tested in ExportWriters the tone itself gives no cause for a limiter.
  LTone(int32_t rate, uint8_t channelCount, int64_t frames, double hz) : length_(frames), hz_(hz) {
    sampleRate = rate;
    channels = channelCount;
    peakBound = 0.5f;
  }
  // The phase comes from the absolute position, not from the start of the block, so consecutive
  // reads join without a jump whatever their sizes. length_ is not consulted here: a read past the
  // end simply continues the tone.
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i)
      for (int32_t c = 0; c < channels; ++c)
        buffer[i * channels + c] =
            0.5f * static_cast<float>(std::sin(2 * M_PI * hz_ * static_cast<double>(position_ + i) / sampleRate));
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return length_; }

 private:
  int64_t position_ = 0;
  int64_t length_;
  double hz_;
};

// GoogleTest builds a new fixture object for each test, so the scratch folder, the status text and
// the cancel counter never carry over from one test to the next.
class FileExport : public ::testing::Test {
 protected:
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
  LTestProgress progress_;
};

TEST_F(FileExport, ColourBarsWithAToneBecomeAnMp4ThatFfprobeReads) {
  LExportContext context;
  std::string file = folder_.Native("bars.mp4");
  SetPath(context.outputPath, U16(file));
  // Picture and sound last equally long: 250 frames at 25 per second and 480000 samples at 48 kHz
  // are both 10 seconds.
  context.videoSource.Attach(new LColourBars(1280, 720, 25.0, 250));
  context.audioSource = LAudioSourceRef(new LTone(48000, 2, 480000, 1000.0));
  context.settings = Mp4Settings();
  ASSERT_EQ(ExportToFile(progress_, context), 0) << std::string(context.errorText, context.errorText + 1);
  EXPECT_EQ(progress_.status, u"Exporting Video...");
  // With -count_packets ffprobe reads the stream through and counts what is there, instead of
  // relying on a frame count in the header. The 250 source frames must come out as 250 packets.
  std::string video = RunFfprobe(
      "-select_streams v:0 -count_packets -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_packets "
      "-of default=nw=1",
      file);
  EXPECT_NE(video.find("width=1280\nheight=720"), std::string::npos) << video;
  EXPECT_NE(video.find("r_frame_rate=25/1"), std::string::npos) << video;
  EXPECT_NE(video.find("nb_read_packets=250"), std::string::npos) << video;
  std::string audio =
      RunFfprobe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of default=nw=1", file);
  EXPECT_NE(audio.find("codec_name=aac\nsample_rate=48000\nchannels=2"), std::string::npos) << audio;
  // With the null muxer ffmpeg decodes everything and writes no file, and -v error limits its
  // messages to errors, so an empty result is the pass condition.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null -"), "");
}

TEST_F(FileExport, EmptyAudioGivesAVideoOnlyMp4) {
  LExportContext context;
  std::string file = folder_.Native("silent.mp4");
  SetPath(context.outputPath, U16(file));
  context.videoSource.Attach(new LColourBars(320, 240, 25.0, 25));
  // This silent state stands for no sound at all: the export must leave the audio stream out, not
  // encode a silent one.
  context.audioSource = LAudioSourceRef::CreateSilence(kAudioStateSilentSubstitute);
  context.settings = Mp4Settings();
  ASSERT_EQ(ExportToFile(progress_, context), 0);
  // ffprobe prints one line per stream, so the exact comparison also fails if an audio stream is
  // present next to the video.
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_type -of csv=p=0", file), "video\n");
}

TEST_F(FileExport, AnOddSizedBgraSourceIsFittedToTheEncodersEvenSize) {
  LExportContext context;
  std::string file = folder_.Native("odd.mp4");
  SetPath(context.outputPath, U16(file));
  // Both sides are odd, and the expected size is the next even one up, 322 x 242, so no source row
  // or column has to be dropped. All 15 frames must survive the fitting.
  context.videoSource.Attach(new LTestFrameSource(321, 241, 30.0, 15, 500));
  context.settings = Mp4Settings();
  ASSERT_EQ(ExportToFile(progress_, context), 0);
  std::string video = RunFfprobe(
      "-select_streams v:0 -count_packets -show_entries stream=width,height,nb_read_packets -of default=nw=1", file);
  EXPECT_EQ(video, "width=322\nheight=242\nnb_read_packets=15\n");
}

TEST_F(FileExport, ACancelledExportLeavesTheOldFileAndNoNewOne) {
  std::string file = folder_.Native("keep.mp4");
  WriteBytes(file, "the user's file");
  LExportContext context;
  SetPath(context.outputPath, U16(file));
  context.videoSource.Attach(new LColourBars(320, 240, 25.0, 250));
  context.settings = Mp4Settings();
  // LTestProgress answers the first 40 cancel questions with false, then true for good. The source
  // asks once per frame and has 250 frames, so the cancel is meant to fall in the middle of the
  // export.
  progress_.cancelAfter = 40;
  // ExportToFile tells three endings apart: 0 for a finished export, 1 for a cancelled one and 2
  // for a failure with its reason in errorText.
  EXPECT_EQ(ExportToFile(progress_, context), 1);
  EXPECT_EQ(ReadBytes(file), "the user's file");
  // The full folder listing also catches a partial or temporary file under another name, which
  // comparing the old file's bytes would miss.
  EXPECT_EQ(FolderNames(folder_.Native()), (std::vector<std::string>{"keep.mp4"}));
}

TEST_F(FileExport, PathChecksFailWithTheirTextsBeforeTouchingTheDisk) {
  // None of these contexts has a picture source, and the path itself could be written. The
  // expected text therefore shows that the destination is judged before either of those matters.
  for (int32_t d : {1, 7, 8, 10, 11, 14, 17, 19}) {
    LExportContext context;
    context.destination = d;
    SetPath(context.outputPath, folder_.Path("x.mp4"));
    EXPECT_EQ(ExportToFile(progress_, context), 2);
    EXPECT_EQ(std::u16string(context.errorText), u"Invalid export type.") << d;
  }
  EXPECT_TRUE(FolderNames(folder_.Native()).empty());

  std::string locked = folder_.Native("locked.mp4");
  WriteBytes(locked, "x");
  // Mode 0444 leaves the file readable but takes away write permission, also from its owner.
  chmod(locked.c_str(), 0444);
  LExportContext context;
  SetPath(context.outputPath, U16(locked));
  context.videoSource.Attach(new LColourBars(320, 240, 25.0, 2));
  context.settings = Mp4Settings();
  EXPECT_EQ(ExportToFile(progress_, context), 2);
  // rfind with start position 0 is a prefix test: the message must begin with this text and path,
  // and may carry more after them.
  EXPECT_EQ(std::u16string(context.errorText).rfind(u"The specified file path appears to be locked:\n" + U16(locked), 0),
            0u);

  LExportContext nowhere;
  SetPath(nowhere.outputPath, folder_.Path("missing/x.mp4"));
  nowhere.videoSource.Attach(new LColourBars(320, 240, 25.0, 2));
  EXPECT_EQ(ExportToFile(progress_, nowhere), 2);
  // The message names the folder and not the file, so the last path component has been cut off, as
  // GetOutputFolder does it.
  EXPECT_EQ(std::u16string(nowhere.errorText), u"The specified folder cannot be written to:\n" +
                                                   folder_.Path("missing"));
}

TEST_F(FileExport, FramesPushedIntoTheWriterTwinAreConvertedAndWritten) {
  std::string file = folder_.Native("pushed.mp4");
  LVideoFormat frames;
  frames.image.Set(kPixelBgra32, 320, 240);
  frames.frameRate = 25.0;
  LFrameSinkRef writer;
  LAudioSinkRef audio;
  LWriterOutcomeRef outcome;
  // The caller pushes frames here instead of giving ExportToFile a source to pull from. The frames
  // are BGRA while the file is H.264, so the conversion has to happen behind the returned sink.
  ASSERT_TRUE(OpenWriterForSink(progress_, frames, 0, 0, U16(file).c_str(), &writer, &audio, Mp4Settings(), &outcome));
  LTestFrameSource source(320, 240, 25.0, 20, 800);
  LVideoFrame frame;
  while (source.ReadFrame(progress_, frame, 0)) ASSERT_TRUE(writer->PutFrame(frame));
  // Release both sinks before looking at the result or the file, because frames may still be
  // waiting to be written until then. The outcome is held through its own reference and outlives
  // the writer.
  writer.ResetToNull();
  audio.ResetToNull();
  EXPECT_EQ(outcome->result.load(), 0);
  std::string video = RunFfprobe(
      "-select_streams v:0 -count_packets -show_entries stream=codec_name,width,height,nb_read_packets "
      "-of default=nw=1",
      file);
  EXPECT_EQ(video, "codec_name=h264\nwidth=320\nheight=240\nnb_read_packets=20\n");
}

TEST(FileExportPaths, TheFolderOfAPath) {
  char16_t folder[260];
  GetOutputFolder(u"C:\\out.mp4", folder);
  EXPECT_EQ(std::u16string(folder), u"C:");
  GetOutputFolder(u"/x.mp4", folder);
  // The root keeps its slash. Cutting it as for other folders would give an empty text, which is
  // the answer for a bare file name such as x.mp4 below.
  EXPECT_EQ(std::u16string(folder), u"/");
  GetOutputFolder(u"x.mp4", folder);
  EXPECT_EQ(std::u16string(folder), u"");
  GetOutputFolder(u"/a/b/c.mp4", folder);
  EXPECT_EQ(std::u16string(folder), u"/a/b");
}

TEST(ExportWriters, AudioIsResampledThenRemappedAndLimitedOnlyAboveThePeakBound) {
  // Without the FFmpeg component the own channel formulas remix.
  SetComponentService(nullptr);
  LAudioSourceRef source(new LTestAudioSource(48000, 2, 48000, 0.5f));
  LLogAudioSink mono(nullptr, 44100, 1);
  // The call replaces the reference with the outermost stage of a chain. Each stage pulls from its
  // own source member, so the chain is walked from the output back to the input.
  AdaptAudioToSink(&source, mono);
  EXPECT_EQ(source->sampleRate, 44100);
  EXPECT_EQ(source->channels, 1);
  LAudioSource* top = source.get();
  // Whether a limiter sits on top depends on the peak bound after the remix. The test accepts both
  // and looks below it.
  if (auto* limiter = dynamic_cast<LLimiterSource*>(top)) top = limiter->source.get();
  auto* convert = dynamic_cast<LChannelConvertSource*>(top);
  ASSERT_NE(convert, nullptr);
  // The resampler is the input of the channel converter, which proves the order: rate first,
  // channels second.
  EXPECT_NE(dynamic_cast<LResampleSource*>(convert->source.get()), nullptr);

  // Formats that agree: the limiter only for a peak bound above full scale.
  for (float peak : {0.5f, 4.0f}) {
    // The raw pointer is kept only to compare identity. The reference on the next line holds the
    // source.
    LTestAudioSource* same = new LTestAudioSource(44100, 1, 100, peak);
    LAudioSourceRef held(same);
    AdaptAudioToSink(&held, mono);
    if (peak < 1.0f) EXPECT_EQ(held.get(), same);
    else EXPECT_NE(dynamic_cast<LLimiterSource*>(held.get()), nullptr);
  }
}

TEST(ExportWriters, WithTheFfmpegComponentSpeakerLayoutsAreRemixedByLibswresample) {
  InstallComponentStore();
  EXPECT_EQ(DefaultChannelLayout(2), 1);
  // 0x3F has its six lowest bits set, one speaker position for each of the six channels.
  EXPECT_EQ(GetChannelLayoutMask(DefaultChannelLayout(6)), 0x3Fu) << "5.1";
  LAudioSourceRef source(new LTestAudioSource(48000, 6, 48000, 0.5f));
  LLogAudioSink stereo(nullptr, 48000, 2);
  AdaptAudioToSink(&source, stereo);
  EXPECT_EQ(source->channels, 2);
  LAudioSource* top = source.get();
  if (auto* limiter = dynamic_cast<LLimiterSource*>(top)) top = limiter->source.get();
  auto* remix = dynamic_cast<LChannelLayoutSource*>(top);
  ASSERT_NE(remix, nullptr);
  EXPECT_TRUE(remix->IsActive());
  std::vector<float> frames(2 * 256);
  source->Read(frames.data(), 256);
  // The input is a constant 0.5 and the vector starts out as zeros, so any other maximum means
  // that samples really passed through the remix.
  EXPECT_NE(*std::max_element(frames.begin(), frames.end()), 0.0f) << "the tone comes through";
  // A channel count FFmpeg has no layout name for keeps the own formulas.
  LAudioSourceRef odd(new LTestAudioSource(48000, 2, 48000, 0.5f));
  LLogAudioSink many(nullptr, 48000, 9);
  AdaptAudioToSink(&odd, many);
  EXPECT_EQ(odd->channels, 9);
  // The component service is process-wide. Taking it away again keeps later tests from finding
  // FFmpeg by accident.
  SetComponentService(nullptr);
}

TEST(ExportWriters, OutputTypesWithoutAWriterOrFileFail) {
  LTestProgress progress;
  LExportSettings settings;
  LFrameSinkRef writer;
  LAudioSinkRef audio;
  LVideoFormat format;
  format.image.Set(kPixelI420, 320, 240);
  settings.outputType = kOutputDpg;
  EXPECT_FALSE(CreateExportWriter(progress, format, 0, 0, u"/tmp/none.dpg", &writer, &audio, settings, nullptr));
  // The two failures differ in what the user sees: a type without a writer is refused silently,
  // while a GIF file that cannot be created reports exactly one error.
  EXPECT_TRUE(progress.errors.empty());
  settings.outputType = kOutputGif;
  EXPECT_FALSE(CreateExportWriter(progress, format, 0, 0, u"/nonexistent-folder/none.gif", &writer, &audio, settings,
                                  nullptr));
  EXPECT_EQ(progress.errors.size(), 1u);
  // After a failure the reference can still be dereferenced and answers IsNull(), so callers test
  // that and not a raw pointer.
  EXPECT_TRUE(writer->IsNull());
}

}  // namespace

namespace {

// A DV export: the writer choice makes the DV AVI writer, the picture is
// fitted to the standard's size and the sound becomes 48 kHz stereo.
TEST_F(FileExport, ADvExportIsAPalDvAvi) {
  LExportContext context;
  std::string file = folder_.Native("bars.avi");
  SetPath(context.outputPath, U16(file));
  context.videoSource.Attach(new LColourBars(640, 360, 25.0, 10));
  // 17640 samples at 44.1 kHz last 400 ms, as long as 10 frames at 25 per second. Rate and channel
  // count both differ from what DV expects, so the export must convert both.
  context.audioSource = LAudioSourceRef(new LTone(44100, 1, 17640, 440.0));
  context.settings = LExportSettings(kOutputDv, nullptr);
  // The PAL choice is what leads to 720 x 576 at 25 frames per second in the check below, whatever
  // the size of the source.
  context.settings.dvPal = true;
  ASSERT_EQ(ExportToFile(progress_, context), 0) << std::string(context.errorText, context.errorText + 1);
  EXPECT_EQ(RunFfprobe("-select_streams v:0 -count_frames -show_entries "
                       "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0",
                       file),
            "dvvideo,720,576,25/1,10\n");
  EXPECT_EQ(RunFfprobe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0", file),
            "pcm_s16le,48000,2\n");
}

}  // namespace

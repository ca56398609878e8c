// DV AVI files judged by ffprobe: dvvideo at the standard's size and rate
// with the frames pushed (one per place of the rate), and 48 kHz 16-bit
// stereo sound beside it.
#include <string>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"
#include "media/directshow/AviEncodeWriters.h"
#include "media/directshow/DeviceEnumerator.h"

namespace {

LVideoFormat Format(int w, int h, double rate) {
  LVideoFormat f;
  f.image = LImageFormat(kPixelBgra32, w, h);
  f.frameRate = rate;
  return f;
}

// Stamps each frame in whole milliseconds, rounded down: at 60 a second the first four get 0, 16,
// 33 and 50. A rate of its own lets the stamps differ from format.frameRate. The assertion inside
// ends only this helper, not the calling test.
void Push(LFrameSink& sink, const LVideoFormat& format, int frames, double rate) {
  for (int n = 0; n < frames; ++n) {
    LVideoFrame frame;
    frame.Prepare(format.image, int64_t(n * 1000 / rate), true);
    // Walks bytes, four to a pixel, and steps rows by stride0, which need not equal width * 4. The
    // sum wraps at 256 and shifts with n, so successive frames differ.
    for (int y = 0; y < format.image.height; ++y)
      for (int x = 0; x < format.image.width * 4; ++x)
        frame.buffer.GetBits()[y * frame.buffer.stride0 + x] = uint8_t(x + y + n);
    ASSERT_TRUE(sink.PutFrame(frame)) << n;
  }
}

TEST(DvAviWriter, PalFramesAndSoundReadInFfprobe) {
  ScratchFolder folder;
  const std::string path = folder.Native("pal.avi");
  const LVideoFormat format = Format(720, 576, 25.0);
  {
    // The inner block releases both sinks before ffprobe opens the file.
    LFrameSinkRef video;
    LAudioSinkRef audio;
    OpenDvAviWriter(U16(path).c_str(), format, true, &video, &audio);
    ASSERT_FALSE(video->IsNull());
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 2);
    // One picture's worth of sound: 48000 / 25 = 1920 samples per channel, times two for
    // interleaved stereo.
    std::vector<float> tone(1920 * 2, 0.25f);
    for (int n = 0; n < 12; ++n) {
      // Zero frames means nothing is pushed here, so all 12 sound blocks, 23040 samples or 0.48 s,
      // reach the writer before the first picture does. The file must still hold all 12 pictures.
      Push(*video.get(), format, 0, 25.0);
      audio->Write(tone.data(), 1920);
    }
    Push(*video.get(), format, 12, 25.0);
  }
  EXPECT_EQ(RunFfprobe("-select_streams v:0 -count_frames -show_entries "
                       "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0",
                       path),
            "dvvideo,720,576,25/1,12\n");
  EXPECT_EQ(RunFfprobe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of csv=p=0", path),
            "pcm_s16le,48000,2\n");
}

TEST(DvAviWriter, NtscKeepsOneFramePerPlaceAndOtherSizesAreRefused) {
  ScratchFolder folder;
  const std::string path = folder.Native("ntsc.avi");
  {
    LFrameSinkRef video;
    LAudioSinkRef audio;
    const LVideoFormat format = Format(720, 480, 60.0);
    OpenDvAviWriter(U16(path).c_str(), format, false, &video, &audio);
    ASSERT_FALSE(video->IsNull());
    // The sink reports the rate it really writes, not the 60 that was asked for.
    EXPECT_NEAR(video->format.frameRate, 29.97, 0.01);
    // The last of the 20 stamps is 316 ms; at about 33.37 ms a place that reaches place 9, hence
    // the ten frames expected below.
    Push(*video.get(), format, 20, 60.0);  // every second frame lands on a place already filled
  }
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=codec_name,height,r_frame_rate,nb_read_frames -of csv=p=0",
                       path),
            "dvvideo,480,30000/1001,10\n");

  LFrameSinkRef video;
  LAudioSinkRef audio;
  OpenDvAviWriter(U16(folder.Native("big.avi")).c_str(), Format(800, 600, 25.0), true, &video, &audio);
  // A refusal still hands back a sink object to call, so callers test IsNull() and can ask it for
  // the kind of failure.
  EXPECT_TRUE(video->IsNull());
  EXPECT_EQ(video->GetNullKind(), kFrameNullUnusable);
}

}  // namespace

namespace {

TEST(CompressorAviWriter, FramesGoThroughTheChosenCompressor) {
  ScratchFolder folder;
  const std::string path = folder.Native("huffyuv.avi");
  const LVideoFormat format = Format(64, 48, 25.0);
  {
    LFrameSinkRef video;
    LAudioSinkRef audio;
    // The compressor is chosen by an id made of the shared prefix and the encoder's name.
    const std::u16string huffyuv = std::u16string(kVideoCompressorPrefix) + u"huffyuv";
    OpenCompressorAviWriter(U16(path).c_str(), format, huffyuv.c_str(), false, &video, &audio);
    ASSERT_FALSE(video->IsNull());
    Push(*video.get(), format, 5, 25.0);
  }
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0", path),
            "huffyuv,64,48,5\n");
  LFrameSinkRef video;
  LAudioSinkRef audio;
  // An id that matches no compressor ends in a null sink as well, although the format is the one
  // accepted above.
  OpenCompressorAviWriter(U16(folder.Native("none.avi")).c_str(), format, u"@device:cm:nothing", false, &video, &audio);
  EXPECT_TRUE(video->IsNull());
}

}  // namespace

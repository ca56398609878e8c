// The renderer's media files through the program's registrations: stills
// come from the image codecs as still sources, videos and sound from the
// media open chain, each in the format the renderer asks for (size 0: the
// file's own).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "base/media/AudioSource.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/StillSources.h"
#include "frame/VideoFormat.h"
#include "render/RenderHooks.h"

namespace {

using namespace program_test;

// Opens the generated stills, videos and tone through OpenMediaVideo and OpenMediaAudio and checks
// the kind, size, pixel format and times of what comes back. Wanted builds the request a table row
// carries; a width of 0 leaves the image part unset, while the rate is stored either way. Both
// tests rely on the media World() makes once per process, so each asserts mediaMade first.
LVideoFormat Wanted(int32_t pixelFormat, int32_t width, int32_t height, double rate) {
  LVideoFormat format;
  if (width > 0) format.image.Set(pixelFormat, width, height);
  format.frameRate = rate;
  return format;
}

TEST(ProgramMediaSources, StillsAndVideosComeInTheWantedFormat) {
  ASSERT_TRUE(World().mediaMade) << "ffmpeg could not make the media";
  struct Case {
    const char* what;
    std::string path;
    LVideoFormat wanted;
    bool still;
    int32_t width, height;
    std::vector<int64_t> times;
  };
  // Times are in milliseconds: a still at 30 fps has frame 2 at 66.67, expected as 67. The unsized
  // video row also asks for 30 fps but expects 40 ms steps, the file's own 25 fps.
  const std::vector<Case> cases = {
      {"a still as it is", World().still, Wanted(kPixelNone, 0, 0, 30.0), true, 64, 48, {0, 33, 67}},
      {"a still scaled", World().still, Wanted(kPixelBgra32, 128, 96, 25.0), true, 128, 96, {0, 40, 80}},
      {"a video as it is", World().first, Wanted(kPixelNone, 0, 0, 30.0), false, kWidth, kHeight, {0, 40, 80}},
      {"a video scaled at another rate", World().first, Wanted(kPixelBgra32, 160, 120, 50.0), false, 160, 120,
       {0, 20, 40}},
  };
  for (const Case& c : cases) {
    LFrameSourcePtr source = OpenMediaVideo(U16(c.path).c_str(), c.wanted);
    ASSERT_FALSE(source->IsNull()) << c.what;
    // Asked as it is, the source itself shows where it came from.
    if (c.wanted.image.width == 0)
      EXPECT_EQ(dynamic_cast<LStillFrameSource*>(source.get()) != nullptr, c.still) << c.what;
    LSilentProgressSink sink;
    LVideoFrame frame;
    std::vector<int64_t> times;
    // A failed read ends the loop early and leaves times short, which the comparison below
    // reports.
    while (times.size() < c.times.size() && source->ReadFrame(sink, frame, 5000)) {
      times.push_back(frame.time);
      EXPECT_EQ(frame.buffer.width, c.width) << c.what;
      EXPECT_EQ(frame.buffer.height, c.height) << c.what;
      if (c.wanted.image.format != kPixelNone) EXPECT_EQ(frame.buffer.format, c.wanted.image.format) << c.what;
    }
    EXPECT_EQ(times, c.times) << c.what;
  }
  // A failed open still returns an object, so IsNull() is asked of the source, not of the pointer.
  EXPECT_TRUE(OpenMediaVideo(World().folder.Path("missing.png").c_str(), LVideoFormat())->IsNull());
}

TEST(ProgramMediaSources, SoundComesThroughTheOpenChain) {
  ASSERT_TRUE(World().mediaMade) << "ffmpeg could not make the media";
  LAudioSourceRef tone = OpenMediaAudio(U16(World().tone).c_str());
  ASSERT_TRUE(tone);
  EXPECT_NE(tone.get(), GetSilentAudioSource());
  EXPECT_EQ(tone->sampleRate, 48000);
  // A picture holds no sound, so the shared silent source stands in, recognised by its address.
  EXPECT_EQ(OpenMediaAudio(U16(World().still).c_str()).get(), GetSilentAudioSource());
}

}  // namespace

// The stereo layout node: packed layouts laid out again (sizes and which
// half lands where), one view kept at the source size, flat sources paired
// with the frame before, and ffmpeg's stereo3d as the judge of a real clip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "render/RenderHooks.h"
#include "render/RenderNodeFactory.h"
#include "render/StereoLayoutSource.h"
#include "RenderTestSources.h"

namespace {

// A packed stereo frame: the first half (left, or top for stacked layouts)
// has blue 10, the second half blue 200.
class HalvesSource final : public LFrameSource {
 public:
  HalvesSource(int32_t w, int32_t h, bool stacked) : stacked_(stacked) {
    format.image.Set(kPixelBgra32, w, h);
    length = 40;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    const int32_t w = format.image.width, h = format.image.height;
    frame.buffer.Reset();
    frame.buffer.Allocate(format.image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = frame.buffer.GetBits() + y * frame.buffer.stride0 + 4 * x;
        const bool first = stacked_ ? y < h / 2 : x < w / 2;
        p[0] = first ? 10 : 200;
        p[1] = p[2] = 0;
        p[3] = 255;
      }
    frame.time = 0;
    return true;
  }
  bool Seek(int64_t) override { return true; }

 private:
  bool stacked_;
};

struct StereoLayoutCase {
  int32_t width, height, input, output;
  bool keepSize;
  int32_t outWidth, outHeight;
  int firstBlue;  // at the top left of the output
  int lastBlue;   // at the bottom right
};

class StereoLayout : public ::testing::TestWithParam<StereoLayoutCase> {};

TEST_P(StereoLayout, LaysOutTheViews) {
  const StereoLayoutCase& c = GetParam();
  LSilentProgressSink sink;
  LFrameSourcePtr source(new HalvesSource(c.width, c.height, c.input == 4 || c.input == 5));
  LFrameSourcePtr node = CreateStereoLayoutSource(source, c.input, c.output, c.keepSize);
  ASSERT_NE(node.get(), source.get());
  EXPECT_EQ(node->format.image.width, c.outWidth);
  EXPECT_EQ(node->format.image.height, c.outHeight);
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.width, c.outWidth);
  ASSERT_EQ(frame.buffer.height, c.outHeight);
  EXPECT_EQ(PixelAt(frame.buffer, 0, 0)[0], c.firstBlue);
  EXPECT_EQ(PixelAt(frame.buffer, c.outWidth - 1, c.outHeight - 1)[0], c.lastBlue);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StereoLayout,
    ::testing::Values(
        // Side by side right first to over and under right on top: the
        // first half (the right view) goes on top.
        StereoLayoutCase{3840, 1080, 2, 4, false, 1920, 2160, 10, 200},
        // Keep size with layout 0: the right view alone at the source size.
        StereoLayoutCase{16, 4, 2, 0, true, 16, 4, 10, 10},
        StereoLayoutCase{16, 4, 3, 0, true, 16, 4, 200, 200},
        // Without keep size the view keeps its own size.
        StereoLayoutCase{16, 4, 3, 1, false, 8, 4, 10, 10},
        // Keep size with two packed layouts: the composed pair is scaled
        // back to the source size.
        StereoLayoutCase{16, 4, 2, 4, true, 16, 4, 10, 200},
        // An odd width: the last column belongs to neither view.
        StereoLayoutCase{9, 4, 3, 2, false, 8, 4, 200, 10},
        // Over and under left on top to side by side right first.
        StereoLayoutCase{8, 8, 5, 2, false, 16, 4, 200, 10}));

TEST(StereoLayoutSource, RefusesLayoutsOutsideTheTable) {
  LFrameSourcePtr source(new HalvesSource(8, 4, false));
  EXPECT_EQ(CreateStereoLayoutSource(source, 9, 1, false).get(), source.get());
  EXPECT_EQ(CreateStereoLayoutSource(source, 2, -1, false).get(), source.get());
}

TEST(StereoLayoutSource, WorksInBgraWhateverTheSourceFormat) {
  ScriptSpec spec;
  spec.pixelFormat = kPixelBgr24;
  spec.width = 8;
  LFrameSourcePtr source(new ScriptedSource({0, 40}, 80, spec));
  LFrameSourcePtr node = CreateStereoLayoutSource(source, 2, 4, false);
  EXPECT_EQ(node->format.image.format, kPixelBgra32);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  EXPECT_EQ(frame.buffer.width, 4);
  EXPECT_EQ(frame.buffer.height, 8);
}

// Flat frames make a pair with the frame before them: the current one gives
// the left view, the one before the right; a seek starts pairing afresh.
TEST(StereoLayoutSource, PairsAFlatFrameWithTheOneBefore) {
  auto* script = new ScriptedSource({0, 40, 80}, 120);
  LFrameSourcePtr source(script);
  LFrameSourcePtr node = CreateStereoLayoutSource(source, 0, 3, false);
  EXPECT_EQ(node->format.image.width, 8);
  LSilentProgressSink sink;
  LVideoFrame frame;
  auto expectPair = [&](int64_t time, int left, int right) {
    ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
    EXPECT_EQ(frame.time, time);
    EXPECT_EQ(PixelAt(frame.buffer, 1, 1)[0], left);
    EXPECT_EQ(PixelAt(frame.buffer, 6, 1)[0], right);
  };
  expectPair(40, 2, 1);
  expectPair(80, 3, 2);
  EXPECT_FALSE(node->ReadFrame(sink, frame, 0));
  ASSERT_TRUE(node->Seek(0));
  expectPair(40, 2, 1);
}

TEST(StereoLayoutSource, PairsTheOnlyFrameOfAStillWithItself) {
  LFrameSourcePtr node = CreateStereoLayoutSource(LFrameSourcePtr(new ScriptedSource({0}, 40)), 1, 2, false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(PixelAt(frame.buffer, 1, 1)[0], 1);
  EXPECT_EQ(PixelAt(frame.buffer, 6, 1)[0], 1);
  EXPECT_FALSE(node->ReadFrame(sink, frame, 0));
}

// A media file of one packed side-by-side picture size.
class SideBySideMedia final : public LMediaSourceFactory {
 public:
  LFrameSourcePtr OpenVideo(const char16_t*, const LVideoFormat&) override {
    return LFrameSourcePtr(new HalvesSource(16, 4, false));
  }
  LAudioSourceRef OpenAudio(const char16_t*) override { return LAudioSourceRef(GetSilentAudioSource()); }
};

// A file clip is laid out again only when its layout is not the wanted one.
TEST(StereoLayoutSource, FileClipRendersLayOutAClipStoredInAnotherLayout) {
  SideBySideMedia media;
  SetMediaSourceFactory(&media);
  LRenderNodes nodes;
  struct Case {
    int32_t stored, wanted, width, height;
  };
  for (const Case& c : {Case{2, 4, 8, 8}, Case{2, 2, 16, 4}, Case{-1, 4, 16, 4}, Case{2, -1, 16, 4}}) {
    LFrameSourcePtr clip = nodes.CreateFileClipFrameSource(u"clip.mkv", c.stored, c.wanted, false, 0);
    EXPECT_EQ(clip->format.image.width, c.width) << c.stored << " to " << c.wanted;
    EXPECT_EQ(clip->format.image.height, c.height) << c.stored << " to " << c.wanted;
  }
  SetMediaSourceFactory(nullptr);
}

std::string TestData(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/render/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Raw BGRA frames of a file, 40 ms apart.
class RawBgraSource final : public LFrameSource {
 public:
  RawBgraSource(std::string bytes, int32_t w, int32_t h) : bytes_(std::move(bytes)) {
    format.image.Set(kPixelBgra32, w, h);
    frameBytes_ = static_cast<size_t>(w) * h * 4;
    length = static_cast<int64_t>(bytes_.size() / frameBytes_) * 40;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if ((next_ + 1) * frameBytes_ > bytes_.size()) return false;
    frame.buffer.Reset();
    frame.buffer.Allocate(format.image);
    const size_t row = static_cast<size_t>(format.image.width) * 4;
    for (int32_t y = 0; y < format.image.height; ++y)
      std::memcpy(frame.buffer.GetBits() + y * frame.buffer.stride0, bytes_.data() + next_ * frameBytes_ + y * row,
                  row);
    frame.time = static_cast<int64_t>(next_++) * 40;
    return true;
  }
  bool Seek(int64_t timeMs) override {
    next_ = static_cast<size_t>(timeMs / 40);
    return true;
  }

 private:
  std::string bytes_;
  size_t frameBytes_;
  size_t next_ = 0;
};

TEST(StereoLayoutSource, SideBySideClipRelaidOutEqualsFfmpegStereo3d) {
  const std::string clip = ReadAll(TestData("sbs.bgra"));
  const std::string judge = ReadAll(TestData("abl.bgra"));
  const size_t frameBytes = 320 * 120 * 4;
  ASSERT_GT(clip.size(), 0u);
  ASSERT_EQ(clip.size(), judge.size());
  ASSERT_EQ(clip.size() % frameBytes, 0u);
  // Left view first, side by side, to left view on top.
  LFrameSourcePtr node = CreateStereoLayoutSource(LFrameSourcePtr(new RawBgraSource(clip, 320, 120)), 3, 5, false);
  ASSERT_EQ(node->format.image.width, 160);
  ASSERT_EQ(node->format.image.height, 240);
  LSilentProgressSink sink;
  LVideoFrame frame;
  for (size_t i = 0; i < clip.size() / frameBytes; ++i) {
    ASSERT_TRUE(node->ReadFrame(sink, frame, 0)) << "frame " << i;
    for (int32_t y = 0; y < 240; ++y)
      ASSERT_EQ(std::memcmp(PixelAt(frame.buffer, 0, y), judge.data() + i * frameBytes + y * 160 * 4, 160 * 4), 0)
          << "frame " << i << " row " << y;
  }
  EXPECT_FALSE(node->ReadFrame(sink, frame, 0));
}

}  // namespace

// Sink-side fit, centre, scale and square-pixel nodes, and the source-side
// rotate-crop and alpha-flatten nodes.
#include "frame/FitSinks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "frame/RotateCropFilter.h"
#include "tests/frame/ImageTestSupport.h"

namespace {

// A writer of one format that keeps a copy of the last frame.
class LKeepingWriter final : public LFrameSink {
 public:
  LKeepingWriter(int32_t pixelFormat, int32_t w, int32_t h) { format.image = MakeFormat(pixelFormat, w, h); }
  bool PutFrame(const LVideoFrame& frame) override {
    ++frames;
    writtenTime = frame.time;
    // Keeps its own copy, so a test can inspect the picture after the sender has reused its frame.
    return last.CopyFrom(frame);
  }
  LVideoFrame last;
  int frames = 0;
};

// Delivers one frame of a picture, given once.
class LOneFrameSource final : public LFrameSource {
 public:
  explicit LOneFrameSource(const LImageFormat& f) { format.image = f; }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    // A second read fails until Seek clears the flag.
    if (given) return false;
    given = true;
    frame.buffer.Allocate(format.image);
    const int32_t bpp = 4;
    for (int32_t y = 0; y < format.image.height; ++y)
      for (int32_t x = 0; x < format.image.width; ++x) {
        uint8_t* p = frame.buffer.GetBits() + y * frame.buffer.stride0 + x * bpp;
        // Blue holds the column and green the row, so a pixel tells where it came from after a
        // turn or a crop. Red is a constant 200.
        p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 200, p[3] = alpha;
      }
    frame.time = 40;
    return true;
  }
  bool Seek(int64_t) override {
    given = false;
    return true;
  }
  bool given = false;
  uint8_t alpha = 255;
};

const LVideoFrame& Frame(int32_t format, int32_t w, int32_t h, uint8_t fill) {
  // One shared frame serves every call, so the returned reference shows the newest picture only
  // and must be used before the next call.
  static LVideoFrame f;
  f.buffer.Reset();
  f.buffer.Allocate(MakeFormat(format, w, h));
  std::memset(f.buffer.GetBits(), fill, f.buffer.GetDataSize());
  f.time = 7;
  return f;
}

TEST(FitSinks, FitsWithBars) {
  int32_t w = 0, h = 0;
  // Width is the tighter limit: 1280 / 1920 is 2/3, and 800 * 2/3 = 533.3 is cut to 533.
  FitSinkSize(1920, 800, 1280, 720, &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 533);
  auto* writer = new LKeepingWriter(kPixelBgra32, 1280, 720);
  LFrameSinkRef writerRef(writer);
  LFrameSinkRef fit = CreateFitSink(1920, 800, writerRef);
  EXPECT_EQ(fit->format.image.width, 1920);
  ASSERT_TRUE(fit->PutFrame(Frame(kPixelBgra32, 1920, 800, 255)));
  const LImageBuffer& out = writer->last.buffer;
  ASSERT_EQ(out.width, 1280);
  ASSERT_EQ(out.height, 720);
  EXPECT_EQ(writer->last.time, 7);
  const uint8_t* bits = ImagePlane(out, 0);
  // Samples the blue byte at the middle column, where only the bars above and below can make it
  // black.
  auto row = [&](int y) { return bits[y * out.stride0 + 640 * 4]; };
  // 720 - 533 leaves 187 black rows, split 94 above and 93 below, so the picture covers rows 94 to
  // 626.
  EXPECT_EQ(row(93), 0) << "94 black rows above";
  EXPECT_EQ(row(94), 255);
  EXPECT_EQ(row(626), 255);
  EXPECT_EQ(row(627), 0) << "93 below";
  EXPECT_EQ(CreateFitSink(1280, 720, writerRef).get(), writer) << "the writer's own size";
}

TEST(FitSinks, CentreCutsPadsAndConverts) {
  auto* writer = new LKeepingWriter(kPixelBgra32, 4, 4);
  LFrameSinkRef writerRef(writer);
  EXPECT_EQ(CreateCenterSink(4, 4, writerRef).get(), writer);
  LFrameSinkRef centre = CreateCenterSink(2, 2, writerRef);
  ASSERT_TRUE(centre->PutFrame(Frame(kPixelBgra32, 2, 2, 9)));
  EXPECT_EQ(ImagePlane(writer->last.buffer, 0)[0], 0);
  // A 2 x 2 picture in 4 x 4 starts at (1, 1), which is one stride plus one four-byte pixel. The
  // corner checked before it lies in the black border.
  EXPECT_EQ(ImagePlane(writer->last.buffer, 0)[writer->last.buffer.stride0 + 4], 9);

  // A YUY2 writer (like NV12, which converts on the GPU) gets a conversion
  // node: the centring works in BGRA32.
  auto* yuy2 = new LKeepingWriter(kPixelYuy2, 8, 8);
  LFrameSinkRef yuy2Ref(yuy2);
  LFrameSinkRef toYuy2 = CreateCenterSink(4, 4, yuy2Ref);
  EXPECT_EQ(toYuy2->format.image.format, kPixelBgra32);
  ASSERT_TRUE(toYuy2->PutFrame(Frame(kPixelBgra32, 4, 4, 255)));
  EXPECT_EQ(yuy2->last.buffer.format, kPixelYuy2);

  // A null writer yields a null node instead of a centring node in front of nothing.
  LFrameSinkRef none = CreateCenterSink(2, 2, LFrameSinkRef::CreateNull(2));
  EXPECT_TRUE(none->IsNull());

  // A frame already in the writer's format passes the conversion untouched.
  LFrameSinkRef convert(new LFormatConvertSink(writerRef));
  ASSERT_TRUE(convert->PutFrame(Frame(kPixelBgra32, 4, 4, 3)));
  EXPECT_EQ(ImagePlane(writer->last.buffer, 0)[0], 3);
}

TEST(FitSinks, SquarePixels) {
  auto* writer = new LKeepingWriter(kPixelBgra32, 720, 480);
  LFrameSinkRef writerRef(writer);
  LVideoFormat source;
  source.image = MakeFormat(kPixelBgra32, 720, 480);
  source.image.aspectNum = 10;
  source.image.aspectDen = 11;
  LFrameSinkRef square = CreateSquarePixelSink(source, writerRef);
  // Pixels of aspect 10:11 are narrower than square, so 720 * 10 / 11 = 654.5 is cut to 654. The
  // node accepts that square-pixel size and stretches it back to the writer's 720.
  EXPECT_EQ(square->format.image.width, 654);
  EXPECT_EQ(square->format.image.aspectNum, 1);
  EXPECT_EQ(square->format.image.aspectDen, 1);
  ASSERT_TRUE(square->PutFrame(Frame(kPixelBgra32, 654, 480, 80)));
  EXPECT_EQ(writer->last.buffer.width, 720);
}

TEST(RotateCropFilter, AnglesAndDefaultRectangle) {
  LFrameSourcePtr big;
  big.Attach(new LOneFrameSource(MakeFormat(kPixelBgra32, 1920, 1080)));
  // An all-zero rectangle stands for the whole turned picture, so only the swap of width and
  // height shows.
  auto* node = new LRotateCropFilter(big, 90, 0, 0, 0, 0);
  LFrameSourcePtr turned;
  turned.Attach(node);
  EXPECT_EQ(turned->format.image.width, 1080);
  EXPECT_EQ(turned->format.image.height, 1920);
  LRotateCropFilter minus(big, -90, 0, 0, 0, 0);
  // Negative angles are stored as their positive equal: -90 + 360 = 270.
  EXPECT_EQ(minus.packed.angle, 270);

  LFrameSourcePtr small;
  small.Attach(new LOneFrameSource(MakeFormat(kPixelBgra32, 3, 2)));
  LFrameSourcePtr cut;
  cut.Attach(new LRotateCropFilter(small, 90, 2, 0, 0, 3));  // normalised to 0..2 x 0..3
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(cut->ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.width, 2);
  ASSERT_EQ(frame.buffer.height, 3);
  EXPECT_EQ(frame.time, 40);
  // Clockwise: the turned picture's top-left is the source's bottom-left.
  EXPECT_EQ(ImagePlane(frame.buffer, 0)[1], 1);
  // The source's bottom-left pixel is column 0, row 1, so blue is 0 and green is 1.
  EXPECT_EQ(ImagePlane(frame.buffer, 0)[0], 0);
  // An angle that is not a quarter turn gives a null source rather than an unturned picture.
  EXPECT_TRUE(CreateRotateCropFrameSource(small, 45)->IsNull());
}

TEST(AlphaFlattenFilter, FlattensUnlessSkipped) {
  for (bool skip : {false, true}) {
    auto* one = new LOneFrameSource(MakeFormat(kPixelBgra32, 2, 2));
    // Fully transparent input makes the two modes easy to tell apart: flattening turns red 200
    // into 0 and alpha into 255, while skipping leaves both bytes as they were.
    one->alpha = 0;
    LFrameSourcePtr source;
    source.Attach(one);
    LAlphaFlattenFilter node(source, skip);
    LSilentProgressSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(node.ReadFrame(sink, frame, 0));
    const uint8_t* p = ImagePlane(frame.buffer, 0);
    EXPECT_EQ(p[2], skip ? 200 : 0);
    EXPECT_EQ(p[3], skip ? 0 : 255);
  }
}

}  // namespace

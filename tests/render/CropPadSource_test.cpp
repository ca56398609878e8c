// Crops and pads of joined clips: the part kept, the canvas colour, the
// centring, and frames larger than a pad's canvas.
#include "render/CropPadSource.h"

#include <gtest/gtest.h>

#include "RenderTestSources.h"

namespace {

// The first frame's size and the four bytes of the pixel at (x, y).
struct Pixel {
  int32_t w, h;
  std::vector<int> bgra;
};

// The bytes are copied out because the frame ends with this call. A failed read gives a zero size
// and no bytes, which matches no case.
Pixel Read(const LFrameSourcePtr& source, int32_t x, int32_t y) {
  LSilentProgressSink sink;
  LVideoFrame f;
  if (!source->ReadFrame(sink, f, 0)) return {0, 0, {}};
  const uint8_t* p = PixelAt(f.buffer, x, y);
  return {f.buffer.width, f.buffer.height, {p[0], p[1], p[2], p[3]}};
}

LFrameSourcePtr Script(int32_t w = 4, int32_t h = 4) {
  ScriptSpec spec;
  spec.width = w;
  spec.height = h;
  spec.alpha = 255;
  return LFrameSourcePtr(new ScriptedSource({0, 40}, 80, spec));
}

TEST(CropPadSource, CropsPadsAndCuts) {
  struct Case {
    const char* name;
    LFrameSourcePtr node;
    int32_t x, y;
    Pixel want;
  };
  // A 4 x 4 frame centred on 8 x 6 leaves 2 columns and 1 row on each side, so it covers x 2 to 5
  // and y 1 to 4; (6, 1) and (3, 5) are the first pixels outside. The pad colour has red in its
  // low byte: 0x0000FF reads back as 0, 0, 255 in BGRA order. The crop at x 3 asks for 5 columns,
  // but only 1 is left.
  const Case cases[] = {
      {"crop keeps the rectangle", CreateCropFrameSource(Script(), 1, 1, 2, 2), 1, 1, {2, 2, {1, 1, 1, 255}}},
      {"crop past the edge is clamped", CreateCropFrameSource(Script(), 3, 0, 5, 4), 0, 3, {1, 4, {1, 1, 1, 255}}},
      {"pad corner has the colour", CreatePadFrameSource(Script(), 8, 6, 0x0000FF), 0, 0, {8, 6, {0, 0, 255, 255}}},
      {"pad centres the frame", CreatePadFrameSource(Script(), 8, 6, 0x0000FF), 2, 1, {8, 6, {1, 1, 1, 255}}},
      {"pad right of the frame", CreatePadFrameSource(Script(), 8, 6, 0x0000FF), 6, 1, {8, 6, {0, 0, 255, 255}}},
      {"pad below the frame", CreatePadFrameSource(Script(), 8, 6, 0x00FF00), 3, 5, {8, 6, {0, 255, 0, 255}}},
      {"a smaller pad cuts the frame", CreatePadFrameSource(Script(6, 6), 2, 2, 0x0000FF), 1, 1, {2, 2, {1, 1, 1, 255}}},
  };
  for (const Case& c : cases) {
    const Pixel got = Read(c.node, c.x, c.y);
    EXPECT_EQ(got.w, c.want.w) << c.name;
    EXPECT_EQ(got.h, c.want.h) << c.name;
    EXPECT_EQ(got.bgra, c.want.bgra) << c.name;
  }
}

TEST(CropPadSource, AWholeCropIsTheSourceAndAnEmptySizeIsNull) {
  LFrameSourcePtr source = Script();
  // A crop that removes nothing adds no node: the same source object comes back.
  EXPECT_EQ(CreateCropFrameSource(source, 0, 0, 4, 4).get(), source.get());
  // An empty size gives a source object that reports null, not an empty pointer, so IsNull can be
  // called on it.
  EXPECT_TRUE(CreateCropFrameSource(source, 0, 0, 0, 4)->IsNull());
  EXPECT_TRUE(CreatePadFrameSource(source, 4, 0, 0)->IsNull());
}

}  // namespace

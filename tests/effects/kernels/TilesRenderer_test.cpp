/*
 * Checks the tile effect in its three stages: tile sizes worked out from a tile count and the
 * frame height, a relief map whose alpha marks face, bevel and joint, and the drawing of tiles
 * over a frame. The geometry reports success as a bool, the other stages as 0 for done, 1 for
 * cancelled or 2 for refused.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "effects/kernels/TilesRenderer.h"

using namespace kernel_test;

TEST(TilesGeometry, BricksAndHexagonsOfA720RowFrame) {
  LTilesRenderer renderer;
  renderer.tileCount = 10;
  LTileGeometry g;
  ASSERT_TRUE(ComputeTileGeometry(renderer, 720, &g));
  // 720 rows / 10 tiles = 72 rows a brick, and a brick is twice as wide as high.
  EXPECT_EQ(g.width, 144);
  EXPECT_EQ(g.height, 72);
  EXPECT_EQ(g.rowStep, 72);
  renderer.shape = 1;
  ASSERT_TRUE(ComputeTileGeometry(renderer, 720, &g));
  // A hexagon is 2 * 72 = 144 high and 144 * sqrt(3) / 2 = 124.7 wide. Rows interlock, so each
  // starts three quarters of a height below the last.
  EXPECT_EQ(g.width, 125);
  EXPECT_EQ(g.height, 144);
  EXPECT_EQ(g.rowStep, 144 - 36);
  renderer.tileCount = 0;
  EXPECT_FALSE(ComputeTileGeometry(renderer, 720, &g));
}

TEST(TilesGeometry, TileAndBevelAreKeptToTheFrame) {
  LTilesRenderer renderer;
  renderer.tileCount = 1e-30f;  // would ask for a tile of 10^32 rows
  renderer.bevelFraction = 40;
  LTileGeometry g;
  ASSERT_TRUE(ComputeTileGeometry(renderer, 720, &g));
  EXPECT_EQ(g.height, 720);
  EXPECT_EQ(g.width, 1440);
  // The bevel stops at half the tile height, where the bands from both sides meet.
  EXPECT_EQ(g.bevel, 360);
}

TEST(TilesRenderer, ReliefMapFaceBevelAndJoint) {
  LTilesRenderer renderer;
  LImageBuffer map;
  map.Allocate(LImageFormat(kPixelBgra32, 40, 20));
  LSilentProgressSink sink;
  ASSERT_EQ(BuildTileReliefMap(renderer, sink, map, 3), 0);
  EXPECT_EQ(PixelOf(map, 20, 10)[3], 255);  // face
  EXPECT_EQ(PixelOf(map, 2, 10)[3], 1);     // bevel band
  EXPECT_EQ(PixelOf(map, 0, 10)[3], 1);
  LImageBuffer flat;
  flat.Allocate(LImageFormat(kPixelBgra32, 40, 20));
  ASSERT_EQ(BuildTileReliefMap(renderer, sink, flat, 0), 0);
  EXPECT_EQ(PixelOf(flat, 0, 0)[3], 255);  // no band: the face reaches the outline
  EXPECT_EQ(PixelOf(flat, 38, 18)[3], 255);
  EXPECT_EQ(PixelOf(flat, 39, 19)[3], 0);  // the joint past it
  CancelSink cancel;
  cancel.cancel = true;
  EXPECT_EQ(BuildTileReliefMap(renderer, cancel, flat, 2), 1);
}

TEST(TilesRenderer, TilesTakeTheAverageAndKeepAlpha) {
  LImageBuffer frame;
  MakeImage(frame, kPixelBgra32, 60, 40, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x < 30 ? 200 : 20), p[1] = 90, p[2] = 128, p[3] = uint8_t(y < 5 ? 0 : 255);
  });
  LTilesRenderer renderer;
  renderer.tileCount = 4;  // bricks of 20 x 10
  renderer.bevelFraction = 0.1f;
  LSilentProgressSink sink;
  ASSERT_EQ(RenderTiles(renderer, sink, frame), 0);
  // A tile is 10 rows high but alpha changes at row 5, so alpha must come from each pixel and not
  // from the tile's average.
  EXPECT_EQ(PixelOf(frame, 0, 0)[3], 0);
  EXPECT_EQ(PixelOf(frame, 0, 20)[3], 255);
  renderer.tileCount = 0;
  LImageBuffer before;
  before.CopyFrom(frame);
  EXPECT_EQ(RenderTilesCpu(renderer, sink, frame), 2);
  EXPECT_EQ(std::memcmp(before.GetBits(), frame.GetBits(), frame.GetDataSize()), 0);
  LImageBuffer tiny;
  MakeImage(tiny, kPixelBgr24, 5, 3, [](int32_t, int32_t, uint8_t* p) { p[0] = 10, p[1] = 20, p[2] = 30; });
  // One tile of 3 rows is 6 wide, more than the 5 columns, and the 24-bit layout must survive the
  // drawing.
  renderer.tileCount = 1;
  ASSERT_EQ(RenderTilesCpu(renderer, sink, tiny), 0);
  EXPECT_EQ(tiny.format, kPixelBgr24);
}

// Object removal: mask tiles, the inpainting of a tile (judged against
// FFmpeg's removelogo), the tile node with its reuse, and the
// motion-removal background.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "effects/removal/InpaintTileFilter.h"
#include "effects/removal/Inpainting.h"
#include "effects/removal/MaskTiles.h"
#include "effects/removal/MotionRemoval.h"
#include "effects/removal/ObjectRemovalSource.h"
#include "frame/VideoFrame.h"

namespace {

// A BGRA mask with the listed pixels' red byte set.
struct MaskPainter {
  int32_t w, h;
  Pixels pixels;
  // All bytes start at 0, so nothing is masked until a rectangle is painted.
  MaskPainter(int32_t w, int32_t h) : w(w), h(h), pixels(size_t(w) * h * 4, 0) {}
  // Later rectangles overwrite earlier ones, so a red of 0 cuts a hole. Nothing is clipped: the
  // rectangle must lie inside the w x h mask.
  void Rect(int32_t x0, int32_t y0, int32_t rw, int32_t rh, uint8_t red = 255) {
    for (int32_t y = y0; y < y0 + rh; ++y)
      for (int32_t x = x0; x < x0 + rw; ++x) pixels[(size_t(y) * w + x) * 4 + 2] = red;
  }
  void Buffer(LImageBuffer& out) const { FillBuffer(out, w, h, pixels); }
};

std::vector<const LMaskTile*> TileList(const LMaskTile& head) {
  std::vector<const LMaskTile*> list;
  // The head is only an anchor and holds no region, so the walk starts at its next. The pointers
  // are borrowed from the chain and last only as long as the head keeps it.
  for (const LMaskTile* t = head.next.get(); t; t = t->next.get()) list.push_back(t);
  return list;
}

TEST(MaskTiles, RegionsGiveTilesHolesDoNot) {
  struct Case {
    const char* name;
    void (*paint)(MaskPainter&);
    size_t tiles;
  } cases[] = {
      {"two blobs", [](MaskPainter& m) { m.Rect(5, 5, 10, 10); m.Rect(60, 40, 12, 12); }, 2},
      {"ring", [](MaskPainter& m) { m.Rect(20, 20, 30, 30); m.Rect(30, 30, 10, 10, 0); }, 1},
      {"island in a ring", [](MaskPainter& m) { m.Rect(20, 20, 30, 30); m.Rect(26, 26, 18, 18, 0); m.Rect(33, 33, 4, 4); }, 1},
      {"corner touch", [](MaskPainter& m) { m.Rect(10, 10, 5, 5); m.Rect(15, 15, 5, 5); }, 1},
      {"empty", [](MaskPainter&) {}, 0},
  };
  // The cases fix what counts as one region: pixels (14,14) and (15,15) touch only at a corner and
  // still join, and an island inside a ring's hole adds no tile of its own.
  for (const Case& c : cases) {
    MaskPainter painter(100, 80);
    c.paint(painter);
    LImageBuffer mask;
    painter.Buffer(mask);
    LMaskTile head;
    SplitMaskIntoTiles(mask, head);
    EXPECT_EQ(TileList(head).size(), c.tiles) << c.name;
  }
}

TEST(MaskTiles, TileIsOneAndAHalfTimesTheRegionInEights) {
  struct Case {
    // 20 * 1.5 = 30 is rounded down to a multiple of 8, giving 24. The tile is centred on the
    // region, 30 + 10 - 12 = 28, and then moved inside the frame: at x = 80 the centred start 78
    // would end at 102, past the width of 100, so it becomes 76.
    int32_t x, y, w, h;
    int32_t tx, ty, tw, th;
  } cases[] = {
      {30, 30, 20, 20, 28, 28, 24, 24},  // centred, 2 pixels of margin
      {0, 30, 20, 20, 0, 28, 24, 24},    // touching the left edge
      {80, 60, 20, 20, 76, 56, 24, 24},  // clamped at the right and bottom
      {40, 10, 10, 20, 40, 8, 8, 24},    // 10 wide gives 8, from the region's left
  };
  for (const Case& c : cases) {
    MaskPainter painter(100, 80);
    painter.Rect(c.x, c.y, c.w, c.h);
    LImageBuffer mask;
    painter.Buffer(mask);
    LMaskTile head;
    SplitMaskIntoTiles(mask, head);
    auto tiles = TileList(head);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->x, c.tx) << c.x;
    EXPECT_EQ(tiles[0]->y, c.ty) << c.x;
    EXPECT_EQ(tiles[0]->width, c.tw) << c.x;
    EXPECT_EQ(tiles[0]->height, c.th) << c.x;
    // The tile's mask is that rectangle of the mask.
    const LImageBuffer& tm = tiles[0]->mask;
    for (int32_t j = 0; j < c.th; ++j)
      for (int32_t i = 0; i < c.tw; ++i)
        ASSERT_EQ(IsMaskedPixel(tm, i, j), IsMaskedPixel(mask, c.tx + i, c.ty + j)) << i << "," << j;
  }
  // An empty mask leaves an existing list as it is.
  MaskPainter painter(100, 80);
  painter.Rect(30, 30, 20, 20);
  LImageBuffer mask, empty;
  painter.Buffer(mask);
  MaskPainter(100, 80).Buffer(empty);
  LMaskTile head;
  SplitMaskIntoTiles(mask, head);
  // A head that already has tiles keeps them here, so a caller who reuses one cannot take its list
  // as proof that the new mask has regions.
  SplitMaskIntoTiles(empty, head);
  EXPECT_EQ(TileList(head).size(), 1u);
}

TEST(MaskTiles, CopyMaskedPixelsLooksAtRedOnly) {
  MaskPainter painter(4, 1);
  // The red bytes of the four pixels are 0, 1, 0 and 200. Pixels 1 and 3 are masked: any red above
  // 0 counts, while full green, blue or alpha does not.
  painter.pixels = {0, 255, 0, 255, /**/ 0, 0, 1, 0, /**/ 255, 255, 0, 255, /**/ 9, 9, 200, 9};
  LImageBuffer mask, source, destination;
  painter.Buffer(mask);
  FillBuffer(source, 4, 1, Pixels(16, 77));
  FillBuffer(destination, 6, 2, Pixels(48, 5));
  CopyMaskedPixels(destination, source, 1, 1, 4, 1, mask);
  Pixels out = ReadPixels(destination);
  for (int x = 0; x < 6; ++x) {
    // The copy lands at offset (1,1), so mask pixels 1 and 3 become columns 2 and 4 of row 1; row
    // 0 must stay as it was.
    const bool copied = x == 2 || x == 4;
    EXPECT_EQ(out[(6 + x) * 4], copied ? 77 : 5) << x;
    EXPECT_EQ(out[x * 4], 5);
  }
}

// A horizontal and vertical gradient with a bright square "object".
Pixels GradientWithObject(int32_t w, int32_t h, int32_t ox, int32_t oy, int32_t size) {
  Pixels p(size_t(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* q = &p[(size_t(y) * w + x) * 4];
      // At 128 x 96 the ramps stay within a byte: blue ends at 167, green at 220 and red at 26.
      // Larger pictures would wrap and break the smooth gradient the error limits rely on.
      q[0] = uint8_t(40 + x);
      q[1] = uint8_t(30 + y * 2);
      q[2] = uint8_t(200 - x - y / 2);
      q[3] = 255;
      // With size 0 no pixel qualifies, which gives the tests their picture without the object.
      if (x >= ox && x < ox + size && y >= oy && y < oy + size) q[0] = q[1] = q[2] = 255;
    }
  return p;
}

double MaskedError(const Pixels& a, const Pixels& b, const MaskPainter& mask) {
  double sum = 0;
  int n = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    if (mask.pixels[i + 2])
      for (int c = 0; c < 3; ++c) {
        sum += std::fabs(double(a[i + c]) - double(b[i + c]));
        ++n;
      }
  // The mean absolute difference in levels over the three colours of masked pixels only. The mask
  // needs at least one masked pixel, since n is the divisor.
  return sum / n;
}

TEST(Inpainting, GradientUnderTheMaskErrsNoMoreThanRemovelogo) {
  const int32_t w = 128, h = 96;
  Pixels truth = GradientWithObject(w, h, 0, 0, 0);
  Pixels input = GradientWithObject(w, h, 56, 40, 16);
  MaskPainter painter(w, h);
  // The mask covers exactly the object's square, so every pixel outside it already equals the
  // truth.
  painter.Rect(56, 40, 16, 16);
  LImageBuffer frame, mask, out;
  FillBuffer(frame, w, h, input);
  painter.Buffer(mask);
  CancelSink sink;
  ASSERT_EQ(InpaintOnCpu(frame, mask, out, sink), 0);
  const double ours = MaskedError(ReadPixels(out), truth, painter);

  ScratchFolder folder;
  // A binary PGM is a text header followed by one byte per pixel, so the mask's red bytes are
  // written as 255 or 0 without row padding.
  std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (size_t i = 0; i < painter.pixels.size(); i += 4) pgm.push_back(char(painter.pixels[i + 2] ? 255 : 0));
  WriteBytes(folder.Native("mask.pgm"), pgm);
  std::string messages;
  Pixels theirs = RunFfmpegFilter(input, w, h, "removelogo=f=" + folder.Native("mask.pgm"), &messages);
  ASSERT_EQ(theirs.size(), input.size()) << messages;
  const double reference = MaskedError(theirs, truth, painter);
  // Both limits must hold: the comparison ties the error to the reference, and the 2-level limit
  // keeps a poor reference from excusing a poor result.
  EXPECT_LE(ours, 1.5 * reference) << ours << " vs " << reference;
  EXPECT_LT(ours, 2.0);

  sink.cancelled = true;
  EXPECT_EQ(InpaintOnCpu(frame, mask, out, sink), 1);
}

TEST(InpaintTileFilter, RemovesTheObjectAndReusesUnchangedTiles) {
  const int32_t w = 128, h = 96;
  Pixels input = GradientWithObject(w, h, 44, 28, 40);
  MaskPainter painter(w, h);
  painter.Rect(44, 28, 40, 40);
  LImageBuffer mask;
  painter.Buffer(mask);
  // Three frames show the same picture at 0, 40 and 80, so nothing on the tile's border changes
  // between reads.
  LFrameSourcePtr source(new PictureSource(w, h, input, {0, 40, 80}, 120));
  auto* node = new LInpaintTileFilter(source, mask);
  // The handle takes over the node; the raw pointer stays only to reach Tiles and InpaintCount and
  // must not be deleted or outlive the handle.
  LFrameSourcePtr handle(node);
  auto tiles = TileList(node->Tiles());
  ASSERT_EQ(tiles.size(), 1u);
  // 60 rounded down to 56: the 8-pixel ring lies outside the region.
  EXPECT_EQ(tiles[0]->width, 56);
  CancelSink sink;
  Pixels truth = GradientWithObject(w, h, 0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    LVideoFrame frame;
    ASSERT_TRUE(handle->ReadFrame(sink, frame, 0));
    EXPECT_LT(MaskedError(ReadPixels(frame.buffer), truth, painter), 3.0) << i;
  }
  // Only the first read inpaints; the next two find the border unchanged and reuse the stored
  // tile.
  EXPECT_EQ(node->InpaintCount(), 1);
  sink.cancelled = true;
  LVideoFrame frame;
  handle->Seek(0);
  // A cancel surfaces as a failed read. The Seek matters: after three reads the source is at its
  // end, and the read would fail without any cancel.
  EXPECT_FALSE(handle->ReadFrame(sink, frame, 0));
}

TEST(InpaintTileFilter, NarrowTilesAreInpaintedEveryFrame) {
  const int32_t w = 64, h = 64;
  MaskPainter painter(w, h);
  painter.Rect(20, 10, 21, 30);  // 21 wide: a tile 24 wide, under 32
  LImageBuffer mask;
  painter.Buffer(mask);
  // Both frames hold the same picture, so a count of 2 comes from the tile's width and not from a
  // change in the source.
  LFrameSourcePtr source(new PictureSource(w, h, PatternPixels(w, h), {0, 40}, 80));
  auto* node = new LInpaintTileFilter(source, mask);
  LFrameSourcePtr handle(node);
  CancelSink sink;
  for (int i = 0; i < 2; ++i) {
    LVideoFrame frame;
    ASSERT_TRUE(handle->ReadFrame(sink, frame, 0));
  }
  EXPECT_EQ(node->InpaintCount(), 2);
}

TEST(TileBorderMatches, ComparesTheEightPixelRing) {
  LMaskTile tile;
  // The tile is filled in by hand and has no mask, since only its place and size are needed. The
  // frame is read at the tile's offset (8,8), while the cached picture starts at its own (0,0).
  tile.x = 8;
  tile.y = 8;
  tile.width = 32;
  tile.height = 32;
  LImageBuffer frame, cached;
  FillBuffer(frame, 64, 64, Pixels(64 * 64 * 4, 100));
  FillBuffer(cached, 32, 32, Pixels(32 * 32 * 4, 100));
  EXPECT_TRUE(TileBorderMatches(frame, cached, tile));
  // Inside the ring nothing counts.
  cached.GetBits()[16 * cached.stride0 + 16 * 4] = 0;
  EXPECT_TRUE(TileBorderMatches(frame, cached, tile));
  // A strong change on the ring fails the 35 dB test.
  for (int y = 0; y < 8; ++y) std::memset(cached.GetBits() + y * cached.stride0, 0, 32 * 4);
  EXPECT_FALSE(TileBorderMatches(frame, cached, tile));
  tile.width = 31;
  // The cached picture is made equal to the frame again, so the width of 31 alone causes the
  // refusal. This is the rule that makes narrow tiles be inpainted each time.
  FillBuffer(cached, 32, 32, Pixels(32 * 32 * 4, 100));
  EXPECT_FALSE(TileBorderMatches(frame, cached, tile));
}

// Frames from a list of pictures.
class PictureListSource : public LFrameSource {
 public:
  PictureListSource(int32_t w, int32_t h, std::vector<Pixels> pictures) : w_(w), h_(h), pictures_(std::move(pictures)) {
    format.image.Set(kPixelBgra32, w, h);
    format.frameRate = 25.0;
    // At 25 frames a second each picture lasts 40 ms, the same step ReadFrame and Seek use.
    length = int64_t(pictures_.size()) * 40;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    // The end of the list is an ordinary false, which readers take as the end of the source.
    if (next_ >= pictures_.size()) return false;
    FillBuffer(frame.buffer, w_, h_, pictures_[next_]);
    // The index advances here, after the picture has been copied, so picture and time belong to
    // the same frame.
    frame.time = int64_t(next_++) * 40;
    return true;
  }
  bool Seek(int64_t t) override {
    // The division drops the remainder, so any time from 40 to 79 gives frame 1. A time past the
    // end is accepted and makes the next read fail.
    next_ = size_t(t / 40);
    return true;
  }

 private:
  int32_t w_, h_;
  std::vector<Pixels> pictures_;
  size_t next_ = 0;
};

Pixels Flat(int32_t w, int32_t h, uint8_t b) {
  Pixels p(size_t(w) * h * 4, b);
  for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
  return p;
}

TEST(MotionRemoval, MostFrequentColourFirstSeenWinsOneColourStaysClear) {
  const int32_t w = 8, h = 4;
  // Pixel (1,1): 10, 20, 20, 10 (a tie: 10 was first); (2,1): always 30;
  // (3,2): 40, 50, 50, 50.
  std::vector<Pixels> pictures;
  // One row of levels per tested pixel, indexed by frame; only the blue byte changes, which is
  // enough to make a different colour.
  const uint8_t a[4] = {10, 20, 20, 10}, c[4] = {40, 50, 50, 50};
  for (int f = 0; f < 4; ++f) {
    Pixels p = Flat(w, h, 30);
    p[(1 * w + 1) * 4] = a[f];
    p[(2 * w + 3) * 4] = c[f];
    pictures.push_back(p);
  }
  MaskPainter painter(w, h);
  painter.Rect(1, 1, 2, 1);
  painter.Rect(3, 2, 1, 1);
  LImageBuffer mask, output;
  painter.Buffer(mask);
  LFrameSourcePtr source(new PictureListSource(w, h, pictures));
  // The job stores addresses of the mask and output, so both must outlive the call that fills the
  // output.
  LMotionRemovalJob job{source, &mask, &output};
  CancelSink sink;
  ASSERT_EQ(BuildMotionRemovalBackground(sink, job), 0);
  Pixels out = ReadPixels(output);
  auto px = [&](int x, int y) { return &out[(size_t(y) * w + x) * 4]; };
  EXPECT_EQ(px(1, 1)[0], 10);
  EXPECT_EQ(px(1, 1)[3], 255);
  // A masked pixel that kept one colour in all frames had nothing moving over it, so it stays
  // clear and the frame itself shows through.
  EXPECT_EQ(px(2, 1)[3], 0);  // one colour: transparent
  EXPECT_EQ(px(3, 2)[0], 50);
  EXPECT_EQ(px(0, 0)[3], 0);  // outside the mask

  // The overlay node draws it over the frames.
  LImageOverlayFilter* overlay = new LImageOverlayFilter(source, output);
  LFrameSourcePtr handle(overlay);
  // The source is shared with the background build, which has read through its frames, so it must
  // be rewound before the overlay can read frame 0.
  handle->Seek(0);
  LVideoFrame frame;
  ASSERT_TRUE(handle->ReadFrame(sink, frame, 0));
  Pixels shown = ReadPixels(frame.buffer);
  EXPECT_EQ(shown[(1 * w + 1) * 4], 10);
  EXPECT_EQ(shown[(2 * w + 3) * 4], 50);  // frame 0 had 40 there
  // Pixel (2,1) is masked but clear in the background, so the frame's own 30 comes through.
  EXPECT_EQ(shown[(1 * w + 2) * 4], 30);

  // The dialog's call: mode 1 overlays the background, other modes inpaint.
  LFrameSourcePtr motion = BuildObjectRemovalSource(sink, source, mask, kObjectRemovalMotionMode);
  // Failure is reported by a source object whose IsNull is true, so the result can be asked
  // without a test for a null pointer first.
  ASSERT_FALSE(motion->IsNull());
  LVideoFrame overlaid;
  ASSERT_TRUE(motion->ReadFrame(sink, overlaid, 0));
  EXPECT_EQ(ReadPixels(overlaid.buffer)[(2 * w + 3) * 4], 50);
  // The new source lives only until the end of this statement; the cast is used just to learn its
  // type.
  EXPECT_NE(dynamic_cast<LInpaintTileFilter*>(BuildObjectRemovalSource(sink, source, mask, 0).get()), nullptr);

  sink.cancelled = true;
  LImageBuffer again;
  LMotionRemovalJob cancelled{source, &mask, &again};
  EXPECT_EQ(BuildMotionRemovalBackground(sink, cancelled), 1);
  // A cancelled build gives the null source rather than one with a half-counted background.
  EXPECT_TRUE(BuildObjectRemovalSource(sink, source, mask, kObjectRemovalMotionMode)->IsNull());
}

TEST(MotionRemoval, HistogramsStopAtSixtyFourColours) {
  const int32_t w = 4, h = 4;
  std::vector<Pixels> pictures;
  // 70 distinct colours once each, then colour 69 twice more: colour 69
  // came after the 64th and is never counted, so the tie of the counted
  // colours goes to the first seen.
  for (int f = 0; f < 70; ++f) {
    Pixels p = Flat(w, h, 0);
    // Colours 0 to 63 fill the histogram in the first 64 frames, so 64 to 69 find no room.
    p[0] = uint8_t(f);
    pictures.push_back(p);
  }
  for (int f = 0; f < 2; ++f) {
    Pixels p = Flat(w, h, 0);
    p[0] = 69;
    pictures.push_back(p);
  }
  MaskPainter painter(w, h);
  painter.Rect(0, 0, 1, 1);
  LImageBuffer mask, output;
  painter.Buffer(mask);
  LFrameSourcePtr source(new PictureListSource(w, h, pictures));
  LMotionRemovalJob job{source, &mask, &output};
  CancelSink sink;
  ASSERT_EQ(BuildMotionRemovalBackground(sink, job), 0);
  // Colour 69 appears in 3 of the 72 frames and would win if it were counted. The 64 counted
  // colours have one frame each, so colour 0 from the first frame is kept.
  EXPECT_EQ(ReadPixels(output)[0], 0);  // all counted ties: the first seen
}

}  // namespace

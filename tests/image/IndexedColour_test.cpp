// The octree and median-cut quantisers, indexed conversion with and
// without dithering, and the GIF writer, with gifsicle, ffprobe and Pillow
// as judges of what it writes.
#include <cstring>
#include <fstream>
#include <sstream>

#include "ImageTestSupport.h"
#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/bytes/MemoryStreams.h"
#include "base/threads/SilentProgressSink.h"
#include "image/indexed/ColorOctree.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/GifRecords.h"
#include "image/indexed/GifWriter.h"
#include "image/indexed/IndexedConversion.h"
#include "image/indexed/MedianCut.h"
#include "image/indexed/NearestColorCache.h"
#include "image/indexed/PaletteGeneration.h"

namespace {

LOctreeColor Colour(uint8_t b, uint8_t g, uint8_t r) {
  LOctreeColor c;
  c.channel[0] = b;
  c.channel[1] = g;
  c.channel[2] = r;
  return c;
}

void FillBgra(LImageBuffer& image, int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  uint8_t* bits = image.GetBits();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bits + image.stride0 * y + 4 * x;
      p[0] = b;
      p[1] = g;
      p[2] = r;
      p[3] = a;
    }
  }
}

// Many colours: every pixel its own, alpha 0 in the top-left quarter.
void ManyColours(LImageBuffer& image, int32_t format, int w, int h) {
  image.Allocate(LImageFormat(format, w, h));
  uint8_t* bits = image.GetBits();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = bits + image.stride0 * y + 4 * x;
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t((x * y) * 3);
      p[3] = x < w / 4 && y < h / 4 ? 0 : 255;
    }
  }
}

int Palette(const LImageBuffer& source, LColorPalette& palette, int32_t method, uint64_t maxColors = 256,
            bool ignoreTransparency = false, RecordingSink* sink = nullptr) {
  RecordingSink own;
  LPaletteRequest request{&source, maxColors, method, static_cast<uint8_t>(ignoreTransparency), &palette};
  return GeneratePalette(sink ? *sink : own, request);
}

Bytes GifOf(const LImageBuffer& source) {
  Bytes out;
  EXPECT_EQ(EncodeBytes(source, 2, out), 0);
  return out;
}

}  // namespace

TEST(ColorOctree, InsertionSplitsAtTheFirstDifferingBit) {
  LColorOctreeNode root;
  EXPECT_TRUE(InsertOctreeColor(&root, Colour(1, 2, 3), 0));
  EXPECT_FALSE(InsertOctreeColor(&root, Colour(1, 2, 3), 0));
  EXPECT_EQ(root.count, 2u);

  LOctree tree(16);
  tree.Insert(Colour(0, 0, 0));
  tree.Insert(Colour(255, 255, 255));
  EXPECT_EQ(tree.LeafCount(), 2u);
  EXPECT_EQ(tree.Root().count, 0u);
  ASSERT_NE(tree.Root().children, nullptr);
  EXPECT_NE(tree.Root().children[0], nullptr);
  EXPECT_NE(tree.Root().children[7], nullptr);

  // Differing only in the lowest bit of blue: two leaves at level 8.
  LOctree deep(16);
  deep.Insert(Colour(10, 20, 30));
  deep.Insert(Colour(11, 20, 30));
  EXPECT_EQ(deep.LeafCount(), 2u);
  const LColorOctreeNode* node = &deep.Root();
  int level = 0;
  while (node->count == 0 && node->children) {
    const LColorOctreeNode* only = nullptr;
    int children = 0;
    for (int i = 0; i < 8; ++i) {
      if (node->children[i]) {
        only = node->children[i];
        ++children;
      }
    }
    if (children != 1) break;
    node = only;
    ++level;
  }
  EXPECT_EQ(level, 7);
  EXPECT_EQ(node->count, 0u);

  LColorPalette palette;
  deep.WritePalette(palette);
  EXPECT_EQ(palette.count, 2u);
}

TEST(ColorOctree, MergeIsUnweightedAndModesDifferAtTheRoot) {
  LColorOctreeNode* node = LColorOctreeNode::CreateChild();
  ASSERT_TRUE(InsertOctreeColor(node, Colour(10, 10, 10), 0));
  for (int i = 0; i < 2; ++i) InsertOctreeColor(node, Colour(10, 10, 10), 0);
  ASSERT_TRUE(InsertOctreeColor(node, Colour(20, 20, 20), 0));
  MergeOctreeSubtree(node);
  EXPECT_EQ(node->count, 4u);
  EXPECT_EQ(node->colour.channel[0], 15);
  DestroyOctreeNode(node);

  for (int mode : {0, 1}) {
    LOctree tree(1);
    for (int i = 0; i < 5; ++i) tree.Insert(Colour(0, 0, 0));
    tree.Insert(Colour(255, 255, 255));
    tree.Reduce(mode);
    LColorPalette palette;
    tree.WritePalette(palette);
    if (mode == 0) {
      ASSERT_EQ(palette.count, 1u);
      EXPECT_EQ(palette.entries[0].red, 127);
      EXPECT_EQ(palette.entries[0].green, 127);
      EXPECT_EQ(palette.entries[0].blue, 127);
    } else {
      EXPECT_EQ(palette.count, 2u);
    }
  }

  // Output in child-index order: pure blue (index 1) before pure red (4).
  LOctree order(8);
  order.Insert(Colour(0, 0, 255));
  order.Insert(Colour(255, 0, 0));
  LColorPalette palette;
  order.WritePalette(palette);
  ASSERT_EQ(palette.count, 2u);
  EXPECT_EQ(palette.entries[0].blue, 255);
  EXPECT_EQ(palette.entries[1].red, 255);

  uint64_t count = 0;
  LColorOctreeNode single;
  InsertOctreeColor(&single, Colour(1, 1, 1), 0);
  InsertOctreeColor(&single, Colour(200, 1, 1), 0);
  EXPECT_EQ(CollectOctreeInteriorNodes(&single, count), nullptr);
  EXPECT_EQ(count, 0u);
  for (int i = 0; i < 8; ++i) DestroyOctreeNode(single.children[i]);
  CheckedFree(single.children);
}

TEST(MedianCut, WeightedAndHalvedSplits) {
  LHistogramEntry entries[2] = {{{1, 0, 0}, 1}, {{9, 0, 0}, 99}};
  LMedianCutSet set;
  set.histogram = entries;
  set.count = 2;
  LSilentProgressSink sink;
  EXPECT_EQ(SplitHistogramBoxes(set, sink, 2), 0);
  ASSERT_NE(set.boxes, nullptr);
  ASSERT_NE(set.boxes->next, nullptr);
  EXPECT_EQ(set.boxes->count + set.boxes->next->count, 2u);
  EXPECT_EQ(set.boxes->count, 1u);

  // Five pixels differing in blue only: boxes of three and two on blue.
  LPixelEntry pixels[5] = {{{5, 5, 40}}, {{5, 5, 10}}, {{5, 5, 30}}, {{5, 5, 0}}, {{5, 5, 20}}};
  LMedianCutSet pixelSet;
  pixelSet.pixels = pixels;
  pixelSet.count = 5;
  EXPECT_EQ(SplitPixelBoxes(pixelSet, sink, 2), 0);
  uint64_t sizes[2] = {pixelSet.boxes->count, pixelSet.boxes->next->count};
  EXPECT_EQ(sizes[0] + sizes[1], 5u);
  EXPECT_TRUE((sizes[0] == 3 && sizes[1] == 2) || (sizes[0] == 2 && sizes[1] == 3));
  EXPECT_EQ(pixelSet.boxes->sortChannel, 2);
}

TEST(PaletteGeneration, TransparencyKeepsTheLimit) {
  LImageBuffer image;
  ManyColours(image, kPixelBgra32, 64, 64);
  for (int32_t method : {kPaletteOctree, kPaletteMedianCut}) {
    LColorPalette palette;
    ASSERT_EQ(Palette(image, palette, method), 0);
    EXPECT_LE(palette.count, 256u) << method;
    EXPECT_EQ(palette.transparentIndex, palette.count - 1) << method;
    LColorPalette ignoring;
    ASSERT_EQ(Palette(image, ignoring, method, 256, true), 0);
    EXPECT_EQ(ignoring.transparentIndex, kNoTransparentIndex);
    EXPECT_LE(ignoring.count, 256u);
  }
  // Not only BGRA32: an RGBA32 source with transparent pixels and many
  // colours must never give 257 entries.
  LImageBuffer rgba;
  ManyColours(rgba, kPixelRgba32, 64, 64);
  LColorPalette palette;
  ASSERT_EQ(Palette(rgba, palette, kPaletteMedianCut), 0);
  EXPECT_LE(palette.count, 256u);
  EXPECT_TRUE(palette.HasTransparentIndex());

  LImageBuffer two;
  FillBgra(two, 4, 4, 0, 0, 0, 255);
  two.GetBits()[0] = 200;
  LColorPalette exact;
  ASSERT_EQ(Palette(two, exact, kPaletteMedianCut), 0);
  EXPECT_EQ(exact.count, 2u);

  LImageBuffer empty;
  RecordingSink sink;
  LColorPalette none;
  EXPECT_EQ(Palette(empty, none, kPaletteOctree, 256, false, &sink), 2);
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], u"Invalid source image");
}

TEST(IndexedConversion, DitheringAndTransparentPixels) {
  LColorPalette blackWhite(2);
  blackWhite.entries[1] = {255, 255, 255};
  LImageBuffer grey;
  FillBgra(grey, 16, 16, 128, 128, 128, 255);
  LImageBuffer indexed;
  LIndexedConversion conversion{&grey, &blackWhite, &indexed};
  RecordingSink sink;
  ASSERT_EQ(ConvertToIndexedDithered(sink, conversion), 0);
  ASSERT_EQ(indexed.format, kPixelIndexed8);
  int ones = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t v = indexed.GetBits()[indexed.stride0 * y + x];
      EXPECT_EQ(v, (x + y) % 2 == 0 ? 1 : 0) << x << "," << y;
      ones += v;
    }
  }
  EXPECT_EQ(ones, 128);

  // Transparent pixels take the transparent index and spread nothing: the
  // opaque neighbour keeps its exact colour's index.
  LColorPalette withHole(3);
  withHole.entries[0] = {100, 100, 100};
  withHole.entries[1] = {101, 101, 101};
  withHole.entries[2] = {0, 0, 0};
  withHole.transparentIndex = 2;
  LImageBuffer row;
  FillBgra(row, 2, 1, 100, 100, 100, 255);
  uint8_t* first = row.GetBits();
  first[0] = first[1] = first[2] = 250;
  first[3] = 0;
  LIndexedConversion holes{&row, &withHole, &indexed};
  for (int dithered = 0; dithered < 2; ++dithered) {
    ASSERT_EQ(dithered ? ConvertToIndexedDithered(sink, holes) : ConvertToIndexed(sink, holes), 0);
    EXPECT_EQ(indexed.GetBits()[0], 2);
    EXPECT_EQ(indexed.GetBits()[1], 0);
  }

  // A line buffer that cannot be had gives 2.
  LImageBuffer odd;
  FillBgra(odd, 333, 2, 10, 20, 30, 255);
  LIndexedConversion failing{&odd, &blackWhite, &indexed};
  {
    ExactSizeFailure failure(333 * 4);
    EXPECT_EQ(ConvertToIndexedDithered(sink, failing), 2);
  }
  EXPECT_EQ(ConvertToIndexedDithered(sink, failing), 0);

  LColorPalette empty;
  RecordingSink refused;
  LIndexedConversion noPalette{&grey, &empty, &indexed};
  EXPECT_EQ(ConvertToIndexed(refused, noPalette), 2);
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0], u"Invalid color palette");
}

TEST(GifRecords, DescriptorAndLoopBlock) {
  LGifImageDescriptor d;
  d.Init(1, 1, 3);
  EXPECT_EQ(d.packed, 0x81);
  EXPECT_EQ(d.codeSize, 2);
  d.Init(1, 1, 256);
  EXPECT_EQ(d.packed, 0x87);
  EXPECT_EQ(d.codeSize, 8);
  d.Init(1, 1, 2);
  EXPECT_EQ(d.packed, 0x80);
  EXPECT_EQ(d.tableEntries, 2u);

  const LGifLoopExtension endless(0);
  EXPECT_EQ(std::memcmp(endless.bytes, "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19), 0);
  const LGifLoopExtension five(5);
  EXPECT_EQ(five.bytes[16], 5);
  EXPECT_EQ(five.bytes[17], 0);
}

TEST(GifWriter, SinglePixelTransparencyAndLimits) {
  LImageBuffer pixel;
  FillBgra(pixel, 1, 1, 10, 20, 30, 255);
  Bytes gif = GifOf(pixel);
  ASSERT_GE(gif.size(), 40u);
  EXPECT_EQ(std::memcmp(gif.data(), "GIF89a\x01\x00\x01\x00\x00\x00\x00", 13), 0);
  // Graphic control: no transparency, delay 10, disposal 0.
  EXPECT_EQ(std::memcmp(gif.data() + 13, "\x21\xF9\x04\x00\x0A\x00\x00\x00", 8), 0);
  EXPECT_EQ(gif[21], 0x2C);
  EXPECT_EQ(gif[30], 0x80);  // a table of two entries
  EXPECT_EQ(gif[31], 30);    // red first
  EXPECT_EQ(gif[33], 10);
  EXPECT_EQ(gif[34] | gif[35] | gif[36], 0);
  EXPECT_EQ(gif[37], 2);  // minimum code size
  EXPECT_EQ(gif.back(), 0x3B);

  LImageBuffer holes;
  ManyColours(holes, kPixelBgra32, 40, 40);
  gif = GifOf(holes);
  ASSERT_GT(gif.size(), 30u);
  EXPECT_EQ(gif[16] & 1, 1);
  const int entries = 2 << (gif[30] & 7);
  EXPECT_LE(entries, 256);
  // Pillow sees the transparent quarter as transparent, the rest opaque.
  ScratchFolder folder;
  WriteFileBytes(folder.Native("holes.gif"), gif);
  int w = 0;
  int h = 0;
  const Bytes rgba = PillowRgba(folder.Native("holes.gif"), w, h);
  ASSERT_EQ(rgba.size(), 40u * 40 * 4);
  EXPECT_EQ(rgba[(3 * 40 + 3) * 4 + 3], 0);
  EXPECT_EQ(rgba[(30 * 40 + 30) * 4 + 3], 255);

  // Sides and loop counts GIF cannot store are refused, nothing written.
  LImageBuffer wide;
  wide.Allocate(LImageFormat(kPixelBgr24, 65536, 1));
  Bytes none;
  EXPECT_EQ(EncodeBytes(wide, 2, none), 2);
  EXPECT_TRUE(none.empty());
  LStringA block;
  auto* stream = new LMemoryWriteStream(&block);
  LSilentProgressSink sink;
  {
    LGifWriter looping(stream, 1, 1, 70000);
    EXPECT_EQ(looping.AddFrame(sink, pixel, 100, 0), 2);
  }
  stream->Release();
  EXPECT_EQ(block.length, 0u);
}

namespace {

// The frame our writer stores for a source, as RGBA rows: the palette
// lookup of the same palette and dithered indexes.
Bytes ExpectedFrame(const LImageBuffer& source) {
  LColorPalette palette;
  EXPECT_EQ(Palette(source, palette, kPaletteMedianCut), 0);
  LImageBuffer indexed;
  LIndexedConversion conversion{&source, &palette, &indexed};
  LSilentProgressSink sink;
  EXPECT_EQ(ConvertToIndexedDithered(sink, conversion), 0);
  Bytes rgba;
  for (int y = 0; y < indexed.height; ++y) {
    for (int x = 0; x < indexed.width; ++x) {
      const LPaletteColor& c = palette.entries[indexed.GetBits()[indexed.stride0 * y + x]];
      rgba.insert(rgba.end(), {c.red, c.green, c.blue, 255});
    }
  }
  return rgba;
}

}  // namespace

TEST(GifWriter, AnimatedFileReadByGifsicleFfprobeAndPillow) {
  ScratchFolder folder;
  const std::string path = folder.Native("anim.gif");
  LStringA block;
  auto* stream = new LMemoryWriteStream(&block);
  std::vector<Bytes> expected;
  {
    LGifWriter writer(stream, 48, 32, 0);
    LSilentProgressSink sink;
    for (int k = 0; k < 5; ++k) {
      LImageBuffer frame;
      MakePicture(frame, kPixelBgr24, 48, 32);
      uint8_t* bits = frame.GetBits();
      for (uint64_t i = 0; i < frame.stride0 * 32; i += 3) bits[i] = uint8_t(bits[i] + 50 * k);
      expected.push_back(ExpectedFrame(frame));
      ASSERT_EQ(writer.AddFrame(sink, frame, k % 2 ? 80 : 40, 0), 0);
    }
    ASSERT_TRUE(writer.Finish());
  }
  stream->Release();
  WriteFileBytes(path, Bytes(block.data, block.data + block.length));

  const std::string info = ProgramOutput({"/usr/bin/gifsicle", "--info", path});
  EXPECT_NE(info.find("5 images"), std::string::npos) << info;
  EXPECT_NE(info.find("loop forever"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.04s"), std::string::npos) << info;
  EXPECT_NE(info.find("delay 0.08s"), std::string::npos) << info;

  const std::string frames = ProgramOutput({"/usr/bin/ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                            "-show_entries", "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path});
  EXPECT_EQ(std::atoi(frames.c_str()), 5) << frames;

  const std::string raw = path + ".frames";
  const std::string script = "from PIL import Image\nim = Image.open('" + path + "')\n"
                             "out = open('" + raw + "', 'wb')\n"
                             "print(im.n_frames, im.info.get('loop'))\n"
                             "for i in range(im.n_frames):\n"
                             "    im.seek(i)\n"
                             "    print(im.info.get('duration'))\n"
                             "    out.write(im.convert('RGBA').tobytes())\n";
  std::istringstream pillow(ProgramOutput({"/usr/bin/python3", "-c", script}));
  int count = 0;
  int loop = -1;
  pillow >> count >> loop;
  EXPECT_EQ(count, 5);
  EXPECT_EQ(loop, 0);
  for (int k = 0; k < 5; ++k) {
    int duration = 0;
    pillow >> duration;
    EXPECT_EQ(duration, k % 2 ? 80 : 40);
  }
  const Bytes decoded = ReadFileBytes(raw);
  ASSERT_EQ(decoded.size(), 5u * 48 * 32 * 4);
  for (int k = 0; k < 5; ++k) {
    EXPECT_TRUE(std::equal(expected[k].begin(), expected[k].end(), decoded.begin() + k * 48 * 32 * 4)) << k;
  }
}

TEST(PaletteGeneration, PhotoErrorNearPillowQuantize) {
  const std::string photo = TestDir() + "/palette-photo.png";
  if (!std::ifstream(photo)) {
    ASSERT_TRUE(RunTool("convert -size 160x120 -seed 7 plasma:fractal -blur 0x1 '" + photo + "'"));
  }
  int w = 0;
  int h = 0;
  const Bytes rgba = PillowRgba(photo, w, h);
  ASSERT_EQ(rgba.size(), size_t(w) * h * 4);
  LImageBuffer image;
  image.Allocate(LImageFormat(kPixelBgr24, w, h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = image.GetBits() + image.stride0 * y + 3 * x;
      const uint8_t* q = rgba.data() + (size_t(y) * w + x) * 4;
      p[0] = q[2];
      p[1] = q[1];
      p[2] = q[0];
    }
  }
  const std::string script = "from PIL import Image\nim = Image.open('" + photo + "').convert('RGB')\n"
                             "q = im.quantize(256, dither=Image.Dither.NONE).convert('RGB')\n"
                             "a = im.tobytes(); b = q.tobytes()\n"
                             "print(sum((x - y) ** 2 for x, y in zip(a, b)) / len(a))\n";
  const double pillowError = std::atof(ProgramOutput({"/usr/bin/python3", "-c", script}).c_str());
  ASSERT_GT(pillowError, 0.0);
  for (int32_t method : {kPaletteOctree, kPaletteMedianCut}) {
    LColorPalette palette;
    ASSERT_EQ(Palette(image, palette, method), 0);
    LImageBuffer indexed;
    LIndexedConversion conversion{&image, &palette, &indexed};
    LSilentProgressSink sink;
    ASSERT_EQ(ConvertToIndexed(sink, conversion), 0);
    double error = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = image.GetBits() + image.stride0 * y + 3 * x;
        const LPaletteColor& c = palette.entries[indexed.GetBits()[indexed.stride0 * y + x]];
        error += (p[0] - c.blue) * (p[0] - c.blue) + (p[1] - c.green) * (p[1] - c.green) +
                 (p[2] - c.red) * (p[2] - c.red);
      }
    }
    error /= 3.0 * w * h;
    EXPECT_LE(error, 1.5 * pillowError) << "method " << method << " pillow " << pillowError;
  }
}

TEST(NearestColorCache, DistancesTiesAndTheTransparentEntry) {
  struct Case {
    std::vector<LPaletteColor> entries;
    uint32_t transparent;
    LPaletteColor colour;
    uint32_t expected;
  } cases[] = {
      // 30,000 against 72,075; 49,152 against 48,387.
      {{{0, 0, 0}, {255, 255, 255}}, kNoTransparentIndex, {100, 100, 100}, 0},
      {{{0, 0, 0}, {255, 255, 255}}, kNoTransparentIndex, {128, 128, 128}, 1},
      // Equal distances: the lower index.
      {{{10, 0, 0}, {0, 0, 0}, {0, 0, 10}}, kNoTransparentIndex, {0, 0, 5}, 1},
      {{{0, 0, 4}, {0, 0, 6}}, kNoTransparentIndex, {0, 0, 5}, 0},
      // The transparent entry is never chosen, even when exact.
      {{{9, 9, 9}, {0, 0, 0}, {20, 20, 20}}, 0, {9, 9, 9}, 1},
  };
  for (const Case& c : cases) {
    LColorPalette palette(c.entries.size());
    for (size_t i = 0; i < c.entries.size(); ++i) palette.entries[i] = c.entries[i];
    palette.transparentIndex = c.transparent;
    LNearestColorCache cache(palette);
    for (int twice = 0; twice < 2; ++twice)
      EXPECT_EQ(cache.FindNearestCached(c.colour.blue, c.colour.green, c.colour.red), c.expected);
    EXPECT_EQ(palette.FindNearest(c.colour.blue, c.colour.green, c.colour.red), c.expected);
  }
}

TEST(NearestColorCache, A1080pPictureMapsAsNumpysArgmin) {
  // A 1080p picture of many colours and a 256-entry palette, both random;
  // NumPy's argmin of squared distances (first minimum on ties) judges.
  uint32_t seed = 777;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<uint8_t>(seed >> 24);
  };
  constexpr int kWidth = 1920, kHeight = 1080;
  Bytes pixels(static_cast<size_t>(kWidth) * kHeight * 3), entries(256 * 3);
  for (uint8_t& b : entries) b = next();
  for (size_t i = 0; i < pixels.size(); i += 3) {
    // Smooth areas with noise, as photos have: many repeats, many colours.
    const size_t p = i / 3;
    pixels[i] = static_cast<uint8_t>((p % kWidth) / 8);
    pixels[i + 1] = static_cast<uint8_t>((p / kWidth) / 5 + (next() & 3));
    pixels[i + 2] = static_cast<uint8_t>((p % kWidth + p / kWidth) / 12);
  }
  LColorPalette palette(256);
  for (int i = 0; i < 256; ++i) palette.entries[i] = {entries[i * 3], entries[i * 3 + 1], entries[i * 3 + 2]};
  LNearestColorCache cache(palette);
  Bytes ours(static_cast<size_t>(kWidth) * kHeight);
  for (size_t p = 0; p < ours.size(); ++p)
    ours[p] = static_cast<uint8_t>(cache.FindNearestCached(pixels[p * 3], pixels[p * 3 + 1], pixels[p * 3 + 2]));

  const std::string base = TestDir() + "/nearest-" + std::to_string(getpid());
  WriteFileBytes(base + ".pixels", pixels);
  WriteFileBytes(base + ".palette", entries);
  const std::string script =
      "import numpy as np\n"
      "p = np.fromfile('" + base + ".pixels', dtype=np.uint8).reshape(-1, 3).astype(np.int32)\n"
      "e = np.fromfile('" + base + ".palette', dtype=np.uint8).reshape(-1, 3).astype(np.int32)\n"
      "keys, inverse = np.unique(p[:, 0] << 16 | p[:, 1] << 8 | p[:, 2], return_inverse=True)\n"
      "u = np.stack([keys >> 16, keys >> 8 & 255, keys & 255], axis=1)\n"
      "best = np.empty(len(u), dtype=np.uint8)\n"
      "for s in range(0, len(u), 4096):\n"
      "    d = ((u[s:s + 4096, None, :] - e[None, :, :]) ** 2).sum(axis=2)\n"
      "    best[s:s + 4096] = np.argmin(d, axis=1)\n"
      "best[inverse.ravel()].tofile('" + base + ".judged')\n";
  WriteFileBytes(base + ".py", Bytes(script.begin(), script.end()));
  ASSERT_TRUE(RunTool("/usr/bin/python3 '" + base + ".py'"));
  const Bytes judged = ReadFileBytes(base + ".judged");
  ASSERT_EQ(judged.size(), ours.size());
  size_t differ = 0;
  for (size_t p = 0; p < ours.size(); ++p) differ += ours[p] != judged[p];
  EXPECT_EQ(differ, 0u);
  for (const char* ext : {".pixels", ".palette", ".py", ".judged"}) std::remove((base + ext).c_str());
}

TEST(NearestColorCache, AgreesWithThePalettesOwnSearch) {
  // Palettes with repeated colours (ties go to the lowest index) and a
  // transparent entry that is never chosen.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (uint64_t size : {1u, 2u, 7u, 64u, 256u}) {
    LColorPalette palette(size);
    for (uint64_t i = 0; i < size; ++i) palette.entries[i] = {next(), static_cast<uint8_t>(next() & 0xF0), next()};
    if (size > 2) {
      palette.entries[size - 1] = palette.entries[0];
      palette.transparentIndex = 1;
    }
    LNearestColorCache cache(palette);
    for (int k = 0; k < 4000; ++k) {
      const uint8_t b = next(), g = next(), r = next();
      ASSERT_EQ(cache.FindNearestCached(b, g, r), palette.FindNearest(b, g, r)) << size << " " << k;
    }
  }
}

namespace {

void LeafColours(const LColorOctreeNode& node, std::vector<uint32_t>& out) {
  if (node.count != 0) {
    out.push_back(node.colour.channel[0] | (node.colour.channel[1] << 8) | (node.colour.channel[2] << 16));
    return;
  }
  if (!node.children) return;
  for (int i = 0; i < 8; ++i) {
    if (node.children[i]) LeafColours(*node.children[i], out);
  }
}

}  // namespace

TEST(ColorOctree, ReductionMergesInTheSortedListsOrder) {
  // The same colours into a tree reduced by LOctree and into a bare tree
  // merged by hand along the sorted list of its interior nodes.
  uint32_t seed = 99;
  std::vector<LOctreeColor> colours;
  for (int i = 0; i < 3000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    colours.push_back(Colour(uint8_t(seed >> 8), uint8_t((seed >> 16) & 0xF8), uint8_t(seed >> 24)));
  }
  for (uint64_t limit : {1u, 17u, 200u}) {
    LOctree tree(limit);
    LColorOctreeNode root;
    uint64_t leaves = 0;
    for (const LOctreeColor& c : colours) {
      tree.Insert(c);
      leaves += InsertOctreeColor(&root, c, 0) ? 1 : 0;
    }
    ASSERT_EQ(tree.LeafCount(), leaves);
    tree.Reduce(1);
    uint64_t count = 0;
    LOctreeReduceRecord* records = CollectOctreeInteriorNodes(&root, count);
    for (uint64_t i = 0; i < count && leaves > limit; ++i) {
      uint64_t below = 0;
      uint64_t pixels = 0;
      CountOctreeLeaves(records[i].node, below, pixels);
      MergeOctreeSubtree(records[i].node);
      leaves = leaves - below + 1;
    }
    CheckedFree(records);
    EXPECT_EQ(tree.LeafCount(), leaves) << limit;
    std::vector<uint32_t> expected;
    std::vector<uint32_t> got;
    LeafColours(root, expected);
    LeafColours(tree.Root(), got);
    EXPECT_EQ(got, expected) << limit;
    for (int i = 0; i < 8; ++i) DestroyOctreeNode(root.children ? root.children[i] : nullptr);
    CheckedFree(root.children);
  }
}

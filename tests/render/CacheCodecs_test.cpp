// The cache picture codecs: quality rules, the alpha picture, refusals, and
// the judges: djpeg and ffmpeg decode our pictures to our pixels, and the
// blend agrees with ffmpeg's overlay.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CacheTestSupport.h"
#include "image/cache/TurboJpegApi.h"
#include "media/components/ComponentStore.h"
#include "render/JpegFrameCodecs.h"
#include "render/LayerBlend.h"

namespace {

// The two paths of the codecs: the store's TurboJPEG binding, and the
// codec frame's stream path (an unloaded binding).
struct LJpegPath {
  const char* name;
  const LTurboJpegApi* api;
};

std::vector<LJpegPath> JpegPaths() {
  // Built once, on the first call. The component store must be installed before Load, which finds
  // the library through it. Both bindings are static because the codecs are handed plain pointers
  // to them.
  static LTurboJpegApi binding = [] {
    InstallComponentStore();
    LTurboJpegApi api;
    LTurboJpegApi::Load(api);
    return api;
  }();
  static const LTurboJpegApi none;
  return {{"binding", &binding}, {"stream", &none}};
}

// True only when the command exits with 0, so a tool that is not installed counts as a failure
// too. All output is discarded.
bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The largest difference of corresponding colour bytes (BGR order both).
int MaxDifference(const LImageBuffer& ours, const std::string& bgra) {
  // Alpha is not compared. The string must hold tightly packed rows of the same width and height
  // as the picture, so callers check its size first where a tool wrote it.
  int worst = 0;
  for (int32_t y = 0; y < ours.height; ++y)
    for (int32_t x = 0; x < ours.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int a = PixelAt(ours, x, y)[c];
        // char may be signed, in which case 0xFF would read as -1 without the cast.
        int b = static_cast<uint8_t>(bgra[(static_cast<size_t>(y) * ours.width + x) * 4 + c]);
        worst = std::max(worst, std::abs(a - b));
      }
  return worst;
}

}  // namespace

TEST(JpegFrameCodecs, QualityIsClampedAndDropsAfterFiveMinutes) {
  LJpegFrameEncoder high(150);
  EXPECT_EQ(high.quality, 100);
  // 300000 ms is exactly five minutes and still has full quality; the drop begins one millisecond
  // later.
  EXPECT_EQ(high.QualityAt(300000), 100);
  EXPECT_EQ(high.QualityAt(300001), 95);
  LJpegFrameEncoder low(-3);
  EXPECT_EQ(low.quality, 0);
}

TEST(JpegFrameCodecs, TheStoreBindsTurboJpeg) {
  // An unloaded binding selects the stream path. If loading failed, the other tests would run that
  // path twice and still pass, so the load is checked on its own.
  ASSERT_EQ(JpegPaths()[0].api->loaded, 1) << "libturbojpeg.so.0 through \"turbojpegx64\"";
}

TEST(JpegFrameCodecs, AlphaPictureCarriesAlphaInRedAndDecodesToBlack) {
  for (const LJpegPath& path : JpegPaths()) {
  SCOPED_TRACE(path.name);
  LVideoFrame frame;
  MakeCacheFrame(frame, 32, 16, 1234, [](int, int) { return 128; });
  LJpegAlphaEncoder encoder(path.api);
  ASSERT_TRUE(encoder.PutFrame(frame));
  LCodecPacket packet;
  ASSERT_TRUE(encoder.GetPacket(packet));
  EXPECT_EQ(packet.pts, 1234);
  // Packet times count in milliseconds, so the frame time 1234 passes through unchanged.
  EXPECT_EQ(packet.timeBaseDen, 1000);
  LJpegAlphaDecoder decoder(path.api);
  ASSERT_TRUE(decoder.PutPacket(packet));
  LVideoFrame out;
  ASSERT_TRUE(decoder.GetFrame(out));
  ASSERT_EQ(out.buffer.format, kPixelBgra32);
  for (int32_t y = 0; y < 16; y += 5)
    for (int32_t x = 0; x < 32; x += 7) {
      const uint8_t* p = PixelAt(out.buffer, x, y);
      // JPEG is lossy, so the alpha may come back slightly off even though it is the same
      // everywhere in this picture.
      EXPECT_NEAR(p[3], 128, 2);
      // The OR of the three bytes is zero only when each of them is zero.
      EXPECT_EQ(p[0] | p[1] | p[2], 0);
    }
  EXPECT_FALSE(decoder.GetFrame(out)) << "the picture is handed out once";
  }
}

TEST(JpegFrameCodecs, EmptyOrForeignPacketsAreRefused) {
  for (const LJpegPath& path : JpegPaths()) {
  SCOPED_TRACE(path.name);
  LCodecPacket empty;
  LJpegFrameDecoder colour(kPixelBgra32, path.api);
  LJpegAlphaDecoder alpha(path.api);
  EXPECT_FALSE(colour.PutPacket(empty));
  EXPECT_FALSE(alpha.PutPacket(empty));
  LCodecPacket junk;
  const uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
  ASSERT_TRUE(junk.Assign(bytes, sizeof bytes));
  EXPECT_FALSE(colour.PutPacket(junk));
  LVideoFrame out;
  // A refused packet must leave no picture behind to be fetched.
  EXPECT_FALSE(colour.GetFrame(out));
  // A picture of another size than the expected one.
  LVideoFrame frame;
  MakeCacheFrame(frame, 16, 16, 0, [](int, int) { return 255; });
  LJpegFrameEncoder encoder(80, path.api);
  LCodecPacket packet;
  ASSERT_TRUE(encoder.PutFrame(frame) && encoder.GetPacket(packet));
  // The same packet is refused at 16 x 8 and accepted at 16 x 16, so the size alone decides. It
  // also shows that a decoder stays usable after refusing packets.
  colour.SetExpectedSize(16, 8);
  EXPECT_FALSE(colour.PutPacket(packet));
  colour.SetExpectedSize(16, 16);
  EXPECT_TRUE(colour.PutPacket(packet));
  }
}

TEST(JpegFrameCodecs, DjpegAndFfmpegDecodeOurPicturesToOurPixels) {
  for (const LJpegPath& path : JpegPaths()) {
  SCOPED_TRACE(path.name);
  ScratchFolder folder;
  LVideoFrame frame;
  MakeCacheFrame(frame, 64, 48, 0, Opaque, kPixelBgrx32);
  LJpegFrameEncoder encoder(90, path.api);
  ASSERT_TRUE(encoder.PutFrame(frame));
  LCodecPacket packet;
  ASSERT_TRUE(encoder.GetPacket(packet));
  // Both outside tools read the packet's bytes exactly as the encoder made them.
  WriteBytes(folder.Native("p.jpg"), std::string(reinterpret_cast<char*>(packet.data), packet.size));
  LJpegFrameDecoder decoder(kPixelBgra32, path.api);
  ASSERT_TRUE(decoder.PutPacket(packet));
  LVideoFrame ours;
  ASSERT_TRUE(decoder.GetFrame(ours));

  ASSERT_TRUE(RunTool("djpeg -pnm -outfile " + folder.Native("p.ppm") + " " + folder.Native("p.jpg")));
  std::string ppm = ReadBytes(folder.Native("p.ppm"));
  const std::string head = "P6\n64 48\n255\n";
  // The pixels are read from directly behind this header, so it has to match byte for byte.
  ASSERT_EQ(ppm.substr(0, head.size()), head);
  std::string bgra;
  // PPM stores red, green, blue, while the comparison expects BGRA. A pixel with the bytes 10, 20,
  // 30 becomes 30, 20, 10, 255.
  for (size_t i = head.size(); i + 2 < ppm.size(); i += 3) bgra += {ppm[i + 2], ppm[i + 1], ppm[i], '\xff'};
  EXPECT_LE(MaxDifference(ours.buffer, bgra), 1);

  ASSERT_TRUE(RunTool("ffmpeg -nostdin -v error -y -i " + folder.Native("p.jpg") +
                      " -sws_flags bilinear+accurate_rnd+full_chroma_int -f rawvideo -pix_fmt bgra " +
                  folder.Native("p.raw")));
  std::string raw = ReadBytes(folder.Native("p.raw"));
  // Checked before the comparison, which indexes the string without testing its bounds.
  ASSERT_EQ(raw.size(), 64u * 48 * 4);
  EXPECT_LE(MaxDifference(ours.buffer, raw), 4) << "ffmpeg's own upsampling and colour conversion";
  // And our picture is close to what went in.
  std::string input(reinterpret_cast<const char*>(frame.buffer.GetBits()), 64 * 48 * 4);
  // The widest limit of the three, because it includes the loss of the compression itself and not
  // just differences between decoders.
  EXPECT_LE(MaxDifference(ours.buffer, input), 12);

  // The cache asks for 4:2:0: djpeg reports the luma sampled 2x2.
  ASSERT_EQ(std::system(("djpeg -verbose -outfile /dev/null " + folder.Native("p.jpg") + " 2>" +
                         folder.Native("v.txt")).c_str()),
            0);
  // djpeg prints this on stderr, which RunTool would have thrown away, so the command above is run
  // directly.
  EXPECT_NE(ReadBytes(folder.Native("v.txt")).find("Component 1: 2hx2v"), std::string::npos);
  }
}

TEST(LayerBlend, OpaquePictureBlendEqualsFfmpegOverlay) {
  ScratchFolder folder;
  const int w = 64, h = 48;
  LVideoFrame main, layer;
  MakeCacheFrame(main, w, h, 0, Opaque);
  // Spreads many alpha values over the picture, wrapping at 256: x = 10, y = 3 gives 370 + 33 =
  // 403, which becomes 147.
  MakeCacheFrame(layer, w, h, 0, [](int x, int y) { return static_cast<uint8_t>((x * 37 + y * 11) & 255); });
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Both frames start with the same colour gradient, and blending equal colours would hide a
      // wrong weight. Blue is inverted and red replaced, so the layers differ in those channels.
      uint8_t* p = layer.buffer.GetBits() + y * layer.buffer.stride0 + 4 * x;
      p[0] = static_cast<uint8_t>(255 - p[0]);
      p[2] = static_cast<uint8_t>(x * y);
    }
  // Must be written before the blend, which changes main in place. Taking w * h * 4 bytes in one
  // piece relies on rows without padding.
  WriteBytes(folder.Native("main.raw"), std::string(reinterpret_cast<char*>(main.buffer.GetBits()), w * h * 4));
  WriteBytes(folder.Native("layer.raw"), std::string(reinterpret_cast<char*>(layer.buffer.GetBits()), w * h * 4));
  std::string size = std::to_string(w) + "x" + std::to_string(h);
  // The first input is the lower picture and the second lies on top. The rgb format keeps the
  // overlay from blending in YUV, which would add conversion errors.
  ASSERT_TRUE(RunTool("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " + size + " -i " +
                  folder.Native("main.raw") + " -f rawvideo -pix_fmt bgra -s " + size + " -i " +
                  folder.Native("layer.raw") +
                  " -filter_complex '[0][1]overlay=format=rgb' -f rawvideo -pix_fmt bgra " + folder.Native("out.raw")));
  std::string expected = ReadBytes(folder.Native("out.raw"));
  ASSERT_EQ(expected.size(), static_cast<size_t>(w * h * 4));
  ASSERT_TRUE(BlendBgraOverBgra(main.buffer, layer.buffer));
  // Allows a difference of one step for rounding in the blend.
  EXPECT_LE(MaxDifference(main.buffer, expected), 1);
}

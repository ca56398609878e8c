// OpenEXR through libOpenEXR: files ffmpeg's EXR encoder wrote (float,
// plain and compressed, with and without alpha) and libOpenEXR wrote (half) decode to ffmpeg's own
// float decode after the tone map the reader documents; damaged files fail.
#include <cmath>
#include <cstring>

#include <ImfRgbaFile.h>
#include <unistd.h>

#include "ToolFixtures.h"

namespace {

// The options land before the encoder and output arguments, so they can carry inputs, filters and
// encoder settings such as -compression 1.
std::string ExrFixture(const std::string& name, const std::string& options) {
  return MadeFixture(name, "ffmpeg -y -v error " + options + " -frames:v 1 -c:v exr -f image2 OUT");
}

// Half RGBA written by libOpenEXR itself (ZIP compressed): values above 1,
// below 0 and near 0, and a ramp of alpha.
std::string WriteHalfExr(const std::string& name, int width, int height) {
  std::string path = TestDir() + "/" + name;
  if (!ReadFileBytes(path).empty()) return path;
  std::string own = TestDir() + "/" + std::to_string(getpid()) + "-" + name;
  std::vector<Imf::Rgba> pixels(size_t(width) * height);
  // At 33 x 21 red runs from -0.2 to 1.4, being negative for x below 4 and above 1 from x = 25.
  // Green passes 1 from y = 16, blue stays at 0.32 or less, and alpha ends at 52 / 50, just over
  // 1. Both ends of the tone map's clamp are thus reached.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels[size_t(y) * width + x] = Imf::Rgba(x * 0.05f - 0.2f, y * y * 0.004f, 0.0005f * x * y, (x + y) / 50.0f);
  {
    Imf::RgbaOutputFile file(own.c_str(), width, height, Imf::WRITE_RGBA, 1, Imath::V2f(0, 0), 1, Imf::INCREASING_Y,
                             Imf::ZIP_COMPRESSION);
    // The strides count pixels, not bytes: 1 to the next column, width to the next row.
    file.setFrameBuffer(pixels.data(), 1, width);
    file.writePixels(height);
  }  // closed (and complete) before it takes its name
  EXPECT_EQ(std::rename(own.c_str(), path.c_str()), 0);
  return path;
}

// The reader's documented tone map.
int ToneMapped(float v, bool colour) {
  // Written as a negated comparison so that NaN gives 0 too, along with zero and negative values.
  if (!(v > 0.0f)) return 0;
  double c = std::min(static_cast<double>(v), 1.0);
  // The sRGB curve, for colour only; alpha stays linear. A value of 0.5 becomes 188 as colour and
  // 128 as alpha.
  if (colour) c = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
  return static_cast<int>(std::lround(c * 255.0));
}

// ffmpeg's float decode (planes G, B, R, A) tone-mapped into RGBA rows.
Bytes FfmpegToneMapped(const std::string& path, int width, int height) {
  // The process number keeps parallel tests that judge the same file from overwriting each other's
  // raw data.
  std::string raw = path + "." + std::to_string(getpid()) + ".f32";
  if (!RunTool("ffmpeg -y -v error -i '" + path + "' -pix_fmt gbrapf32le -f rawvideo '" + raw + "'")) return {};
  Bytes data = ReadFileBytes(raw);
  std::remove(raw.c_str());
  size_t plane = size_t(width) * height;
  // Four planes of 4-byte floats make 16 bytes a pixel, 6144 for 24x16. Any other size returns an
  // empty result, which the caller asserts against before it compares.
  if (data.size() != plane * 16) return {};
  Bytes rgba(plane * 4);
  for (size_t i = 0; i < plane; ++i) {
    float g, b, r, a;
    // The bytes are copied as they are, so the host has to be little-endian like the requested
    // f32le format. The planes come in the order G, B, R, A and are put back into R, G, B, A
    // below.
    std::memcpy(&g, data.data() + (0 * plane + i) * 4, 4);
    std::memcpy(&b, data.data() + (1 * plane + i) * 4, 4);
    std::memcpy(&r, data.data() + (2 * plane + i) * 4, 4);
    std::memcpy(&a, data.data() + (3 * plane + i) * 4, 4);
    rgba[i * 4 + 0] = static_cast<uint8_t>(ToneMapped(r, true));
    rgba[i * 4 + 1] = static_cast<uint8_t>(ToneMapped(g, true));
    rgba[i * 4 + 2] = static_cast<uint8_t>(ToneMapped(b, true));
    rgba[i * 4 + 3] = static_cast<uint8_t>(ToneMapped(a, false));
  }
  return rgba;
}

TEST(OpenExr, FfmpegFilesDecodeToItsFloatsToneMapped) {
  struct Case {
    const char* name;
    const char* options;
    int width, height;
  } cases[] = {
      {"float.exr", "-f lavfi -i testsrc=size=24x16 -vf format=gbrpf32le", 24, 16},
      {"openexr-half.exr", nullptr, 33, 21},
      {"alpha-rle.exr",
       "-f lavfi -i testsrc=size=17x9 -f lavfi -i color=c=white@0.3:size=17x9,format=rgba "
       "-filter_complex [0][1]blend=all_mode=normal,format=gbrapf32le -compression 1",
       17, 9},
      {"two.exr", "-f lavfi -i color=c=orange:size=2x2 -vf format=gbrpf32le", 2, 2},
  };
  for (const Case& c : cases) {
    // A case without options is the half file that libOpenEXR writes; the others come from ffmpeg.
    std::string path = c.options ? ExrFixture(c.name, c.options) : WriteHalfExr(c.name, c.width, c.height);
    LImageBuffer image;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(path), 8, image, &depth), 0) << c.name;
    EXPECT_EQ(image.format, kPixelBgra32);
    // The reader reports 64 for every case here, for 32-bit floats and for files without alpha as
    // well.
    EXPECT_EQ(depth, 64);
    Bytes judge = FfmpegToneMapped(path, c.width, c.height);
    ASSERT_FALSE(judge.empty()) << c.name;
    int diff = MaxDifference(image, judge, c.width, c.height);
    EXPECT_GE(diff, 0) << c.name;
    // One step of difference is left for rounding between the two decoders.
    EXPECT_LE(diff, 1) << c.name;
  }
}

TEST(OpenExr, DamagedFilesFail) {
  Bytes data = ReadFileBytes(ExrFixture("float.exr", "-f lavfi -i testsrc=size=24x16 -vf format=gbrpf32le"));
  // Keeps the cut at 300 bytes below inside the file, and makes it a real truncation.
  ASSERT_GT(data.size(), 400u);
  Bytes header = data;
  // A data window claiming 2^31 columns.
  const char key[] = "dataWindow";
  // sizeof counts the closing zero, so the match covers the attribute name together with its
  // terminator and cannot stop at a longer name that begins the same way.
  auto at = std::search(header.begin(), header.end(), key, key + sizeof(key));
  ASSERT_NE(at, header.end());
  size_t box = size_t(at - header.begin()) + sizeof(key) + 5 + 4;  // type "box2i", size, then xMin
  header[box + 8] = 0xFF, header[box + 9] = 0xFF, header[box + 10] = 0xFF, header[box + 11] = 0x7F;  // xMax
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"half file", Bytes(data.begin(), data.begin() + data.size() / 2)},
      {"header only", Bytes(data.begin(), data.begin() + 300)},
      {"garbage", Bytes(1000, 0x76)},
      {"huge window", header},
  };
  for (const Case& c : cases) {
    // A new sink for each case, so that the count below belongs to this file alone.
    RecordingSink sink;
    LImageBuffer image;
    EXPECT_EQ(DecodeBytes(c.bytes, 8, image, nullptr, &sink), 2) << c.name;
    EXPECT_FALSE(image.IsValid()) << c.name;
    // A failure is reported once, neither silently nor again at each level that passes it on.
    EXPECT_EQ(sink.errors.size(), 1u) << c.name;
  }
}

}  // namespace

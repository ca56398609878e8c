// Stills in the formats of Debian's codec libraries come into the program
// through its registrations: a WebP and a JPEG 2000 file are opened as the
// renderer opens media, and the frame it renders holds the pixels the
// formats' own tools decode.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFormat.h"
#include "render/RenderHooks.h"

namespace {

using namespace program_test;

// The test makes one source picture, encodes it to each format with a command line tool and has
// the matching tool decode it back to a PPM. PpmRgb turns that PPM into plain RGB bytes, the
// reference for the frame the program renders from the same encoded file. World has to be called
// before media is opened, since it sets up the program's registrations.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, which PpmRgb answers with an empty
  // picture, leaving width and height as they were.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A binary PPM ("P6", 8-bit, no comments after the magic's line) as RGB.
std::vector<uint8_t> PpmRgb(const std::string& path, int& width, int& height) {
  std::vector<uint8_t> file = ReadAll(path);
  std::string text(file.begin(), file.end());
  std::istringstream in(text);
  std::string magic, token;
  int maxval = 0;
  in >> magic;
  std::vector<int> numbers;
  while (numbers.size() < 3 && in >> token) {
    // A comment may stand between the header's numbers; the rest of its line is dropped so that
    // its words are not taken for numbers.
    if (token[0] == '#') {
      std::getline(in, token);
      continue;
    }
    numbers.push_back(std::stoi(token));
  }
  if (magic != "P6" || numbers.size() != 3) return {};
  width = numbers[0], height = numbers[1], maxval = numbers[2];
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixel bytes that
  // happen to equal a space or newline. For "P6", "40 30" and "255" on three lines the pixels
  // start at byte 13, and 40 * 30 * 3 = 3600 bytes follow.
  in.get();
  size_t at = static_cast<size_t>(in.tellg()), n = size_t(width) * height * 3;
  if (maxval != 255 || file.size() < at + n) return {};
  return std::vector<uint8_t>(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + n));
}

TEST(LibraryStills, WebpAndJpeg2000RenderTheirToolsPixels) {
  std::string source = World().folder.Native("library-source.ppm");
  // The plasma picture is random, so no fixed pixel values could be expected; the reference is
  // made anew in each run.
  ASSERT_EQ(std::system(("convert -size 40x30 plasma:fractal -depth 8 '" + source + "' >/dev/null 2>&1").c_str()), 0);
  struct Case {
    const char* name;
    std::string (*make)(const std::string& source, const std::string& file);
    std::string (*decode)(const std::string& file, const std::string& ppm);
  } cases[] = {
      {"picture.webp",
       [](const std::string& s, const std::string& f) { return "cwebp -quiet -q 80 '" + s + "' -o '" + f + "'"; },
       [](const std::string& f, const std::string& p) { return "dwebp -quiet '" + f + "' -ppm -o '" + p + "'"; }},
      {"picture.jp2",
       [](const std::string& s, const std::string& f) { return "opj_compress -n 3 -i '" + s + "' -o '" + f + "'"; },
       [](const std::string& f, const std::string& p) { return "opj_decompress -i '" + f + "' -o '" + p + "'"; }},
  };
  for (const Case& c : cases) {
    std::string file = World().folder.Native(c.name), judged = file + ".ppm";
    ASSERT_EQ(std::system(("(" + c.make(source, file) + ") >/dev/null 2>&1").c_str()), 0) << c.name;
    // The reference is the tool's decode and not the source picture, because WebP at quality 80 is
    // lossy.
    ASSERT_EQ(std::system(("(" + c.decode(file, judged) + ") >/dev/null 2>&1").c_str()), 0) << c.name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb = PpmRgb(judged, width, height);
    ASSERT_EQ(width, 40) << c.name;

    LVideoFormat wanted;
    // The size asked for is the picture's own, so scaling has no part in the comparison.
    wanted.image.Set(kPixelBgra32, 40, 30);
    wanted.frameRate = 25.0;
    LFrameSourcePtr still = OpenMediaVideo(U16(file).c_str(), wanted);
    ASSERT_FALSE(still->IsNull()) << c.name;
    LSilentProgressSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(still->ReadFrame(sink, frame, 5000)) << c.name;
    // Format and size are settled before the loop below reads the buffer by raw offsets.
    ASSERT_EQ(frame.buffer.format, kPixelBgra32);
    ASSERT_EQ(frame.buffer.width, 40);
    ASSERT_EQ(frame.buffer.height, 30);
    int worst = 0;
    // Rows are stepped by the stride, as they may be padded. The frame holds blue first and the
    // reference red first, hence 2 - k: for x = 1, y = 0, k = 0, byte 4 of an unpadded frame meets
    // byte 5 of the reference. Alpha is not compared.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, std::abs(frame.buffer.GetBits()[frame.buffer.stride0 * y + x * 4 + k] -
                                           rgb[(size_t(y) * 40 + x) * 3 + 2 - k]));
    EXPECT_EQ(worst, 0) << c.name;
  }
}

}  // namespace

// JPEG, PNG and TIFF through their libraries: files made by ImageMagick,
// ffmpeg and exiftool decode to Pillow's pixels with orientation,
// resolution and bit depth; our output reads back in Pillow and ffprobe.
#include <cstring>

#include <unistd.h>

#include "ImageTestSupport.h"
#include "base/files/BufferedFile.h"
#include "image/PngExif.h"

namespace {

// Returns the path of a tool-made file and runs the command just when no such file with content
// exists yet. The name alone is the cache key: two tests that share a name, as with grad.png and
// ff.jpg, have to pass the same command, or the result depends on which runs first.
std::string Fixture(const std::string& name, const std::string& command) {
  std::string path = TestDir() + "/" + name;
  if (ReadFileBytes(path).empty()) {
    // Tests run as parallel processes: each makes its own copy and renames it
    // into place, so no test ever reads a half-written fixture.
    std::string own = TestDir() + "/" + std::to_string(getpid()) + "-" + name;
    std::string full = command;
    // Each search starts again at the front of the string, so the quoted path put in must not
    // itself contain OUT, or the loop would not end.
    for (size_t at; (at = full.find("OUT")) != std::string::npos;) full.replace(at, 3, "'" + own + "'");
    EXPECT_TRUE(RunTool(full)) << full;
    EXPECT_EQ(std::rename(own.c_str(), path.c_str()), 0) << full;
  }
  return path;
}

// The type picks the reader (4 JPEG, 12 PNG, 37 TIFF), the tolerance is the largest channel
// difference accepted, and the depth counts bits per pixel as the file stores them: four channels
// of 16 bits give 64, a palette of 12 colours needs 4.
struct DecodeCase {
  const char* name;
  int32_t type;
  const char* command;
  int tolerance;
  int32_t depth;
};

TEST(LibraryCodecs, ToolFilesDecodeToPillowPixels) {
  const DecodeCase cases[] = {
      {"grad.png", 12, "convert -size 13x7 gradient:red-blue -depth 8 -define png:color-type=2 OUT", 0, 24},
      {"alpha.png", 12, "convert -size 9x5 gradient:'#ff000080'-'#00ff00ff' -depth 8 -define png:color-type=6 OUT", 0, 32},
      {"grey16.png", 12, "ffmpeg -y -f lavfi -i testsrc=size=6x4 -frames:v 1 -pix_fmt gray16be OUT", 1, 16},
      {"rgba16.png", 12, "ffmpeg -y -f lavfi -i testsrc=size=6x4 -frames:v 1 -pix_fmt rgba64be OUT", 1, 64},
      {"pal.png", 12, "convert -size 8x8 plasma:fractal -colors 12 -define png:color-type=3 OUT", 0, 4},
      {"interlaced.png", 12, "convert -size 11x9 gradient:yellow-navy -depth 8 -define png:color-type=2 -interlace PNG OUT", 0, 24},
      {"ff.jpg", 4, "ffmpeg -y -f lavfi -i testsrc=size=32x24 -frames:v 1 OUT", 3, 24},
      {"grey.jpg", 4, "convert -size 16x8 gradient: -colorspace Gray OUT", 3, 8},
      {"ff.tif", 37, "ffmpeg -y -f lavfi -i testsrc=size=20x10 -frames:v 1 OUT", 0, 24},
      {"alpha.tif", 37, "convert -size 5x3 gradient:'#ff000040'-'#00ff00ff' -depth 8 OUT", 0, 32},
  };
  for (const DecodeCase& c : cases) {
    std::string path = Fixture(c.name, c.command);
    LImageBuffer image;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(path), c.type, image, &depth), 0) << c.name;
    EXPECT_EQ(depth, c.depth) << c.name;
    int w = 0, h = 0;
    // Only grey16.png has depth 16, so it alone is judged by ffmpeg; rgba16.png reports 64 and
    // goes to Pillow like the others.
    Bytes rgba = c.depth == 16 ? FfmpegRgba(path, w, h) : PillowRgba(path, w, h);
    int diff = MaxDifference(image, rgba, w, h);
    // A negative result would pass the upper limit below, so it has to be ruled out on its own.
    EXPECT_GE(diff, 0) << c.name;
    EXPECT_LE(diff, c.tolerance) << c.name;
  }
}

TEST(LibraryCodecs, ExifOrientationTurnsTheImage) {
  std::string plain = Fixture("plain.jpg", "convert -size 12x6 gradient:white-black OUT");
  // 6 and 8 are quarter turns, 3 is a half turn and 2 a mirror image. 0 and 9 lie outside the EXIF
  // range of 1 to 8 and must leave the picture as stored.
  for (int orientation : {6, 3, 8, 2, 0, 9}) {
    std::string path = TestDir() + "/o" + std::to_string(orientation) + ".jpg";
    // With -n exiftool takes the orientation as a raw number instead of a description.
    ASSERT_TRUE(RunTool("cp '" + plain + "' '" + path + "' && exiftool -q -overwrite_original -n -Orientation=" +
                    std::to_string(orientation) + " '" + path + "' || true"));
    LImageBuffer image;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(path), 4, image), 0) << orientation;
    // Orientations 5 to 8 swap the sides, so the 12x6 picture becomes 6 wide.
    bool quarter = orientation >= 5 && orientation <= 8;
    EXPECT_EQ(image.width, quarter ? 6 : 12) << orientation;
    int w = 0, h = 0;
    Bytes rgba = PillowRgba(path, w, h, orientation >= 1 && orientation <= 8);
    EXPECT_LE(MaxDifference(image, rgba, w, h), 3) << orientation;
  }
}

// A PNG with an eXIf chunk inserted before IDAT (or after IEND).
uint32_t Crc(const uint8_t* p, size_t n) {
  // The checksum PNG puts after each chunk: CRC-32 in its reflected form, started with all ones
  // and inverted at the end.
  uint32_t c = 0xFFFFFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}
Bytes WithExif(const Bytes& png, uint16_t orientation, bool afterEnd, bool exifPrefix) {
  // A big-endian TIFF of 26 bytes: the header points to a directory at offset 8 with one entry,
  // tag 0x0112 (1, 18), type SHORT, count 1. The value sits left-aligned in its four bytes, and a
  // zero offset ends the directory list. Just the low byte of the orientation is written.
  Bytes tiff{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 18, 0, 3, 0, 0, 0, 1, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0};
  // JPEG files put this prefix before the TIFF data; in an eXIf chunk it does not belong, but the
  // reader is expected to accept both forms.
  if (exifPrefix) tiff.insert(tiff.begin(), {'E', 'x', 'i', 'f', 0, 0});
  Bytes chunk{0, 0, 0, uint8_t(tiff.size()), 'e', 'X', 'I', 'f'};
  chunk.insert(chunk.end(), tiff.begin(), tiff.end());
  // The chunk checksum covers the type and the data but not the length, hence the skip of 4 bytes.
  uint32_t crc = Crc(chunk.data() + 4, chunk.size() - 4);
  for (int i = 3; i >= 0; --i) chunk.push_back(uint8_t(crc >> (8 * i)));
  Bytes out = png;
  // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13, checksum 4.
  size_t at = afterEnd ? out.size() : 33;  // after the signature and IHDR
  out.insert(out.begin() + long(at), chunk.begin(), chunk.end());
  return out;
}

TEST(LibraryCodecs, PngExifOrientation) {
  Bytes png = ReadFileBytes(Fixture("grad.png", "convert -size 13x7 gradient:red-blue -depth 8 -define png:color-type=2 OUT"));
  LImageBuffer upright, turned;
  ASSERT_EQ(DecodeBytes(png, 12, upright), 0);
  for (bool prefix : {false, true}) {
    ASSERT_EQ(DecodeBytes(WithExif(png, 3, false, prefix), 12, turned), 0);
    const uint8_t* a = turned.GetBits();
    // A half turn brings the last pixel to the front: row 6, column 12 of the 13x7 picture, at 3
    // bytes a pixel.
    const uint8_t* b = upright.GetBits() + upright.stride0 * 6 + 12 * 3;
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[2], b[2]);
  }
  ASSERT_EQ(DecodeBytes(WithExif(png, 6, false, false), 12, turned), 0);
  EXPECT_EQ(turned.width, 7);
  ASSERT_EQ(DecodeBytes(WithExif(png, 6, true, false), 12, turned), 0);  // after IEND: not read
  EXPECT_EQ(turned.width, 13);
}

TEST(LibraryCodecs, PngOrientationThroughTheReaderKeepsItsPosition) {
  Bytes png = ReadFileBytes(Fixture("grad.png", "convert -size 13x7 gradient:red-blue -depth 8 -define png:color-type=2 OUT"));
  struct Case {
    Bytes data;
    uint16_t orientation;
  } cases[] = {{WithExif(png, 8, false, true), 8}, {png, 1}, {Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0}, 1}};
  for (const Case& c : cases) {
    std::string path = TestDir() + "/orientation.png";
    WriteFileBytes(path, c.data);
    // Widens the path byte by byte, which holds for ASCII paths.
    std::u16string wide(path.begin(), path.end());
    LBufferedFile reader;
    ASSERT_TRUE(reader.Open(wide.c_str(), 0));
    uint8_t first[3];
    // Moves the position off the start first. The function has to find the signature at the front
    // of the file all the same, and then put the reader back at 3.
    ASSERT_EQ(reader.Read(first, 3), 3u);
    EXPECT_EQ(GetPngOrientation(reader), c.orientation);
    EXPECT_EQ(reader.Tell(), 3u);
  }
}

TEST(LibraryCodecs, ResolutionAndAspect) {
  std::string jpg = Fixture("dpi.jpg", "convert -size 4x4 xc:gray -units PixelsPerInch -density 72x144 OUT");
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(ReadFileBytes(jpg), 4, image), 0);
  // 72 dots per inch are 72 / 0.0254 = 2834.6 per metre, cut to 2834; 144 give 5669.
  EXPECT_EQ(image.xPelsPerMeter, 2834);
  EXPECT_EQ(image.yPelsPerMeter, 5669);
  // A pixel's width to its height is the inverse of the two densities, so the vertical one is the
  // numerator. Equal densities give 1:1, as the PNG below shows.
  EXPECT_EQ(image.aspectNum, 5669);
  EXPECT_EQ(image.aspectDen, 2834);
  std::string png = Fixture("dpi.png", "convert -size 4x4 xc:gray -units PixelsPerCentimeter -density 40x40 OUT");
  ASSERT_EQ(DecodeBytes(ReadFileBytes(png), 12, image), 0);
  EXPECT_EQ(image.xPelsPerMeter, 4000);
  EXPECT_EQ(image.aspectNum, 1);
  EXPECT_EQ(image.aspectDen, 1);
}

TEST(LibraryCodecs, OurOutputReadsBackInPillowAndFfprobe) {
  struct Case { int32_t type; int32_t format; const char* ext; int tolerance; };
  for (const Case& c : {Case{12, kPixelBgra32, "png", 0}, Case{12, kPixelBgr24, "png", 0},
                        Case{37, kPixelBgra32, "tif", 0}, Case{37, kPixelBgr24, "tif", 0},
                        Case{4, kPixelBgr24, "jpg", 12}}) {
    LImageBuffer image;
    MakePicture(image, c.format, 17, 9);
    if (c.type == 4) {  // a smooth picture, so that the lossy coding stays close
      // Here x counts bytes, not pixels. The largest value is 50 * 2 + 8 * 4 = 132, so nothing
      // wraps round and no hard edge appears.
      for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17 * 3; ++x) image.GetBits()[image.stride0 * y + x] = uint8_t(x * 2 + y * 4);
    }
    image.xPelsPerMeter = image.yPelsPerMeter = 11811;  // 300 dpi
    Bytes out;
    ASSERT_EQ(EncodeBytes(image, c.type, out), 0) << c.ext;
    // The format number keeps the 32-bit and 24-bit outputs of one type in separate files.
    std::string path = TestDir() + "/ours" + std::to_string(c.format) + "." + c.ext;
    WriteFileBytes(path, out);
    int w = 0, h = 0;
    Bytes rgba = PillowRgba(path, w, h);
    int diff = MaxDifference(image, rgba, w, h);
    EXPECT_GE(diff, 0) << c.ext;
    EXPECT_LE(diff, c.tolerance) << c.ext;
    EXPECT_TRUE(RunTool("ffprobe -v error '" + path + "'")) << c.ext;
    LImageBuffer back;
    ASSERT_EQ(DecodeBytes(out, c.type, back), 0) << c.ext;
    // One dot per inch is about 39.4 per metre, so the limit leaves room for a density rounded to
    // whole dots per inch.
    EXPECT_NEAR(back.xPelsPerMeter, 11811, 40) << c.ext;
    // Compares our decoder with Pillow on the same file, so the loss from JPEG coding does not
    // count here and the limit is 3 instead of 12.
    EXPECT_LE(MaxDifference(back, rgba, w, h), c.type == 4 ? 3 : 0) << c.ext;
  }
}

TEST(LibraryCodecs, DamagedDataFails) {
  Bytes jpg = ReadFileBytes(Fixture("ff.jpg", "ffmpeg -y -f lavfi -i testsrc=size=32x24 -frames:v 1 OUT"));
  Bytes png = ReadFileBytes(Fixture("grad.png", "convert -size 13x7 gradient:red-blue -depth 8 -define png:color-type=2 OUT"));
  LImageBuffer image;
  EXPECT_EQ(DecodeBytes(Bytes(jpg.begin(), jpg.begin() + 20), 4, image), 2);
  // 40 bytes end 7 bytes into the chunk after IHDR, before any pixel data.
  EXPECT_EQ(DecodeBytes(Bytes(png.begin(), png.begin() + 40), 12, image), 2);
  // An intact PNG handed to the TIFF reader has to fail as well: the type decides the reader, not
  // the content.
  EXPECT_EQ(DecodeBytes(png, 37, image), 2);
  EXPECT_FALSE(image.IsValid());
}

}  // namespace

namespace {

// Cancels at the first progress report.
struct CancelAtProgress : RecordingSink {
  void SetProgress(double f) override {
    RecordingSink::SetProgress(f);
    // This only raises the flag; the decoder has to ask for it after its report for the decode to
    // end with 1.
    cancel = true;
  }
};

TEST(LibraryCodecs, StereoJpegAndCancel) {
  Bytes jpg = ReadFileBytes(Fixture("ff.jpg", "ffmpeg -y -f lavfi -i testsrc=size=32x24 -frames:v 1 OUT"));
  LImageBuffer image;
  int32_t depth = 0;
  ASSERT_EQ(DecodeBytes(jpg, 5, image, &depth), 0);  // JPS runs the JPEG reader
  EXPECT_EQ(depth, 24);
  for (int32_t type : {4, 12, 37, 0, 2}) {
    LImageBuffer source;
    MakePicture(source, kPixelBgr24, 40, 30);
    Bytes file;
    // The GIF input comes from ImageMagick, while the other types are written by our own encoder.
    if (type == 2) {
      file = ReadFileBytes(Fixture("im.gif", "convert -size 9x7 gradient:red-blue -colors 16 OUT"));
    } else {
      ASSERT_EQ(EncodeBytes(source, type, file), 0) << type;
    }
    CancelAtProgress sink;
    // 1 means cancelled, as against 2 for failed, and a cancel must record no error. A reader that
    // never reported progress would return 0 and fail here.
    EXPECT_EQ(DecodeBytes(file, type, image, nullptr, &sink), 1) << type;
    EXPECT_TRUE(sink.errors.empty()) << type;
  }
}

}  // namespace

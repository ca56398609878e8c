// Camera RAW through LibRaw: a DNG written with libtiff develops as
// LibRaw's own dcraw_emu develops it with our settings, both as a RAW file
// and through the TIFF reader's fallback; damaged files and cancels.
#include <cstring>

#include <tiffio.h>
#include <unistd.h>

#include "ImageTestSupport.h"
#include "image/formats/RawFormats.h"
#include "image/still/StillImageFront.h"

namespace {

// A 16-bit RGGB mosaic DNG with an identity colour matrix and a neutral
// white balance; the mosaic is a smooth colour field so the demosaic has
// something to do.
std::string MakeDng() {
  std::string path = TestDir() + "/mosaic.dng";
  if (!ReadFileBytes(path).empty()) return path;
  std::string own = TestDir() + "/" + std::to_string(getpid()) + "-mosaic.dng";
  const uint32_t width = 64, height = 48;
  TIFF* tiff = TIFFOpen(own.c_str(), "w");
  EXPECT_NE(tiff, nullptr);
  if (!tiff) return path;
  static const uint8_t version[4] = {1, 4, 0, 0};
  static const uint16_t dims[2] = {2, 2};
  static const uint8_t pattern[4] = {0, 1, 1, 2};
  static const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static const float neutral[3] = {0.5f, 1.0f, 0.7f};
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_MAKE, "Roduvido");
  TIFFSetField(tiff, TIFFTAG_MODEL, "Mosaic");
  TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Roduvido Mosaic");
  TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, dims);
  TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
  TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
  TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
  TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  std::vector<uint16_t> row(width);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      bool red = y % 2 == 0 && x % 2 == 0, blue = y % 2 == 1 && x % 2 == 1;
      uint32_t v = red ? 200 * x + 3000 : blue ? 40000 - 300 * y : 1000 + 150 * (x + y);
      row[x] = static_cast<uint16_t>(v);
    }
    EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
  }
  TIFFClose(tiff);
  EXPECT_EQ(std::rename(own.c_str(), path.c_str()), 0);
  return path;
}

// dcraw_emu with the development our reader asks LibRaw for, as RGBA rows.
Bytes DcrawEmuRgba(const std::string& dng, int& width, int& height) {
  std::string copy = TestDir() + "/" + std::to_string(getpid()) + "-judge.dng";
  std::string ppm = copy + ".ppm";
  if (!RunTool("cp '" + dng + "' '" + copy + "' && dcraw_emu -a -w +M -o 1 -q 3 -W '" + copy + "'")) return {};
  Bytes file = ReadFileBytes(ppm);
  std::remove(copy.c_str());
  std::remove(ppm.c_str());
  // "P6\nW H\n255\n" and RGB rows.
  std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 32));
  int maxval = 0, used = 0;
  if (std::sscanf(head.c_str(), "P6 %d %d %d%n", &width, &height, &maxval, &used) != 3 || maxval != 255) return {};
  size_t at = static_cast<size_t>(used) + 1;
  Bytes rgba(size_t(width) * height * 4, 255);
  if (file.size() < at + rgba.size() / 4 * 3) return {};
  for (size_t i = 0; i < rgba.size() / 4; ++i)
    for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = file[at + i * 3 + c];
  return rgba;
}

TEST(CameraRaw, DngDevelopsAsDcrawEmuDirectlyAndThroughTheTiffReader) {
  std::string dng = MakeDng();
  Bytes data = ReadFileBytes(dng);
  ASSERT_FALSE(data.empty());
  int w = 0, h = 0;
  Bytes judge = DcrawEmuRgba(dng, w, h);
  ASSERT_FALSE(judge.empty());
  // DNG, a camera kind, and TIFF, which libtiff refuses (a colour filter
  // array) and hands to LibRaw from the start of the stream.
  for (int32_t type : {1, 26, 37}) {
    RecordingSink sink;
    LImageBuffer image;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(data, type, image, &depth, &sink), 0) << type;
    EXPECT_EQ(image.format, kPixelBgr24);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(MaxDifference(image, judge, w, h), 0) << type;
    EXPECT_TRUE(sink.errors.empty());
    bool rawLine = false;
    for (auto& [line, text] : sink.texts) rawLine |= line == (type == 37 ? 1 : 0) && text == u"Decoding RAW image";
    EXPECT_TRUE(rawLine) << type;
  }
}

TEST(CameraRaw, DamagedFilesFailAndCancelIsFailureOnlyInTheFallback) {
  Bytes data = ReadFileBytes(MakeDng());
  ASSERT_FALSE(data.empty());
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t type;
  } cases[] = {
      {"garbage raw", Bytes(4000, 0x33), 26},
      {"garbage tiff", Bytes(4000, 0x33), 37},
      {"empty", Bytes(), 1},
      {"header only", Bytes(data.begin(), data.begin() + 300), 1},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    LImageBuffer image;
    EXPECT_EQ(DecodeBytes(c.bytes, c.type, image, nullptr, &sink), 2) << c.name;
    EXPECT_EQ(sink.errors.size(), 1u) << c.name;
  }
  // A sink that cancels once LibRaw has started (progress past the first
  // step): 1 from the RAW reader, 2 from the TIFF reader's fallback.
  class CancelInLibRaw : public RecordingSink {
   public:
    bool IsCancelled() override { return !fractions.empty() && fractions.back() >= 0.2 && fractions.back() < 0.9; }
  };
  CancelInLibRaw raw, tiff;
  LImageBuffer image;
  EXPECT_EQ(DecodeBytes(data, 1, image, nullptr, &raw), 1);
  EXPECT_EQ(DecodeBytes(data, 37, image, nullptr, &tiff), 2);
}

}  // namespace

TEST(CameraRaw, SizeQueryAnswersTheDevelopedSizeWithoutDeveloping) {
  std::string dng = MakeDng();
  LImageBuffer developed;
  ASSERT_EQ(DecodeBytes(ReadFileBytes(dng), 1, developed), 0);
  std::u16string path(dng.begin(), dng.end());
  RecordingSink sink;
  int32_t w = 0, h = 0;
  uint64_t frames = 0;
  EXPECT_EQ(GetRawImageSize(sink, path.c_str(), &w, &h, &frames), 0);
  EXPECT_EQ(w, developed.width);
  EXPECT_EQ(h, developed.height);
  EXPECT_EQ(frames, 1u);
  EXPECT_TRUE(sink.fractions.empty()) << "no development ran";
  // The image front answers a RAW file's size the same way.
  EXPECT_TRUE(GetImageFileSize(sink, path.c_str(), &w, &h));
  EXPECT_EQ(w, developed.width);

  std::u16string missing = path + u".missing";
  EXPECT_EQ(GetRawImageSize(sink, missing.c_str(), &w, &h, &frames), 2);
  EXPECT_EQ(w, 0);
  std::string junk = TestDir() + "/" + std::to_string(getpid()) + "-junk.dng";
  WriteFileBytes(junk, Bytes(3000, 0x55));
  std::u16string junkPath(junk.begin(), junk.end());
  EXPECT_EQ(GetRawImageSize(sink, junkPath.c_str(), &w, &h, &frames), 2);
  sink.cancel = true;
  EXPECT_EQ(GetRawImageSize(sink, path.c_str(), &w, &h, &frames), 1);
}

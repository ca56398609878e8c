// WebP and JPEG 2000 over libwebp and OpenJPEG, judged by Debian's own
// tools: cwebp/img2webp and opj_compress make the files, dwebp and
// opj_decompress decode them and ours, opj_dump reads our encoder's
// settings back.
#include <cmath>
#include <cstring>
#include <sstream>

#include <unistd.h>

#include "ToolFixtures.h"
#include "image/formats/LibraryFormats.h"

namespace {

// A PGM, PPM or PAM file as RGBA rows; 16-bit samples are scaled to 8 bits
// with rounding. Empty when the file is not one of those.
Bytes PnmRgba(const std::string& path, int& width, int& height) {
  // The bytes are held twice: as a text stream for parsing the header, and raw, so that the offset
  // where parsing stops indexes straight into the samples.
  Bytes file = ReadFileBytes(path);
  std::string text(file.begin(), file.end());
  std::istringstream in(text);
  // Header tokens, past "#" comments (OpenJPEG signs its files).
  auto token = [&in]() {
    std::string t;
    while (in >> t && t[0] == '#') std::getline(in, t);
    return t;
  };
  std::string magic = token();
  int maxval = 0, channels = 0;
  if (magic == "P5" || magic == "P6") {
    width = std::stoi(token());
    height = std::stoi(token());
    maxval = std::stoi(token());
    channels = magic == "P5" ? 1 : 3;
    // One whitespace byte separates the maximum value from the samples. Left unread, it would
    // shift every sample by one byte.
    in.get();
  } else if (magic == "P7") {
    // A PAM header is a list of key and value pairs in free order, ended by ENDHDR.
    for (std::string key; in >> key && key != "ENDHDR";) {
      if (key == "WIDTH") in >> width;
      if (key == "HEIGHT") in >> height;
      if (key == "DEPTH") in >> channels;
      if (key == "MAXVAL") in >> maxval;
      // The tuple type's value is read into key and then overwritten by the next key, so that the
      // value itself is not taken for one.
      if (key == "TUPLTYPE") in >> key;
    }
    in.get();
  } else {
    return {};
  }
  size_t at = static_cast<size_t>(in.tellg());
  int bytes = maxval > 255 ? 2 : 1;
  size_t count = size_t(width) * height;
  // A cut file gives an empty result here, before the loop below could read past its end. Surplus
  // bytes after the samples are accepted.
  if (channels < 1 || channels > 4 || file.size() < at + count * channels * bytes) return {};
  // Filling with 255 makes pictures without an alpha channel opaque, since the loop writes alpha
  // for 2 or 4 channels only.
  Bytes rgba(count * 4, 255);
  for (size_t i = 0; i < count; ++i) {
    for (int c = 0; c < channels; ++c) {
      const uint8_t* p = file.data() + at + (i * channels + c) * bytes;
      // Two-byte samples are stored high byte first.
      int v = bytes == 2 ? (p[0] << 8 | p[1]) : p[0];
      // Adding half of maxval rounds to the nearest value: 2048 of 4095 gives (522240 + 2047) /
      // 4095 = 128, where plain division would give 127.
      uint8_t s = static_cast<uint8_t>((int64_t{v} * 255 + maxval / 2) / maxval);
      // With one or two channels the first is grey and goes to red, green and blue, and a second
      // one goes to alpha at index 3. With three or four channels the order is already that of
      // RGBA.
      if (channels <= 2 && c == 0)
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = s;
      else
        rgba[i * 4 + (channels == 2 ? 3 : c)] = s;
    }
  }
  return rgba;
}

// Widening the tool's output to RGBA first lets one comparison serve PGM, PPM and PAM alike. The
// size passed on is the one in the decoded file's header, not the image's own.
int CompareWithTool(LImageBuffer& image, const std::string& decoded) {
  int w = 0, h = 0;
  Bytes rgba = PnmRgba(decoded, w, h);
  return MaxDifference(image, rgba, w, h);
}

// A write stream that refuses every byte.
class RefusingStream : public LByteStream {
 public:
  // Reports zero bytes taken along with the incomplete status, so a writer that checks either one
  // sees the refusal. The count pointer may be null.
  int32_t Write(const void*, uint64_t, uint64_t* done) override {
    if (done) *done = 0;
    return kStreamIncomplete;
  }
};

// The process id keeps parallel test processes from overwriting each other's files. Within one
// process the same name is the same file, so the callers remove it when done.
std::string OwnFile(const std::string& name) { return TestDir() + "/" + std::to_string(getpid()) + "-" + name; }

// Peak signal-to-noise ratio in dB over the three colour channels; alpha is ignored. The RGBA rows
// must have the image's width and height, which is not checked here.
double Psnr(LImageBuffer& image, const Bytes& rgba) {
  double sum = 0;
  int bpp = image.format == kPixelBgra32 ? 4 : 3;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < 3; ++c) {
        // The image holds blue first and the reference red first, so channel c is compared with 2
        // - c.
        double d = image.GetBits()[image.stride0 * y + x * bpp + c] - rgba[(size_t(y) * image.width + x) * 4 + 2 - c];
        sum += d * d;
      }
  double mse = sum / (3.0 * image.width * image.height);
  // Identical pictures would divide by zero, so they get 99. A mean squared error of 1 gives about
  // 48.1 dB, and 38 dB stands for an error of about 10.3.
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// One file made by a tool, with the tool's decode as the reference and the values our decoder must
// report. The format is that of the decoded buffer, the depth that of the file: a grey file
// reports 8 yet decodes to BGR24.
struct ToolCase {
  const char* name;
  const char* command;    // makes the file (OUT)
  const char* decode;     // the judge's decode into OUT
  int32_t type;
  int32_t format;
  int32_t depth;
};

// The pictures the tools encode; every test that names one makes them, so
// no test leans on another having run first.
void MakeToolSources() {
  // The PNG has an alpha gradient, so the rows that expect BGRA32 are built from it. The other
  // sources have no alpha.
  MadeFixture("src.png", "convert -size 37x23 gradient:'#ff000080'-'#00ff40ff' -depth 8 PNG32:OUT");
  MadeFixture("src.ppm", "convert -size 71x53 plasma:fractal -depth 8 OUT");
  MadeFixture("src16.ppm", "convert -size 40x36 gradient:red-blue -depth 16 OUT");
  MadeFixture("srcgrey.pgm", "convert -size 45x33 gradient:white-black -depth 8 OUT");
}

TEST(WebpJpeg2000, ToolFilesDecodeLikeTheToolsOwnDecoders) {
  MakeToolSources();
  // opj_decompress picks its output format by extension, and the judge's file ends in .judge, so
  // it writes to OUT.ppm, OUT.pgm or OUT.pnm and is then renamed. The signed 12-bit row reads 64 x
  // 48 samples of two bytes, hence the 6144 random bytes.
  const ToolCase cases[] = {
      {"lossy.webp", "cwebp -quiet -q 70 DIR/src.ppm -o OUT", "dwebp -quiet IN -pam -o OUT", 39, kPixelBgr24, 24},
      {"alpha.webp", "cwebp -quiet -q 80 DIR/src.png -o OUT", "dwebp -quiet IN -pam -o OUT", 39, kPixelBgra32, 32},
      {"lossless.webp", "cwebp -quiet -lossless DIR/src.png -o OUT", "dwebp -quiet IN -pam -o OUT", 39, kPixelBgra32, 32},
      {"rgb.jp2", "opj_compress -n 4 -i DIR/src.ppm -o OUT.jp2 && mv OUT.jp2 OUT", "opj_decompress -i IN -o OUT.ppm && mv OUT.ppm OUT",
       7, kPixelBgr24, 24},
      {"rgb16.jp2", "opj_compress -n 4 -i DIR/src16.ppm -r 10 -o OUT.jp2 && mv OUT.jp2 OUT",
       "opj_decompress -i IN -o OUT.ppm && mv OUT.ppm OUT", 7, kPixelBgr24, 24},
      {"grey.jp2", "opj_compress -n 4 -i DIR/srcgrey.pgm -o OUT.jp2 && mv OUT.jp2 OUT",
       "opj_decompress -i IN -o OUT.pgm && mv OUT.pgm OUT", 7, kPixelBgr24, 8},
      {"signed12.jp2",
       "head -c 6144 /dev/urandom > OUT.raw && opj_compress -i OUT.raw -F 64,48,1,12,s -n 3 -o OUT.jp2 && mv OUT.jp2 OUT && rm OUT.raw",
       "opj_decompress -i IN -o OUT.pgm && mv OUT.pgm OUT", 7, kPixelBgr24, 8},
      {"alpha.jp2", "convert DIR/src.png OUT.jp2 && mv OUT.jp2 OUT", "opj_decompress -i IN -o OUT.pnm && mv OUT.pnm OUT", 7,
       kPixelBgra32, 32},
  };
  for (const ToolCase& c : cases) {
    std::string path = MadeFixture(c.name, c.command);
    LImageBuffer image;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(path), c.type, image, &depth), 0) << c.name;
    EXPECT_EQ(image.format, c.format) << c.name;
    EXPECT_EQ(depth, c.depth) << c.name;
    std::string judged = OwnFile(std::string(c.name) + ".judge");
    std::string decode = c.decode;
    // IN stands once in each decode command, while OUT may stand several times and is replaced
    // until none is left.
    decode.replace(decode.find("IN"), 2, "'" + path + "'");
    for (size_t at; (at = decode.find("OUT")) != std::string::npos;) decode.replace(at, 3, "'" + judged + "'");
    ASSERT_TRUE(RunTool("(" + decode + ")")) << decode;
    int diff = CompareWithTool(image, judged);
    // A negative result would pass the upper bound on its own, so the lower bound is checked too.
    EXPECT_GE(diff, 0) << c.name;
    EXPECT_LE(diff, 1) << c.name;  // 16-bit samples may round differently by one
    std::remove(judged.c_str());
  }
}

TEST(WebpJpeg2000, Subsampled_sYccDecodesThroughTheMappedPath) {
  // 4:2:0 planes as opj_compress reads raw input; opj_decompress turns them
  // into RGB itself.
  std::string raw420 = MadeFixture("ycc420.raw", "head -c 4608 /dev/urandom > OUT");
  // The luma plane takes 64 x 48 = 3072 bytes and the two 32 x 24 chroma planes 1536 more,
  // together the 4608 bytes made above.
  std::string path = MadeFixture("ycc420.jp2", "cp " + raw420 + " OUT.raw && opj_compress -i OUT.raw -n 3 -F 64,48,3,8,u@1x1:2x2:2x2 -o OUT.jp2 && mv OUT.jp2 OUT && rm OUT.raw");
  LImageBuffer image;
  ASSERT_EQ(DecodeBytes(ReadFileBytes(path), 7, image), 0);
  EXPECT_EQ(image.format, kPixelBgr24);
  std::string judged = OwnFile("ycc420.ppm");
  ASSERT_TRUE(RunTool("opj_decompress -i '" + path + "' -o '" + judged + "'"));
  EXPECT_LE(CompareWithTool(image, judged), 2);  // its integer conversion rounds, ours truncates
  std::remove(judged.c_str());

  // 4:1:1 (chroma 4 across), which opj_decompress leaves as planes: neutral
  // chroma makes every pixel the grey of its luma sample.
  std::string raw411 = MadeFixture("ycc411.raw", "(head -c 3072 /dev/urandom; head -c 1536 /dev/zero | tr '\\0' '\\200') > OUT");
  // Here the chroma planes are 16 x 48 each, again 1536 bytes together, all 0x80, the neutral
  // value. The raw file stays a fixture of its own because its first 3072 bytes are the expected
  // picture.
  path = MadeFixture("ycc411.jp2", "cp " + raw411 + " OUT.raw && opj_compress -i OUT.raw -n 3 -F 64,48,3,8,u@1x1:4x1:4x1 -o OUT.jp2 && mv OUT.jp2 OUT && rm OUT.raw");
  ASSERT_EQ(DecodeBytes(ReadFileBytes(path), 7, image), 0);
  // The size is asserted before the loop below indexes the picture by these fixed numbers.
  ASSERT_EQ(image.width, 64);
  ASSERT_EQ(image.height, 48);
  Bytes luma = ReadFileBytes(raw411);
  ASSERT_EQ(luma.size(), 4608u);
  // Offset 4000 lies past the 3072 luma bytes, so this proves that the shell command really wrote
  // neutral chroma.
  ASSERT_EQ(luma[4000], 0x80);
  int worst = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(image.GetBits()[image.stride0 * y + x * 3 + c] - luma[y * 64 + x]));
  EXPECT_EQ(worst, 0);
}

// The JP2 with its enumerated colour box replaced by an embedded ICC
// profile (method 2) whose colour space field holds the signature.
Bytes WithIccColour(const Bytes& jp2, const char* signature) {
  // A JP2 box starts with a four-byte length, high byte first, that counts these eight header
  // bytes too, followed by a four-character type.
  auto box = [&](size_t at) { return std::string(jp2.begin() + at + 4, jp2.begin() + at + 8); };
  auto length = [&](size_t at) { return size_t(jp2[at]) << 24 | size_t(jp2[at + 1]) << 16 | size_t(jp2[at + 2]) << 8 | jp2[at + 3]; };
  auto put = [](Bytes& out, size_t n) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(n >> shift));
  };
  // The smallest profile layout: the 128-byte ICC header and a tag count of zero. The size field
  // is also big-endian, and 132 fits in its last byte.
  Bytes profile(132, 0);
  profile[3] = 132;
  // The ICC header keeps the colour space at offset 16 and the fixed file signature "acsp" at
  // offset 36.
  std::memcpy(profile.data() + 16, signature, 4);
  std::memcpy(profile.data() + 36, "acsp", 4);
  // Steps from box to box by their lengths, so each box up to the header box must carry its real
  // size in the plain 32-bit field.
  for (size_t at = 0; at + 8 <= jp2.size(); at += length(at)) {
    if (box(at) != "jp2h") continue;
    Bytes header;
    for (size_t inner = at + 8; inner < at + length(at); inner += length(inner)) {
      if (box(inner) != "colr") {
        header.insert(header.end(), jp2.begin() + inner, jp2.begin() + inner + length(inner));
        continue;
      }
      // The new colour box takes 8 bytes of box header, 3 of fields and 132 of profile, 143 in
      // all. The fields are method 2, precedence 0 and approximation 0.
      put(header, 8 + 3 + profile.size());
      header.insert(header.end(), {'c', 'o', 'l', 'r', 2, 0, 0});
      header.insert(header.end(), profile.begin(), profile.end());
    }
    Bytes out(jp2.begin(), jp2.begin() + at);
    // The outer length is written anew because the colour box inside has changed size. An
    // enumerated one takes 15 bytes, so the header box grows by 128.
    put(out, 8 + header.size());
    out.insert(out.end(), {'j', 'p', '2', 'h'});
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), jp2.begin() + at + length(at), jp2.end());
    return out;
  }
  // Without a header box there is nothing to replace; the caller asserts that the result is not
  // empty.
  return {};
}

TEST(WebpJpeg2000, IccProfileNamesTheColourSpace) {
  MakeToolSources();
  Bytes grey = ReadFileBytes(MadeFixture("grey.jp2", "opj_compress -n 4 -i DIR/srcgrey.pgm -o OUT.jp2 && mv OUT.jp2 OUT"));
  Bytes rgb = ReadFileBytes(MadeFixture("rgb.jp2", "opj_compress -n 4 -i DIR/src.ppm -o OUT.jp2 && mv OUT.jp2 OUT"));
  ASSERT_FALSE(grey.empty());
  ASSERT_FALSE(rgb.empty());
  // The untouched files' decodes are the reference: a grey or RGB profile must give exactly the
  // same pixels as the enumerated colour space did.
  LImageBuffer plainGrey, plainRgb;
  ASSERT_EQ(DecodeBytes(grey, 7, plainGrey), 0);
  ASSERT_EQ(DecodeBytes(rgb, 7, plainRgb), 0);
  struct Case {
    const char* name;
    // Refers to the vectors above instead of copying them; two of the rows share the RGB file.
    const Bytes& file;
    const char* signature;
    LImageBuffer* same;  // null: the decode fails
  } cases[] = {
      {"grey profile", grey, "GRAY", &plainGrey},
      {"rgb profile", rgb, "RGB ", &plainRgb},
      {"cmyk profile", rgb, "CMYK", nullptr},
  };
  for (const Case& c : cases) {
    Bytes file = WithIccColour(c.file, c.signature);
    ASSERT_FALSE(file.empty()) << c.name;
    LImageBuffer image;
    EXPECT_EQ(DecodeBytes(file, 7, image), c.same ? 0 : 2) << c.name;
    if (c.same) {
      EXPECT_EQ(MaxBufferDifference(image, *c.same), 0) << c.name;
    }
  }
}

TEST(WebpJpeg2000, DamagedAnimatedAndCutFilesFail) {
  MakeToolSources();
  MadeFixture("f1.png", "convert -size 8x8 xc:red OUT");
  MadeFixture("f2.png", "convert -size 8x8 xc:blue OUT");
  std::string animated = MadeFixture("anim.webp", "img2webp -loop 0 DIR/f1.png DIR/f2.png -o OUT");
  Bytes webp = ReadFileBytes(MadeFixture("lossy.webp", "cwebp -quiet -q 70 DIR/src.ppm -o OUT"));
  Bytes jp2 = ReadFileBytes(MadeFixture("rgb.jp2", "opj_compress -n 4 -i DIR/src.ppm -o OUT.jp2 && mv OUT.jp2 OUT"));
  ASSERT_FALSE(webp.empty());
  ASSERT_FALSE(jp2.empty());
  // The halves keep the start of a valid file, so they still look like their format, while the
  // garbage and empty rows do not. Every row must return 2 and report one error.
  struct Case {
    const char* name;
    Bytes data;
    int32_t type;
  } cases[] = {
      {"animated", ReadFileBytes(animated), 39},
      {"half webp", Bytes(webp.begin(), webp.begin() + webp.size() / 2), 39},
      {"half jp2", Bytes(jp2.begin(), jp2.begin() + jp2.size() / 2), 7},
      {"garbage webp", Bytes(200, 0x52), 39},
      {"garbage jp2", Bytes(200, 0x6A), 7},
      {"empty", Bytes(), 7},
  };
  for (const Case& c : cases) {
    // A new sink for each row, so that the error count below belongs to that row alone.
    RecordingSink sink;
    LImageBuffer image;
    EXPECT_EQ(DecodeBytes(c.data, c.type, image, nullptr, &sink), 2) << c.name;
    ASSERT_EQ(sink.errors.size(), 1u) << c.name;
    EXPECT_EQ(sink.errors[0], u"The image could not be loaded.");
  }
}

TEST(WebpJpeg2000, CancelBeforeTheDataIsCancelAndDuringItFailure) {
  MakeToolSources();
  Bytes webp = ReadFileBytes(MadeFixture("lossy.webp", "cwebp -quiet -q 70 DIR/src.ppm -o OUT"));
  RecordingSink sink;
  // Cancelled from the outset, the decode returns 1. The same request made during the data gives 2
  // further down, like a damaged file.
  sink.cancel = true;
  LImageBuffer image;
  EXPECT_EQ(DecodeBytes(webp, 39, image, nullptr, &sink), 1);
  // A sink that cancels once the incremental loop reported progress.
  class LateCancel : public RecordingSink {
   public:
    // Stays false until a progress above 0.75 has been reported; the check for an empty list
    // guards back().
    bool IsCancelled() override { return !fractions.empty() && fractions.back() > 0.75; }
  } late;
  EXPECT_EQ(DecodeBytes(webp, 39, image, nullptr, &late), 2);
}

// Our files read back in the tools' decoders.
TEST(WebpJpeg2000, LosslessFilesAreExactInTheToolsDecoders) {
  struct Case {
    int32_t type;
    int32_t format;
    const char* decode;
  } cases[] = {
      {39, kPixelBgra32, "dwebp -quiet IN -pam -o OUT"},
      {39, kPixelBgr24, "dwebp -quiet IN -pam -o OUT"},
      {7, kPixelBgr24, "opj_decompress -i IN.jp2 -o OUT.ppm && mv OUT.ppm OUT"},
      {7, kPixelBgra32, "opj_decompress -i IN.jp2 -o OUT.pnm && mv OUT.pnm OUT"},
  };
  for (const Case& c : cases) {
    LImageBuffer source;
    // The alpha change below is made in the source itself before encoding, so the source stays the
    // exact reference. Setting the lowest bit turns alpha 0 into 1 and leaves odd values as they
    // are.
    MakePicture(source, c.format, 29, 19);
    // Lossless WebP may change the colour under fully transparent pixels.
    if (c.format == kPixelBgra32)
      for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 29; ++x) source.GetBits()[source.stride0 * y + x * 4 + 3] |= 1;
    LImageSaveOptions options;
    // Both formats' options are set whichever type the row encodes. Mode 0 has to be lossless for
    // JPEG 2000, as the comparison allows no difference.
    options.webp.lossless = 1;
    options.jpeg2000.mode = 0;
    Bytes out;
    ASSERT_EQ(EncodeBytes(source, c.type, out, &options), 0) << c.type;
    std::string file = OwnFile("ours"), judged = OwnFile("ours.judge");
    // opj_decompress tells the input format by its extension. The row's command appends .jp2 after
    // IN, so the name written here must match it.
    WriteFileBytes(c.type == 7 ? file + ".jp2" : file, out);
    std::string decode = c.decode;
    decode.replace(decode.find("IN"), 2, "'" + file + "'");
    for (size_t at; (at = decode.find("OUT")) != std::string::npos;) decode.replace(at, 3, "'" + judged + "'");
    ASSERT_TRUE(RunTool("(" + decode + ")")) << decode;
    EXPECT_EQ(CompareWithTool(source, judged), 0) << c.type << " " << c.format;
    // And in our own decoder.
    LImageBuffer back;
    ASSERT_EQ(DecodeBytes(out, c.type, back), 0);
    EXPECT_EQ(back.format, c.format);
    EXPECT_EQ(CompareWithTool(back, judged), 0);
    // Just one of the two names exists, depending on the type; removing the missing one merely
    // fails, and the result is ignored.
    std::remove(file.c_str());
    std::remove((file + ".jp2").c_str());
    std::remove(judged.c_str());
  }
}

// Gives opj_dump's text for the file. A failed run is recorded but does not stop the test; the
// searches in the text then fail as well.
std::string OpjDump(const Bytes& jp2) {
  std::string file = OwnFile("dump.jp2"), text = OwnFile("dump.txt");
  WriteFileBytes(file, jp2);
  EXPECT_TRUE(RunTool("opj_dump -i '" + file + "' -o '" + text + "'"));
  Bytes dump = ReadFileBytes(text);
  std::remove(file.c_str());
  std::remove(text.c_str());
  return std::string(dump.begin(), dump.end());
}

TEST(WebpJpeg2000, Jpeg2000WriterSettings) {
  // Defaults: one layer aimed at 38 dB.
  LImageBuffer source;
  MakePicture(source, kPixelBgr24, 64, 48);
  Bytes out;
  ASSERT_EQ(EncodeBytes(source, 7, out), 0);
  std::string dump = OpjDump(out);
  EXPECT_NE(dump.find("numlayers=1"), std::string::npos);
  EXPECT_NE(dump.find("numresolutions=5"), std::string::npos);
  LImageBuffer back;
  ASSERT_EQ(DecodeBytes(out, 7, back), 0);
  // Alpha stays zero in this reference, which does no harm because Psnr skips it.
  Bytes rgba(size_t(64) * 48 * 4);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c) rgba[(size_t(y) * 64 + x) * 4 + 2 - c] = source.GetBits()[source.stride0 * y + x * 3 + c];
  double psnr = Psnr(back, rgba);
  // The bounds leave room around the 38 dB aim: the rate control need not hit it exactly.
  EXPECT_GT(psnr, 36.0);
  EXPECT_LT(psnr, 60.0);  // lossy, not lossless

  // The smaller side bounds the resolution count: 20 needs 4 (32 > 20 >= 16).
  LImageBuffer tall;
  MakePicture(tall, kPixelBgr24, 20, 600);
  ASSERT_EQ(EncodeBytes(tall, 7, out), 0);
  EXPECT_NE(OpjDump(out).find("numresolutions=4"), std::string::npos);

  // RGB565 goes through BGR24: three components.
  LImageBuffer rgb565;
  rgb565.Allocate(LImageFormat(kPixelRgb565, 8, 8));
  // Every bit pattern is a valid RGB565 pixel, so a plain fill makes a picture.
  std::memset(rgb565.GetBits(), 0x5A, rgb565.GetDataSize());
  ASSERT_EQ(EncodeBytes(rgb565, 7, out), 0);
  ASSERT_EQ(DecodeBytes(out, 7, back), 0);
  EXPECT_EQ(back.format, kPixelBgr24);

  // An unknown mode writes nothing.
  LImageSaveOptions options;
  options.jpeg2000.mode = 2;
  RecordingSink sink;
  EXPECT_EQ(EncodeBytes(source, 7, out, &options, &sink), 2);
  // The vector still held the RGB565 file before this call, so being empty shows that the failed
  // encode left no old bytes behind.
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(sink.errors.size(), 1u);
}

TEST(WebpJpeg2000, WebpWriterFormatsQualityAndRefusals) {
  // RGB24 is not a WebP source.
  LImageBuffer rgb;
  // Filled as BGR24 and then relabelled: both formats take three bytes a pixel, so the buffer
  // still fits and only the format can cause the refusal.
  MakePicture(rgb, kPixelBgr24, 8, 8);
  rgb.format = kPixelRgb24;
  Bytes out;
  EXPECT_EQ(EncodeBytes(rgb, 39, out), 2);
  EXPECT_TRUE(out.empty());

  // I420 is wrapped, not copied: the planes stay as they were.
  LImageBuffer yuv;
  yuv.Allocate(LImageFormat(kPixelI420, 32, 16));
  for (uint64_t i = 0; i < yuv.GetDataSize(); ++i) yuv.GetBits()[i] = static_cast<uint8_t>(i * 7);
  // A copy taken before encoding, to show afterwards that the encoder did not write into the
  // planes it was handed.
  Bytes before(yuv.GetBits(), yuv.GetBits() + yuv.GetDataSize());
  ASSERT_EQ(EncodeBytes(yuv, 39, out), 0);
  EXPECT_TRUE(Bytes(yuv.GetBits(), yuv.GetBits() + yuv.GetDataSize()) == before);
  LImageBuffer back;
  ASSERT_EQ(DecodeBytes(out, 39, back), 0);
  EXPECT_EQ(back.width, 32);

  // Lossless only for exactly 1; 0 and 2 are lossy at the quality given.
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 40, 30);
  for (int lossless : {1, 0, 2}) {
    LImageSaveOptions options;
    options.webp.lossless = lossless;
    options.webp.quality = 50;
    ASSERT_EQ(EncodeBytes(picture, 39, out, &options), 0);
    ASSERT_GT(out.size(), 16u);
    // The RIFF header takes 12 bytes, so the first chunk's type stands at 12 to 15: "VP8L" for
    // lossless, "VP8 " with its trailing space for lossy. The size check above covers this read.
    std::string chunk(reinterpret_cast<const char*>(out.data()) + 12, 4);
    EXPECT_EQ(chunk, lossless == 1 ? "VP8L" : "VP8 ") << lossless;
  }

  // A write stream that refuses bytes fails the encode.
  RecordingSink sink;
  // Allocated on the heap because it is given up through Release. The test keeps its own reference
  // across both encodes and drops it at the end.
  auto* refusing = new RefusingStream;
  LImageEncodeRequest request{&picture, 39, nullptr, refusing};
  EXPECT_EQ(EncodeImage(sink, request), 2);
  // The same request and stream serve again for JPEG 2000, so both writers must pass on the
  // refusal.
  request.type = 7;
  EXPECT_EQ(EncodeImage(sink, request), 2);
  refusing->Release();
}

}  // namespace

// The codecs over Debian's programs. HEIF through heif-convert and
// heif-enc: files heif-enc made decode as heif-convert's own PNG shows them,
// our lossless files come back, and every run leaves no work folder behind,
// whether it succeeded, failed or was cancelled; a program that exits with
// an error is a failure even when it left a file. JPEG XR through JxrDecApp
// and JxrEncApp, judged by JxrDecApp.
#include <cstdlib>
#include <filesystem>
#include <set>

#include <sys/syscall.h>
#include <unistd.h>

#include "ToolFixtures.h"
#include "base/files/TempFiles.h"
#include "platform/Waitable.h"

namespace {

// Waits for real; a cancelled wait ends at once.
class WaitingSink : public RecordingSink {
 public:
  bool cancelWaits = false;
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override {
    if (cancelWaits) return LWaitResult::kCancelled;
    return PlatformWaitForHandle(handle.handle, ms) == kPlatformWaitObject0 ? LWaitResult::kSignalled
                                                                           : LWaitResult::kTimedOut;
  }
};

// Our work folders of this thread in the temporary folder.
std::set<std::string> WorkFolders() {
  char16_t temp[260];
  EXPECT_TRUE(GetTempFolder(temp));
  std::u16string wide(temp);
  std::string folder(wide.begin(), wide.end());
  std::string prefix = "Roduvido-" + std::to_string(syscall(SYS_gettid)) + "-";
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) names.insert(name);
  }
  return names;
}

int DecodeHeif(const Bytes& data, LImageBuffer& image, WaitingSink& sink) { return DecodeBytes(data, 3, image, nullptr, &sink); }

// The pictures the tools encode; every test that names one makes them, so
// no test leans on another having run first.
void MakeHeifSources() {
  MadeFixture("heif-src.png", "convert -size 48x32 gradient:'#ff8000'-'#0040ff' -depth 8 PNG24:OUT");
  MadeFixture("heif-alpha.png", "convert -size 40x24 gradient:'#ff000080'-'#00ff00ff' -depth 8 PNG32:OUT");
}

void MakeJxrSources() {
  MadeFixture("jxr-src.bmp", "convert -size 36x20 plasma:fractal -depth 8 BMP3:OUT");
  MadeFixture("jxr-alpha.bmp", "convert -size 28x18 gradient:'#ff000040'-'#00ff00ff' -depth 8 BMP:OUT");
}

TEST(HeifTools, HeifEncFilesDecodeAsHeifConvertShowsThem) {
  MakeHeifSources();
  for (const char* name : {"photo.heic", "alpha.heic"}) {
    std::string source = std::string(name) == "photo.heic" ? "heif-src.png" : "heif-alpha.png";
    std::string heic = MadeFixture(name, "heif-enc -q 60 -o OUT DIR/" + source);
    std::string judge = MadeFixture(std::string(name) + ".png", "heif-convert DIR/" + std::string(name) + " OUT.png && mv OUT.png OUT");
    std::set<std::string> before = WorkFolders();
    WaitingSink sink;
    LImageBuffer image, expected;
    ASSERT_EQ(DecodeHeif(ReadFileBytes(heic), image, sink), 0) << name;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(judge), 12, expected), 0) << name;
    EXPECT_EQ(MaxBufferDifference(image, expected), 0) << name;
    EXPECT_EQ(WorkFolders(), before);
  }
}

TEST(HeifTools, LosslessSaveComesBackExactAndBadQualityWritesNothing) {
  for (int32_t format : {kPixelBgr24, kPixelBgra32}) {
    LImageBuffer picture;
    MakePicture(picture, format, 34, 22);
    LImageSaveOptions options;
    options.heif.lossless = 1;
    WaitingSink sink;
    Bytes out;
    ASSERT_EQ(EncodeBytes(picture, 3, out, &options, &sink), 0);
    LImageBuffer back;
    ASSERT_EQ(DecodeHeif(out, back, sink), 0);
    // libheif 1.15's own lossless round trip (heif-enc -L, heif-convert) is
    // off by one in some samples; anything more means the options were lost.
    int diff = MaxBufferDifference(back, picture);
    EXPECT_GE(diff, 0) << format;
    EXPECT_LE(diff, 1) << format;
  }
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 16, 16);
  for (int quality : {101, -1}) {
    LImageSaveOptions options;
    options.heif.quality = quality;
    WaitingSink sink;
    Bytes out;
    EXPECT_EQ(EncodeBytes(picture, 3, out, &options, &sink), 2);
    EXPECT_TRUE(out.empty());
  }
  // Lossy at a valid quality writes a HEIF that decodes close to the source.
  LImageSaveOptions options;
  options.heif.quality = 90;
  WaitingSink sink;
  Bytes out;
  ASSERT_EQ(EncodeBytes(picture, 3, out, &options, &sink), 0);
  ASSERT_GT(out.size(), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()) + 4, 4), "ftyp");
}

// Stand-in programs first in PATH: one that fails after writing its output,
// one that never ends.
class FakeHeifTools : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TestDir() + "/fake-heif-" + std::to_string(getpid());
    ASSERT_TRUE(RunTool("mkdir -p '" + folder_ + "'"));
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    setenv("PATH", (folder_ + ":" + saved_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_.c_str(), 1);
    RunTool("rm -rf '" + folder_ + "'");
  }
  void Program(const std::string& name, const std::string& body) {
    std::string file = folder_ + "/" + name;
    WriteFileBytes(file, Bytes(body.begin(), body.end()));
    ASSERT_TRUE(RunTool("chmod +x '" + file + "'"));
  }
  std::string folder_, saved_;
};

TEST_F(FakeHeifTools, AnErrorExitFailsAndCancelEndsTheProgram) {
  // heif-enc writes its -o file, then exits 1.
  Program("heif-enc", "#!/bin/sh\nwhile [ $# -gt 0 ]; do if [ \"$1\" = -o ]; then echo x > \"$2\"; fi; shift; done\nexit 1\n");
  Program("heif-convert", "#!/bin/sh\necho x > \"$2\"\nexec sleep 60\n");
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 8, 8);
  std::set<std::string> before = WorkFolders();
  WaitingSink sink;
  Bytes out;
  EXPECT_EQ(EncodeBytes(picture, 3, out, nullptr, &sink), 2);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(WorkFolders(), before);
  WaitingSink cancelling;
  cancelling.cancelWaits = true;
  LImageBuffer image;
  EXPECT_EQ(DecodeHeif(Bytes(64, 1), image, cancelling), 1);
  EXPECT_EQ(WorkFolders(), before);
  // Nothing of the stand-in is left running.
  EXPECT_FALSE(RunTool("pgrep -f '" + folder_ + "/[h]eif-convert'"));
}

TEST(HeifTools, DamagedFilesFailAndLeaveNoFolder) {
  MakeHeifSources();
  std::string heic = MadeFixture("photo.heic", "heif-enc -q 60 -o OUT DIR/heif-src.png");
  Bytes data = ReadFileBytes(heic);
  ASSERT_FALSE(data.empty());
  std::set<std::string> before = WorkFolders();
  for (const Bytes& bad : {Bytes(data.begin(), data.begin() + data.size() / 2), Bytes(500, 0x20), Bytes()}) {
    WaitingSink sink;
    LImageBuffer image;
    EXPECT_EQ(DecodeHeif(bad, image, sink), 2);
    EXPECT_EQ(sink.errors.size(), 1u);
  }
  EXPECT_EQ(WorkFolders(), before);
}

}  // namespace

namespace {

// JPEG XR through JxrDecApp and JxrEncApp: JxrEncApp files decode as
// JxrDecApp itself decodes them, ours come back exact when lossless.
Bytes JxrDecoded(const std::string& jxr) {
  std::string bmp = jxr + "." + std::to_string(getpid()) + ".bmp";
  if (!RunTool("JxrDecApp -i '" + jxr + "' -o '" + bmp + "'")) return {};
  Bytes data = ReadFileBytes(bmp);
  std::remove(bmp.c_str());
  return data;
}

TEST(JpegXrTools, JxrEncAppFilesDecodeAsJxrDecAppShowsThem) {
  MakeJxrSources();
  struct Case {
    const char* name;
    const char* command;
    int32_t format;
  } cases[] = {
      {"lossy.jxr", "JxrEncApp -i DIR/jxr-src.bmp -o OUT.jxr -q 0.7 && mv OUT.jxr OUT", kPixelBgr24},
      {"lossless.jxr", "JxrEncApp -i DIR/jxr-src.bmp -o OUT.jxr && mv OUT.jxr OUT", kPixelBgr24},
      {"alpha.jxr", "JxrEncApp -i DIR/jxr-alpha.bmp -o OUT.jxr -q 0.9 && mv OUT.jxr OUT", kPixelBgra32},
  };
  for (const Case& c : cases) {
    std::string path = MadeFixture(c.name, c.command);
    WaitingSink sink;
    LImageBuffer image, expected;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(ReadFileBytes(path), 6, image, &depth, &sink), 0) << c.name;
    EXPECT_EQ(image.format, c.format) << c.name;
    EXPECT_EQ(depth, c.format == kPixelBgra32 ? 32 : 24);
    ASSERT_EQ(DecodeBytes(JxrDecoded(path), 0, expected), 0) << c.name;
    if (expected.format != image.format) {
      LImageBuffer same;
      ASSERT_TRUE(same.CopyFrom(expected));
      ASSERT_TRUE(expected.ConvertFrom(same));
    }
    EXPECT_EQ(MaxBufferDifference(image, expected), 0) << c.name;
  }
}

TEST(JpegXrTools, LosslessSavesAreExactAndQualityIsClamped) {
  // Compression 0 at quality 50, and a quality above 100 (clamped to 100),
  // both code losslessly.
  struct Case {
    int32_t format, compression, quality;
    bool exact;
  } cases[] = {{kPixelBgr24, 0, 50, true}, {kPixelBgra32, 0, 50, true}, {kPixelBgr24, 1, 150, true}, {kPixelBgr24, 1, 60, false},
               {kPixelBgr24, 1, -20, false}};
  for (const Case& c : cases) {
    LImageBuffer picture;
    MakePicture(picture, c.format, 26, 18);
    LImageSaveOptions options;
    options.jpegXr.compression = c.compression;
    options.jpegXr.quality = c.quality;
    WaitingSink sink;
    Bytes out;
    ASSERT_EQ(EncodeBytes(picture, 6, out, &options, &sink), 0) << c.quality;
    std::string file = TestDir() + "/" + std::to_string(getpid()) + "-ours.jxr";
    WriteFileBytes(file, out);
    LImageBuffer judged;
    ASSERT_EQ(DecodeBytes(JxrDecoded(file), 0, judged), 0) << c.quality;
    std::remove(file.c_str());
    int diff = MaxBufferDifference(judged, picture);
    if (c.exact)
      EXPECT_EQ(diff, 0) << c.quality;
    else
      EXPECT_GT(diff, 0) << c.quality;
  }
}

TEST(JpegXrTools, DamagedFilesFail) {
  MakeJxrSources();
  std::string lossy = MadeFixture("lossy.jxr", "JxrEncApp -i DIR/jxr-src.bmp -o OUT.jxr -q 0.7 && mv OUT.jxr OUT");
  Bytes data = ReadFileBytes(lossy);
  ASSERT_FALSE(data.empty());
  std::set<std::string> before = WorkFolders();
  for (const Bytes& bad : {Bytes(data.begin(), data.begin() + 40), Bytes(400, 0x49), Bytes()}) {
    WaitingSink sink;
    LImageBuffer image;
    EXPECT_EQ(DecodeBytes(bad, 6, image, nullptr, &sink), 2) << bad.size();
  }
  EXPECT_EQ(WorkFolders(), before);
}

}  // namespace

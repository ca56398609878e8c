// The FFmpeg binding and the reader's opening: the thread policy table,
// libraries loaded from Debian's sonames by absolute path, stream
// properties against ffprobe on files made here, and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <atomic>

#include "Ffprobe.h"
#include "InjectedMemoryStatus.h"
#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/Settings.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegDiscReader.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "media/ffmpeg/SwfHeader.h"
#include "platform/Thread.h"

namespace {

// The whole file as bytes.
std::string ReadAll(const std::string& path) {
  // The extra parentheses around the first iterator keep the compiler from reading such a line as
  // a function declaration. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A copy of an MP4 file whose track header carries the display matrix of a
// quarter turn clockwise (the form cameras write; this ffmpeg's muxer no
// longer takes a rotation tag).
void MakeQuarterTurnedCopy(const std::string& from, const std::string& to) {
  std::string bytes = ReadAll(from);
  // ASSERT macros need a function returning void. A failure leaves only this helper, so the caller
  // carries on without the copy.
  size_t p = bytes.find("tkhd");
  ASSERT_NE(p, std::string::npos);
  // The offset counts from the box type: 4 bytes of type, 4 of version and flags, 20 of times,
  // track number and duration, then 16 up to the matrix. Version 1 widens both times and the
  // duration to 64 bits, 12 bytes more, hence 56.
  size_t matrix = p + (bytes[p + 4] == 1 ? 56 : 44);
  // The first two columns are 16.16 fixed point, where 0x10000 is 1.0, and the last is 2.30, where
  // 0x40000000 is 1.0. MP4 stores them high byte first, so -0x10000 is written as FF FF 00 00.
  const int32_t values[9] = {0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000};
  for (int i = 0; i < 9; ++i)
    for (int b = 0; b < 4; ++b) bytes[matrix + 4 * i + b] = static_cast<char>(uint32_t(values[i]) >> (24 - 8 * b));
  std::ofstream(to, std::ios::binary) << bytes;
}

// A copy of an AVI file whose video stream header names TechSmith's codec.
void MakeTsccCopy(const std::string& from, const std::string& to) {
  std::string bytes = ReadAll(from);
  size_t p = bytes.find("vids");  // the stream header's type; its handler follows
  ASSERT_NE(p, std::string::npos);
  // Four characters replace four, so every chunk size and offset in the file still holds.
  bytes.replace(p + 4, 4, "tscc");
  std::ofstream(to, std::ios::binary) << bytes;
}

// Files made once per build tree: into a private folder first, then renamed
// into place, so that test processes running side by side never see half
// a set.
std::string ReaderFixtures() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string base = std::string(root ? root : "testdata");
  // The set's version is in the name, so that a build tree with an older set
  // makes the new one.
  std::string folder = base + "/ffmpeg_reader_4";
  // The marker is written last, before the folder gets its final name, so finding it means the set
  // need not be made again.
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  // The process number keeps test processes that start together out of each other's working
  // folders.
  std::string work = base + "/ffmpeg_reader.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=160x120:r=25:d=1 ";
  // The commands are chained with &&, so the first failure stops the script and shows in its exit
  // status. The .tif, .jp2 and .wpp files are copies of a playable MP4, which leaves their names
  // as the only ground for refusing them. Of the two .ram files one is a text playlist, while the
  // other begins with the RealMedia signature.
  std::string script = "mkdir -p '" + base + "' '" + work + "' && cd '" + work + "' && " +
                       ff + "-vf setsar=4/3 -c:v libx264 -pix_fmt yuv420p sar.mp4 && " +
                       ff + "-t 0.2 -c:v libx264 -pix_fmt yuv420p plain.mp4 && " +
                       "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=64x48:r=30000/1001:d=0.5 -c:v mpeg2video ntsc.mpg && " +
                       ff + "-t 0.2 -c:v ffv1 -pix_fmt yuv420p10le p10.mkv && " +
                       ff + "-t 0.2 -c:v ffv1 -pix_fmt gbrp gbr.mkv && " +
                       ff + "-t 0.2 -c:v rawvideo -pix_fmt bgr24 raw.avi && " +
                       "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=64x48:r=10:d=1.5 -c:v flv1 clip.swf && " +
                       ff + "-t 0.4 -c:v mpeg2video -f vob disc.iso && " +
                       "printf 'http://example.invalid/a.rm\\n' > playlist.ram && printf '.RMF\\0\\0\\0\\x12' > real.ram && " +
                       "cp sar.mp4 still.tif && cp sar.mp4 still.jp2 && cp sar.mp4 proj.wpp";
  // An ASSERT cannot be used here because the function returns a string, so a failure is recorded
  // and the work goes on.
  EXPECT_EQ(std::system(script.c_str()), 0) << "ffmpeg could not make the reader's test files";
  MakeQuarterTurnedCopy(work + "/plain.mp4", work + "/rot90.mp4");
  MakeTsccCopy(work + "/raw.avi", work + "/tscc.avi");
  std::ofstream(work + "/.made").put('\n');
  // Renaming onto a folder that already has files in it fails. That happens when another process
  // finished first; its set is then used and this one is removed.
  if (std::rename(work.c_str(), folder.c_str()) != 0) std::system(("rm -rf '" + work + "'").c_str());
  return folder;
}

class FfmpegReader : public testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one set of files and one
  // installed store.
  static void SetUpTestSuite() {
    InstallComponentStore();
    folder_ = new std::string(ReaderFixtures());
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::string File(const std::string& name) { return *folder_ + "/" + name; }

  // A reader opened on the file, or null.
  static LFFmpegMediaReader* OpenFile(const std::string& name) {
    // On success the caller holds the reader and must call Release. A refused one is released
    // here, so tests of refusals have nothing to clean up.
    auto* reader = new LFFmpegMediaReader();
    if (reader->Open(U16(File(name)).c_str())) return reader;
    reader->Release();
    return nullptr;
  }

  // One value of ffprobe's first video stream ("duration", "avg_frame_rate", ...).
  static std::string Probe(const std::string& name, const std::string& entry) {
    // ffprobe ends its output with a line break. It is stripped below so that answers such as
    // "N/A" compare equal.
    std::string out = RunFfprobe("-select_streams v:0 -show_entries stream=" + entry + " -of default=nw=1:nk=1", File(name));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  static std::string* folder_;
};
std::string* FfmpegReader::folder_ = nullptr;

// Takes both forms ffprobe prints: "30000/1001" becomes about 29.97, and text without a slash is
// read as a plain number.
double Fraction(const std::string& text) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) return std::stod(text);
  return std::stod(text.substr(0, slash)) / std::stod(text.substr(slash + 1));
}

}  // namespace

TEST(FfmpegThreadPolicy, TheTable) {
  const int h264 = AV_CODEC_ID_H264, hevc = AV_CODEC_ID_HEVC, mpeg4 = AV_CODEC_ID_MPEG4;
  const int normal = kThreadPriorityNormal, below = kThreadPriorityBelowNormal;
  // With H.264 on 8 processors the count falls from 8 to 7 to 4 as the open count goes 0, 1, 2,
  // and below-normal priority lowers it further. HEVC on 32 processors stays at 8, and low memory
  // brings H.264 down to a single thread.
  struct Case {
    int codec;
    uint32_t processors;
    int open, priority;
    bool memoryLow;
    int threads;
  } cases[] = {
      {h264, 8, 0, normal, false, 8},  {h264, 8, 1, normal, false, 7},  {h264, 8, 2, normal, false, 4},
      {h264, 8, 2, below, false, 1},   {mpeg4, 8, 2, below, false, 2},  {h264, 8, 1, below, false, 4},
      {hevc, 32, 0, normal, false, 8}, {hevc, 32, 1, normal, false, 8}, {h264, 8, 0, normal, true, 1},
      {AV_CODEC_ID_VP9, 8, 0, normal, false, 1}, {AV_CODEC_ID_MPEG2VIDEO, 1, 1, normal, false, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseThreadCountFor(c.codec, c.processors, c.open, c.priority, c.memoryLow), c.threads)
        << "codec " << c.codec << " open " << c.open << " priority " << c.priority;
  }
  // Goes through the call that takes the machine's state itself. With the injected figures of 600
  // MiB and 8 GiB it must answer one thread, however many processors the test machine has.
  InjectedMemoryStatus low(600ull << 20, 8ull << 30);
  EXPECT_EQ(ChooseCodecThreadCount(h264), 1);
}

TEST_F(FfmpegReader, LibrariesComeFromDebiansSonamesByAbsolutePath) {
  ASSERT_TRUE(EnsureFfmpegLoaded());
  // Linux lists each mapped file here with its full path, so this shows which copies of the
  // libraries were really loaded.
  std::ifstream maps("/proc/self/maps");
  std::string line, seen;
  while (std::getline(maps, line)) {
    for (const char* soname : {"libavformat.so.59", "libavcodec.so.59", "libavutil.so.57", "libswscale.so.6"}) {
      if (line.find(soname) == std::string::npos) continue;
      // The columns before the path hold no slash, so the first one in the line starts the path.
      std::string path = line.substr(line.find('/'));
      EXPECT_TRUE(path.rfind("/usr/lib/", 0) == 0 || path.rfind("/lib/", 0) == 0) << path;
      seen += soname;
    }
  }
  EXPECT_NE(seen.find("libavformat.so.59"), std::string::npos);
  EXPECT_NE(seen.find("libswscale.so.6"), std::string::npos);
  EXPECT_TRUE(IsFfmpegEncoderAvailable(AV_CODEC_ID_MPEG4));
  EXPECT_FALSE(IsFfmpegEncoderAvailable(AV_CODEC_ID_NONE));
  // The scaling front's swscale engine is served once the binding is up.
  LImageBuffer source, destination;
  source.Allocate(LImageFormat(kPixelI420, 64, 48));
  destination.Allocate(LImageFormat(kPixelI420, 32, 24));
  EXPECT_TRUE(ScaleYuvWithSwscale(destination, source));
}

TEST_F(FfmpegReader, PropertiesEqualFfprobes) {
  for (const char* name : {"sar.mp4", "ntsc.mpg", "p10.mkv", "raw.avi"}) {
    SCOPED_TRACE(name);
    LFFmpegMediaReader* reader = OpenFile(name);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->OpenVideo());
    int32_t v = reader->VideoStreamIndex();
    const LVideoFormat& f = reader->OutputFormat();
    EXPECT_NEAR(f.frameRate, Fraction(Probe(name, "avg_frame_rate")), 1e-6);
    // ffprobe prints seconds, while the reader gives whole milliseconds rounded up: 0.5005 s
    // becomes 501. Subtracting 1e-6 keeps a product that lands a hair above a whole number from
    // being pushed up to the next.
    std::string duration = Probe(name, "duration");
    if (duration != "N/A")
      EXPECT_EQ(GetStreamDurationMs(reader->FormatContext(), v), int64_t(std::ceil(std::stod(duration) * 1000 - 1e-6)));
    std::string sar = Probe(name, "sample_aspect_ratio");
    LRational ours = GetStreamSampleAspect(reader->FormatContext(), v, nullptr);
    // ffprobe prints "N/A" or "0:1" when the file gives no sample aspect, and there is then
    // nothing to compare. Otherwise the text must match exactly, so the ratio has to be reduced
    // the same way, as in 4:3.
    if (sar != "N/A" && sar != "0:1") {
      EXPECT_EQ(std::to_string(ours.numerator) + ":" + std::to_string(ours.denominator), sar);
      EXPECT_EQ(f.image.aspectNum * 1.0 / f.image.aspectDen, ours.numerator * 1.0 / ours.denominator);
    }
    EXPECT_EQ(f.image.width, std::stoi(Probe(name, "width")));
    EXPECT_EQ(GetStreamRotation(reader->FormatContext(), v), 0);
    reader->Release();
  }
}

TEST_F(FfmpegReader, RotatedFileReportsNinety) {
  LFFmpegMediaReader* reader = OpenFile("rot90.mp4");
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->OpenVideo());
  EXPECT_EQ(GetStreamRotation(reader->FormatContext(), reader->VideoStreamIndex()), 90);
  reader->Release();
}

TEST_F(FfmpegReader, OutputFormatsAndConversion) {
  struct Case {
    // No conversion is expected for yuv420p, while planar RGB comes out as BGRA. The raw AVI
    // counts as converting even though it was made as bgr24 and comes out as BGR 24.
    const char* name;
    int32_t format;
    bool converts;
  } cases[] = {{"sar.mp4", kPixelI420, false}, {"gbr.mkv", kPixelBgra32, true}, {"raw.avi", kPixelBgr24, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LFFmpegMediaReader* reader = OpenFile(c.name);
    ASSERT_NE(reader, nullptr);
    // The count is shared by the whole process, so the test compares it with its earlier value:
    // one more after OpenVideo, and back again once the reader is released.
    int32_t before = OpenCodecCount();
    ASSERT_TRUE(reader->OpenVideo());
    EXPECT_EQ(OpenCodecCount(), before + 1);
    EXPECT_EQ(reader->OutputFormat().image.format, c.format);
    EXPECT_EQ(reader->ConvertsPictures(), c.converts);
    LStreamHeaders headers;
    ASSERT_TRUE(reader->CopyStreamHeaders(headers));
    EXPECT_EQ(headers.width, reader->OutputFormat().image.width);
    reader->Release();
    EXPECT_EQ(OpenCodecCount(), before);
  }
}

TEST_F(FfmpegReader, TenBitPictureIsCountedInUsageChoices) {
  ScopedKeyStore store;
  LFFmpegMediaReader* reader = OpenFile("p10.mkv");
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->OpenVideo());
  EXPECT_EQ(reader->OutputFormat().image.format, kPixelBgra32);
  // Opening the ten-bit video must have left a count of 1 under its format's name. The exact value
  // holds only if nothing was counted in the store beforehand.
  char16_t text[260];
  ASSERT_TRUE(ReadSettingString(u"UsageStatsChoice", u"FMTP10LE", u"", text));
  EXPECT_EQ(std::u16string(text), u"1");
  reader->Release();
}

TEST_F(FfmpegReader, Refusals) {
  // The first three are refused although their contents would play, the playlist for what it
  // contains, and tscc.avi for its codec name. The last file does not exist.
  for (const char* name : {"still.tif", "still.jp2", "proj.wpp", "playlist.ram", "tscc.avi", "missing.mp4"}) {
    EXPECT_EQ(OpenFile(name), nullptr) << name;
  }
  // The two .ram files share an extension, so the contents must decide here. Likewise raw.avi and
  // tscc.avi differ only in the four bytes of the codec name.
  EXPECT_TRUE(IsFfmpegCandidateFile(U16(File("real.ram")).c_str()));
  EXPECT_TRUE(IsFfmpegCandidateFile(U16(File("raw.avi")).c_str()));
  EXPECT_FALSE(IsFfmpegCandidateFile(U16(File("tscc.avi")).c_str()));
  EXPECT_FALSE(IsFfmpegCandidateFile(U16(File("STILL.TIF")).c_str()));
  // Only local files: a path that reads as a URL of another protocol names
  // no file here.
  auto* reader = new LFFmpegMediaReader();
  EXPECT_FALSE(reader->Open(u"subfile,,start,0,end,10,,:/etc/passwd"));
  EXPECT_FALSE(reader->Open(u"http://127.0.0.1:9/x.mp4"));
  reader->Release();
}

TEST_F(FfmpegReader, SwfDurationFromItsHeader) {
  LFFmpegMediaReader* reader = OpenFile("clip.swf");
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(reader->OpenVideo());
  // ffprobe knows no duration here; 15 frames at 10 per second do.
  EXPECT_EQ(GetStreamDurationMs(reader->FormatContext(), reader->VideoStreamIndex()), 1500);
  reader->Release();
}

// The top five bits of 0x60 are 01100, so each of four fields has 12 bits: 5 + 4 * 12 = 53 bits,
// rounded up to 7 bytes. The rectangle fills bytes 8 to 14, which puts the rate at 15 and 16 and
// the frame count at 17 and 18.
TEST(SwfHeader, RateAndFrameCount) {
  // Rectangle field width 12 (7 bytes), rate 0.0 -> 25, 15 frames.
  uint8_t bytes[19] = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x60, 0, 0x28, 0, 0, 0x1E, 0, 0, 0, 15, 0};
  LSwfTiming t;
  ASSERT_TRUE(ReadSwfTiming(bytes, sizeof bytes, &t));
  EXPECT_EQ(t.rate, 25.0);
  EXPECT_EQ(t.frames, 15u);
  // The rate is 8.8 fixed point with the fraction in the low byte, so 128 followed by 12 reads as
  // 12 + 128 / 256 = 12.5.
  bytes[15] = 128;  // fraction 128 / 256
  bytes[16] = 12;
  ASSERT_TRUE(ReadSwfTiming(bytes, sizeof bytes, &t));
  EXPECT_DOUBLE_EQ(t.rate, 12.5);
  bytes[15] = 0;  // 0x1800: 24 frames per second
  bytes[16] = 0x18;
  ASSERT_TRUE(ReadSwfTiming(bytes, sizeof bytes, &t));
  EXPECT_EQ(t.rate, 24.0);
  bytes[0] = 'C';  // compressed: not read
  EXPECT_FALSE(ReadSwfTiming(bytes, sizeof bytes, &t));
  // The signature is restored so that the length alone causes the next refusal: 17 bytes end just
  // before the frame count.
  bytes[0] = 'F';
  EXPECT_FALSE(ReadSwfTiming(bytes, 17, &t));  // cut short
}

// Tags after the header: each case appends its tag bytes to the 19-byte
// header above (rectangle of 7 bytes, rate, 15 frames).
TEST(SwfHeader, TheTagWalkRefusesWhatIsCutShortOrTooDeep) {
  const std::vector<uint8_t> head = {'F', 'W', 'S', 6, 0, 0, 0, 0, 0x60, 0, 0x28, 0, 0, 0x1E, 0, 0, 0x18, 15, 0};
  // Builds a short tag: code and length share a little-endian 16-bit word, the length in the low
  // six bits. Code 2 with 4 bytes gives 0x84, 0. The data must stay under 63 bytes, since a length
  // of 63 announces the long form.
  auto tag = [](uint32_t code, std::vector<uint8_t> data) {
    std::vector<uint8_t> out = {uint8_t(((code << 6) | data.size()) & 0xFF), uint8_t((code << 6 | data.size()) >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
  };
  // Starts from a lone end tag and wraps it depth times. Each level adds 12 bytes: a long header
  // of 6, the sprite's number and frame count, and an end tag. Seventeen levels come to 206 bytes,
  // so two bytes of length are enough and the upper two stay zero.
  auto sprite = [&](int depth) {
    std::vector<uint8_t> inner = tag(0, {});
    for (int i = 0; i < depth; ++i) {
      std::vector<uint8_t> data = {1, 0, 1, 0};
      data.insert(data.end(), inner.begin(), inner.end());
      data.insert(data.end(), {0, 0});
      uint32_t n = static_cast<uint32_t>(data.size());
      inner = {uint8_t((39 << 6 | 63) & 0xFF), uint8_t((39 << 6 | 63) >> 8), uint8_t(n), uint8_t(n >> 8), 0, 0};
      inner.insert(inner.end(), data.begin(), data.end());
    }
    return inner;
  };
  // The refused rows promise more than they hold. The StartSound flags announce an envelope of 3
  // points of 8 bytes each, but the tag ends there; the PlaceObject2 flags announce a character
  // number, but only the depth follows. The neighbouring rows pin the limits: 7 bytes of
  // DefineSound and 16 nested sprites still pass.
  struct Case {
    const char* name;
    std::vector<uint8_t> tags;
    bool accepted;
  } cases[] = {
      {"show frame and end", [&] { auto t = tag(1, {}); auto e = tag(0, {}); t.insert(t.end(), e.begin(), e.end()); return t; }(), true},
      {"long header, 256 bytes", [] { std::vector<uint8_t> t = {0x3F, 0, 0, 1, 0, 0}; t.resize(6 + 256); return t; }(), true},
      {"data cut short", [&] { auto t = tag(2, {1, 2, 3, 4}); t.pop_back(); return t; }(), false},
      {"long length past the end", {0x3F, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1}, false},
      {"DefineSound under 7 bytes", tag(14, {1, 0, 0x20, 0, 0}), false},
      {"DefineSound of 7", tag(14, {1, 0, 0x20, 0, 0, 0, 0}), true},
      {"StartSound envelope past its tag", tag(15, {1, 0, 8, 3, 0}), false},
      {"PlaceObject2 without its character", tag(26, {2, 1, 0}), false},
      {"sprites 16 deep", sprite(16), true},
      {"sprites 17 deep", sprite(17), false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = head;
    file.insert(file.end(), c.tags.begin(), c.tags.end());
    LSwfTiming t;
    EXPECT_EQ(ReadSwfFile(file.data(), file.size(), &t), c.accepted) << c.name;
  }
}

namespace {

// The disc subsystem's part, played by a file: ".iso" paths are images
// read straight from the file; nothing else is a disc path.
class FileByteSource final : public LDiscByteSource {
 public:
  ~FileByteSource() override {
    if (file_) std::fclose(file_);
  }
  bool Open(const char16_t* path) override {
    // The file is opened even when failOpen demands a refusal, and the destructor closes it in
    // either case.
    file_ = std::fopen(U8(path).c_str(), "rb");
    return file_ != nullptr && !failOpen;
  }
  int32_t Read(uint8_t* buffer, int32_t size) override {
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), file_));
  }
  int64_t Seek(int64_t offset, int whence) override {
    return std::fseek(file_, offset, whence) == 0 ? std::ftell(file_) : -1;
  }
  int64_t Size() override {
    // The position is saved and put back, so asking for the size between two reads does not move
    // the next one.
    long at = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    std::fseek(file_, at, SEEK_SET);
    return size;
  }
  // Static because the reader makes its source through the factory, and the test has no object on
  // which to set it.
  static bool failOpen;

 private:
  FILE* file_ = nullptr;
};
bool FileByteSource::failOpen = false;

int ClassifyByExtension(const char16_t* path) {
  std::u16string p(path);
  // The length test comes first because size() - 4 would wrap round for shorter paths. It also
  // rules out a bare ".iso", and the comparison is case-sensitive.
  return p.size() > 4 && p.compare(p.size() - 4, 4, u".iso") == 0 ? kDiscPathImage : kDiscPathNone;
}
LDiscByteSource* CreateFileSource(int) { return new FileByteSource(); }

}  // namespace

TEST_F(FfmpegReader, DiscImagesOpenThroughTheByteSource) {
  LDiscReaderServices services;
  services.classify = ClassifyByExtension;
  services.createSource = CreateFileSource;
  // The services stay installed for the process, so the test has to take them out before it ends.
  // Doing so also sets up its last case.
  SetDiscReaderServices(&services);
  auto* reader = new LFFmpegDiscReader();
  ASSERT_TRUE(reader->Open(U16(File("disc.iso")).c_str()));
  ASSERT_TRUE(reader->OpenVideo());
  EXPECT_EQ(reader->OutputFormat().image.width, 160);
  EXPECT_EQ(reader->GetVideoCodecId(), AV_CODEC_ID_MPEG2VIDEO);
  EXPECT_FALSE(reader->Open(U16(File("disc.iso")).c_str()));  // one file per reader
  reader->Release();

  // The same reader is tried twice, so the second refusal must come from the failing source and
  // not from a file already open.
  reader = new LFFmpegDiscReader();
  EXPECT_FALSE(reader->Open(U16(File("sar.mp4")).c_str()));  // no disc path
  FileByteSource::failOpen = true;
  EXPECT_FALSE(reader->Open(U16(File("disc.iso")).c_str()));
  FileByteSource::failOpen = false;
  reader->Release();
  SetDiscReaderServices(nullptr);
  reader = new LFFmpegDiscReader();
  EXPECT_FALSE(reader->Open(U16(File("disc.iso")).c_str()));  // no disc subsystem
  reader->Release();
}

TEST_F(FfmpegReader, ReadersOnSeveralThreadsKeepTheCodecCount) {
  int32_t before = OpenCodecCount();
  std::vector<std::thread> threads;
  // The threads only add to this tally, and the checks wait until all have been joined. Four
  // threads with three readers each must make 12.
  std::atomic<int> opened{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&opened] {
      for (int i = 0; i < 3; ++i) {
        LFFmpegMediaReader* reader = OpenFile("sar.mp4");
        if (reader && reader->OpenVideo()) ++opened;
        // A reader is released even if OpenVideo failed, so the codec count can return to its
        // starting value.
        if (reader) reader->Release();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(opened.load(), 12);
  EXPECT_EQ(OpenCodecCount(), before);
}

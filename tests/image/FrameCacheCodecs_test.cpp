// The frame cache's codec pieces: the TurboJPEG binding found through the
// component service, the content-sniffing decode into a requested pixel
// format, and the JPEG stream path, judged by djpeg and ImageMagick.
#include <functional>
#include <string>

#include "ImageTestSupport.h"
#include "base/system/Components.h"
#include "frame/ImageFileType.h"
#include "image/cache/JpegStreamPath.h"
#include "image/cache/TurboJpegApi.h"
#include "image/cache/WicDecoding.h"

namespace {

// Path the fake service hands out, or null for "not found". It is a global because the service is
// a table of plain function pointers with no context argument.
const char16_t* g_library = nullptr;

// The path is emptied before the name is checked, so a refused lookup leaves an empty string and
// not stale text in the caller's buffer.
bool FindLibrary(const char16_t* name, char16_t* path) {
  path[0] = 0;
  if (std::u16string(name) != u"turbojpegx64" || !g_library) return false;
  CopyMaxPathW(path, g_library);
  return true;
}
// Gives the same answer as FindLibrary and ignores the other arguments, so a test never tries to
// obtain a library that is not there.
bool EnsureLibrary(LProgressSink*, const char16_t* name, const char16_t*, char16_t* path) {
  return FindLibrary(name, path);
}
constexpr LComponentService kLibraryService = {FindLibrary, EnsureLibrary};

// The component service answers "turbojpegx64" with the given file.
LTurboJpegApi LoadWithLibrary(const char16_t* library) {
  // Path and service must both be in place before Load asks for the library. The service is
  // removed again afterwards, so later tests do not find this one.
  g_library = library;
  SetComponentService(&kLibraryService);
  LTurboJpegApi api;
  LTurboJpegApi::Load(api);
  SetComponentService(nullptr);
  return api;
}

// Runs a writer against a memory stream and returns what it wrote. A failed write gives an empty
// result, so callers check for emptiness instead of a separate flag. The block belongs to this
// function and outlives the stream, which is why it can be read after Release.
Bytes StreamBytes(const std::function<bool(LByteStream*)>& write) {
  LStringA block;
  auto* stream = new LMemoryWriteStream(&block);
  bool ok = write(stream);
  stream->Release();
  return ok ? Bytes(block.data, block.data + block.length) : Bytes();
}

// Decodes from memory through a stream that is released on success and failure alike. A requested
// format of -1 asks for the pixels as stored.
bool DecodeWic(const Bytes& data, LImageBuffer& target, int32_t requested) {
  auto* stream = new LMemoryReadStream(data.data(), data.size());
  bool ok = DecodeImageWithWic(stream, target, requested);
  stream->Release();
  return ok;
}

// The sampling factors of the first component, as djpeg reports them.
std::string LumaSampling(const std::string& jpeg) {
  std::string out = jpeg + ".verbose";
  // djpeg prints its -verbose report on stderr, so that goes to the side file while the decoded
  // picture is thrown away. A non-zero exit gives an empty string, which fails the callers'
  // comparison.
  if (std::system(("djpeg -verbose -outfile /dev/null '" + jpeg + "' 2>'" + out + "'").c_str()) != 0) return {};
  Bytes text = ReadFileBytes(out);
  std::string s(text.begin(), text.end());
  size_t at = s.find("Component 1: ");
  // 13 is the length of "Component 1: ", and the four characters after it are the factors, as in
  // "2hx2" from "2hx2v".
  return at == std::string::npos ? std::string() : s.substr(at + 13, 4);
}

}  // namespace

TEST(TurboJpegBinding, LoadsTurboJpegAndLeavesALibraryWithoutItsEntriesEmpty) {
  LTurboJpegApi none = LoadWithLibrary(nullptr);
  EXPECT_EQ(none.loaded, 0);
  // This file is a real library but lacks the TurboJPEG entries, so loading has to back out
  // completely: module and function pointers must be null again, not left half bound.
  LTurboJpegApi foreign = LoadWithLibrary(u"/usr/lib/x86_64-linux-gnu/libjpeg.so.62");
  EXPECT_EQ(foreign.loaded, 0) << "libjpeg has no tjCompress2";
  EXPECT_EQ(foreign.module, nullptr);
  EXPECT_EQ(foreign.compress2, nullptr);
  EXPECT_EQ(foreign.initCompress, nullptr);

  LTurboJpegApi api = LoadWithLibrary(u"/usr/lib/x86_64-linux-gnu/libturbojpeg.so.0");
  ASSERT_EQ(api.loaded, 1);
  ASSERT_NE(api.decompress2, nullptr);
  // A 4:2:0 picture through the bound entries; djpeg reads it.
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 32, 16);
  void* handle = api.initCompress();
  ASSERT_NE(handle, nullptr);
  // A null buffer and zero size make TurboJPEG allocate the output itself. That memory has to go
  // back through the library's own free entry, and only after the bytes have been copied out.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Width and pitch are passed separately because the picture's rows may be padded beyond 32 * 3
  // bytes.
  ASSERT_EQ(api.compress2(handle, picture.GetBits(), 32, static_cast<int>(picture.stride0), 16, kTurboPixelBgr, &jpeg,
                          &size, kTurboSampling420, 90, 0),
            0);
  std::string path = TestDir() + "/" + std::to_string(getpid()) + "-binding.jpg";
  WriteFileBytes(path, Bytes(jpeg, jpeg + size));
  api.free(jpeg);
  api.destroy(handle);
  // 4:2:0 shows up as luma factors of 2 by 2, against 1 by 1 for the chroma components.
  EXPECT_EQ(LumaSampling(path), "2hx2");
}

TEST(JpegStreamPath, SavedPicturesDecodeInDjpegAt420AndLoadBackAsStored) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgra32, 40, 24);
  Bytes jpeg = StreamBytes([&](LByteStream* s) { return SaveImageAsJpegToStream(s, picture, 95); });
  ASSERT_FALSE(jpeg.empty());
  std::string path = TestDir() + "/" + std::to_string(getpid()) + "-stream.jpg";
  WriteFileBytes(path, jpeg);
  EXPECT_EQ(LumaSampling(path), "2hx2");
  int w = 0, h = 0;
  Bytes judge = PillowRgba(path, w, h);
  ASSERT_FALSE(judge.empty());

  auto* stream = new LMemoryReadStream(jpeg.data(), jpeg.size());
  LImageBuffer back;
  EXPECT_TRUE(LoadImageFromStream(stream, back));
  stream->Release();
  // The source had four channels, but JPEG stores no alpha, so the picture returns as 24-bit BGR.
  EXPECT_EQ(back.format, kPixelBgr24);
  EXPECT_EQ(back.xPelsPerMeter, 0);
  // JPEG is lossy, so the result is compared with another decoder's reading of the same file and
  // not with the original picture. One step of difference leaves room for decoders that round
  // differently.
  EXPECT_LE(MaxDifference(back, judge, w, h), 1);

  // Formats outside the five are refused without a byte written.
  LImageBuffer nv12;
  nv12.Allocate(LImageFormat(kPixelNv12, 16, 16));
  // The image must be valid here, so that the refusal below is due to its format and not to
  // missing pixels.
  ASSERT_TRUE(nv12.IsValid());
  LStringA block;
  auto* out = new LMemoryWriteStream(&block);
  EXPECT_FALSE(SaveImageAsJpegToStream(out, nv12, 90));
  out->Release();
  EXPECT_EQ(block.length, 0u);
}

TEST(WicDecoding, BmpAsStoredOrConvertedWithItsResolution) {
  std::string bmp = TestDir() + "/" + std::to_string(getpid()) + "-wic.bmp";
  ASSERT_TRUE(RunTool("convert -size 12x7 gradient:red-blue -type TrueColor -units PixelsPerInch -density 96 BMP3:'" +
                      bmp + "'"));
  int w = 0, h = 0;
  Bytes judge = PillowRgba(bmp, w, h);
  Bytes data = ReadFileBytes(bmp);
  ASSERT_FALSE(judge.empty());
  // The lines below read bytes 38 to 41 and later cut the data at 40, so the file has to be longer
  // than that.
  ASSERT_GT(data.size(), 46u);
  // The file's own pixels per metre (ImageMagick truncates 96 dpi to 3779).
  const int32_t ppm = data[38] | data[39] << 8 | data[40] << 16 | data[41] << 24;
  // 96 / 0.0254 is 3779.53, so a tool may write 3779 or 3780. The decoded images are then held to
  // the exact value in the file.
  EXPECT_NEAR(ppm, 3780, 1);
  LImageBuffer stored, bgra;
  ASSERT_TRUE(DecodeWic(data, stored, -1));
  EXPECT_EQ(stored.format, kPixelBgr24);
  EXPECT_EQ(stored.xPelsPerMeter, ppm);
  EXPECT_EQ(MaxDifference(stored, judge, w, h), 0);
  ASSERT_TRUE(DecodeWic(data, bgra, kPixelBgra32));
  EXPECT_EQ(bgra.format, kPixelBgra32);
  EXPECT_EQ(bgra.yPelsPerMeter, ppm);
  EXPECT_EQ(MaxDifference(bgra, judge, w, h), 0);
  // A format without a mapping is "as stored".
  LImageBuffer other;
  ASSERT_TRUE(DecodeWic(data, other, kPixelI420));
  EXPECT_EQ(other.format, kPixelBgr24);

  LImageBuffer none;
  EXPECT_FALSE(DecodeWic(Bytes(200, 0x41), none, kPixelBgra32));
  EXPECT_FALSE(none.IsValid());
  // A BMP has a 14-byte file header and at least a 40-byte info header here, so 40 bytes keep the
  // signature but end inside the second header.
  EXPECT_FALSE(DecodeWic(Bytes(data.begin(), data.begin() + 40), none, -1)) << "a cut header";
}

TEST(WicDecoding, ContentDecidesTheTypeAndDpiBecomesPelsPerMetre) {
  struct Case {
    const char* head;
    size_t size;
    int32_t type;
  } cases[] = {
      {"\xFF\xD8\xFF\xE0", 4, kImageFileJpeg},
      {"\x89PNG\r\n\x1A\n", 8, kImageFilePng},
      {"BM", 2, kImageFileBmp},
      {"GIF89a", 6, kImageFileGif},
      {"II*\0", 4, kImageFileTiff},
      {"MM\0*", 4, kImageFileTiff},
      {"II\xBC\x01", 4, kImageFileJpegXr},
      {"RIFF\0\0\0\0WEBP", 12, kImageFileWebp},
      {"RIFF\0\0\0\0WAVE", 12, kImageFileUnknown},
      {"\0\0\0\x0CjP  \r\n\x87\n", 12, kImageFileJpeg2000},
      {"\xFF\x4F\xFF\x51", 4, kImageFileJpeg2000},
      {"\x76\x2F\x31\x01", 4, kImageFileOpenExr},
      {"P6\n", 3, kImageFilePnm},
      {"P7\n", 3, kImageFileUnknown},
      {"\xFF\xD8", 2, kImageFileUnknown},
  };
  // Sizes are given by hand because several heads contain zero bytes, where strlen would stop
  // early. The refused cases sit next to accepted ones: RIFF needs WEBP at byte 8, and FF D8 alone
  // is too short for JPEG.
  for (const Case& c : cases)
    EXPECT_EQ(SniffImageFileType(reinterpret_cast<const uint8_t*>(c.head), c.size), c.type) << c.head;

  // Divides by 0.0254 and rounds to nearest: 3779.53 becomes 3780, and 2834.65 becomes 2835.
  EXPECT_EQ(DotsPerInchToPelsPerMeter(96.0), 3780);
  EXPECT_EQ(DotsPerInchToPelsPerMeter(72.0), 2835);
  EXPECT_EQ(DotsPerInchToPelsPerMeter(0.0), 0);
  EXPECT_EQ(DotsPerInchToPelsPerMeter(-5.0), 0);
  // This is about 4294967295 per metre, far beyond a signed 32-bit result, so it becomes 0 like
  // the other unusable inputs instead of wrapping.
  EXPECT_EQ(DotsPerInchToPelsPerMeter(109092169.3), 0);
}

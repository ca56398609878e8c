// The still-image front: texts, refusals, the replace-only-when-complete
// save, header queries without decoding, and memory access; saved files
// are judged by Pillow and ImageMagick.
#include <cstring>

#include "ImageTestSupport.h"
#include "ScratchFolder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "image/still/ImageHeaders.h"
#include "image/still/ImageMemory.h"
#include "image/still/StillImageFront.h"

namespace {

// The texts a sink was shown on line 0.
std::u16string LineZero(const RecordingSink& sink) {
  for (const auto& t : sink.texts) {
    if (t.first == 0) return t.second;
  }
  return {};
}

// The request only borrows the path, the target and the filter, so they must live until
// ReadImageFile returns. A null filter leaves the request without one.
int Load(const std::u16string& path, LImageBuffer& target, RecordingSink& sink,
         const LImageTypeFilter* filter = nullptr) {
  LImageLoadRequest request;
  request.path = path.c_str();
  request.destination = &target;
  request.typeFilter = filter;
  return ReadImageFile(sink, request);
}

int Save(const std::u16string& path, const LImageBuffer& source, LProgressSink& sink,
         const LImageTypeFilter* filter = nullptr) {
  LImageSaveRequest request;
  request.source = &source;
  request.path = path.c_str();
  request.typeFilter = filter;
  return WriteImageFile(sink, request);
}

// A sink that asks to stop from the n-th cancel test on.
class CancelLaterSink : public RecordingSink {
 public:
  // The count goes up before it is compared, so 0 stops at the very first test and n lets n tests
  // pass.
  explicit CancelLaterSink(int after) : after_(after) {}
  bool IsCancelled() override { return ++asked_ > after_; }

 private:
  int after_;
  int asked_ = 0;
};

}  // namespace

TEST(StillImageFront, LoadingShortensLongNamesSavingShowsThemWhole) {
  ScratchFolder folder;
  // The name has 61 characters. Loading shows the first 36 and three dots, ending in
  // "for-the-s...", while saving shows all 61.
  const std::string longName = "a-rather-long-picture-name-for-the-status-line-0123456789.png";
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 8, 4);
  RecordingSink saving;
  ASSERT_EQ(Save(folder.Path(longName), picture, saving), 0);
  EXPECT_EQ(LineZero(saving), u"Saving " + U16(longName));

  RecordingSink loading;
  LImageBuffer back;
  ASSERT_EQ(Load(folder.Path(longName), back, loading), 0);
  EXPECT_EQ(LineZero(loading), u"Loading " + U16(longName.substr(0, 36)) + u"...");
  EXPECT_EQ(back.width, 8);

  char16_t name[260];
  // A bare drive has no file name and gives an empty text; a backslash path gives its last part,
  // whatever the platform's own separator.
  GetImageDisplayName(u"C:", name);
  EXPECT_EQ(std::u16string(name), u"");
  GetImageDisplayName(u"C:\\pictures\\short.jpg", name);
  EXPECT_EQ(std::u16string(name), u"short.jpg");
}

TEST(StillImageFront, RefusalsGiveTheFrontsTexts) {
  ScratchFolder folder;
  // Both files must exist, or their cases would end in the not-found text before the type is
  // looked at.
  WriteBytes(folder.Native("notes.xyz"), "text");
  WriteBytes(folder.Native("drawing.svg"), "<svg/>");
  const LImageTypeFilter filter;
  struct Case {
    std::string name;
    bool filtered;
    const char16_t* text;
  } cases[] = {
      {"missing.png", false, u"The file could not be found."},
      {"notes.xyz", false, u"The file type is not recognized."},
      {"drawing.svg", true, u"The file format is not supported."},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    LImageBuffer target;
    EXPECT_EQ(Load(folder.Path(c.name), target, sink, c.filtered ? &filter : nullptr), 2) << c.name;
    ASSERT_EQ(sink.errors.size(), 1u) << c.name;
    EXPECT_EQ(sink.errors[0], c.text) << c.name;
  }
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 4, 4);
  RecordingSink unknown;
  // The target does not exist here, so a save is refused for its extension and not for a missing
  // file.
  EXPECT_EQ(Save(folder.Path("out.xyz"), picture, unknown), 2);
  ASSERT_EQ(unknown.errors.size(), 1u);
  EXPECT_EQ(unknown.errors[0], u"The file type is not recognized.");
  RecordingSink svg;
  EXPECT_EQ(Save(folder.Path("out.svg"), picture, svg, &filter), 2);
  ASSERT_EQ(svg.errors.size(), 1u);
  EXPECT_EQ(svg.errors[0], u"The file format is not supported.");
}

TEST(StillImageFront, FailedSaveLeavesTheOldFileAndNoNewOne) {
  ScratchFolder folder;
  const std::string old = "the picture that was there before";
  WriteBytes(folder.Native("keep.gif"), old);
  LImageBuffer picture;
  MakePicture(picture, kPixelBgra32, 16, 16);
  // The GIF writer has written its header when it meets the cancel.
  CancelLaterSink sink(0);
  // The sink says stop at its first test. Comparing the folder's names as well as the old bytes
  // catches a half-written temporary file left behind.
  EXPECT_NE(Save(folder.Path("keep.gif"), picture, sink), 0);
  EXPECT_EQ(ReadBytes(folder.Native("keep.gif")), old);
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"keep.gif"});

  // A writer refusing the picture outright changes nothing either.
  LImageBuffer empty;
  RecordingSink refused;
  EXPECT_EQ(Save(folder.Path("keep.gif"), empty, refused), 2);
  EXPECT_EQ(ReadBytes(folder.Native("keep.gif")), old);
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"keep.gif"});

  // A good save replaces it with a complete file through a link's target.
  ASSERT_EQ(symlink(folder.Native("keep.gif").c_str(), folder.Native("link.gif").c_str()), 0);
  RecordingSink good;
  ASSERT_EQ(Save(folder.Path("link.gif"), picture, good), 0);
  const std::string written = ReadBytes(folder.Native("keep.gif"));
  EXPECT_EQ(written.substr(0, 6), "GIF89a");
  // The semicolon is GIF's trailer byte, so its presence at the end shows that the file was
  // written to its end.
  EXPECT_EQ(written.back(), ';');
  EXPECT_EQ(FolderNames(folder.Native()), (std::vector<std::string>{"keep.gif", "link.gif"}));
}

TEST(StillImageFront, SavedFilesDecodeToTheSamePixelsInPillowAndImageMagick) {
  ScratchFolder folder;
  LImageBuffer picture;
  // At 37 pixels a 24-bit row has 111 bytes, not a multiple of four, so a mistake in BMP's row
  // padding would shift the picture.
  MakePicture(picture, kPixelBgr24, 37, 23);
  for (const char* name : {"out.png", "out.bmp", "out.tif"}) {
    const std::string native = folder.Native(name);
    ASSERT_TRUE(SaveImageFile(picture, U16(native).c_str())) << name;
    int w = 0;
    int h = 0;
    Bytes rgba = PillowRgba(native, w, h);
    EXPECT_EQ(MaxDifference(picture, rgba, w, h), 0) << name;
    // ImageMagick against Pillow's reading of a PNG made from our pixels.
    LImageBuffer reread;
    EXPECT_NE(LoadImageFile(reread, U16(native).c_str(), 3000), 0) << name;
    ASSERT_TRUE(SaveImageFile(reread, U16(native + ".png").c_str()));
    // The metric AE counts differing pixels, and compare reports success through its exit code
    // only if the images match.
    EXPECT_TRUE(RunTool("compare -metric AE '" + native + "' '" + native + ".png' null:")) << name;
  }
}

TEST(ImageHeaders, OrientationSwapsTheSizeWithoutDecoding) {
  ScratchFolder folder;
  // A JPEG of markers only: EXIF orientation 6 and a 4000 x 3000 frame
  // header, no picture data, so a decode could never give the size.
  const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                          0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  std::string jpeg = "\xFF\xD8\xFF\xE1";
  // The segment length is 32 + 2 = 34, as it counts its own two bytes but not the marker. The zero
  // high byte is appended as a char because a string literal would end at it.
  jpeg += static_cast<char>(0);
  jpeg += static_cast<char>(sizeof exif + 2);
  jpeg.append(reinterpret_cast<const char*>(exif), sizeof exif);
  // The frame header stores height before width: 0x0BB8 is 3000 and 0x0FA0 is 4000. Orientation 6
  // turns the picture by a quarter, so the query must give 3000 x 4000.
  const uint8_t sof[] = {0xFF, 0xC0, 0, 17, 8, 0x0B, 0xB8, 0x0F, 0xA0, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  jpeg.append(reinterpret_cast<const char*>(sof), sizeof sof);
  WriteBytes(folder.Native("turned.jpg"), jpeg);
  int32_t w = 0;
  int32_t h = 0;
  ASSERT_TRUE(QueryImageFileDimensions(folder.Path("turned.jpg").c_str(), &w, &h));
  EXPECT_EQ(w, 3000);
  EXPECT_EQ(h, 4000);
  LImageBuffer none;
  // Loading the same file has to fail, which proves that the size above came from the headers
  // alone.
  EXPECT_EQ(LoadImageFile(none, folder.Path("turned.jpg").c_str(), 3000), 0);

  // A PNG header with an eXIf chunk of orientation 8 and no image data.
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  std::string png = "\x89PNG\r\n\x1A\n";
  // Bit depth 8 and colour type 2 mean plain RGB, hence BGR24 below. The five bytes need an
  // explicit length because of their zeros. Both chunks carry zero as their checksum, so this test
  // holds only while the header query does not verify it.
  png += be32(13) + "IHDR" + be32(640) + be32(480) + std::string("\x08\x02\x00\x00\x00", 5) + be32(0);
  // The PNG chunk starts directly at the TIFF header, so the six-byte Exif mark is left out. That
  // moves the orientation value from offset 24 to 18.
  std::string block(reinterpret_cast<const char*>(exif) + 6, sizeof exif - 6);
  block[18] = 8;
  png += be32(static_cast<uint32_t>(block.size())) + "eXIf" + block + be32(0);
  WriteBytes(folder.Native("turned.png"), png);
  ASSERT_TRUE(QueryImageFileDimensions(folder.Path("turned.png").c_str(), &w, &h));
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 640);
  LPixelFormat format = kPixelNone;
  EXPECT_TRUE(QueryImageFilePixelFormat(folder.Path("turned.png").c_str(), &format));
  EXPECT_EQ(format, kPixelBgr24);

  RecordingSink sink;
  EXPECT_TRUE(GetImageFileSize(sink, folder.Path("turned.png").c_str(), &w, &h));
  EXPECT_EQ(w, 480);
}

TEST(ImageHeaders, FilesWithoutAQuickAnswerAreReadWhole) {
  ScratchFolder folder;
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 21, 13);
  ASSERT_TRUE(SaveImageFile(picture, folder.Path("p.tif").c_str()));
  int32_t w = 0;
  int32_t h = 0;
  // TIFF has no quick answer, so the query returns false; GetImageFileInfo, which takes a sink,
  // must still find the size and a pixel format.
  EXPECT_FALSE(QueryImageFileDimensions(folder.Path("p.tif").c_str(), &w, &h));
  RecordingSink sink;
  LPixelFormat format = kPixelNone;
  ASSERT_TRUE(GetImageFileInfo(sink, folder.Path("p.tif").c_str(), &w, &h, &format));
  EXPECT_EQ(w, 21);
  EXPECT_EQ(h, 13);
  EXPECT_NE(format, kPixelNone);
}

TEST(ImageMemory, CodesBlocksAndFailedEncodes) {
  EXPECT_EQ(MapMemoryImageType(0), 4);
  EXPECT_EQ(MapMemoryImageType(4), 12);
  EXPECT_EQ(MapMemoryImageType(16), 38);
  EXPECT_EQ(MapMemoryImageType(15), -1);
  EXPECT_EQ(MapMemoryImageType(17), -1);

  LImageBuffer untouched;
  MakePicture(untouched, kPixelBgr24, 3, 3);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  // Code 15 maps to no type, as checked above, so the load returns 0 and must leave the target's
  // old 3 x 3 picture in place.
  EXPECT_EQ(LoadImageFromMemory(untouched, bytes, sizeof bytes, 15), 0);
  EXPECT_TRUE(untouched.IsValid());
  EXPECT_EQ(untouched.width, 3);

  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 9, 7);
  LStringA block;
  EncodeImageAsPng(picture, block);
  // The PNG signature alone is 8 bytes, so a longer block holds more than that.
  ASSERT_GT(block.length, 8u);
  EXPECT_EQ(std::memcmp(block.data, "\x89PNG", 4), 0);
  LImageBuffer back;
  EXPECT_NE(LoadImageFromMemory(back, block.data, block.length, kMemoryImagePng), 0);
  EXPECT_EQ(back.width, 9);

  // The GIF writer has written its header when the palette's histogram
  // cannot be had: the block comes back empty, never a partial picture.
  const LImageSaveOptions options;
  // The old content makes the final check meaningful: a block that was merely left alone would
  // still have its nine bytes.
  block.Assign("old bytes");
  {
    // The failure is tied to one exact request, 0x40000 counters of four bytes, or 1 MiB. If the
    // histogram's size changes, this number must follow, or the save succeeds and the check fails.
    // The braces end the object's life before the result is examined.
    ExactSizeFailure failing(0x40000 * sizeof(uint32_t));
    SaveImageToMemory(picture, block, kMemoryImageGif, options);
  }
  EXPECT_EQ(block.length, 0u);
}

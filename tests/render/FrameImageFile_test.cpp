// Frames written as image files: other formats through BGR24, opaque
// copies for the level writer, level codes, and names too long refused
// without writing anything.
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "base/files/FileStreams.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageFileType.h"
#include "image/ImageCodec.h"
#include "render/FrameImageFile.h"

namespace {

// Fills f with an 8 x 6 frame of the format, every byte the value.
const LVideoFrame& Frame(LVideoFrame& f, int32_t format, uint8_t fill) {
  f.buffer.Allocate(LImageFormat(format, 8, 6));
  f.buffer.EnsureCpuMemory();
  uint8_t* bits = f.buffer.GetBits();
  for (uint64_t i = 0; i < f.buffer.GetDataSize(); ++i) bits[i] = fill;
  return f;
}

// Reads a written file back. The image type is taken from the path's extension, so the name must
// fit the contents. The stream is reference counted and is released on both ways out; DecodeImage
// answers 0 for success.
bool Decode(const std::u16string& path, LImageBuffer& image) {
  auto* stream = new LFileReadStream();
  if (!stream->Open(path.c_str(), 0)) {
    stream->Release();
    return false;
  }
  LImageDecodeRequest request;
  request.stream = stream;
  GetImageTypeFromExtension(request.type, path.c_str(), kImageTypeForReading);
  request.target = &image;
  LSilentProgressSink sink;
  const bool ok = DecodeImage(sink, request) == 0;
  stream->Release();
  return ok;
}

TEST(FrameImageFile, OtherFormatsGoThroughBgr24AndLevelsWriteOpaque) {
  ScratchFolder folder;
  LVideoFrame a, b;
  const std::u16string nv12 = folder.Path("nv12.bmp");
  ASSERT_TRUE(SaveFrameImage(nv12.c_str(), Frame(a, kPixelNv12, 128), {}));
  LImageBuffer back;
  ASSERT_TRUE(Decode(nv12, back));
  EXPECT_EQ(back.width, 8);
  EXPECT_EQ(back.height, 6);

  const std::u16string png = folder.Path("half.png");
  // The fill sets alpha to 100 as well. The file must have alpha 255 with the colour still at 100:
  // alpha is replaced, and the colour is not scaled by it.
  ASSERT_TRUE(SaveFrameImageWithLevel(png.c_str(), Frame(b, kPixelBgra32, 100), 50));
  LImageBuffer opaque;
  ASSERT_TRUE(Decode(png, opaque));
  ASSERT_EQ(opaque.format, kPixelBgra32);
  EXPECT_EQ(opaque.GetBits()[0], 100);
  EXPECT_EQ(opaque.GetBits()[3], 255);
  EXPECT_EQ(FrameImageOptionCode(30), 2);
  EXPECT_EQ(FrameImageOptionCode(50), 16);
  EXPECT_EQ(FrameImageOptionCode(70), 256);
  // A level between two that have codes gives 0, not the code of its nearest neighbour.
  EXPECT_EQ(FrameImageOptionCode(60), 0);
}

TEST(FrameImageFile, TooLongNamesAndUnknownTypesAreRefused) {
  ScratchFolder folder;
  LVideoFrame a;
  // Fills the path up to more than 300 characters whatever the length of the scratch folder's
  // name. That name must itself be shorter than 300, as the subtraction is unsigned.
  const std::u16string name = folder.Path(std::string(300 - folder.Native().size(), 'a') + ".bmp");
  EXPECT_FALSE(SaveFrameImage(name.c_str(), Frame(a, kPixelBgr24, 1), {}));
  // The folder stays empty, so the name is refused before any file is created.
  EXPECT_TRUE(FolderNames(folder.Native()).empty());
  EXPECT_FALSE(SaveFrameImage(folder.Path("x.unknown").c_str(), Frame(a, kPixelBgr24, 1), {}));
  EXPECT_TRUE(FolderNames(folder.Native()).empty());
}

}  // namespace

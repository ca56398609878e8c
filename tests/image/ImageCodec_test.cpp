// The codec frame: dispatch by type, the generic texts, the type table's
// answers and the component lookup.
#include <cstring>

#include "ImageTestSupport.h"
#include "base/system/Components.h"
#include "image/ImageTypeTable.h"

namespace {

const std::u16string kNotLoaded = u"The image could not be loaded.";
const std::u16string kNotSaved = u"The image could not be saved";

TEST(ImageCodec, TypesWithoutReaderFailSilentlySvgWithText) {
  Bytes data(64, 0);
  for (int32_t type : {11, 41, -1}) {
    RecordingSink sink;
    LImageBuffer target;
    EXPECT_EQ(DecodeBytes(data, type, target, nullptr, &sink), 2) << type;
    EXPECT_TRUE(sink.errors.empty()) << type;
  }
  RecordingSink sink;
  LImageBuffer target;
  EXPECT_EQ(DecodeBytes(data, 35, target, nullptr, &sink), 2);
  EXPECT_EQ(sink.errors, std::vector<std::u16string>{kNotLoaded});
}

TEST(ImageCodec, FailedDecodeResetsATargetThatHeldAPicture) {
  LImageBuffer target;
  MakePicture(target, kPixelBgr24, 4, 4);
  RecordingSink sink;
  EXPECT_EQ(DecodeBytes(Bytes{'B', 'M', 1, 2}, 0, target, nullptr, &sink), 2);
  EXPECT_FALSE(target.IsValid());
  EXPECT_EQ(sink.errors, std::vector<std::u16string>{kNotLoaded});
  MakePicture(target, kPixelBgr24, 4, 4);
  EXPECT_EQ(DecodeBytes(Bytes{1}, 35, target), 2);  // SVG never passes an old picture off as read
  EXPECT_FALSE(target.IsValid());
}

TEST(ImageCodec, CancelBeforeAnythingGivesOne) {
  RecordingSink sink;
  sink.cancel = true;
  LImageBuffer target;
  EXPECT_EQ(DecodeBytes(Bytes(10), 0, target, nullptr, &sink), 1);
  EXPECT_TRUE(sink.errors.empty());
}

TEST(ImageCodec, EncodeRefusals) {
  LImageBuffer image;
  MakePicture(image, kPixelBgr24, 3, 2);
  for (int32_t type : {1, 5, 8, 11, 19, 34, 40, 41}) {
    RecordingSink sink;
    Bytes out;
    EXPECT_EQ(EncodeBytes(image, type, out, nullptr, &sink), 2) << type;
    EXPECT_TRUE(sink.errors.empty()) << type;
  }
  LImageBuffer empty;
  Bytes out;
  EXPECT_EQ(EncodeBytes(empty, 0, out), 2);
  // A failing encoder (a BMP depth setting the writer refuses) shows the text.
  LImageSaveOptions options;
  options.bmp.depth = 3;
  RecordingSink sink;
  EXPECT_EQ(EncodeBytes(image, 0, out, &options, &sink), 2);
  EXPECT_EQ(sink.errors, std::vector<std::u16string>{kNotSaved});
  EXPECT_EQ(out.size(), 14u);  // the file header was written before the refusal
}

TEST(ImageCodec, SupportedTypes) {
  struct Case { int32_t type; int32_t mode; bool expected; };
  for (const Case& c : {Case{35, 2, false}, Case{40, 3, false}, Case{40, 2, true}, Case{0, 3, true}, Case{1, 3, false},
                        Case{41, 2, false}, Case{-1, 2, false}, Case{4, 1, false}, Case{12, 2, true}}) {
    EXPECT_EQ(IsImageTypeSupported(c.type, c.mode), c.expected) << c.type << " " << c.mode;
  }
  EXPECT_EQ(std::u16string(GetImageFileTypeInfo(34)->keyName), u"RawSignma");
  EXPECT_EQ(std::u16string(GetImageFileTypeInfo(7)->displayName), u"JPEG 2000");
}

std::u16string g_asked;
bool FindDouble(const char16_t* name, char16_t* path) {
  g_asked = name;
  std::u16string p = u"/usr/lib/x86_64-linux-gnu/libraw.so";
  std::memcpy(path, p.c_str(), (p.size() + 1) * 2);
  return true;
}
bool EnsureNever(LProgressSink*, const char16_t*, const char16_t*, char16_t*) {
  ADD_FAILURE() << "a codec lookup must never install";
  return false;
}

TEST(ImageCodec, ComponentLookupFindsWithoutInstalling) {
  LComponentService service{FindDouble, EnsureNever};
  SetComponentService(&service);
  RecordingSink sink;
  char16_t path[260] = u"x";
  EXPECT_TRUE(LocateCodecComponent(0, sink, path));
  EXPECT_EQ(path[0], 0);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_TRUE(LocateCodecComponent(1, sink, path));
  EXPECT_EQ(g_asked, u"librawx64");
  EXPECT_EQ(std::u16string(path), u"/usr/lib/x86_64-linux-gnu/libraw.so");
  EXPECT_FALSE(LocateCodecComponent(41, sink, path));
  SetComponentService(nullptr);
}

}  // namespace

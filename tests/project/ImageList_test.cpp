// Image sequence lists: reading the file, refusing names that leave the
// list's folder, and playing the pictures fitted with black bars.
#include "project/clips/ImageList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "project/clips/ImageSequenceClip.h"

namespace {

void Put16(std::string& s, uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& s, uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void Put64(std::string& s, uint64_t v) { s.append(reinterpret_cast<const char*>(&v), 8); }
// A chunk is a 16-bit tag, a 16-bit type and a 64-bit size, then the body. The size leaves out
// these 12 bytes, and chunks nest by passing finished ones as the body.
std::string Chunk(uint16_t tag, uint16_t type, const std::string& body) {
  std::string s;
  Put16(s, tag);
  Put16(s, type);
  Put64(s, body.size());
  return s + body;
}

// A list file's bytes (little-endian hosts, as the tests run on).
std::string ListBytes(const std::vector<std::string>& names, double rate, bool withRate) {
  std::string header;
  if (withRate) {
    // The rate is stored as the eight raw bytes of the double. Without withRate the whole chunk is
    // absent, which is not the same as a rate of 0.
    std::string r(8, 0);
    memcpy(r.data(), &rate, 8);
    header = Chunk(1001, 5, r);
  }
  header += Chunk(1002, 2, std::string(4, 0));
  std::string list;
  // Each name carries a terminating zero that counts in its chunk's size, so "a.png" has a body of
  // 6 bytes.
  for (const std::string& n : names) list += Chunk(2001, 6, n + std::string(1, 0));
  // The four-byte marker "lsdf" both opens and closes the file. Between them stands one outer
  // chunk holding the header and then the list of names.
  std::string file = "lsdf";
  Put16(file, 1);
  file += "imsq";
  Put16(file, 1);
  return file + Chunk(0, 0, Chunk(1000, 0, header) + Chunk(2000, 0, list)) + "lsdf";
}

class ImageListTest : public ProjectTest {
 protected:
  // Every call overwrites the same file, so a path returned earlier leads to the newest bytes.
  // Binary mode keeps the platform from translating byte 10 into a line ending.
  std::u16string Write(const std::string& bytes) {
    std::ofstream(folder.Native("shots.isq"), std::ios::binary) << bytes;
    return folder.Path("shots.isq");
  }
  ScratchFolder folder;
};

TEST_F(ImageListTest, NinetyNamesWithoutARatePlayThreeSeconds) {
  std::vector<std::string> names;
  for (int i = 0; i < 90; ++i) names.push_back("img" + std::to_string(i) + ".png");
  const std::u16string path = Write(ListBytes(names, 0, false));
  LImageList list;
  ASSERT_TRUE(ReadImageList(path.c_str(), true, &list));
  EXPECT_EQ(list.names.used, 90u);
  EXPECT_DOUBLE_EQ(list.frameRate, 30.0);
  LFrameSourcePtr source = OpenImageListSource(path.c_str(), LImageFormat(kPixelBgra32, 64, 36));
  ASSERT_FALSE(source->IsNull());
  // 90 pictures at the default 30 per second last 3 seconds, given in milliseconds.
  EXPECT_EQ(source->length, 3000);
}

TEST_F(ImageListTest, NamesLeavingTheFolderRefuseTheList) {
  struct Case {
    const char* name;
    bool allowed;
  };
  // Absolute paths, drive letters and any ".." component are refused, with either kind of slash.
  // The last name would resolve to a file inside the folder but is refused all the same, while
  // "..a.png" merely begins with dots and passes.
  const Case cases[] = {{"a.png", true},     {"sub/a.png", true},   {"/etc/a.png", false},
                        {"C:\\a.png", false}, {"../a.png", false},   {"sub/../../a.png", false},
                        {"..a.png", true},    {"sub\\..\\a.png", false}};
  for (const Case& c : cases) {
    LImageList list;
    // A good name comes first, so this also shows that a single bad one refuses the whole list.
    EXPECT_EQ(ReadImageList(Write(ListBytes({"first.png", c.name}, 25, true)).c_str(), false, &list), c.allowed)
        << c.name;
  }
  // A rate of 0 or less falls back to the default; a damaged file is refused.
  LImageList list;
  ASSERT_TRUE(ReadImageList(Write(ListBytes({"a.png"}, -5, true)).c_str(), false, &list));
  EXPECT_DOUBLE_EQ(list.frameRate, 30.0);
  std::string damaged = ListBytes({"a.png"}, 25, true);
  // Nine bytes are the closing marker and five of the six bytes in the last name's body, so the
  // sizes stored in the chunks reach past the end of the file.
  damaged.resize(damaged.size() - 9);
  EXPECT_FALSE(ReadImageList(Write(damaged).c_str(), false, &list));
  // Failure gives a source object that answers IsNull, not an empty pointer, so callers can call
  // it without a check.
  EXPECT_TRUE(OpenImageListSource(Write("junk").c_str(), LImageFormat(kPixelBgra32, 4, 4))->IsNull());
}

TEST_F(ImageListTest, PicturesAreFittedWithBlackBarsSeekAndEnd) {
  // The double's pictures are one row high: 4 x 1.
  services.filePixels.format = kPixelBgra32;
  services.filePixels.values = {0xFF112233u, 0xFF112233u, 0xFF112233u, 0xFF112233u};
  std::vector<std::string> names(40, "p.png");
  const std::u16string path = Write(ListBytes(names, 30, true));
  LFrameSourcePtr source = OpenImageListSource(path.c_str(), LImageFormat(kPixelBgra32, 1920, 1080));
  ASSERT_FALSE(source->IsNull());
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  ASSERT_FALSE(services.scaledTo.empty());
  // A 4 x 1 picture is wider than 16 : 9: full width, height 1920 / 4 = 480.
  EXPECT_EQ(services.scaledTo.back(), (std::pair<int32_t, int32_t>{1920, 480}));
  EXPECT_EQ(frame.buffer.width, 1920);
  EXPECT_EQ(frame.buffer.height, 1080);
  const uint8_t* bits = frame.buffer.GetBits();
  uint32_t top = 0, middle = 0;
  // Row 299 is the last of the upper bar and row 300 the first of the picture, so an offset wrong
  // by one row fails one of the two checks.
  memcpy(&top, bits + 299 * frame.buffer.stride0, 4);
  memcpy(&middle, bits + 300 * frame.buffer.stride0, 4);
  EXPECT_EQ(top, 0u);  // the bar above: (1080 - 480) / 2 = 300 rows
  EXPECT_EQ(middle, 0xFF112233u);
  EXPECT_EQ(frame.time, 0);

  ASSERT_TRUE(source->Seek(1000));
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 1000);  // index 30
  // 39 * 1000 / 30 is 1300, and one millisecond more lands safely inside picture 39, the last of
  // the 40. Reading it moves on to index 40, where there is no name, so the next read fails.
  ASSERT_TRUE(source->Seek(39 * 1000 / 30 + 1));
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  EXPECT_FALSE(source->ReadFrame(sink, frame, 0));  // past the last name
}

}  // namespace

namespace {

TEST_F(ImageListTest, ImageSequenceClipsMeasureTheirPictures) {
  services.imageSizes[u"a.png"] = {640, 480};
  services.imageSizes[u"b.tif"] = {800, 300};
  // a.png is listed twice so that the file count below can tell entries from distinct files.
  const std::u16string path = Write(ListBytes({"a.png", "b.tif", "a.png"}, 25, true));
  LImageSequenceClip clip;
  CopyMaxPathW(clip.path, path.c_str());
  // Asked before MeasureImages has run, so the answer cannot depend on the measured sizes.
  EXPECT_TRUE(clip.NeedsDecodeCache(nullptr));
  LSilentProgressSink sink;
  EXPECT_EQ(clip.MeasureImages(sink), 0);
  int32_t w = 0, h = 0;
  clip.GetDimensions(&w, &h);
  // Width and height are maxima taken separately: 800 comes from b.tif and 480 from a.png, so no
  // single picture has to be 800 x 480.
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 480);
  LArray<LStringW> files;
  EXPECT_EQ(clip.CollectFiles(files, sink), 0);
  EXPECT_EQ(files.used, 2u);

  LImageSequenceClip missing;
  CopyMaxPathW(missing.path, u"/no/such.isq");
  // A list that cannot be read gives the error code 2, where success gives 0.
  EXPECT_EQ(missing.MeasureImages(sink), 2);
  EXPECT_FALSE(missing.NeedsDecodeCache(nullptr));

  // Setting the fields by hand shows that the rows come from the clip and not from the file, whose
  // rate is 25. The rate is rounded to two decimals.
  clip.frameRate = 23.976;
  clip.imageCount = 3;
  LStringW value;
  clip.GetInfoValue(0, &value);
  EXPECT_EQ(std::u16string(value.c_str()), u"23.98");
  clip.GetInfoValue(1, &value);
  EXPECT_EQ(std::u16string(value.c_str()), u"3");
}

}  // namespace

// Ageing of the picture caches, level strips and the small-number map.
#include "frame/ImageCaches.h"

#include <gtest/gtest.h>

#include "frame/PixelFormat.h"
#include "tests/frame/ImageTestSupport.h"

namespace {

// Fills a 2 x 2 BGRA picture with one grey value and full alpha, so a test can tell from a single
// byte which picture a cache has kept.
void Picture(LImageBuffer& b, uint8_t value = 1) {
  b.Allocate(MakeFormat(kPixelBgra32, 2, 2));
  const uint8_t colour[4] = {value, value, value, 255};
  b.FillColor(colour);
}

TEST(ImageCaches, ThumbnailsTrimByAgeAndCount) {
  LImageCacheSet caches;
  for (int i = 0; i < 201; ++i) {
    LImageBuffer b;
    Picture(b);
    // The 201 entries share the last-used time 1000, so none is idle yet and the count may pass
    // 200.
    caches.AddFrameThumbnail("clip", i * 10, b, 1000);
  }
  EXPECT_EQ(caches.ThumbnailCount(), 201u) << "all used within the minute";
  LImageBuffer late;
  Picture(late);
  // The clock now stands a full idle period past 1000. Without trimming there would be 202
  // pictures, so two of the idle ones must go to give 200.
  caches.AddFrameThumbnail("clip", 5000, late, 1000 + kCacheIdleMs);
  EXPECT_EQ(caches.ThumbnailCount(), 200u) << "the idle ones beyond 200 go";

  LImageCacheSet full;
  for (int i = 0; i < 4000; ++i) {
    LImageBuffer b;
    Picture(b);
    // Time 7 is used throughout, so age cannot cause a drop here. Even numbers go to "b", which
    // makes ("b", 0) the first entry stored and the one that must be missing afterwards.
    full.AddFrameThumbnail(i % 2 ? "a" : "b", i, b, 7);
  }
  EXPECT_EQ(full.ThumbnailCount(), 3999u) << "at 4000 the oldest goes whatever its age";
  EXPECT_EQ(full.FindFrameThumbnail("b", 0, 7), nullptr);
}

TEST(ImageCaches, LookupWithinOneAndDuplicates) {
  LImageCacheSet caches;
  for (int64_t at : {999, 1001}) {
    // A new cache for each position means that a hit at 1000 can come from no other entry than the
    // one at 999 or 1001.
    LImageCacheSet one;
    LImageBuffer b;
    Picture(b);
    one.AddFrameThumbnail("m", at, b, 0);
    EXPECT_NE(one.FindFrameThumbnail("m", 1000, 0), nullptr) << at;
  }
  LImageBuffer b;
  Picture(b, 5);
  caches.AddFrameThumbnail("m", 998, b, 0);
  EXPECT_EQ(caches.FindFrameThumbnail("m", 1000, 0), nullptr);
  EXPECT_EQ(caches.FindFrameThumbnail("other", 998, 0), nullptr);
  LImageBuffer again;
  Picture(again, 9);
  // Adding at an occupied position returns false and leaves the stored picture in place, so the
  // lookup below still reads 5 and not 9.
  EXPECT_FALSE(caches.AddFrameThumbnail("m", 998, again, 0));
  EXPECT_TRUE(again.IsValid()) << "the new picture stays with the caller";
  EXPECT_EQ(ImagePlane(*caches.FindFrameThumbnail("m", 998, 0), 0)[0], 5);
}

TEST(ImageCaches, ItemImagesOneStepAtATime) {
  LImageCacheSet caches;
  LImageBuffer b;
  Picture(b);
  for (int i = 0; i < 51; ++i) caches.PutItemImage(0, i, b, 0);
  EXPECT_EQ(caches.ItemImageCount(0), 51u) << "fresh: kept";
  // All 51 entries are idle by now, yet one put removes a single entry: 51 - 1 + 1 = 51. Entry 0
  // is the one that goes.
  caches.PutItemImage(0, 100, b, kCacheIdleMs);
  EXPECT_EQ(caches.ItemImageCount(0), 51u) << "one idle entry dropped";
  EXPECT_EQ(caches.FindItemImage(0, 0, kCacheIdleMs), nullptr);
  for (int i = 0; i < 600; ++i) caches.PutItemImage(1, i, b, 5);
  EXPECT_EQ(caches.ItemImageCount(1), 499u) << "at 500 dropped at once";
  EXPECT_EQ(caches.ItemImageCount(0), 51u) << "the caches are independent";
}

TEST(LevelStrips, UnknownOwnersAndFullTable) {
  LLevelStrips strips;
  LLevelStrips::LStrip out;
  // The array elements serve as distinct addresses to use as owner keys; their values are not
  // read.
  int owners[257];
  strips.Get(&owners[0], out);
  EXPECT_EQ(out.count, 1);
  // 0x81 is -127 as a signed byte, the level reported for an owner that has no strip.
  EXPECT_EQ(uint8_t(out.levels[0]), 0x81);
  LLevelStrips::LStrip s;
  s.count = 2;
  s.levels[0] = -3;
  s.levels[1] = -6;
  for (int& o : owners) strips.Set(&o, s);
  strips.Get(&owners[255], out);
  EXPECT_EQ(out.count, 2);
  strips.Get(&owners[256], out);
  // Get must overwrite out here, because it still holds the count of 2 from the owner before.
  EXPECT_EQ(out.count, 1) << "no slot for a 257th owner";
  strips.Clear();
  strips.Get(&owners[0], out);
  EXPECT_EQ(out.count, 1);

  std::map<std::string, int8_t> numbers;
  SetSmallNumber(numbers, "k", 99);
  EXPECT_EQ(numbers.at("k"), 99);
  // A value of 100 removes the entry for the key; the 99 stored before must not survive.
  SetSmallNumber(numbers, "k", 100);
  EXPECT_EQ(numbers.count("k"), 0u);
}

}  // namespace

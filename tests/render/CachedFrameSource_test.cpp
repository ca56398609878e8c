// The cached frame source: live playback until the cache is 2000 ms ahead,
// the end of incomplete and complete caches, and the wrapping by id state.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CacheTestSupport.h"
#include "render/CachedFrameSource.h"

namespace {

// Live frames are 4 x 4 (the scripted source); cached ones 32 x 24.
bool FromCache(const LVideoFrame& frame) { return frame.buffer.width == 32; }

}  // namespace

TEST_F(CacheTest, LivePlaysUntilTheCacheIsTwoSecondsAhead) {
  const int id = 40;
  // Marked as requested but not complete, so the cache counts as still being written.
  cache->SetStateBits(id, kCacheIdInUse | kCacheIdRequested);
  LVideoFormat f;
  f.image.Set(kPixelBgra32, 32, 24);
  LVideoCacheWriter writer(id, kCacheColourJpeg, f, 80);
  LVideoFrame frame;
  // The writer stays open with frames up to 1500 ms, too few for the required lead of 2000 ms.
  for (int64_t t = 0; t <= 1500; t += 100) {
    MakeCacheFrame(frame, 32, 24, t, Opaque);
    ASSERT_TRUE(writer.PutFrame(frame));
  }
  // The source pointer takes ownership. The raw pointer is kept only to look at the script's
  // counters while the source lives.
  auto* live = new ScriptedSource(EveryMs(100, 10000), 10000);
  LCachedFrameSource source(id, LFrameSourcePtr(live));
  ASSERT_TRUE(source.Seek(0));
  EXPECT_FALSE(source.useCache);
  LSilentProgressSink sink;
  LVideoFrame out;
  ASSERT_TRUE(source.ReadFrame(sink, out, 0));
  EXPECT_FALSE(FromCache(out));
  EXPECT_EQ(out.time, 0);
  // The cache now reaches 2200 ms, so from here only the retry interval holds the switch back.
  for (int64_t t = 1600; t <= 2200; t += 100) {
    MakeCacheFrame(frame, 32, 24, t, Opaque);
    ASSERT_TRUE(writer.PutFrame(frame));
  }
  ASSERT_TRUE(source.ReadFrame(sink, out, 0));
  EXPECT_FALSE(FromCache(out)) << "no new attempt within 500 ms of the last";
  std::this_thread::sleep_for(std::chrono::milliseconds(520));
  // The last live frame was at 100 ms, so the cache leads by 2100 ms and the switch may happen.
  ASSERT_TRUE(source.ReadFrame(sink, out, 0));
  EXPECT_TRUE(FromCache(out));
  EXPECT_EQ(out.time, 100) << "the cache is sought to the last delivered time";
}

TEST_F(CacheTest, EndOfAnIncompleteCacheFallsBackToTheLiveSourceSought) {
  const int id = 41;
  cache->SetStateBits(id, kCacheIdInUse | kCacheIdRequested);
  // An end time of -1 skips Finish, so the cache holds frames from 0 to 2400 ms but is never
  // marked complete.
  WriteCache(id, EveryMs(100, 2500), -1);
  auto* live = new ScriptedSource(EveryMs(100, 10000), 10000);
  LCachedFrameSource source(id, LFrameSourcePtr(live));
  ASSERT_TRUE(source.SeekWithMargin(0, 5, 6));
  ASSERT_TRUE(source.useCache);
  LSilentProgressSink sink;
  LVideoFrame out;
  int64_t last = -1;
  while (source.ReadFrame(sink, out, 0) && FromCache(out)) last = out.time;
  EXPECT_EQ(last, 2400);
  EXPECT_FALSE(FromCache(out));
  ASSERT_FALSE(live->seeks.empty());
  EXPECT_EQ(live->seeks.back(), 2400);
  // The live source is sought to the last cached time, so the frame at 2400 ms is delivered a
  // second time, now from the live source.
  EXPECT_EQ(out.time, 2400);
}

TEST_F(CacheTest, EndOfACompleteCacheEndsTheSource) {
  const int id = 42;
  WriteCache(id, {0, 100, 200}, 300);
  cache->SetStateBits(id, kCacheIdInUse | kCacheIdRequested | kCacheIdComplete);
  auto* live = new ScriptedSource(EveryMs(100, 10000), 10000);
  // A second reference keeps the live source available for the wrapping checks below.
  LFrameSourcePtr liveRef(live);
  LCachedFrameSource source(id, liveRef);
  ASSERT_TRUE(source.Seek(0));
  LSilentProgressSink sink;
  LVideoFrame out;
  int frames = 0;
  while (source.ReadFrame(sink, out, 0)) ++frames;
  EXPECT_EQ(frames, 3);
  // A complete cache replaces the live source entirely, even though the latter has frames up to
  // 10000 ms.
  EXPECT_EQ(live->reads.load(), 0);

  // Id 0 stands for no cache, and the source comes back unwrapped.
  EXPECT_EQ(WrapWithVideoCache(0, liveRef).get(), live);
  LFrameSourcePtr reader = WrapWithVideoCache(id, liveRef);
  EXPECT_NE(reader.get(), live);
  // The length is the cache's end time and not the 10000 ms of the live source.
  EXPECT_EQ(reader->length, 300);
}

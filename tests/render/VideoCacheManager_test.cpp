// The cache manager: id allocation, requests rendered by a worker into
// complete files, folder opening rules, the prune timer and the quality.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "CacheTestSupport.h"
#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "render/RenderCounters.h"
#include "render/VideoCacheReader.h"

namespace {

// Runs the cache manager with real worker threads and watches it through its state bits, its files
// and the events it sends. Events arrive as platform messages, which RecordEvent puts into this
// vector, and they are seen only when the test thread dispatches them in PumpFor. A typical test
// therefore allocates an id, submits a source, pumps until a condition holds or the time is up,
// and then checks. Later tests cover the quality rule, the observers and the root folder.
std::vector<uint32_t>* g_events = nullptr;

// A plain function cannot reach the fixture, so it goes through g_events, which is null outside a
// ManagerTest. Taking off the message base leaves the bare event code that Count looks for.
int64_t RecordEvent(PlatformTarget, uint32_t message, uint64_t, int64_t, void*) {
  if (g_events) g_events->push_back(message - kCacheEventMessageBase);
  return 0;
}

// Dispatches this thread's messages for ms, or until done says stop.
template <typename Done>
void PumpFor(uint32_t ms, Done done) {
  uint64_t end = PlatformTickCount64() + ms;
  // The time limit lets a stuck worker fail the test instead of hanging it. The condition is tried
  // before each pass, so nothing is dispatched once it holds.
  while (PlatformTickCount64() < end && !done()) {
    LPlatformMessage message;
    while (PlatformPeekMessage(&message, 0, 0, 0, true)) PlatformDispatchMessage(message);
    // Gives the workers time to run between passes instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

class ManagerTest : public CacheTest {
 protected:
  void SetUp() override {
    CacheTest::SetUp();
    // Set before the target is handed to the cache, so that no event is lost.
    g_events = &events;
    target = PlatformCreateTarget(RecordEvent, nullptr);
    cache->SetNotifyTarget(target, nullptr);
  }
  void TearDown() override {
    // The base goes first, while the target and the event list still exist, so an event sent while
    // the cache closes still has somewhere to go.
    CacheTest::TearDown();
    PlatformDestroyTarget(target);
    g_events = nullptr;
  }
  size_t Count(uint32_t code) const { return static_cast<size_t>(std::count(events.begin(), events.end(), code)); }

  std::vector<uint32_t> events;
  PlatformTarget target = 0;
};

}  // namespace

TEST_F(ManagerTest, AllocationEndsWhenEveryIdIsInUse) {
  std::vector<uint8_t> bitmap(kCacheInUseBitmapBytes, 0xFF);
  // The bitmap has one bit for each id, the lowest bit of a byte first. The only clear bits are
  // those of 0 and 65535, neither of which may be handed out.
  bitmap[0] = 0xFE;
  bitmap[kCacheInUseBitmapBytes - 1] = 0x7F;  // id 65535 does not exist
  ScratchFolder other;
  cache->OpenFolder(other.Path().c_str(), bitmap.data());
  EXPECT_EQ(cache->AllocRequestId(), 0);
  EXPECT_EQ(cache->lastAllocated, 0);
  // Id 100 is bit 4 of byte 12, as 100 = 12 * 8 + 4.
  bitmap[100 / 8] &= static_cast<uint8_t>(~(1 << (100 % 8)));
  // Another folder is needed, since opening the current one again would not take in the changed
  // bitmap.
  ScratchFolder third;
  cache->OpenFolder(third.Path().c_str(), bitmap.data());
  EXPECT_EQ(cache->AllocRequestId(), 100);
  EXPECT_EQ(cache->AllocRequestId(), 0);
}

TEST_F(ManagerTest, AllocationAndRequestsBelongToTheUiThread) {
  // Starts at 1, so that the 0 checked below must have come from the call.
  uint16_t fromWorker = 1;
  std::thread([&] { fromWorker = cache->AllocRequestId(); }).join();
  EXPECT_EQ(fromWorker, 0);
  uint16_t id = cache->AllocRequestId();
  ASSERT_NE(id, 0);
  EXPECT_EQ(cache->State(id), kCacheIdInUse);
  LFrameSourcePtr source(new ScriptedSource({0}, 40));
  std::thread([&] { cache->SubmitRequest(id, source, false); }).join();
  EXPECT_EQ(cache->State(id), kCacheIdInUse) << "a request from another thread changes nothing";
}

TEST_F(ManagerTest, SubmittedSourceRendersIntoACompleteCache) {
  uint16_t id = cache->AllocRequestId();
  ScriptSpec spec{kPixelBgr24, 32, 24};
  cache->SubmitRequest(id, LFrameSourcePtr(new ScriptedSource(EveryMs(40, 400), 400, spec)), false);
  EXPECT_TRUE(cache->State(id) & kCacheIdRequested);
  // Waits for both: the worker can set the complete bit before this thread has dispatched the
  // event about it.
  PumpFor(10000, [&] { return (cache->State(id) & kCacheIdComplete) && Count(kCacheEventStateChanged) > 0; });
  ASSERT_TRUE(cache->State(id) & kCacheIdComplete);
  EXPECT_EQ(cache->GetProgress(id), 1.0f);
  EXPECT_GE(Count(kCacheEventStateChanged), 1u);
  LVideoCacheReader reader(id);
  ASSERT_FALSE(reader.IsNull());
  EXPECT_EQ(reader.length, 400);
  LSilentProgressSink sink;
  LVideoFrame frame;
  int frames = 0;
  while (reader.ReadFrame(sink, frame, 0)) ++frames;
  // 400 / 40 = 10 frames, and with 16 bytes each the index comes to 160.
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(ReadBytes(IndexPath(id)).size(), 160u);
}

TEST_F(ManagerTest, FailedWriterNeverMarksTheIdComplete) {
  uint16_t id = cache->AllocRequestId();
  // A directory under the file's name makes opening it for writing fail.
  ASSERT_EQ(mkdir(CachePath(id).c_str(), 0700), 0);  // the file cannot be made
  cache->SubmitRequest(id, LFrameSourcePtr(new ScriptedSource(EveryMs(40, 200), 200)), false);
  // The complete bit will not come, so the wait is for an idle cache and the event, which a failed
  // render sends too.
  PumpFor(10000, [&] { return !cache->IsBusy() && Count(kCacheEventStateChanged) > 0; });
  EXPECT_EQ(cache->State(id), kCacheIdInUse | kCacheIdRequested);
}

TEST_F(ManagerTest, OpeningAFolderKeepsCompleteFilesOfIdsInUseOnly) {
  ScratchFolder project;
  // Makes the project folder current, so that the three files are written there.
  cache->ResetFolder(project.Path().c_str());
  WriteCache(5, {0, 40}, -1);   // incomplete, in use: deleted
  WriteCache(6, {0, 40}, 80);   // complete, in use: kept and complete
  WriteCache(8, {0, 40}, 80);   // complete, not in use: kept on disk, state 0
  std::vector<uint8_t> bitmap(kCacheInUseBitmapBytes, 0);
  bitmap[0] = (1 << 5) | (1 << 6);
  // Moves away first, because OpenFolder on the folder already open does nothing.
  cache->ResetFolder(folder.Path().c_str());
  cache->OpenFolder(project.Path().c_str(), bitmap.data());
  EXPECT_FALSE(Exists(project.Native("5.cache")));
  EXPECT_FALSE(Exists(project.Native("5.cidx")));
  // Id 5 loses its file but not its place: it stays in use and can be requested again.
  EXPECT_EQ(cache->State(5), kCacheIdInUse);
  // The requested and complete bits of id 6 are restored from the finished file alone.
  EXPECT_EQ(cache->State(6), kCacheIdInUse | kCacheIdRequested | kCacheIdComplete);
  EXPECT_TRUE(Exists(project.Native("8.cache")));
  EXPECT_EQ(cache->State(8), 0);
  // The same folder again changes nothing.
  WriteCache(7, {0}, -1);
  cache->OpenFolder(project.Path().c_str(), bitmap.data());
  EXPECT_TRUE(Exists(project.Native("7.cache")));
  // Releasing ids not in use deletes complete files.
  std::vector<uint8_t> none(kCacheInUseBitmapBytes, 0);
  // An empty bitmap releases every id, so even the complete file of id 6 goes.
  cache->ReleaseIdsNotInUse(none.data());
  EXPECT_FALSE(Exists(project.Native("6.cache")));
  EXPECT_EQ(cache->State(6), 0);
}

TEST_F(ManagerTest, PruneTimerGivesOneEventAfterTheLastOfABurst) {
  uint16_t id = cache->AllocRequestId();
  events.clear();
  uint64_t start = PlatformTickCount64();
  cache->ScheduleRequest(id);
  // Long enough to tell the two calls apart but shorter than the timer, so the second call comes
  // while the first is still waiting.
  PumpFor(300, [] { return false; });
  cache->ScheduleRequest(id);
  uint64_t second = PlatformTickCount64();
  PumpFor(3000, [&] { return Count(kCacheEventPruneCheck) > 0; });
  uint64_t fired = PlatformTickCount64();
  // Keeps pumping after the event, so that a second one from the first call would be counted.
  PumpFor(200, [] { return false; });
  EXPECT_EQ(Count(kCacheEventPruneCheck), 1u);
  EXPECT_GE(fired - second, 650u);
  // 300 ms before the second call and at least 650 after it: each call starts the wait anew.
  EXPECT_GE(fired - start, 950u);
  // A complete id does not start the timer.
  cache->SetStateBits(id, kCacheIdComplete);
  events.clear();
  cache->ScheduleRequest(id);
  // Longer than the 650 ms asked for above, so a timer that had been started should show up.
  PumpFor(900, [] { return false; });
  EXPECT_EQ(Count(kCacheEventPruneCheck), 0u);
}

TEST_F(ManagerTest, CancelledRenderStaysRequestedWithoutProgress) {
  uint16_t id = cache->AllocRequestId();
  PlayingPlayerCount = 1;  // the worker yields, so the render is still running
  PlayerNextFrameTick = PlatformTickCount() - 100;
  // 100000 / 40 = 2500 frames, far more than the 50 ms before the cancel should allow.
  cache->SubmitRequest(id, LFrameSourcePtr(new ScriptedSource(EveryMs(40, 100000), 100000)), false);
  std::vector<uint8_t> none(kCacheInUseBitmapBytes, 0);
  PumpFor(50, [] { return false; });
  cache->CancelRequestsNotInUse(none.data());
  PumpFor(5000, [&] { return !cache->IsBusy(); });
  // These counters are global, so the count is put back for the tests that follow.
  PlayingPlayerCount = 0;
  EXPECT_FALSE(cache->IsBusy());
  EXPECT_EQ(cache->State(id), kCacheIdInUse | kCacheIdRequested);
  EXPECT_EQ(cache->GetProgress(id), 0.0f);
}

TEST(VideoCacheQuality, FallsWithLengthAndLowDiskSpace) {
  // Takes disk space out of the first five checks, which then depend on length alone.
  const uint64_t plenty = UINT64_MAX;
  EXPECT_EQ(VideoCacheQualityFor(0, plenty), 80);
  EXPECT_EQ(VideoCacheQualityFor(39999, plenty), 80);
  EXPECT_EQ(VideoCacheQualityFor(40000, plenty), 79);
  // One point is lost for each full 40000 ms: 1200000 / 40000 = 30, and 80 - 30 = 50. That is also
  // the floor, as the longest length shows.
  EXPECT_EQ(VideoCacheQualityFor(1200000, plenty), 50);
  EXPECT_EQ(VideoCacheQualityFor(0x7FFFFFFF, plenty), 50);
  EXPECT_EQ(VideoCacheQualityFor(0, 50000), 70);
  EXPECT_EQ(VideoCacheQualityFor(0, 5000), 60);
}

namespace {

// Global because the worker uses a clone of the observer, whose own members the test could not
// read; atomic because the two threads share it. The counts are not reset, so the exact checks
// below rely on one test using the log once.
struct ObserverLog {
  std::atomic<int> begins{0}, frames{0}, ends{0}, badFrames{0};
  std::atomic<int> lastId{0};
};
ObserverLog g_log;

class CountingObserver : public LVideoCacheObserver {
 public:
  bool OnFrame(const LVideoFrame& frame, int64_t timeMs) override {
    ++g_log.frames;
    // Pixel format, pixel memory and time are checked here, on the worker, and a bad frame is only
    // counted for the test thread to judge.
    if (frame.buffer.format != kPixelBgra32 || !ImagePlane(frame.buffer, 0) || timeMs != frame.time) ++g_log.badFrames;
    return true;
  }
  void Begin(uint16_t cacheId) override {
    LVideoCacheObserver::Begin(cacheId);
    ++g_log.begins;
    g_log.lastId = cacheId;
  }
  void End() override { ++g_log.ends; }
  LVideoCacheObserver* CloneForWorker() override { return new CountingObserver; }
};

}  // namespace

TEST_F(ManagerTest, ObserversSeeEachCachedFrameInBgraOnTheirWorker) {
  // The fixture has already set the cache up without observers, so it is stopped before the list
  // is handed over.
  cache->Shutdown();
  LVideoCacheObserver* list = new CountingObserver;
  cache->SetNotifyTarget(target, &list);
  EXPECT_EQ(list, nullptr) << "the manager owns the list now";
  cache->ResetFolder(folder.Path().c_str());
  uint16_t id = cache->AllocRequestId();
  // The source gives I420 while the observer accepts only BGRA, so the frame must be converted
  // before OnFrame.
  ScriptSpec i420{kPixelI420, 32, 24};
  cache->SubmitRequest(id, LFrameSourcePtr(new ScriptedSource(EveryMs(40, 200), 200, i420)), true);
  // Waits for the cache to be idle as well, so that End has been counted when it is checked.
  PumpFor(10000, [&] { return (cache->State(id) & kCacheIdComplete) && !cache->IsBusy(); });
  ASSERT_TRUE(cache->State(id) & kCacheIdComplete);
  EXPECT_EQ(g_log.begins.load(), 1);
  EXPECT_EQ(g_log.lastId.load(), id);
  EXPECT_EQ(g_log.frames.load(), 5);
  EXPECT_EQ(g_log.badFrames.load(), 0);
  EXPECT_EQ(g_log.ends.load(), 1);
  // Opaque frames were stored with the constant alpha record.
  LVideoCacheReader reader(id);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(reader.ReadFrame(sink, frame, 0));
  // I420 has no alpha, so the frame must come back opaque.
  EXPECT_EQ(PixelAt(frame.buffer, 3, 3)[3], 255);
}

TEST(VideoCacheRoot, IsAPrivateFolderUnderTheCacheFolder) {
  ScopedKeyStore store;
  ScratchFolder base;
  ASSERT_EQ(WriteSettingString(u"Settings", u"DefaultCacheFolder", base.Path().c_str()), 0);
  // Both folders exist beforehand with open rights, so GetVideoCacheRoot has to tighten them, not
  // merely create a private folder.
  ASSERT_EQ(mkdir(base.Native("RoduvidoCache").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(base.Native("RoduvidoCache/VideoCache").c_str(), 0755), 0);
  char16_t root[260];
  ASSERT_TRUE(GetVideoCacheRoot(root));
  EXPECT_EQ(std::u16string(root), base.Path("RoduvidoCache/VideoCache"));
  struct stat st;
  ASSERT_EQ(stat(base.Native("RoduvidoCache/VideoCache").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "others may not look into the cache";
  // A link planted in its place is refused.
  ASSERT_EQ(rmdir(base.Native("RoduvidoCache/VideoCache").c_str()), 0);
  // The link leads to a real directory, so a check that follows links would accept it.
  ASSERT_EQ(symlink("/tmp", base.Native("RoduvidoCache/VideoCache").c_str()), 0);
  EXPECT_FALSE(GetVideoCacheRoot(root));
}

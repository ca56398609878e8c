// Timeline thumbnail jobs rendered from a private copy of a project: times
// in order, one frame serving two times, a missing clip, an oversized
// picture refused before decoding, and the identity of a job.
#include "render/preview/ThumbnailJobs.h"

#include <gtest/gtest.h>

#include <memory>

#include "InjectedMemoryStatus.h"
#include "ScratchFolder.h"
#include "SequenceRenderDoubles.h"
#include "base/threads/JobKeys.h"
#include "base/threads/SilentProgressSink.h"
#include "render/preview/ThumbnailCacheHost.h"

namespace {

// Stands in for the host of a job: hands over a copy of the project and keeps the results in the
// order they arrive. The project is held by reference, so it must outlive each copy made from it.
class Host : public LThumbnailHost {
 public:
  explicit Host(const LProject& p) : project(p) {}
  void CopyCurrentProject(LProject& into) override { into.CopyFrom(project, true); }
  // Takes ownership of the raw pointer; the job must not touch or delete the result afterwards.
  void AddResult(LThumbnailResult* r) override { results.emplace_back(r); }
  const LProject& project;
  std::vector<std::unique_ptr<LThumbnailResult>> results;
};

class ThumbnailJobTest : public SequenceRenderTest {
 protected:
  // Calls the work function directly on the test's thread, without a queue, so the results are
  // complete when it returns.
  LJobResult Run(LThumbnailJob& job) {
    LJobRun run{&quiet, &job, nullptr, nullptr};
    return ThumbnailJobWork(run);
  }
  Host& host() { return *hostObject; }
  void SetUp() override {
    SequenceRenderTest::SetUp();
    hostObject = std::make_unique<Host>(*project);
  }
  LSilentProgressSink quiet;
  std::unique_ptr<Host> hostObject;
};

TEST_F(ThumbnailJobTest, TimesRenderInOrderAsPicturesOfTheThumbnailSize) {
  TestClip* clip = AddMedia(*project, kClipVideo, u"v", 10000);
  LThumbnailJob job(clip->GetHandle(), 20, &host(), 1);
  // The times are added out of order on purpose; the results below must come back as 1000, 3000,
  // 5000.
  for (int64_t t : {5000, 1000, 3000}) job.AddTime(t);
  ASSERT_EQ(Run(job), LJobResult::kDone);
  ASSERT_EQ(host().results.size(), 3u);
  const int64_t expected[] = {1000, 3000, 5000};
  for (int i = 0; i < 3; ++i) {
    const LThumbnailResult& r = *host().results[i];
    EXPECT_EQ(r.requestedTime, expected[i]);
    EXPECT_EQ(r.picture.format, kPixelBgra32);
    EXPECT_EQ(r.picture.width, kThumbnailWidth);
    EXPECT_EQ(r.picture.height, kThumbnailHeight);
    EXPECT_FALSE(r.paramText.empty());
    // A result names the media clips that its picture depends on, here the clip itself.
    EXPECT_NE(std::find(r.mediaClips.begin(), r.mediaClips.end(), clip->GetHandle()), r.mediaClips.end());
  }
}

// The times are sorted first, so result 0 belongs to 1000 and result 1 to 1010. One render serves
// both and each result has a valid picture of its own, but only the first reports the frame's
// time; frameTime is 0 in the second.
TEST_F(ThumbnailJobTest, TwoTimesWithinOneFrameShareItTheFirstCopyTheLastTakes) {
  TestClip* clip = AddMedia(*project, kClipVideo, u"v", 10000);
  LThumbnailJob job(clip->GetHandle(), 20, &host(), 1);
  job.AddTime(1010);
  job.AddTime(1000);  // frames come every 40 ms: both fall in the frame at 1000
  ASSERT_EQ(Run(job), LJobResult::kDone);
  ASSERT_EQ(host().results.size(), 2u);
  EXPECT_EQ(host().results[0]->frameTime, 1000);
  EXPECT_EQ(host().results[1]->frameTime, 0);
  EXPECT_TRUE(host().results[0]->picture.IsValid());
  EXPECT_TRUE(host().results[1]->picture.IsValid());
  EXPECT_EQ(hook.renders, 1);
}

// No clip is added, so the handle finds nothing in the copied project. The job then ends as
// cancelled, not failed, and hands over no result.
TEST_F(ThumbnailJobTest, AMissingClipIsNothingToDo) {
  LThumbnailJob job(987654, 20, &host(), 1);
  job.AddTime(0);
  EXPECT_EQ(Run(job), LJobResult::kCancelled);  // nothing: no end notice
  EXPECT_TRUE(host().results.empty());
}

TEST_F(ThumbnailJobTest, AnImageLargerThanAFortiethOfFreeMemoryIsRefusedUndecoded) {
  ScratchFolder scratch;
  // The 300 bytes exceed the limit of 8000 / 40 = 200. They are no real PNG either, so the render
  // count of 0 below is what shows that the refusal came before any rendering.
  WriteBytes(scratch.Native("big.png"), std::string(300, 'x'));
  const std::u16string path = scratch.Path("big.png");
  TestClip* image = AddMedia(*project, kClipImage, u"i", 3000, path.c_str());
  InjectedMemoryStatus memory(8000, 8000);  // a fortieth: 200 bytes
  LThumbnailJob job(image->GetHandle(), 20, &host(), 1);
  job.AddTime(0);
  EXPECT_EQ(Run(job), LJobResult::kFailed);
  EXPECT_EQ(hook.renders, 0);
}

// Jobs a and b differ only in the second argument and still count as the same job; a change of the
// last argument (c) or of the clip handle (d) makes another one. The host may be null here because
// only the keys are made, and the caller owns each key.
TEST(ThumbnailJobKeys, TheSameClipAndFlagIsTheSameJob) {
  LThumbnailJob a(5, 20, nullptr, 1), b(5, 40, nullptr, 1), c(5, 20, nullptr, 0), d(6, 20, nullptr, 1);
  std::unique_ptr<LJobKey> ka(a.MakeKey()), kb(b.MakeKey()), kc(c.MakeKey()), kd(d.MakeKey());
  EXPECT_TRUE(ka->Equals(*kb));
  EXPECT_FALSE(ka->Equals(*kc));
  EXPECT_FALSE(ka->Equals(*kd));
}

}  // namespace

namespace {

// The context must be passed as a pointer to LProject, since the cast back from void* checks
// nothing.
void CopyProject(LProject& into, void* context) { into.CopyFrom(*static_cast<const LProject*>(context), true); }

TEST_F(ThumbnailJobTest, PicturesAreKeptInTheThumbnailCache) {
  TestClip* clip = AddMedia(*project, kClipVideo, u"v", 10000);
  LImageCacheSet caches;
  LThumbnailCacheHost cacheHost(caches, CopyProject, project.get());
  LThumbnailJob job(clip->GetHandle(), 20, &cacheHost, 1);
  for (int64_t t : {1000, 3000}) job.AddTime(t);
  ASSERT_EQ(Run(job), LJobResult::kDone);
  EXPECT_EQ(caches.ThumbnailCount(), 0u);  // nothing until the interface thread collects
  std::vector<std::unique_ptr<LThumbnailResult>> done;
  // Collect moves the waiting results into the cache and returns how many there were. The finished
  // results also come back through done, because their paramText is needed for the look-up below.
  EXPECT_EQ(cacheHost.Collect(5, &done), 2u);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(caches.ThumbnailCount(), 2u);
  // No thumbnail was made for 3001, only for 1000 and 3000, so the look-up must accept a picture
  // whose time is not exactly the one asked for.
  const LImageBuffer* picture = caches.FindFrameThumbnail(done[0]->paramText.c_str(), 3001, 6);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, kThumbnailWidth);
  // The first call emptied the queue, so nothing is stored twice.
  EXPECT_EQ(cacheHost.Collect(7), 0u);
}

}  // namespace

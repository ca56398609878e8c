// The clip services through the program's registrations where they reach
// the video cache: an id comes from the cache manager, and the cached
// picture is the first frame the cache rendered under it. A Speed Ramp
// clip's played times follow the ramp's curve.
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "../base/HandBack.h"
#include "ProgramWorld.h"
#include "ScratchFolder.h"
#include "effects/SpeedRampEffect.h"
#include "frame/ImageBuffer.h"
#include "project/ClipServices.h"
#include "project/EffectFactory.h"
#include "project/clips/TextClip.h"
#include "render/RenderHooks.h"
#include "render/TimeWindowSource.h"
#include "render/VideoCache.h"

namespace {

using namespace program_test;

class ProgramClipServices : public ::testing::Test {
 protected:
  void SetUp() override {
    World();  // the program's registrations
    cache = LVideoCache::Get();
    ASSERT_NE(cache, nullptr);
    cache->Shutdown();
    cache->SetWorkerCountForTesting(1);
    cache->ResetFolder(folder.Path().c_str());
  }
  void TearDown() override {
    if (cache) cache->Shutdown();
  }

  ScratchFolder folder;
  LVideoCache* cache = nullptr;
};

TEST_F(ProgramClipServices, ACachedPictureIsTheFirstFrameRenderedUnderItsId) {
  const uint16_t id = AllocVideoCacheId();
  ASSERT_NE(id, 0);
  EXPECT_TRUE(cache->State(id) & kCacheIdInUse);
  LImageBuffer picture;
  EXPECT_FALSE(ReadCachedPicture(id, 0, &picture)) << "nothing rendered yet";
  EXPECT_FALSE(ReadCachedPicture(0, 0, &picture));

  // A smooth picture for 200 ms, as a still clip hands it to the cache.
  const std::string path = folder.Native("smooth.png");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i gradients=size=64x48:c0=red:c1=blue:x0=0:y0=0:x1=63:y1=47 -frames:v 1 '" +
                        path + "'"));
  LFrameSourcePtr still = OpenMediaVideo(U16(path).c_str(), LVideoFormat());
  ASSERT_FALSE(still->IsNull());
  cache->SubmitRequest(id, CreateTimeWindowSource(still, 0, 200), false);
  ASSERT_TRUE(PumpUntil([&] { return (cache->State(id) & kCacheIdComplete) != 0; }, 60000));

  ASSERT_TRUE(ReadCachedPicture(id, 1000, &picture));
  ASSERT_EQ(picture.width, 64);
  ASSERT_EQ(picture.height, 48);
  // The cache keeps JPEG: close to the picture, not equal.
  LImageBuffer original;
  ASSERT_TRUE(LoadImageFile(&original, U16(path).c_str(), 1000));
  LImageBuffer a, b;
  a.Allocate(LImageFormat(kPixelBgra32, 64, 48));
  b.Allocate(LImageFormat(kPixelBgra32, 64, 48));
  ASSERT_TRUE(a.ConvertFrom(original) && b.ConvertFrom(picture));
  double difference = 0;
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64 * 4; ++x)
      if (x % 4 != 3) difference += std::abs(a.GetBits()[y * a.stride0 + x] - b.GetBits()[y * b.stride0 + x]);
  EXPECT_LT(difference / (64 * 48 * 3), 4.0);
}

TEST(ProgramSpeedRamp, AClipsPlayedLengthFollowsTheCurve) {
  World();
  struct Case {
    const char* name;
    double from, to;  // percent; to < 0: no keys
    double chainSpeed;
    double length, in;  // played (source) length and in point expected
    double tolerance;
  };
  // 100 % to 300 % over the source: its played span is ln(3) / 2 of it, and
  // source time s plays at (S / 2) ln(1 + 2 s / S).
  const double ramped = 10000 * 2.0 / std::log(3.0);
  const double rampedIn = ramped / 2.0 * (std::exp(2.0 * 2000 / ramped) - 1.0);
  const Case cases[] = {
      {"normal speed", 100, -1, 1.0, 10000, 2000, 0},
      {"double speed", 200, -1, 1.0, 20000, 4000, 0},
      {"half speed", 50, -1, 1.0, 5000, 1000, 0},
      {"double speed on a double-speed chain", 200, -1, 2.0, 40000, 8000, 0},
      {"keys all at 100 %", 100, 100, 1.0, 10000, 2000, 0},
      {"ramp from 100 % to 300 %", 100, 300, 1.0, ramped, rampedIn, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LTextClip clip;
    clip.length = 10000;
    clip.in = 2000;
    clip.out = 10000;
    clip.chain.speed = c.chainSpeed;
    LEffect* effect = CreateEffect(kEffectTypeSpeedRamp);  // the program's effect class
    auto* ramp = dynamic_cast<LSpeedRampEffect*>(effect);
    ASSERT_NE(ramp, nullptr);
    clip.chain.effects = effect;
    ramp->speed.value = c.from;
    if (c.to >= 0) {
      ramp->speed.SetValueAt(0.0, c.from);
      ramp->speed.SetValueAt(1.0, c.to);
    }
    EXPECT_NEAR(static_cast<double>(clip.GetPlayedLength()), c.length, c.tolerance);
    EXPECT_NEAR(static_cast<double>(clip.GetPlayedOut()), c.length, c.tolerance);
    EXPECT_NEAR(static_cast<double>(clip.GetPlayedIn()), c.in, c.tolerance);
  }
}

}  // namespace

// Shared set-up of the video cache tests: the manager on a scratch folder
// with the test thread as its user-interface thread, frames with chosen
// alpha, and writing a cache id from a list of frame times.
#pragma once

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSources.h"
#include "ScratchFolder.h"
#include "base/threads/ThreadTable.h"
#include "platform/Thread.h"
#include "render/VideoCache.h"
#include "render/VideoCacheWriter.h"

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUiThreadId(PlatformCurrentThreadId());
    cache = LVideoCache::Get();
    ASSERT_NE(cache, nullptr);
    cache->Shutdown();
    cache->SetWorkerCountForTesting(1);
    cache->ResetFolder(folder.Path().c_str());
  }
  void TearDown() override { cache->Shutdown(); }

  std::string CachePath(int id) const { return folder.Native(std::to_string(id) + ".cache"); }
  std::string IndexPath(int id) const { return folder.Native(std::to_string(id) + ".cidx"); }

  ScratchFolder folder;
  LVideoCache* cache = nullptr;
};

// A BGRA32 frame whose colour is a gradient and whose alpha is alphaAt(x, y).
inline void MakeCacheFrame(LVideoFrame& frame, int32_t w, int32_t h, int64_t time,
                           const std::function<uint8_t(int, int)>& alphaAt, int32_t format = kPixelBgra32) {
  frame.Prepare(LImageFormat(format, w, h), time, true);
  frame.buffer.EnsureCpuMemory();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = frame.buffer.GetBits() + y * frame.buffer.stride0;
    for (int32_t x = 0; x < w; ++x) {
      row[4 * x] = static_cast<uint8_t>(x * 4);
      row[4 * x + 1] = static_cast<uint8_t>(y * 4);
      row[4 * x + 2] = 128;
      row[4 * x + 3] = alphaAt(x, y);
    }
  }
}

inline uint8_t Opaque(int, int) { return 255; }

// Writes frames at the times (opaque 32 x 24); finishes complete with the
// end time when given, else leaves the writer to the caller.
inline void WriteCache(int id, const std::vector<int64_t>& times, int32_t endTime) {
  LVideoFormat f;
  f.image.Set(kPixelBgra32, 32, 24);
  LVideoCacheWriter writer(id, kCacheColourJpeg, f, 80);
  ASSERT_FALSE(writer.IsNull());
  LVideoFrame frame;
  for (int64_t t : times) {
    MakeCacheFrame(frame, 32, 24, t, Opaque);
    ASSERT_TRUE(writer.PutFrame(frame));
  }
  if (endTime >= 0) {
    writer.SetDuration(endTime);
    writer.Finish(true);
  }
}

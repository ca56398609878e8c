// Windows Media files open through the program's registrations: the open
// chain's Windows Media slot gives WMV2 pictures and WMA2 sound as
// libavcodec decodes them.
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "Utf.h"
#include "base/threads/SilentProgressSink.h"
#include "main/MediaServices.h"
#include "media/open/MediaOpen.h"
#include "tests/media/FrameChecksums.h"
#include "tests/media/MediaFixtures.h"

namespace {

TEST(WindowsMediaOpen, AWmvOpensThroughTheProgramsChain) {
  program_test::World();
  // Other tests put their own reader tables in; the program's goes back.
  RegisterMediaServices();
  const std::u16string path = U16(MediaFixture("wmv2_wma2.wmv"));
  LSilentProgressSink sink;
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  OpenMediaVideoAndAudio(sink, path.c_str(), &video, &audio);
  ASSERT_FALSE(video->IsNull());
  std::vector<std::string> sums;
  for (LVideoFrame frame; video->ReadFrame(sink, frame, 0);) sums.push_back(FrameSum(frame));
  EXPECT_EQ(sums, FrameSums(MediaFixture("wmv2_wma2.wmv.framemd5")));

  ASSERT_EQ(audio->state, kAudioStateUsable);
  std::ifstream in(MediaFixture("wmv2_wma2.wmv.f32"), std::ios::binary);
  std::vector<float> want;
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) want.push_back(v);
  // The length is the header's until the decode reaches the end, which it
  // does ahead of the reads.
  std::vector<float> got, block(size_t(4096) * audio->channels);
  for (int64_t done = 0; done < audio->GetLength(); done += 4096) {
    int64_t n = std::min<int64_t>(4096, audio->GetLength() - done);
    audio->Read(block.data(), n);
    got.insert(got.end(), block.begin(), block.begin() + n * audio->channels);
  }
  EXPECT_EQ(got, want);

  LFrameSourcePtr alone = OpenMediaVideoSource(sink, path.c_str(), false);
  EXPECT_FALSE(alone->IsNull());
}

}  // namespace

// Block and buffer sizes of the three output back ends, the ring's restart,
// the volume mappings and the session volume hand-back.
#include <cmath>
#include <thread>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/BlockQueueOutput.h"
#include "audio/LoopBufferOutput.h"
#include "audio/RenderRingOutput.h"
#include "audio/SampleRing.h"
#include "audio/SessionVolume.h"
#include "platform/MessageQueue.h"
#include "platform/NullPcmOutput.h"

namespace {

// A tenth of 8000 is 800 frames. A tenth of 96000 would be 9600, so the upper limit of 8192
// applies, and a tenth of 100 would be 10, so the lower limit of 20 does.
TEST(OutputBackEnds, BlockQueueBlocksAreATenthOfASecondWithinLimits) {
  EXPECT_EQ(BlockQueueBlockFrames(8000), 800);
  EXPECT_EQ(BlockQueueBlockFrames(96000), 8192);
  EXPECT_EQ(BlockQueueBlockFrames(100), 20);
  // Meeting indexes mean 64 blocks when the write block is taken, else none.
  EXPECT_EQ(BlockQueueQueuedFrames(5, 5, false, 800), 64 * 800);
  EXPECT_EQ(BlockQueueQueuedFrames(5, 5, true, 800), 0);
  // The index difference 2 - 62 is -60, which wraps around the 64 blocks to 4.
  EXPECT_EQ(BlockQueueQueuedFrames(2, 62, true, 800), 4 * 800);
}

TEST(OutputBackEnds, LoopBufferBlocksAreThirtyMilliseconds) {
  // 44100 * 0.03 is 1323 frames. At 2 channels of 4 bytes that is 10584 bytes a block, and 64
  // blocks make the 677376 byte buffer.
  LLoopBufferSizes s = LoopBufferSizes(44100, 2, true);
  EXPECT_EQ(s.blockFrames, 1323);
  EXPECT_EQ(s.blockBytes, 10584);
  EXPECT_EQ(s.bufferBytes, 677376);
  EXPECT_EQ(LoopBufferSizes(0, 2, true).blockFrames, 0);
  // With the last argument false the rate given is not followed: 48000 would make 1440 frames, yet
  // the count is the one for 44100.
  EXPECT_EQ(LoopBufferSizes(48000, 2, false).blockFrames, 1323);
}

TEST(OutputBackEnds, SampleRingWrapsAndKeepsOneSlotFree) {
  LSampleRing ring;
  ASSERT_TRUE(ring.Allocate(8));
  EXPECT_EQ(ring.capacity, 9);
  float in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, out[10] = {};
  EXPECT_EQ(ring.Push(in, 10), 8);
  EXPECT_EQ(ring.FreeSpace(), 0);
  EXPECT_EQ(ring.Pop(out, 5), 5);
  // Samples 6, 7 and 8 are still queued, so the four new ones go to slot 8 and then slots 0 to 2.
  // The later pop must return 6, 7, 8, 1, 2, 3, 4.
  EXPECT_EQ(ring.Push(in, 4), 4);  // wraps at the end
  EXPECT_EQ(ring.Content(), 7);
  EXPECT_EQ(ring.Pop(out, 10), 7);
  EXPECT_EQ(out[2], 8.0f);
  EXPECT_EQ(out[3], 1.0f);
}

TEST(OutputBackEnds, RingCopiesMoveAtMostOneTurn) {
  float ring[4] = {}, in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, out[10] = {};
  int64_t index = 3;
  RingBufferWrite(ring, 4, &index, in, 2);  // capacity - 1 then 2: wraps to 1
  EXPECT_EQ(index, 1);
  index = 0;
  RingBufferWrite(ring, 4, &index, in, 10);  // one turn, not two and a half
  EXPECT_EQ(index, 0);
  // The first four samples are the ones kept, not the last four.
  EXPECT_EQ(ring[3], 4.0f);
  index = 2;
  RingBufferRead(ring, 4, &index, out, 10);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[4], 0.0f);
  index = 7;  // outside the ring: nothing moves
  RingBufferWrite(ring, 4, &index, in, 1);
  EXPECT_EQ(index, 7);
}

TEST(OutputBackEnds, VolumeMappingsOfTheThreeRoles) {
  LBlockQueueOutput queue;
  // The lowest level leaves a tiny gain here but exactly 0 in the loop buffer output. The ring
  // output reads the level as decibels: 10^(-20/20) is 0.1.
  queue.SetVolume(-127);
  EXPECT_FLOAT_EQ(queue.Gain(), 1.0f / 65535.0f);
  queue.SetVolume(0);
  EXPECT_FLOAT_EQ(queue.Gain(), 65532.0f / 65535.0f);
  LRenderRingOutput ring;
  ring.SetVolume(-20);
  EXPECT_NEAR(ring.Gain(), 0.1f, 1e-6f);
  LLoopBufferOutput loop;
  loop.SetVolume(-127);
  EXPECT_FLOAT_EQ(loop.Gain(), 0.0f);
}

LPcmOutput* OpenNullOutput(const char*) { return new LNullPcmOutput(); }

TEST(OutputBackEnds, LoopBufferMarginGrowsWhenTheDeviceHasPassedIt) {
  // The opener must be in place before Open so that no real device is needed, and it is reset at
  // the end because it outlives this test.
  SetSoundOutputOpener(&OpenNullOutput);
  LLoopBufferOutput loop;
  LSoundDevice device;
  SetDefaultDirectSoundDevice(device);
  loop.SetDevice(device);
  ASSERT_TRUE(loop.Open(LAudioSourceRef(new LFunctionSource(44100, 2, 44100, [](int64_t, int) { return 0.0f; }))));
  EXPECT_EQ(loop.margin, 8192);
  // Nothing queued beyond the margin: nothing to rewind, a wider margin.
  EXPECT_EQ(loop.FramesToRewind(), 0);
  EXPECT_EQ(loop.margin, 12288);
  loop.Close();
  SetSoundOutputOpener(nullptr);
}

struct VolumeRecorder : LSessionVolumeListener {
  void OnSessionVolume(int8_t level) override { levels.push_back(level); }
  std::vector<int8_t> levels;
};

TEST(SessionVolume, ChangesReachTheOwningThreadAsLevelBytes) {
  // Halfway between -127 and 0 is -63.5, and the level byte expected for it is -63.
  EXPECT_EQ(SessionVolumeToLevel(0.5f), -63);
  EXPECT_EQ(SessionVolumeToLevel(0.0f), -127);
  EXPECT_EQ(SessionVolumeToLevel(1.0f), 0);

  LSoundDevice device;
  SetDefaultDirectSoundDevice(device);
  LAudioSessionVolume session(device);
  VolumeRecorder recorder;
  session.SetListener(&recorder);
  std::thread other([&] { session.SetMasterVolume(0.5f); });
  other.join();
  EXPECT_FLOAT_EQ(session.GetMasterVolume(), 0.5f);
  // The volume was set on the other thread, which has already ended. The recorder hears of it when
  // this thread dispatches its own messages.
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  ASSERT_EQ(recorder.levels.size(), 1u);
  EXPECT_EQ(recorder.levels[0], -63);
}

}  // namespace

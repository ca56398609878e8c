// Decoded samples into frames: padded NV12 and I420 copied with the
// decoder's row bytes, YV12 back to I420 order, 16-bit P010 reduced to its
// high bytes, P010 chroma of 8-bit buffers split, and unpadded samples
// wrapped without a copy; time stamps rounded half away from zero.
#include "media/mediafoundation/MfFrameTransfer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frame/VideoFrame.h"
#include "media/mediafoundation/MfRole.h"

namespace {

// A sample over a new memory buffer of n bytes, byte i = fill(i).
template <typename Fill>
void MakeSample(LMfSample* sample, uint32_t n, Fill fill, int64_t time = 0, int64_t duration = 0) {
  LMfMediaBuffer* buffer = MfCreateMemoryBuffer(n);
  ASSERT_NE(buffer, nullptr);
  uint8_t* bytes = nullptr;
  buffer->Lock(&bytes, nullptr, nullptr);
  for (uint32_t i = 0; i < n; ++i) bytes[i] = fill(i);
  buffer->Unlock();
  buffer->SetCurrentLength(n);
  sample->SetBuffer(buffer);
  buffer->Release();
  sample->time = time;
  sample->hasTime = true;
  sample->duration = duration;
}

LMfTransferState State(int32_t format, int32_t w, int32_t h, int32_t W, int32_t H) {
  LMfTransferState state;
  state.frameFormat.SetWithRowBytes(format, w, h, static_cast<uint64_t>(W));
  state.pictureWidth = w;
  state.pictureHeight = h;
  state.decoderWidth = W;
  state.decoderHeight = H;
  return state;
}

TEST(MfFrameTransfer, PaddedNv12IsCopiedWithTheDecodersRowBytes) {
  LMfTransferState state = State(kPixelNv12, 1920, 1080, 1920, 1088);
  LMfSample sample;
  const uint32_t W = 1920, H = 1088;
  // Luma rows carry their row number, chroma rows 200 + theirs.
  MakeSample(&sample, W * H * 3 / 2, [&](uint32_t i) {
    return static_cast<uint8_t>(i < W * H ? (i / W) & 0x7F : 200 + ((i - W * H) / W) % 50);
  }, 4166667, 416667);
  LVideoFrame frame;
  ASSERT_TRUE(CopyFrameFromMemory(&state, &sample, &frame));
  EXPECT_FALSE(state.failed);
  ASSERT_TRUE(frame.IsValid());
  EXPECT_EQ(frame.buffer.width, 1920);
  EXPECT_EQ(frame.buffer.height, 1080);
  EXPECT_EQ(frame.buffer.stride0, 1920u);
  EXPECT_NE(frame.buffer.store->kind, kImageStoreMfBuffer);
  EXPECT_EQ(frame.buffer.GetBits()[1079 * 1920 + 5], 1079 & 0x7F);
  EXPECT_EQ(frame.buffer.GetPlane1Bits()[539 * frame.buffer.stride1 + 7], 200 + 539 % 50);
  EXPECT_EQ(frame.time, 417);           // 416.6667 ms rounds up
  EXPECT_EQ(state.nextFrameTime, 459);  // + (416667 + 5000) / 10000
}

TEST(MfFrameTransfer, Yv12AndPaddedI420ComeOutInI420Order) {
  const uint32_t W = 64, H = 64;
  for (bool yv12 : {false, true}) {
    LMfTransferState state = State(kPixelI420, 64, 48, 64, 64);
    state.swapChroma = yv12;
    LMfSample sample;
    // Luma 10, first chroma plane 20, second 30.
    MakeSample(&sample, W * H * 3 / 2, [&](uint32_t i) {
      return static_cast<uint8_t>(i < W * H ? 10 : i < W * H * 5 / 4 ? 20 : 30);
    });
    LVideoFrame frame;
    ASSERT_TRUE(CopyFrameFromMemory(&state, &sample, &frame));
    ASSERT_TRUE(frame.IsValid());
    EXPECT_EQ(frame.buffer.height, 48);
    EXPECT_EQ(frame.buffer.GetBits()[47 * 64 + 63], 10);
    EXPECT_EQ(frame.buffer.GetPlane1Bits()[23 * frame.buffer.stride1 + 31], yv12 ? 30 : 20) << yv12;
    EXPECT_EQ(frame.buffer.GetPlane2Bits()[23 * frame.buffer.stride2 + 31], yv12 ? 20 : 30) << yv12;
  }
}

TEST(MfFrameTransfer, P010BecomesEightBitI420) {
  const uint32_t W = 64, H = 64;
  LMfTransferState state = State(kPixelI420, 64, 64, 64, 64);
  state.p010ToCpu = true;
  LMfSample sample;
  // 16-bit samples: luma 0x5A40, chroma U 0x3300 and V 0xCC00 interleaved.
  MakeSample(&sample, W * H * 3, [&](uint32_t i) {
    if (i < 2 * W * H) return static_cast<uint8_t>(i % 2 ? 0x5A : 0x40);
    return static_cast<uint8_t>(i % 2 == 0 ? 0 : (i / 2) % 2 ? 0xCC : 0x33);
  }, 0, 400000);
  LVideoFrame frame;
  ASSERT_TRUE(CopyFrameFromMemory(&state, &sample, &frame));
  ASSERT_TRUE(frame.IsValid());
  EXPECT_EQ(frame.buffer.format, kPixelI420);
  EXPECT_EQ(frame.buffer.GetBits()[63 * frame.buffer.stride0 + 63], 0x5A);
  EXPECT_EQ(frame.buffer.GetPlane1Bits()[31 * frame.buffer.stride1 + 31], 0x33);
  EXPECT_EQ(frame.buffer.GetPlane2Bits()[31 * frame.buffer.stride2 + 31], 0xCC);
  EXPECT_EQ(state.nextFrameTime, -1);  // this path leaves it unknown

  // An 8-bit buffer of a P010 type: the interleaved chroma is split.
  LMfSample eight;
  MakeSample(&eight, W * H * 3 / 2, [&](uint32_t i) {
    return static_cast<uint8_t>(i < W * H ? 16 : i % 2 ? 240 : 128);
  });
  ASSERT_TRUE(CopyFrameFromMemory(&state, &eight, &frame));
  EXPECT_EQ(frame.buffer.GetPlane1Bits()[5], 128);
  EXPECT_EQ(frame.buffer.GetPlane2Bits()[5], 240);
}

TEST(MfFrameTransfer, UnpaddedSamplesAreWrappedAndWrongSizesFail) {
  const uint32_t W = 64, H = 64;
  LMfTransferState state = State(kPixelI420, 64, 64, 64, 64);
  state.frameFormat.Set(kPixelI420, 64, 64);
  LMfSample sample;
  MakeSample(&sample, W * H * 3 / 2, [](uint32_t i) { return static_cast<uint8_t>(i); }, -15000);
  uint8_t* decoderBytes = nullptr;
  sample.PeekBuffer()->Lock(&decoderBytes, nullptr, nullptr);
  sample.PeekBuffer()->Unlock();
  LVideoFrame frame;
  ASSERT_TRUE(CopyFrameFromMemory(&state, &sample, &frame));
  ASSERT_TRUE(frame.IsValid());
  EXPECT_EQ(frame.buffer.store->kind, kImageStoreMfBuffer);
  EXPECT_EQ(frame.buffer.GetBits(), decoderBytes);  // the decoder's memory itself
  EXPECT_EQ(frame.time, -2);  // -1.5 ms rounds away from zero

  // A padded sample of the wrong length fails and marks the decoder.
  LMfTransferState padded = State(kPixelI420, 64, 48, 64, 64);
  LMfSample wrong;
  MakeSample(&wrong, 1000, [](uint32_t) { return uint8_t{0}; });
  LVideoFrame other;
  EXPECT_FALSE(CopyFrameFromMemory(&padded, &wrong, &other));
  EXPECT_TRUE(padded.failed);
  // A buffer too short for the frame it would be wrapped as.
  LMfTransferState shortWrap = State(kPixelI420, 64, 64, 64, 64);
  shortWrap.frameFormat.Set(kPixelI420, 64, 64);
  EXPECT_FALSE(CopyFrameFromMemory(&shortWrap, &wrong, &other));
  EXPECT_TRUE(shortWrap.failed);
}

}  // namespace

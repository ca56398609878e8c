/*
 * Turns a decoded sample into a video frame in one of two ways, chosen from the transfer state and
 * the byte length of the locked buffer. Either the rows are copied into an image of the frame's
 * own and the buffer is let go, or the buffer passes to an image store that holds its lock and
 * reference. In the copy path the length also tells the layout, at 3, 2 or 1.5 bytes a pixel of
 * the decoder's frame. Both ways end by stamping the frame's time.
 */
#include "media/mediafoundation/MfFrameTransfer.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/SplitChromaPairs.h"
#include "frame/VideoFrame.h"
#include "media/mediafoundation/MfRole.h"

namespace {

// The decoder's buffer as an image store: locked for the store's life.
class LMfBufferStore final : public LImageStore {
 public:
  // Takes over the caller's reference without adding one, so from here on the caller disposes of
  // the store and must not release the buffer itself.
  explicit LMfBufferStore(LMfMediaBuffer* buffer) : LImageStore(kImageStoreMfBuffer, 1, nullptr), buffer_(buffer) {}
  ~LMfBufferStore() override {
    // The unlock has to come first, since the release may end the buffer. A store whose lock
    // failed skips it.
    if (locked_) buffer_->Unlock();
    buffer_->Release();
  }
  bool Lock(uint32_t* length) {
    locked_ = buffer_->Lock(&data, nullptr, length);
    return locked_ && data;
  }

 private:
  LMfMediaBuffer* buffer_;  // one reference, ours
  bool locked_ = false;
};

// 100-ns units to ms, rounded half away from zero.
int64_t HundredNsToMs(int64_t t) { return t >= 0 ? (t + 5000) / 10000 : -((-t + 5000) / 10000); }

void Stamp(LMfTransferState* state, const LMfSample* sample, LVideoFrame* frame, bool nextTime) {
  frame->time = HundredNsToMs(sample->time);
  // The duration is rounded by itself and added to the rounded start: 333667 for both gives 33 and
  // then 66 ms. -1 stands for no expected time.
  state->nextFrameTime = nextTime && sample->duration > 0 ? frame->time + (sample->duration + 5000) / 10000 : -1;
}

void CopyRows(uint8_t* dst, uint64_t dstStride, const uint8_t* src, uint64_t srcStride, int64_t rows, uint64_t bytes) {
  for (int64_t y = 0; y < rows; ++y) std::memcpy(dst + y * dstStride, src + y * srcStride, bytes);
}

// The copy path. L bytes of the decoder's W x H frame at bytes.
bool CopyFrame(LMfTransferState* state, const uint8_t* bytes, uint64_t length, LVideoFrame* frame) {
  const uint64_t W = static_cast<uint64_t>(state->decoderWidth), H = static_cast<uint64_t>(state->decoderHeight);
  const int64_t w = state->pictureWidth, h = state->pictureHeight, chromaRows = (h + 1) / 2;
  LImageBuffer& image = frame->buffer;
  if (length == 3 * W * H) {
    // 16-bit P010 in CPU memory: the high byte of every sample, as I420.
    image.Allocate(LImageFormat(kPixelI420, static_cast<int32_t>(w), static_cast<int32_t>(h)));
    if (!image.IsValid()) return false;
    uint8_t* y = image.GetBits();
    uint8_t* u = image.GetPlane1Bits();
    uint8_t* v = image.GetPlane2Bits();
    // The samples are little-endian, so the high byte is the odd one, and the low byte is dropped
    // without rounding: 0x80C0 becomes 0x80.
    for (int64_t row = 0; row < h; ++row)
      for (int64_t x = 0; x < w; ++x) y[row * image.stride0 + x] = bytes[row * 2 * W + 2 * x + 1];
    const uint8_t* chroma = bytes + 2 * W * H;
    for (int64_t row = 0; row < chromaRows; ++row)
      for (int64_t x = 0; x < (w + 1) / 2; ++x) {
        // A chroma pair takes four bytes, U before V, which puts the high bytes at 4x + 1 and 4x +
        // 3.
        u[row * image.stride1 + x] = chroma[row * 2 * W + 4 * x + 1];
        v[row * image.stride2 + x] = chroma[row * 2 * W + 4 * x + 3];
      }
    return true;
  }
  if (state->frameFormat.format == kPixelYuy2 && length == 2 * W * H) {
    // Packed 4:2:2 in a padded frame: its rows, two bytes a pixel.
    image.Allocate(state->frameFormat, 2 * W);
    if (!image.IsValid() || !image.GetBits()) return false;
    CopyRows(image.GetBits(), image.stride0, bytes, 2 * W, h, 2 * static_cast<uint64_t>(w));
    return true;
  }
  // The copies below step by W and H alone, so only the exact size may pass: 1920 x 1088 needs
  // 3133440 bytes.
  if (length != W * H * 3 / 2) return false;
  const bool nv12 = state->frameFormat.format == kPixelNv12;
  if (nv12) {
    image.Allocate(state->frameFormat, W, W, 0);
  } else {
    image.Allocate(state->frameFormat, W, W / 2, W / 2);
  }
  if (!image.IsValid() || !image.GetBits()) return false;
  // Rows keep the decoder's full width, which is also the stride asked for above, but only the
  // picture's h rows are taken and the padding rows below them are left out.
  CopyRows(image.GetBits(), image.stride0, bytes, W, h, W);
  const uint8_t* chroma = bytes + W * H;
  if (nv12) {
    // The interleaved chroma plane goes whole, row by row.
    CopyRows(image.GetPlane1Bits(), image.stride1, chroma, W, chromaRows, W);
  } else if (state->p010ToCpu) {
    // The source holds interleaved pairs while the frame has separate planes, so each row of W
    // bytes is split into (w + 1) / 2 values for either plane.
    SplitChromaPairsBest(chroma, image.GetPlane1Bits(), image.GetPlane2Bits(), static_cast<uint32_t>(chromaRows),
                         static_cast<uint64_t>((w + 1) / 2), W, image.stride1, image.stride2);
  } else {
    // IYUV order, or YV12 (V first) with the planes swapped back.
    const uint8_t* first = chroma;
    // A chroma plane is W / 2 by H / 2, a quarter of W * H. The offset uses the decoder's height,
    // since padding rows lie between the planes too.
    const uint8_t* second = chroma + W * H / 4;
    const uint8_t* u = state->swapChroma ? second : first;
    const uint8_t* v = state->swapChroma ? first : second;
    CopyRows(image.GetPlane1Bits(), image.stride1, u, W / 2, chromaRows, W / 2);
    CopyRows(image.GetPlane2Bits(), image.stride2, v, W / 2, chromaRows, W / 2);
  }
  return true;
}

}  // namespace

bool CopyFrameFromMemory(LMfTransferState* state, LMfSample* sample, LVideoFrame* frame) {
  LMfMediaBuffer* buffer = sample ? sample->GetContiguousBuffer() : nullptr;
  if (!buffer) {
    state->failed = true;
    return false;
  }
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!buffer->Lock(&bytes, nullptr, &length) || !bytes) {
    buffer->Release();
    state->failed = true;
    return false;
  }
  const uint64_t W = static_cast<uint64_t>(state->decoderWidth), H = static_cast<uint64_t>(state->decoderHeight);
  bool padded = state->decoderWidth > state->pictureWidth || state->decoderHeight > state->pictureHeight;
  if (state->swapChroma || state->p010ToCpu || length == 3 * W * H || padded) {
    bool ok = CopyFrame(state, bytes, length, frame);
    buffer->Unlock();
    buffer->Release();
    if (!ok) {
      frame->buffer.Reset();
      state->failed = true;
      return false;
    }
    // A sample of 3 bytes a pixel leaves the next-frame time at -1, whatever its duration.
    Stamp(state, sample, frame, length != 3 * W * H);
    return true;
  }
  // The store takes a lock of its own that lasts as long as it does, so this one ends here.
  buffer->Unlock();
  // The wrap: the frame shows the decoder's memory until it lets go of it.
  LMfBufferStore* store = CheckedNew<LMfBufferStore>(buffer);
  if (!store) {
    buffer->Release();
    state->failed = true;
    return false;
  }
  uint32_t wrapped = 0;
  // A buffer shorter than the image would let readers of the frame run past its end.
  if (!store->Lock(&wrapped) || wrapped < state->frameFormat.GetImageSize()) {
    DisposeImageStore(store);
    state->failed = true;
    return false;
  }
  frame->buffer.WrapStore(state->frameFormat, store);
  if (!frame->buffer.IsValid()) state->failed = true;  // still reported as delivered
  Stamp(state, sample, frame, true);
  return true;
}

#include "media/decoders/Dav1dDecoder.h"

#include <dav1d/dav1d.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "frame/ImageStore.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"
#include "media/ffmpeg/FfmpegVideoDecoder.h"

struct LDav1dState {
  Dav1dData pending = {};  // sz > 0 while a packet waits
  Dav1dPicture held = {};  // a picture taken out while a packet waited
  bool haveHeld = false;
  uint8_t* configObus = nullptr;  // of the av1C record
  uint64_t configSize = 0;
};

namespace {

// The frame's store: one reference to the dav1d picture and its plane table.
class LDav1dPictureStore final : public LImageStore {
 public:
  explicit LDav1dPictureStore(Dav1dPicture* picture) : LImageStore(kImageStoreDecodedPicture, 1, nullptr) {
    picture_ = *picture;  // the reference moves into the store
    *picture = {};
    for (int i = 0; i < 3; ++i) planes_[i] = static_cast<uint8_t*>(picture_.data[i]);
    data = reinterpret_cast<uint8_t*>(planes_);
  }
  ~LDav1dPictureStore() override { dav1d_picture_unref(&picture_); }

 private:
  Dav1dPicture picture_ = {};
  uint8_t* planes_[3] = {};
};

}  // namespace

LDav1dDecoder::LDav1dDecoder(const uint8_t* privateData, uint64_t privateSize) {
  state_ = new (std::nothrow) LDav1dState;
  if (!state_) {
    ReportAllocationFailure();
    return;
  }
  // av1C: four bytes of marker, version and profile fields, then OBUs.
  if (privateData && privateSize > 4 && (privateData[0] & 0x80)) {
    state_->configObus = static_cast<uint8_t*>(CheckedMalloc(privateSize - 4));
    if (state_->configObus) {
      std::memcpy(state_->configObus, privateData + 4, privateSize - 4);
      state_->configSize = privateSize - 4;
    }
  }
}

bool LDav1dDecoder::Open() {
  Dav1dSettings settings;
  dav1d_default_settings(&settings);
  if (dav1d_open(&context_, &settings) < 0 || !context_) {
    context_ = nullptr;
    return false;
  }
  if (state_->configSize > 0) {
    Dav1dSequenceHeader header;
    // A record without a usable sequence header is passed over: the
    // stream's own then counts.
    if (dav1d_parse_sequence_header(&header, state_->configObus, state_->configSize) == 0) {
      Dav1dData data = {};
      uint8_t* bytes = dav1d_data_create(&data, state_->configSize);
      if (bytes) {
        std::memcpy(bytes, state_->configObus, state_->configSize);
        if (dav1d_send_data(context_, &data) < 0) dav1d_data_unref(&data);
        dav1d_data_unref(&data);
      }
    }
  }
  return true;
}

LDav1dDecoder::~LDav1dDecoder() {
  if (state_) {
    dav1d_data_unref(&state_->pending);
    if (state_->haveHeld) dav1d_picture_unref(&state_->held);
    CheckedFree(state_->configObus);
    delete state_;
  }
  if (context_) dav1d_close(&context_);
}

bool LDav1dDecoder::SendPending() {
  if (state_->pending.sz == 0) return true;
  int result = dav1d_send_data(context_, &state_->pending);
  if (result == DAV1D_ERR(EAGAIN)) return false;
  if (result < 0) dav1d_data_unref(&state_->pending);
  return true;
}

bool LDav1dDecoder::SendPacket(LMediaPacket* packet) {
  if (!state_ || !packet || !packet->data || packet->size <= 0 || packet->timeBaseDen == 0) return false;
  if (!context_ && !Open()) return false;
  // A packet still waiting goes first; the decoder gives a picture to make
  // room, which the next ReceiveFrame delivers.
  if (!SendPending()) {
    if (state_->haveHeld || dav1d_get_picture(context_, &state_->held) != 0) return false;
    state_->haveHeld = true;
    if (!SendPending()) return false;
  }
  uint8_t* bytes = dav1d_data_create(&state_->pending, static_cast<size_t>(packet->size));
  if (!bytes) return false;
  std::memcpy(bytes, packet->data, static_cast<size_t>(packet->size));
  __int128 ms = static_cast<__int128>(packet->pts == kNoTimestamp ? 0 : packet->pts) * packet->timeBaseNum * 1000 /
                packet->timeBaseDen;
  state_->pending.m.timestamp = ms > INT64_MAX ? INT64_MAX : ms < INT64_MIN ? INT64_MIN : static_cast<int64_t>(ms);
  int result = dav1d_send_data(context_, &state_->pending);
  if (result == DAV1D_ERR(EAGAIN)) return true;  // kept for the next call
  if (result < 0) {
    dav1d_data_unref(&state_->pending);
    return false;
  }
  return true;
}

void LDav1dDecoder::Flush() {
  nextFrameTime_ = -1;
  draining_ = false;
  if (!state_) return;
  dav1d_data_unref(&state_->pending);
  if (state_->haveHeld) dav1d_picture_unref(&state_->held);
  state_->haveHeld = false;
  if (context_) dav1d_flush(context_);
}

bool LDav1dDecoder::ReceiveFrame(LProgressSink* sink, LVideoFrame* frame) {
  if (!context_ || !state_ || !frame || (sink && sink->IsCancelled())) return false;
  Dav1dPicture picture = {};
  for (;;) {
    if (state_->haveHeld) {
      picture = state_->held;
      state_->held = {};
      state_->haveHeld = false;
    } else {
      int result = dav1d_get_picture(context_, &picture);
      if (result == DAV1D_ERR(EAGAIN) && state_->pending.sz > 0 && SendPending()) continue;
      // With frame threads the first ask after data only starts the work;
      // at the end a second ask waits for the held pictures.
      if (result == DAV1D_ERR(EAGAIN) && draining_) result = dav1d_get_picture(context_, &picture);
      if (result != 0) return false;
    }
    SendPending();
    if (picture.p.layout == DAV1D_PIXEL_LAYOUT_I420 && picture.p.bpc == 8) break;
    dav1d_picture_unref(&picture);
  }
  int64_t time = picture.m.timestamp;
  LImageFormat layout(kPixelI420, picture.p.w, picture.p.h);
  layout.planeTable = 1;
  uint64_t lumaStride = static_cast<uint64_t>(picture.stride[0]);
  uint64_t chromaStride = static_cast<uint64_t>(picture.stride[1]);
  LDav1dPictureStore* store = new (std::nothrow) LDav1dPictureStore(&picture);
  if (!store) {
    ReportAllocationFailure();
    dav1d_picture_unref(&picture);
    return false;
  }
  frame->buffer.WrapStoreWithStrides(layout, store, lumaStride, chromaStride, chromaStride);
  frame->time = time;
  frame->flags = 0;
  return frame->buffer.IsValid();
}

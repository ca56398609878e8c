// The video of a Windows Media file: frames show the reader's decoded
// buffers without a copy; bottom-up RGB pictures are flipped by a filter.
#include <algorithm>
#include <new>

#include "base/math/Rational.h"
#include "frame/FrameFilter.h"
#include "frame/ImageFlip.h"
#include "frame/PixelFormat.h"
#include "media/windowsmedia/WmFile.h"
#include "media/windowsmedia/WmSyncReader.h"

namespace {

constexpr uint32_t kImageStoreWmBuffer = 13;

// A decoded sample as an image store: the sample stays alive while a frame
// shows it.
class LWmBufferStore final : public LImageStore {
 public:
  // Takes over the caller's reference without adding one; the destructor gives it back. For planar
  // pictures data points at this object's own planes_ table, not at pixels, so the table must live
  // as long as the store.
  LWmBufferStore(LWmBuffer* buffer, bool planar) : LImageStore(kImageStoreWmBuffer, 1, nullptr), buffer_(buffer) {
    for (int i = 0; i < 3; ++i) planes_[i] = buffer->planes[i];
    data = planar ? reinterpret_cast<uint8_t*>(planes_) : buffer->planes[0];
  }
  ~LWmBufferStore() override { buffer_->Release(); }

 private:
  LWmBuffer* buffer_;
  uint8_t* planes_[3] = {};
};

class LWmVideoSource final : public LFrameSource {
 public:
  explicit LWmVideoSource(LWmFile* file) {
    SetUpWmOutput(&state_, file->videoOutput, file);
    if (state_.notReady) {
      BecomeNull(kFrameNullUnusable);
      format.frameRate = 30.0;
      return;
    }
    double rate = 30.0;
    bool interlaced = false;
    if (!MediaTypeToImageFormat(state_.type, &format.image, &rate, &interlaced, &bottomUp) || !format.image.IsValid()) {
      BecomeNull(kFrameNullUnusable);
      return;
    }
    format.frameRate = rate;
    // Reader times are in 100-ns units and 10000 of them make a millisecond: a duration of
    // 25000000 gives a length of 2500.
    length = state_.duration / 10000;
    // The file's own aspect counts only where the media type left the two terms equal, that is
    // 1:1; another ratio from the type wins.
    if (format.image.aspectNum == format.image.aspectDen && state_.aspectX > 0 && state_.aspectY > 0) {
      LRational aspect{state_.aspectX, state_.aspectY};
      ReduceRational(aspect);
      format.image.SetPixelAspect(aspect);
    }
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    LWmSample sample;
    if (state_.reader->GetNextSample(state_.stream, &sample) != kWmOk) return false;
    const LImageFormat& f = format.image;
    bool planar = IsPlanarPixelFormat(f.format);
    // From here the sample's reference is ours. Until a store has taken it, each early return must
    // release it by hand; a buffer shorter than the packed picture is refused before anything is
    // wrapped.
    if (sample.buffer->length < f.GetPackedSize()) {
      sample.buffer->Release();
      return false;
    }
    LWmBufferStore* store = new (std::nothrow) LWmBufferStore(sample.buffer, planar);
    if (!store) {
      sample.buffer->Release();
      return false;
    }
    LImageFormat layout = f;
    const int64_t* s = sample.buffer->strides;
    // The plane table mark goes on the copy, so format.image stays as it was.
    if (planar) {
      layout.planeTable = 1;
      frame.buffer.WrapStoreWithStrides(layout, store, uint64_t(s[0]), uint64_t(s[1]), uint64_t(s[2]));
    } else {
      frame.buffer.WrapStoreWithStride(layout, store, uint64_t(s[0]));
    }
    // Rounds to the nearest millisecond: 335000 becomes 34, 333667 becomes 33.
    frame.time = (sample.time + 5000) / 10000;
    frame.flags = 0;
    return frame.buffer.IsValid();
  }

  bool Seek(int64_t timeMs) override {
    if (IsNull()) return false;
    // Clamped to the file: -20 ms starts at 0, and a time past the end starts at the duration.
    int64_t start = std::min(state_.duration, std::max<int64_t>(timeMs, 0) * 10000);
    return state_.reader->SetRange(start, 0) == kWmOk;
  }

  bool bottomUp = false;

 private:
  LWmOutputState state_;
};

// Bottom-up pictures turned top-down.
class LWmFlipFilter final : public LFrameFilter {
 public:
  explicit LWmFlipFilter(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {}
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    LImageFlip flip;
    flip.mode = kFlipVertical;
    return flip.ApplyInPlace(frame.buffer) == 0;
  }
};

LFrameSource* NewWmVideoSource(LWmFile* file) {
  if (file->failed || file->videoOutput < 0) return nullptr;
  LWmVideoSource* source = new (std::nothrow) LWmVideoSource(file);
  // A source that turned null is handed back as it is, since it has no picture to flip; nullptr is
  // left for a failed file, one without video, or a failed allocation.
  if (!source || source->IsNull() || !source->bottomUp) return source;
  LFrameSourcePtr held(source);
  return new (std::nothrow) LWmFlipFilter(held);
}

}  // namespace

LFrameSourcePtr OpenWmVideoSource(LWmFile* file) { return LFrameSourcePtr(NewWmVideoSource(file)); }

LFrameSource* OpenWindowsMediaVideo(const char16_t* path, bool* protectedContent) {
  LWmFile* file = new (std::nothrow) LWmFile(path);
  if (!file) return nullptr;
  // Written before the source is built, so the caller learns of protected content even when
  // nullptr comes back.
  if (protectedContent) *protectedContent = file->protectedContent != 0;
  LFrameSource* source = NewWmVideoSource(file);
  file->Release();
  return source;
}

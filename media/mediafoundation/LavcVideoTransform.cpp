/*
 * Wraps a libavcodec video decoder as a transform whose pictures lie in one contiguous block, as
 * Media Foundation samples require. SetInputType opens the decoder and makes a first guess at the
 * output. Decoding threads then call GetBuffer, which lays the planes out in pooled blocks, so
 * ProcessOutput can hand most such pictures on without a copy. Pictures lying elsewhere are copied
 * into a fresh block. The offered layout, size and range follow the decoded pictures: on a
 * difference the picture is put back and the caller must set the output type again. The chroma
 * order chosen there steers later allocations.
 */
#include "media/mediafoundation/LavcVideoTransform.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include "base/containers/CheckedAlloc.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/LavcTransformBase.h"
#include "media/mediafoundation/MfRole.h"

namespace {

struct LDecoderName {
  uint32_t subtype;
  const char* names[2];  // libavcodec decoders, preferred first
};

constexpr LDecoderName kDecoders[] = {
    {MfFourCC("H264"), {"h264", nullptr}},       {MfFourCC("HEVC"), {"hevc", nullptr}},
    {kMfSubtypeMpeg2, {"mpeg2video", nullptr}},  {MfFourCC("MPG1"), {"mpeg1video", nullptr}},
    {MfFourCC("MP4V"), {"mpeg4", nullptr}},      {MfFourCC("M4S2"), {"mpeg4", nullptr}},
    {MfFourCC("VP90"), {"vp9", "libvpx-vp9"}},   {MfFourCC("VP80"), {"vp8", "libvpx"}},
    {MfFourCC("AV01"), {"libdav1d", "av1"}},     {MfFourCC("MJPG"), {"mjpeg", nullptr}},
    {MfFourCC("dvsd"), {"dvvideo", nullptr}},    {MfFourCC("WVC1"), {"vc1", nullptr}},
    {MfFourCC("WMV1"), {"wmv1", nullptr}},       {MfFourCC("WMV2"), {"wmv2", nullptr}},
    {MfFourCC("WMV3"), {"wmv3", nullptr}},
};

// Output families of libavcodec's pixel formats.
enum LLayout : int32_t { kLayoutNone = 0, kLayoutPlanar420, kLayoutNv12, kLayoutP010, kLayoutYuy2 };

// 10-bit planar pictures count as P010 because CopyToBlock converts them. A format without a
// family makes ProcessOutput fail when it differs from what is offered.
LLayout LayoutOf(int format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P: return kLayoutPlanar420;
    case AV_PIX_FMT_NV12: return kLayoutNv12;
    case AV_PIX_FMT_YUV420P10LE: return kLayoutP010;
    case AV_PIX_FMT_YUYV422: return kLayoutYuy2;
    default: return kLayoutNone;
  }
}

// The subtypes a family is offered as, in order.
int32_t OfferedSubtypes(LLayout layout, uint32_t out[3]) {
  // IYUV and I420 both store U before V and YV12 stores V first. All three have the same size, so
  // only the order of the chroma planes separates them.
  switch (layout) {
    case kLayoutPlanar420:
      out[0] = MfFourCC("IYUV");
      out[1] = MfFourCC("I420");
      out[2] = MfFourCC("YV12");
      return 3;
    case kLayoutNv12: out[0] = MfFourCC("NV12"); return 1;
    case kLayoutP010: out[0] = MfFourCC("P010"); return 1;
    case kLayoutYuy2: out[0] = MfFourCC("YUY2"); return 1;
    default: return 0;
  }
}

// JPEG's pictures (the "J" formats, or a full range tag) use all 256 levels.
uint32_t RangeOf(int format, AVColorRange range) {
  // Either sign is enough, since a decoder may use the plain format and mark the full range in the
  // tag alone.
  bool full = format == AV_PIX_FMT_YUVJ420P || range == AVCOL_RANGE_JPEG;
  return full ? kMfRangeFull : kMfRangeLimited;
}

// Rounds up to a multiple of a, for values that are not negative: Align(1080, 16) is 1095 / 16 *
// 16 = 1088.
int64_t Align(int64_t v, int64_t a) { return (v + a - 1) / a * a; }

// The decoder's own memory: one contiguous block, the planes one after the
// other with no gaps. Plane rows follow libavcodec's alignment, less the
// two rows of chroma over-read that H.264 asks for, which stay as slack at
// the end of the block.
struct LBlockLayout {
  int64_t width = 0;  // luma row bytes per sample: the MF frame width
  int64_t height = 0;
  int64_t bytes = 0;  // the frame's bytes
};

// Both the offered type and GetBuffer take their sizes from here. They must agree, or the first
// picture would already force a change of the output type.
LBlockLayout BlockLayoutFor(AVCodecContext* context, int format, int width, int height) {
  int w = width, h = height;
  int align[AV_NUM_DATA_POINTERS] = {};
  avcodec_align_dimensions2(context, &w, &h, align);
  LBlockLayout layout;
  // A multiple of 128 also keeps the half-width chroma rows at a multiple of 64.
  layout.width = Align(w, 128);
  int64_t rows = h;
  // A remainder of 1 or 2 over a multiple of 32 is taken as the over-read rows: 1090 becomes 1088,
  // while 1080 leaves 24 and stays.
  if (rows > 32 && rows % 32 <= 2) rows -= rows % 32;
  layout.height = Align(rows, 2);
  // YUY2 needs two bytes a pixel, 4:2:0 one and a half: 1920 by 1088 gives 3133440 bytes.
  layout.bytes = format == AV_PIX_FMT_YUYV422 ? layout.width * 2 * layout.height : layout.width * layout.height * 3 / 2;
  return layout;
}

// Added to each pooled block and not counted in the frame's bytes. IsOwnBlock subtracts it again
// to find the height of a YUY2 block, so both places must use the same value.
constexpr int64_t kBlockSlack = 4096;

// The frame block handed out as a media buffer: a reference to the decoder's
// frame keeps the block alive while the sample or a frame store holds it.
class LFrameBuffer final : public LMfMediaBuffer {
 public:
  // Takes over the frame and frees it with the buffer. The picture is already in the block, so the
  // current length is the full length from the start.
  LFrameBuffer(AVFrame* frame, uint32_t length) : LMfMediaBuffer(length), frame_(frame) { current_ = length; }
  ~LFrameBuffer() override { av_frame_free(&frame_); }
  bool Lock(uint8_t** data, uint32_t* maxLength, uint32_t* currentLength) override {
    // This is the decoder's own memory, which it may still use as a reference for later pictures;
    // writing to it could damage them.
    if (data) *data = frame_->buf[0]->data;
    if (maxLength) *maxLength = max_;
    if (currentLength) *currentLength = current_;
    return true;
  }
  void Unlock() override {}

 private:
  AVFrame* frame_;
};

class LLavcVideoTransform final : public LLavcTransformBase {
 public:
  LLavcVideoTransform(uint32_t subtype, const AVCodec* codec) : LLavcTransformBase(subtype, codec) {}
  // The decoder goes first: its threads may still ask this object for blocks.
  ~LLavcVideoTransform() override {
    // Freeing the context ends the decoding threads, which use the pool, its lock and swapChroma_.
    // The pointer becomes null, so the base destructor has nothing left to free.
    avcodec_free_context(&context_);
    av_buffer_pool_uninit(&pool_);
  }

  int32_t SetInputType(const LMfMediaType& type) override {
    // The input type can be set once; a context that exists means a decoder is already in use.
    if (type.subtype != subtype_ || context_) return kMfInvalidMediaType;
    context_ = avcodec_alloc_context3(codec_);
    if (!context_ || !queue_.Init()) return kMfFail;
    if (type.UserDataSize()) {
      context_->extradata = static_cast<uint8_t*>(av_mallocz(type.UserDataSize() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!context_->extradata) return kMfFail;
      std::memcpy(context_->extradata, type.UserData(), type.UserDataSize());
      context_->extradata_size = static_cast<int>(type.UserDataSize());
    }
    context_->width = static_cast<int>(type.width);
    context_->height = static_cast<int>(type.height);
    // Times go in and come out in 100 ns units, the unit of the samples.
    context_->pkt_timebase = AVRational{1, 10000000};
    context_->thread_count = GetMfDecoderThreadCount();
    context_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    // GetBuffer is a static function and finds its transform through this pointer, so it must be
    // set before the decoder opens.
    context_->opaque = this;
    // Only decoders with this capability draw into memory supplied by the caller. Pictures from
    // the others fail IsOwnBlock or pass it on their layout alone.
    if (codec_->capabilities & AV_CODEC_CAP_DR1) {
      context_->get_buffer2 = GetBuffer;  // thread-safe: the pool is locked
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      // Where this field exists, libavcodec otherwise passes the callback to the user's thread,
      // which holds back frame threading.
      context_->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    }
    if (avcodec_open2(context_, codec_, nullptr) < 0) {
      // The pointer is null again after this, so another input type can be tried.
      avcodec_free_context(&context_);
      return kMfInvalidMediaType;
    }
    // Until the first picture says otherwise: 4:2:0 planar at the container's size.
    OfferFor(AV_PIX_FMT_YUV420P, static_cast<int>(Align(type.width, 16)), static_cast<int>(Align(type.height, 16)));
    return kMfOk;
  }

  int32_t GetOutputAvailableType(uint32_t index, LMfMediaType* type) override {
    if (!context_) return kMfTypeNotSet;
    uint32_t subtypes[3];
    int32_t count = OfferedSubtypes(offeredLayout_, subtypes);
    // The index runs over the subtypes of the current family, so a planar picture has three types
    // and the others one.
    if (index >= static_cast<uint32_t>(count)) return kMfNoMoreTypes;
    type->subtype = subtypes[index];
    type->width = offeredWidth_;
    type->height = offeredHeight_;
    type->primaries = primaries_;
    type->transfer = transfer_;
    type->nominalRange = offeredRange_;
    return kMfOk;
  }

  int32_t SetOutputType(const LMfMediaType& type) override {
    uint32_t subtypes[3];
    int32_t count = OfferedSubtypes(offeredLayout_, subtypes);
    for (int32_t i = 0; i < count; ++i) {
      if (subtypes[i] != type.subtype) continue;
      current_.CopyFrom(type);
      // The caller's size is replaced by the offered one, because pictures are delivered at the
      // block's size with no scaling.
      current_.width = offeredWidth_;
      current_.height = offeredHeight_;
      outputSet_ = true;
      // Pictures allocated from now on use the chosen chroma order; those already decoded keep
      // theirs, which ProcessOutput checks.
      swapChroma_.store(type.subtype == MfFourCC("YV12"));
      return kMfOk;
    }
    return kMfInvalidMediaType;
  }

  int32_t GetOutputCurrentType(LMfMediaType* type) override {
    if (!outputSet_) return kMfTypeNotSet;
    type->CopyFrom(current_);
    return kMfOk;
  }

  int32_t GetOutputStreamInfo(uint32_t* flags, uint32_t* size) override {
    *flags = kMfProvidesSamples;
    *size = 0;
    return kMfOk;
  }

  int32_t ProcessOutput(LMfSample** sample, uint32_t* status) override {
    *status = 0;
    if (!context_ || !outputSet_) return kMfTypeNotSet;
    AVFrame* frame = nullptr;
    int32_t taken = queue_.Take(context_, &frame);
    if (taken != kMfOk) return taken;
    LBlockLayout block;
    // From here on, wrapped decides both the size reported and who frees the frame.
    bool wrapped = IsOwnBlock(frame, &block);
    LLayout layout = LayoutOf(frame->format);
    // A wrapped picture reports the whole block, padding included, because a reader derives the
    // plane positions from it. A copied one is just made even: 853 becomes 854.
    int64_t width = wrapped ? block.width : Align(frame->width, 2);
    int64_t height = wrapped ? block.height : Align(frame->height, 2);
    uint32_t range = RangeOf(frame->format, frame->color_range);
    // A wrapped planar picture in the other chroma order counts as a change too: its planes cannot
    // be swapped without a copy, and U and V would be exchanged.
    if (layout != offeredLayout_ || width != offeredWidth_ || height != offeredHeight_ || range != offeredRange_ ||
        (wrapped && (layout == kLayoutPlanar420) && IsSwapped(frame) != swapChroma_.load())) {
      if (layout == kLayoutNone) {
        av_frame_free(&frame);
        return kMfFail;  // a picture of a layout the role does not hand out
      }
      offeredLayout_ = layout;
      offeredRange_ = range;
      offeredWidth_ = static_cast<uint32_t>(width);
      offeredHeight_ = static_cast<uint32_t>(height);
      // No output is given until SetOutputType accepts one of the new types. The picture waits at
      // the head of the queue and is examined again then.
      outputSet_ = false;
      queue_.PutBack(frame);
      *status = kMfOutputFormatChange;
      return kMfStreamChange;
    }
    // A wrapped frame belongs to the buffer once that exists. A copied one still belongs to this
    // method and is freed at the end.
    LMfMediaBuffer* buffer = wrapped ? CheckedNew<LFrameBuffer>(frame, static_cast<uint32_t>(block.bytes))
                                     : CopyToBlock(frame, width, height);
    // No buffer was made, so nothing else took over the frame.
    if (wrapped && !buffer) av_frame_free(&frame);
    if (!buffer) return kMfFail;
    LMfSample* out = CheckedNew<LMfSample>();
    if (!out) {
      buffer->Release();
      if (!wrapped) av_frame_free(&frame);
      return kMfFail;
    }
    // Read while the frame is certain to exist, before this method gives up its reference to the
    // buffer.
    int64_t time = frame->best_effort_timestamp;
    out->hasTime = time != AV_NOPTS_VALUE;
    out->time = out->hasTime ? time : 0;
    out->duration = frame->pkt_duration > 0 ? frame->pkt_duration : 0;
    out->SetBuffer(buffer);
    buffer->Release();
    if (!wrapped) av_frame_free(&frame);
    *sample = out;
    return kMfOk;
  }

 private:
  void OfferFor(int format, int width, int height) {
    offeredLayout_ = LayoutOf(format);
    offeredRange_ = RangeOf(format, AVCOL_RANGE_UNSPECIFIED);
    // These families are drawn into our own blocks, so the block's size is offered. 10-bit
    // pictures are copied, and their size only has to be even.
    if (offeredLayout_ == kLayoutPlanar420 || offeredLayout_ == kLayoutNv12 || offeredLayout_ == kLayoutYuy2) {
      LBlockLayout block = BlockLayoutFor(context_, format, width, height);
      offeredWidth_ = static_cast<uint32_t>(block.width);
      offeredHeight_ = static_cast<uint32_t>(block.height);
    } else {
      offeredWidth_ = static_cast<uint32_t>(Align(width, 2));
      offeredHeight_ = static_cast<uint32_t>(Align(height, 2));
    }
  }

  // Planar pictures in YV12 order (V before U).
  static bool IsSwapped(const AVFrame* frame) { return frame->data[2] < frame->data[1]; }

  // Whether the frame lies in one block of ours as the layout rules say.
  static bool IsOwnBlock(const AVFrame* frame, LBlockLayout* block) {
    // Exactly one buffer must hold all planes and the picture must begin at its first byte. A
    // picture whose start was moved, as cropping does, is therefore copied.
    if (!frame->buf[0] || frame->buf[1] || frame->data[0] != frame->buf[0]->data || frame->linesize[0] <= 0)
      return false;
    LLayout layout = LayoutOf(frame->format);
    int64_t w = frame->linesize[0];
    const uint8_t* base = frame->data[0];
    if (layout == kLayoutYuy2) {
      block->width = w / 2;
      // With a single plane no second pointer shows the height, so it is worked out from the
      // buffer size without the slack.
      block->height = static_cast<int64_t>(frame->buf[0]->size - kBlockSlack) / w;
      block->bytes = w * block->height;
      return block->height >= frame->height;
    }
    if (layout != kLayoutPlanar420 && layout != kLayoutNv12) return false;
    bool swapped = layout == kLayoutPlanar420 && IsSwapped(frame);
    // The plane that lies first after the luma, whichever of U and V that is, marks the end of the
    // luma.
    const uint8_t* firstChroma = layout == kLayoutNv12 ? frame->data[1] : swapped ? frame->data[2] : frame->data[1];
    int64_t lumaBytes = firstChroma - base;
    if (lumaBytes <= 0 || lumaBytes % w != 0) return false;
    // The block's height follows from the plane distance: 2088960 bytes of luma in rows of 1920
    // make 1088 rows.
    int64_t h = lumaBytes / w;
    if (layout == kLayoutNv12) {
      if (frame->linesize[1] != w) return false;
    } else {
      const uint8_t* second = swapped ? frame->data[1] : frame->data[2];
      // Chroma rows must be half as long as luma rows, and the second plane must follow the first
      // without a gap, a quarter of the luma size further on.
      if (frame->linesize[1] != w / 2 || frame->linesize[2] != w / 2 || second != firstChroma + lumaBytes / 4)
        return false;
    }
    // The visible picture has to fit inside the block that was found.
    if (h < frame->height || w < frame->width) return false;
    block->width = w;
    block->height = h;
    block->bytes = w * h * 3 / 2;
    return true;
  }

  // Pictures outside our blocks (and 10-bit ones, as P010) are copied into
  // a tight block of even size.
  LMfMediaBuffer* CopyToBlock(const AVFrame* frame, int64_t width, int64_t height) {
    LLayout layout = LayoutOf(frame->format);
    // P010 has two bytes for each luma sample and half as much again for chroma, three bytes a
    // pixel in all.
    int64_t bytes = layout == kLayoutP010 ? width * height * 3 : layout == kLayoutYuy2 ? width * height * 2
                                                                                     : width * height * 3 / 2;
    LMfMediaBuffer* buffer = MfCreateMemoryBuffer(static_cast<uint32_t>(bytes));
    if (!buffer) return nullptr;
    uint8_t* out = nullptr;
    buffer->Lock(&out, nullptr, nullptr);
    // An odd picture is smaller than its even block, so the extra column or row would otherwise
    // hold leftover memory.
    std::memset(out, 0, static_cast<size_t>(bytes));
    // Chroma sizes are rounded up, so an odd width of 853 still has 427 chroma samples a row.
    int w = frame->width, h = frame->height, cw = (w + 1) / 2, ch = (h + 1) / 2;
    if (layout == kLayoutP010) {
      for (int y = 0; y < h; ++y) {
        auto* dst = reinterpret_cast<uint16_t*>(out + y * width * 2);
        auto* src = reinterpret_cast<const uint16_t*>(frame->data[0] + y * frame->linesize[0]);
        // P010 keeps its 10 bits at the top of each 16-bit word: 1023 becomes 65472.
        for (int x = 0; x < w; ++x) dst[x] = static_cast<uint16_t>(src[x] << 6);
      }
      for (int y = 0; y < ch; ++y) {
        // The chroma starts after width * height words of luma. U and V alternate, so a row is as
        // long in bytes as a luma row.
        auto* dst = reinterpret_cast<uint16_t*>(out + width * height * 2 + y * width * 2);
        auto* u = reinterpret_cast<const uint16_t*>(frame->data[1] + y * frame->linesize[1]);
        auto* v = reinterpret_cast<const uint16_t*>(frame->data[2] + y * frame->linesize[2]);
        for (int x = 0; x < cw; ++x) {
          dst[2 * x] = static_cast<uint16_t>(u[x] << 6);
          dst[2 * x + 1] = static_cast<uint16_t>(v[x] << 6);
        }
      }
    } else if (layout == kLayoutYuy2) {
      // Each pixel takes two bytes, and rows are copied one by one because the decoder's row
      // length may differ from the block's.
      for (int y = 0; y < h; ++y) std::memcpy(out + y * width * 2, frame->data[0] + y * frame->linesize[0], w * 2);
    } else if (layout == kLayoutNv12) {
      for (int y = 0; y < h; ++y) std::memcpy(out + y * width, frame->data[0] + y * frame->linesize[0], w);
      for (int y = 0; y < ch; ++y)
        std::memcpy(out + width * height + y * width, frame->data[1] + y * frame->linesize[1], cw * 2);
    } else {
      // The copy writes the planes in the order of the current output type, so unwrapped pictures
      // need no check of their chroma order.
      bool swap = swapChroma_.load();
      for (int y = 0; y < h; ++y) std::memcpy(out + y * width, frame->data[0] + y * frame->linesize[0], w);
      uint8_t* first = out + width * height;
      // Each chroma plane has half the width and half the height, a quarter of the luma bytes.
      uint8_t* second = first + width * height / 4;
      for (int y = 0; y < ch; ++y) {
        std::memcpy(first + y * width / 2, frame->data[swap ? 2 : 1] + y * frame->linesize[swap ? 2 : 1], cw);
        std::memcpy(second + y * width / 2, frame->data[swap ? 1 : 2] + y * frame->linesize[swap ? 1 : 2], cw);
      }
    }
    buffer->Unlock();
    buffer->SetCurrentLength(static_cast<uint32_t>(bytes));
    return buffer;
  }

  // libavcodec's picture allocation (any decoding thread): the planes of
  // one contiguous block from a pool, in the order the output type asks.
  static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags) {
    auto* self = static_cast<LLavcVideoTransform*>(context->opaque);
    LLayout layout = LayoutOf(frame->format);
    // Other formats get libavcodec's own buffers. For 10-bit pictures that costs nothing extra, as
    // they are converted by copying anyway.
    if (layout != kLayoutPlanar420 && layout != kLayoutNv12 && layout != kLayoutYuy2)
      return avcodec_default_get_buffer2(context, frame, flags);
    LBlockLayout block = BlockLayoutFor(context, frame->format, frame->width, frame->height);
    // The reference passes to the frame through buf[0]; when the last one is dropped, the block
    // returns to the pool.
    AVBufferRef* ref = self->TakeBlock(block.bytes + kBlockSlack);
    if (!ref) return AVERROR(ENOMEM);
    uint8_t* base = ref->data;
    frame->buf[0] = ref;
    frame->data[0] = base;
    if (layout == kLayoutYuy2) {
      frame->linesize[0] = static_cast<int>(block.width * 2);
    } else if (layout == kLayoutNv12) {
      frame->linesize[0] = frame->linesize[1] = static_cast<int>(block.width);
      frame->data[1] = base + block.width * block.height;
    } else {
      int64_t luma = block.width * block.height;
      bool swap = self->swapChroma_.load();
      frame->linesize[0] = static_cast<int>(block.width);
      frame->linesize[1] = frame->linesize[2] = static_cast<int>(block.width / 2);
      // With swap set, V (data[2]) comes directly after the luma and U (data[1]) follows it.
      // IsSwapped later recognises the order by comparing these two pointers.
      frame->data[swap ? 2 : 1] = base + luma;
      frame->data[swap ? 1 : 2] = base + luma + luma / 4;
    }
    // libavcodec expects extended_data to be set as well; for video it is the same array as data.
    frame->extended_data = frame->data;
    return 0;
  }

  AVBufferRef* TakeBlock(int64_t bytes) {
    // Several decoding threads can ask for blocks at once, and one may replace the pool while
    // another is using it.
    std::lock_guard<std::mutex> hold(poolLock_);
    // The pool holds blocks of one size, so a new picture size needs a new pool.
    if (!pool_ || poolBytes_ != bytes) {
      av_buffer_pool_uninit(&pool_);  // blocks still out are freed when returned
      pool_ = av_buffer_pool_init(static_cast<size_t>(bytes), nullptr);
      // A size of 0 after a failure matches no request, so the next call tries again.
      poolBytes_ = pool_ ? bytes : 0;
    }
    return pool_ ? av_buffer_pool_get(pool_) : nullptr;
  }

  LLayout offeredLayout_ = kLayoutNone;
  uint32_t offeredWidth_ = 0, offeredHeight_ = 0;
  uint32_t offeredRange_ = kMfRangeLimited;
  uint32_t primaries_ = 0, transfer_ = 0;
  LMfMediaType current_;
  bool outputSet_ = false;
  // Written by SetOutputType and read by GetBuffer on decoding threads, hence atomic.
  std::atomic<bool> swapChroma_{false};
  std::mutex poolLock_;
  AVBufferPool* pool_ = nullptr;
  int64_t poolBytes_ = 0;
};

}  // namespace

LMfTransform* CreateLavcVideoTransform(uint32_t subtype) {
  for (const LDecoderName& entry : kDecoders) {
    if (entry.subtype != subtype) continue;
    for (const char* name : entry.names) {
      if (!name) break;
      // The first name that this libavcodec build contains is taken: for VP90 that is vp9, and
      // libvpx-vp9 only if vp9 is absent. If none is found, the result is null.
      if (const AVCodec* codec = avcodec_find_decoder_by_name(name)) return CheckedNew<LLavcVideoTransform>(subtype, codec);
    }
  }
  return nullptr;
}

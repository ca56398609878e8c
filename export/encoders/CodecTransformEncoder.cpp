/*
 * Encodes I420 frames to VP8, VP9 or AV1 through libavcodec, with times in milliseconds. The
 * constructor chooses and opens the codec. EncodeFrame then sends pictures and ReceivePacket
 * collects packets, to be called until it returns false, since one picture need not give one
 * packet. Drain ends the input, after which only the remaining packets can be collected. LState
 * owns the libavcodec objects and the last time accepted.
 */
#include "export/encoders/CodecTransformEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/math/FrameRate.h"
#include "frame/VideoFrame.h"

// Steps outside 0 to 4 get 65, the same as step 3.
int32_t TransformQualityValue(int32_t step) {
  static constexpr int32_t kValues[5] = {20, 35, 50, 65, 80};
  return step >= 0 && step <= 4 ? kValues[step] : 65;
}

// The pixel shape is the display ratio times height over width: 720x576 shown at 16:9 gives
// 9216:6480, reduced to 64:45. Missing sizes or ratios, and pictures that already match, such as
// 1920x1080 at 16:9, give 1:1.
LRational TransformPixelAspect(const LImageFormat& image) {
  const LRational dar = image.GetDisplayAspectRatio();
  if (dar.numerator <= 0 || dar.denominator <= 0 || image.width <= 0 || image.height <= 0 ||
      int64_t(image.height) * dar.numerator == int64_t(image.width) * dar.denominator)
    return LRational{1, 1};
  LRational par{int32_t(int64_t(dar.numerator) * image.height), int32_t(int64_t(dar.denominator) * image.width)};
  ReduceRational(par);
  // A ratio that still has a term above 255 after reduction is replaced by square pixels.
  if (par.numerator > 255 || par.denominator > 255) return LRational{1, 1};
  return par;
}

struct LCodecTransformEncoder::LState {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  int64_t lastPts = INT64_MIN;
  bool drained = false;

  // The free functions accept null pointers, so this also cleans up after a constructor that
  // returned early.
  ~LState() {
    avcodec_free_context(&context);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
};

namespace {

// Takes the first encoder in the list that this libavcodec build contains, so the order is the
// preference. An unknown kind, or a build with none of them, gives null.
const AVCodec* FindTransform(int32_t kind) {
  const char* const vp8[] = {"libvpx", nullptr};
  const char* const vp9[] = {"libvpx-vp9", nullptr};
  const char* const av1[] = {"libsvtav1", "libaom-av1", "librav1e", nullptr};
  const char* const* names = kind == kTransformVp8 ? vp8 : kind == kTransformVp9 ? vp9 : kind == kTransformAv1 ? av1 : nullptr;
  for (; names && *names; ++names)
    if (const AVCodec* codec = avcodec_find_encoder_by_name(*names)) return codec;
  return nullptr;
}

}  // namespace

LCodecTransformEncoder::LCodecTransformEncoder(int32_t kind, const LVideoFormat& format,
                                               const LEncoderQuality& quality, int32_t gop)
    : s_(std::make_unique<LState>()) {
  const AVCodec* codec = FindTransform(kind);
  const LImageFormat& image = format.image;
  // Odd sizes are refused because the chroma planes of I420 are half as wide and half as high.
  // Every early return here skips the line at the end that clears failed_.
  if (!codec || image.width <= 0 || image.height <= 0 || (image.width & 1) || (image.height & 1)) return;
  s_->context = avcodec_alloc_context3(codec);
  s_->frame = av_frame_alloc();
  s_->packet = av_packet_alloc();
  if (!s_->context || !s_->frame || !s_->packet) return;
  AVCodecContext* c = s_->context;
  LRational rate;
  FpsToTimeBase(format.frameRate > 0.0 ? format.frameRate : 30.0, &rate);
  c->width = image.width;
  c->height = image.height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 1000};  // packets in milliseconds
  // rate is a time base, seconds per frame, so its terms are swapped to give frames per second.
  c->framerate = AVRational{rate.denominator, rate.numerator};
  const LRational aspect = TransformPixelAspect(image);
  c->sample_aspect_ratio = AVRational{aspect.numerator, aspect.denominator};
  c->gop_size = gop >= 1 ? gop : 250;
  // Without B-frames the packets come out in display order.
  c->max_b_frames = 0;
  c->thread_count = 4;
  AVDictionary* options = nullptr;
  if (quality.useQualityScale) {
    // Quality 20..80 onto the encoders' 63..0 quantiser scale.
    const int32_t value = TransformQualityValue(quality.quality);
    // Quality 20 gives 52, 65 gives 27 and 80 gives 19; a lower number means a better picture.
    const int32_t crf = std::clamp(static_cast<int32_t>(std::lround(63.0 - value * 0.55)), 4, 63);
    av_dict_set_int(&options, "crf", crf, 0);
    // For VP9, crf with a zero bit rate selects constant quality; a nonzero rate would act as a
    // limit on it.
    if (kind != kTransformAv1) c->bit_rate = 0;
  } else {
    c->bit_rate = int64_t(std::max(quality.bitrate, 1)) * 1000;
  }
  if (kind == kTransformAv1) {
    if (std::string_view(codec->name) == "libsvtav1") av_dict_set(&options, "preset", "10", 0);
    else av_dict_set(&options, "cpu-used", "8", 0);
  } else {
    av_dict_set(&options, "deadline", "good", 0);
    av_dict_set(&options, "cpu-used", "4", 0);
  }
  // Puts the AV1 sequence header in the context's extradata, where CodecPrivate finds it.
  if (kind == kTransformAv1) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(c, codec, &options);
  // avcodec_open2 leaves options the codec does not know in the dictionary, so it is freed whether
  // or not the open succeeded.
  av_dict_free(&options);
  if (opened < 0) return;
  failed_ = false;
}

LCodecTransformEncoder::~LCodecTransformEncoder() = default;

bool LCodecTransformEncoder::EncodeFrame(const LVideoFrame& frame) {
  if (failed_ || s_->drained) return false;
  const LImageBuffer& b = frame.buffer;
  AVCodecContext* c = s_->context;
  // A frame of the wrong size or format is refused without setting failed_, so later frames can
  // still be encoded.
  if (!b.IsValid() || b.format != kPixelI420 || b.width != c->width || b.height != c->height) return false;
  // A second picture for the same millisecond is not encoded again.
  if (frame.time <= s_->lastPts) return true;
  LImageBuffer& source = const_cast<LImageBuffer&>(b);
  AVFrame* f = s_->frame;
  // The frame only borrows the plane pointers and has no reference-counted buffer.
  // avcodec_send_frame therefore copies the picture, and the caller may reuse its buffer after
  // this call.
  av_frame_unref(f);
  f->format = AV_PIX_FMT_YUV420P;
  f->width = b.width;
  f->height = b.height;
  f->data[0] = source.GetBits();
  f->data[1] = source.GetPlane1Bits();
  f->data[2] = source.GetPlane2Bits();
  f->linesize[0] = int(b.stride0);
  f->linesize[1] = int(b.stride1);
  f->linesize[2] = int(b.stride2);
  if (!f->data[0] || !f->data[1] || !f->data[2]) return false;
  f->pts = frame.time;
  // Also fails when the codec wants its packets collected first. lastPts moves only after success,
  // so the same frame can be sent again once ReceivePacket has emptied the queue.
  if (avcodec_send_frame(c, f) < 0) return false;
  s_->lastPts = frame.time;
  return true;
}

bool LCodecTransformEncoder::Drain() {
  if (failed_) return false;
  // A null frame starts the flush and is sent once only; from then on EncodeFrame refuses
  // pictures.
  if (!s_->drained) avcodec_send_frame(s_->context, nullptr);
  s_->drained = true;
  return true;
}

bool LCodecTransformEncoder::ReceivePacket(LStreamPacket* out) {
  if (failed_) return false;
  av_packet_unref(s_->packet);
  // Any nonzero result gives false, whether the codec needs more input or has reached the end.
  if (avcodec_receive_packet(s_->context, s_->packet) != 0) return false;
  AVPacket* p = s_->packet;
  out->pts = p->pts == AV_NOPTS_VALUE ? kNoPacketTime : p->pts;
  out->dts = p->dts == AV_NOPTS_VALUE ? kNoPacketTime : p->dts;
  out->timeBaseNum = 1;
  out->timeBaseDen = 1000;
  out->flags = (p->flags & AV_PKT_FLAG_KEY) ? kStreamPacketKey : 0;
  // Points into the packet held in LState, so the data is valid only until the next ReceivePacket
  // call or the encoder's destruction.
  out->data = p->data;
  out->size = p->size;
  out->owned = nullptr;
  return true;
}

const uint8_t* LCodecTransformEncoder::CodecPrivate(uint32_t* length) const {
  *length = 0;
  if (failed_ || !s_->context->extradata || s_->context->extradata_size <= 0) return nullptr;
  *length = static_cast<uint32_t>(s_->context->extradata_size);
  // Still owned by the codec context; the pointer must not be freed or used after the encoder is
  // gone.
  return s_->context->extradata;
}

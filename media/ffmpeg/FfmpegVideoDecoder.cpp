/*
 * Decodes compressed packets with libavcodec and hands out pictures that share the decoder's
 * buffers and are not copied. SendPacket feeds the codec, ReceiveFrame takes pictures from it, and
 * Deliver wraps each as an LVideoFrame. When the codec refuses a packet because a picture is
 * waiting, that picture is parked in held_ and goes out first. Drain marks the end of input, after
 * which the remaining pictures can be received; Flush forgets all pending pictures so that
 * decoding can start elsewhere.
 */
#include "media/ffmpeg/FfmpegVideoDecoder.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "media/ffmpeg/FfmpegPackets.h"
#include "frame/ImageStore.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"
#include "media/containers/CodecKinds.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"

namespace {

// The frame's store: a reference of its own to the decoded picture, and the
// table of its three plane addresses.
class LPictureStore final : public LImageStore {
 public:
  // Takes over the picture's reference. The data pointer starts at the table of planes; Deliver
  // redirects it for packed formats.
  explicit LPictureStore(AVFrame* picture)
      : LImageStore(kImageStoreDecodedPicture, 1, nullptr), picture_(picture) {
    for (int i = 0; i < 3; ++i) planes_[i] = picture->data[i];
    data = reinterpret_cast<uint8_t*>(planes_);
  }
  // Gives up this reference alone; the pixel buffers return to the codec's pool once no other
  // reference is left.
  ~LPictureStore() override { GetFfmpegApi()->frameFree(&picture_); }

 private:
  AVFrame* picture_;
  uint8_t* planes_[3] = {};
};

// The pixel format the codec private data promises, so that the output
// format is known before the first picture; -1 when it does not tell.
int32_t PresetPixelFormat(AVCodecID id, const uint8_t* d, uint64_t n) {
  if (!d) return -1;
  // In an avcC record the low five bits of byte 5 count the sequence parameter sets, bytes 6 and 7
  // hold the first one's length and byte 9 its profile. A length of 25 thus needs at least 33
  // bytes in all before the profile is read.
  if (id == AV_CODEC_ID_H264 && n > 7 && (d[5] & 0x1F) != 0 && n >= 8u + ((d[6] << 8) | d[7]) && n > 9) {
    if (d[9] == 110) return AV_PIX_FMT_YUV420P10LE;
    if (d[9] == 122) return AV_PIX_FMT_YUV422P;
    return AV_PIX_FMT_YUV420P;
  }
  // An hvcC record keeps the chroma format in byte 16 and the luma and chroma depths, less 8, in
  // bytes 17 and 18: low bits of 1, 2 and 2 mean 10-bit 4:2:0. Unequal depths and other pairings
  // stay undecided.
  if (id == AV_CODEC_ID_HEVC && n >= 19 && d[0] == 1) {
    int chroma = d[16] & 3, luma = (d[17] & 7) + 8, chromaDepth = (d[18] & 7) + 8;
    if (luma != chromaDepth) return -1;
    if (chroma == 1 && luma == 8) return AV_PIX_FMT_YUV420P;
    if (chroma == 1 && luma == 10) return AV_PIX_FMT_YUV420P10LE;
    if (chroma == 2 && luma == 8) return AV_PIX_FMT_YUV422P;
  }
  return -1;
}

}  // namespace

int32_t MapVideoCodecToFfmpeg(int32_t codec) {
  // Tested before the switch because a predicate, not a single constant, recognises the DV kinds.
  if (IsDvVideoCodec(codec)) return AV_CODEC_ID_DVVIDEO;
  switch (codec) {
    case kVideoCodecH264: return AV_CODEC_ID_H264;
    case kVideoCodecMjpeg: return AV_CODEC_ID_MJPEG;
    case kVideoCodecMp4v:
    case kVideoCodecM4s2: return AV_CODEC_ID_MPEG4;
    case kVideoCodecMpeg2: return AV_CODEC_ID_MPEG2VIDEO;
    case kVideoCodecMpeg1: return AV_CODEC_ID_MPEG1VIDEO;
    case kVideoCodecScreen1: return AV_CODEC_ID_MSS1;
    case kVideoCodecScreen9: return AV_CODEC_ID_MSS2;
    case kVideoCodecVc1: return AV_CODEC_ID_VC1;
    case kVideoCodecWmv1: return AV_CODEC_ID_WMV1;
    case kVideoCodecWmv2: return AV_CODEC_ID_WMV2;
    case kVideoCodecWmv3: return AV_CODEC_ID_WMV3;
    case kVideoCodecHevc: return AV_CODEC_ID_HEVC;
    case kVideoCodecVp9: return AV_CODEC_ID_VP9;
    case kVideoCodecAv1: return AV_CODEC_ID_AV1;
    case kVideoCodecProRes: return AV_CODEC_ID_PRORES;
    // The constructor looks up only positive ids, so 0 ends in a failed decoder.
    default: return 0;
  }
}

int32_t MapFfmpegPixelFormat(int32_t format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P: return kPixelI420;
    case AV_PIX_FMT_YUYV422: return 10;
    case AV_PIX_FMT_RGB24: return 6;
    case AV_PIX_FMT_BGR24: return 1;
    case AV_PIX_FMT_YUVJ420P: return kPixelI420Full;
    case AV_PIX_FMT_RGBA: return 5;
    case AV_PIX_FMT_BGRA: return 0;
    case AV_PIX_FMT_RGB565LE: return 2;
    case AV_PIX_FMT_RGB555LE: return 4;
    // Without a requested output format, a context whose pixel format is 10-bit 4:2:0 maps to -1
    // here, and the constructor ends with failed_ set.
    default: return -1;
  }
}

LFfmpegVideoDecoder::LFfmpegVideoDecoder(int32_t codecId, int32_t width, int32_t height, const uint8_t* privateData,
                                         uint64_t privateSize, int32_t outputFormat)
    : outputFormat_(outputFormat) {
  if (!EnsureFfmpegLoaded()) return;
  api_ = GetFfmpegApi();
  // Checked once here, so the later methods can call these entries without testing each.
  if (!api_->sendPacket || !api_->receiveFrame || !api_->flushBuffers || !api_->packetUnref || !api_->frameUnref ||
      !api_->frameClone || !api_->packetAlloc || !api_->packetFree)
    return;
  AVCodecID id = static_cast<AVCodecID>(codecId);
  const AVCodec* codec = codecId > 0 ? api_->findDecoder(id) : nullptr;
  if (!codec) return;
  context_ = api_->allocContext(codec);
  if (!context_) return;
  // Has to come before the codec is opened, since its initialisation reads the extradata.
  if (!SetFfmpegExtradata(context_, privateData, privateSize)) return;
  int32_t preset = PresetPixelFormat(id, privateData, privateSize);
  if (preset >= 0) context_->pix_fmt = static_cast<AVPixelFormat>(preset);
  context_->width = width;
  context_->height = height;
  context_->thread_count = ChooseCodecThreadCount(codecId);
  if (OpenCodecContext(context_, codec) < 0) return;
  picture_ = api_->frameAlloc();
  packet_ = api_->packetAlloc();
  if (!picture_ || !packet_) return;
  // A format requested by the caller is kept; only -1 asks for one derived from the context.
  if (outputFormat_ == -1 && context_->pix_fmt != AV_PIX_FMT_NONE) outputFormat_ = MapFfmpegPixelFormat(context_->pix_fmt);
  // libavcodec tells VP9 and AV1 formats only at the first picture; those
  // decoders promise 4:2:0 and refuse other pictures at delivery.
  if (outputFormat_ == -1 && context_->pix_fmt == AV_PIX_FMT_NONE && preset < 0 &&
      (id == AV_CODEC_ID_VP9 || id == AV_CODEC_ID_AV1 || id == AV_CODEC_ID_MPEG4 || id == AV_CODEC_ID_H264 ||
       id == AV_CODEC_ID_HEVC))
    outputFormat_ = kPixelI420;
  failed_ = outputFormat_ == -1;
}

LFfmpegVideoDecoder::~LFfmpegVideoDecoder() {
  // Without the library nothing was allocated. The free calls accept pointers that are still null,
  // as after a constructor that stopped halfway.
  if (!api_) return;
  api_->frameFree(&held_);
  api_->frameFree(&picture_);
  api_->packetFree(&packet_);
  FreeCodecContext(&context_);  // frees the extradata too
}

int64_t LFfmpegVideoDecoder::ToMs(int64_t stamp) const {
  // An unset stamp reads as 0 ms, and without a time base the stamp passes unchanged.
  if (stamp == AV_NOPTS_VALUE || timeBaseDen_ == 0) return stamp == AV_NOPTS_VALUE ? 0 : stamp;
  // The product can exceed 64 bits, so it is formed in 128 and clamped afterwards. A stamp of
  // 183003 at 1/90000 gives 2033, the fraction cut off.
  __int128 v = static_cast<__int128>(stamp) * timeBaseNum_ * 1000 / timeBaseDen_;
  return v > INT64_MAX ? INT64_MAX : v < INT64_MIN ? INT64_MIN : static_cast<int64_t>(v);
}

bool LFfmpegVideoDecoder::SendPacket(LMediaPacket* packet) {
  if (failed_ || !packet || packet->timeBaseDen == 0) return false;
  // The first packet sets the time base for all later stamps, and Flush keeps it, so the packets
  // must share one base.
  if (timeBaseNum_ == 0) {
    timeBaseNum_ = packet->timeBaseNum;
    timeBaseDen_ = packet->timeBaseDen;
  }
  if (!FillFfmpegPacket(packet_, *packet, &padded_)) return false;
  int result = api_->sendPacket(context_, packet_);
  // Only one picture can be parked. With held_ already taken the packet is refused, and the caller
  // has to receive a picture before sending it again.
  if (result == AVERROR(EAGAIN) && !held_) {
    // A picture is waiting to be taken: keep it, then the packet goes in.
    held_ = api_->frameAlloc();
    if (!held_ || api_->receiveFrame(context_, held_) < 0) {
      api_->frameFree(&held_);
      return false;
    }
    result = api_->sendPacket(context_, packet_);
  }
  // Clears the packet's pointer into padded_, whose buffer the next call may overwrite or replace.
  api_->packetUnref(packet_);
  return result >= 0;
}

// Only sets a mark; ReceiveFrame sends the end of input, after any held picture has gone out.
void LFfmpegVideoDecoder::Drain() { draining_ = true; }

void LFfmpegVideoDecoder::Flush() {
  draining_ = false;
  drainSent_ = false;
  nextFrameTime_ = -1;
  if (!api_) return;
  // Also sets held_ to null, so a picture from before the flush cannot be delivered after it.
  api_->frameFree(&held_);
  // Takes the codec out of its drained state too, so it accepts packets again.
  if (context_) api_->flushBuffers(context_);
}

bool LFfmpegVideoDecoder::ReceiveFrame(LProgressSink*, LVideoFrame* frame) {
  if (failed_ || !frame) return false;
  // The held picture left the codec earlier than any still inside, so it must go first to keep the
  // order.
  if (held_) {
    bool ok = Deliver(held_, frame);
    api_->frameFree(&held_);
    return ok;
  }
  if (draining_ && !drainSent_) {
    // The null packet that ends the input is sent once; after that the codec only gives out what
    // it still holds.
    drainSent_ = true;
    api_->sendPacket(context_, nullptr);
  }
  // A negative result covers the need for more packets, the end of the stream and errors alike.
  if (api_->receiveFrame(context_, picture_) < 0) return false;
  bool ok = Deliver(picture_, frame);
  api_->frameUnref(picture_);
  return ok;
}

bool LFfmpegVideoDecoder::Deliver(AVFrame* picture, LVideoFrame* frame) {
  int32_t format = MapFfmpegPixelFormat(picture->format);
  // Bottom-up pictures (raw video) are not delivered: frames run top-down.
  bool bottomUp = picture->linesize[0] < 0 || (IsPlanarPixelFormat(format) && (picture->linesize[1] < 0 || picture->linesize[2] < 0));
  if (format < 0 || bottomUp || picture->width <= 0 || picture->height <= 0) {
    nextFrameTime_ = -1;
    return false;
  }
  // A new reference to the same pixels, so ReceiveFrame can release its picture while the frame is
  // still in use.
  AVFrame* reference = api_->frameClone(picture);
  if (!reference) {
    ReportAllocationFailure();
    return false;
  }
  int64_t time = ToMs(picture->best_effort_timestamp);
  int64_t duration = picture->pkt_duration;
  // At 1/90000 a picture at 2000 ms lasting 3003 ticks expects the next at 2033; an unknown
  // duration gives -1.
  nextFrameTime_ = duration > 0 && timeBaseDen_ != 0 ? time + ToMs(duration) : -1;

  LImageFormat layout(format, picture->width, picture->height);
  // From here the store owns the reference; if it cannot be made, the reference is still ours to
  // free.
  LPictureStore* store = new (std::nothrow) LPictureStore(reference);
  if (!store) {
    ReportAllocationFailure();
    api_->frameFree(&reference);
    return false;
  }
  if (IsPlanarPixelFormat(format)) {
    // The strides are passed on because libavcodec pads its rows, so they cannot be derived from
    // the width.
    layout.planeTable = 1;
    frame->buffer.WrapStoreWithStrides(layout, store, reference->linesize[0], reference->linesize[1],
                                       reference->linesize[2]);
  } else {
    // A packed picture has one plane, so the store points at its pixels and not at the plane
    // table.
    store->data = reference->data[0];
    frame->buffer.WrapStoreWithStride(layout, store, static_cast<uint64_t>(reference->linesize[0]));
  }
  frame->time = time;
  frame->flags = 0;
  return frame->buffer.IsValid();
}

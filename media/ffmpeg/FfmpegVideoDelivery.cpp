// The video side of the FFmpeg reader's delivery: packets from the file into
// the two queues, decoding with a smooth time line, frames handed out with
// their own reference to the picture, and the frame-exact seek.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/containers/CheckedAlloc.h"
#include "frame/AvPixelFormat.h"
#include "frame/PixelFormat.h"
#include "frame/ImageStore.h"
#include "frame/VideoFrame.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "media/ffmpeg/FfmpegTime.h"

namespace {

constexpr int64_t kTenSeconds = 10000000;
// Video decoding waits while the audio ring has less room than this, so that
// audio read alongside is never overrun.
constexpr int64_t kRingReserveBytes = 1152000;

// A decoded picture kept alive while an image store refers to it: the frame
// is a new reference, so the decoder's next picture never reuses its memory.
class LDecodedPicture final : public LMemoryHolder {
 public:
  explicit LDecodedPicture(AVFrame* frame) : frame_(frame) {}
  void AddRef() override { refs_.fetch_add(1); }
  void Release() override {
    if (refs_.fetch_sub(1) == 1) {
      GetFfmpegApi()->frameFree(&frame_);
      delete this;
    }
  }
  AVFrame* frame() const { return frame_; }

 private:
  AVFrame* frame_;
  std::atomic<int32_t> refs_{1};
};

bool IsMatroska(const AVFormatContext* format) {
  return format->iformat && format->iformat->name && std::strncmp(format->iformat->name, "matroska", 8) == 0;
}

}  // namespace

bool LFFmpegMediaReader::ReadNextPacket() {
  const LFfmpegApi* api = GetFfmpegApi();
  std::lock_guard<std::mutex> hold(readLock_);
  if (endOfFile_ || !format_) return false;
  AVPacket* packet = api->packetAlloc();
  if (!packet) {
    endOfFile_ = true;
    return false;
  }
  int result = api->readFrame(format_, packet);
  if (result == AVERROR(EAGAIN)) {
    api->packetFree(&packet);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
  }
  if (result < 0) {
    api->packetFree(&packet);
    endOfFile_ = true;
    return false;
  }
  // Packets of streams nobody decodes are not kept.
  if (videoStream_ >= 0 && packet->stream_index == videoStream_) videoQueue_.Push(packet);
  else if (audioStream_ >= 0 && packet->stream_index == audioStream_) audioQueue_.Push(packet);
  else api->packetFree(&packet);
  return true;
}

int64_t LFFmpegMediaReader::StampFrame(AVFrame* frame) {
  AVStream* stream = format_->streams[videoStream_];
  AVRational base = stream->time_base;
  int64_t t = frame->best_effort_timestamp != kFfmpegNoTime ? frame->best_effort_timestamp : frame->pts;
  int64_t us;
  if (t != kFfmpegNoTime) {
    us = RescaleTime(t, base, kMicroseconds) + videoTimeOffset_;
    // A first picture far from zero (a recording's clock) starts the stream.
    if (!firstFrameChecked_) {
      firstFrameChecked_ = true;
      if (std::llabs(us) > kTenSeconds) {
        videoTimeOffset_ -= us;
        us = 0;
      }
    }
    // A time line that jumps (a transport stream's clock restarting)
    // continues where it was.
    if (expectedTime_ != kFfmpegNoTime && lastTime_ != kFfmpegNoTime) {
      int64_t allowance = kTenSeconds;
      if (!IsMatroska(format_)) {
        AVRational rate = stream->r_frame_rate;
        allowance = rate.num > 0 ? int64_t{rate.den} * 3000000 / rate.num : 1;
      }
      if (us - expectedTime_ < -kTenSeconds || us + allowance < lastTime_) {
        int64_t jump = us - expectedTime_;
        videoTimeOffset_ -= jump;
        us -= jump;
      }
    }
  } else if (expectedTime_ != kFfmpegNoTime) {
    us = expectedTime_;
  } else {
    us = targetMs_ * 1000;
  }
  firstFrameChecked_ = true;
  lastTime_ = us;
  int64_t step = frame->pkt_duration > 0 ? RescaleTime(frame->pkt_duration, base, kMicroseconds) : 0;
  if (step <= 0 && stream->r_frame_rate.num > 0) step = int64_t{stream->r_frame_rate.den} * 1000000 / stream->r_frame_rate.num;
  expectedTime_ = us + (step > 0 ? step : 0);
  // Milliseconds rounded up, so a frame's time never lies before its start.
  return us >= 0 ? (us + 999) / 1000 : -((-us) / 1000);
}

bool LFFmpegMediaReader::DecodeNextFrame() {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!video_ || !decoded_ || videoEnded_) return false;
  api->frameUnref(decoded_);
  AVRational base = format_->streams[videoStream_]->time_base;
  for (;;) {
    if (deinterlacer_.IsBuilt()) {
      int pulled = deinterlacer_.Pull(decoded_);
      if (pulled >= 0) {
        decodedMs_ = StampFrame(decoded_);
        return true;
      }
      if (pulled != AVERROR(EAGAIN)) {
        videoEnded_ = true;
        return false;
      }
    }
    int result = api->receiveFrame(video_, decoded_);
    if (result >= 0) {
      if (deinterlaceAllowed_ && (decoded_->interlaced_frame || deinterlacer_.IsBuilt())) {
        if (deinterlacer_.Push(decoded_, base)) {
          api->frameUnref(decoded_);
          continue;
        }
        // Handed out as decoded from here on.
        deinterlaceAllowed_ = false;
        deinterlacer_.Reset();
      }
      decodedMs_ = StampFrame(decoded_);
      return true;
    }
    if (result == AVERROR_EOF && deinterlacer_.IsBuilt() && !deinterlacerFlushed_) {
      deinterlacerFlushed_ = true;
      deinterlacer_.Push(nullptr, base);
      continue;
    }
    if (result != AVERROR(EAGAIN)) {
      videoEnded_ = true;
      return false;
    }
    if (audioStream_ >= 0 && ring_.IsCreated() && ring_.FreeBytes() < kRingReserveBytes) return false;
    if (AVPacket* packet = videoQueue_.Pop()) {
      if (skipToKeyFrame_ && !(packet->flags & AV_PKT_FLAG_KEY)) {
        ++skippedPackets_;
        api->packetFree(&packet);
        continue;
      }
      skipToKeyFrame_ = false;
      // A packet the decoder refuses ends only that packet.
      api->sendPacket(video_, packet);
      api->packetFree(&packet);
      continue;
    }
    if (ReadNextPacket()) continue;
    if (drainSent_) {
      videoEnded_ = true;
      return false;
    }
    api->sendPacket(video_, nullptr);
    drainSent_ = true;
  }
}

bool LFFmpegMediaReader::WrapFrame(AVFrame* source, int64_t ms, LVideoFrame& out) {
  const LFfmpegApi* api = GetFfmpegApi();
  LImageFormat format = output_.image;
  if (source->width < 1 || source->height < 1 || source->format < 0) return false;
  int32_t mapped = AvToPixelFormat(source->format);
  bool planar = IsPlanarPixelFormat(static_cast<LPixelFormat>(format.format));
  bool direct = mapped == format.format && source->width == format.width && source->height == format.height &&
                source->linesize[0] > 0 && (!planar || (source->linesize[1] > 0 && source->linesize[2] > 0)) &&
                video_->codec_id != AV_CODEC_ID_RAWVIDEO;
  out.buffer.Reset();
  if (direct) {
    AVFrame* clone = api->frameClone(source);
    if (!clone) return false;
    LDecodedPicture* picture = CheckedNew<LDecodedPicture>(clone);
    if (!picture) {
      api->frameFree(&clone);
      return false;
    }
    LImageStore* store;
    if (planar) {
      // The store's data is the frame's own table of plane pointers.
      format.planeTable = 1;
      store = NewImageHeldMemory(picture, reinterpret_cast<uint8_t*>(clone->data));
      if (store)
        out.buffer.WrapStoreWithStrides(format, store, uint64_t(clone->linesize[0]), uint64_t(clone->linesize[1]),
                                        uint64_t(clone->linesize[2]));
    } else {
      store = NewImageHeldMemory(picture, clone->data[0]);
      if (store) out.buffer.WrapStoreWithStride(format, store, uint64_t(clone->linesize[0]));
    }
    picture->Release();
    if (!out.buffer.IsValid()) return false;
  } else {
    // Converted into memory of the frame's own, rows upright whatever the
    // source's row order.
    if (!scaler_ || scalerSourceFormat_ != source->format || scalerWidth_ != source->width ||
        scalerHeight_ != source->height) {
      FreeSwsContext(scaler_);
      scaler_ = CreateSwsContext(source->width, source->height, source->format, format.width, format.height,
                                 PixelFormatToAv(format.format), SWS_BICUBIC);
      scalerSourceFormat_ = source->format;
      scalerWidth_ = source->width;
      scalerHeight_ = source->height;
      if (!scaler_) return false;
    }
    format.planeTable = 0;
    out.buffer.Allocate(format);
    if (!out.buffer.IsValid() || !out.buffer.GetBits()) return false;
    uint8_t* planes[4] = {out.buffer.GetBits(), planar ? out.buffer.GetPlane1Bits() : nullptr,
                          planar ? out.buffer.GetPlane2Bits() : nullptr, nullptr};
    int strides[4] = {int(out.buffer.stride0), int(out.buffer.stride1), int(out.buffer.stride2), 0};
    if (api->swsScale(static_cast<SwsContext*>(scaler_), source->data, source->linesize, 0, source->height, planes,
                      strides) <= 0)
      return false;
  }
  out.time = ms;
  out.flags = 0;
  return true;
}

bool LFFmpegMediaReader::ReadVideoFrame(LVideoFrame& frame) {
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  const LFfmpegApi* api = GetFfmpegApi();
  if (!video_ || !decoded_ || videoStream_ < 0 || !api->delivers) return false;
  if (hold_) {
    // After a seek: A is the last picture at or before the target, B the
    // first after it.
    while (!haveB_ && DecodeNextFrame()) {
      if (decodedMs_ <= targetMs_) {
        api->frameUnref(heldA_);
        api->frameRef(heldA_, decoded_);
        heldAMs_ = decodedMs_;
        haveA_ = true;
      } else {
        api->frameRef(heldB_, decoded_);
        heldBMs_ = decodedMs_;
        haveB_ = true;
      }
    }
    api->frameUnref(decoded_);
    if (haveA_) {
      haveA_ = false;
      bool ok = WrapFrame(heldA_, heldAMs_, frame);
      api->frameUnref(heldA_);
      if (!haveB_) hold_ = false;
      return ok;
    }
    hold_ = false;
    if (!haveB_) return false;
    haveB_ = false;
    bool ok = WrapFrame(heldB_, heldBMs_, frame);
    api->frameUnref(heldB_);
    return ok;
  }
  if (!DecodeNextFrame()) return false;
  bool ok = WrapFrame(decoded_, decodedMs_, frame);
  api->frameUnref(decoded_);
  return ok;
}

void LFFmpegMediaReader::ResetAfterFileSeek() {
  const LFfmpegApi* api = GetFfmpegApi();
  ++fileSeeks_;
  videoQueue_.Clear();
  audioQueue_.Clear();
  endOfFile_ = false;
  drainSent_ = false;
  lastTime_ = expectedTime_ = kFfmpegNoTime;
  audioLast_ = audioExpected_ = kFfmpegNoTime;
  firstAudioHandled_ = false;
  samplesToSkip_ = 0;
  silenceOwed_ = 0;
  if (video_) api->flushBuffers(video_);
  deinterlacer_.Reset();
  deinterlacerFlushed_ = false;
  if (audio_) {
    api->flushBuffers(audio_);
    audioDrainSent_ = false;
    ring_.Clear();
  }
}

bool LFFmpegMediaReader::SeekToKeyFrame(int64_t target, int64_t limit) {
  // A format whose index is found by searching the file (a transport
  // stream's) lands on any picture, often one that needs earlier ones:
  // decoding from it loses the pictures up to the next key frame. The seek
  // goes back further until the first key frame read is presented at or
  // before the limit, or the file's start is reached.
  const LFfmpegApi* api = GetFfmpegApi();
  AVStream* stream = format_->streams[videoStream_];
  int64_t second = std::max<int64_t>(RescaleTime(1000000, kMicroseconds, stream->time_base), 1);
  int64_t back = 0;
  for (int attempt = 0;; ++attempt) {
    bool last = attempt >= 5;
    int64_t at = last ? INT64_MIN / 2 : target - back;
    if (api->seekFrame(format_, videoStream_, at, AVSEEK_FLAG_BACKWARD) < 0) {
      if (attempt == 0) return false;
      if (last) return false;
      back = INT64_MAX / 4;
      continue;
    }
    // The image demuxer reads its one picture from the file's start, which
    // its seek leaves where the first read ended.
    if (IsSinglePictureFile(format_, videoStream_) && format_->pb && api->ioSeek) api->ioSeek(format_->pb, 0, SEEK_SET);
    ResetAfterFileSeek();
    if (last) return true;
    const AVPacket* key = nullptr;
    while (!(key = videoQueue_.DropToKeyFrame()) && ReadNextPacket()) {
    }
    // No key frame up to the end: the search landed after the last one.
    int64_t keyTime = key ? (key->pts != kFfmpegNoTime ? key->pts : key->dts) : limit + 1;
    if (keyTime == kFfmpegNoTime || keyTime <= limit) return true;
    back = back ? back * 2 : second;
  }
}

bool LFFmpegMediaReader::Seek(int64_t ms) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!format_ || !api->delivers) return false;
  if (format_->iformat && format_->iformat->name && std::strcmp(format_->iformat->name, "swf") == 0) return false;
  if (videoStream_ < 0 || !video_) return SeekAudioOnly(ms);
  // The image demuxer refuses times past its one picture, which shows at
  // every time.
  if (ms < 0 || IsSinglePictureFile(format_, videoStream_)) ms = 0;
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  AVStream* stream = format_->streams[videoStream_];
  AVRational base = stream->time_base;
  int64_t offset = RescaleTime(videoTimeOffset_, kMicroseconds, base);
  int64_t h = RescaleTime(ms * 1000, kMicroseconds, base, AV_ROUND_ZERO) - offset;
  if (h < 0) h = 0;
  int64_t e = ring_.IsCreated() && audioRate_ > 0 ? ms * audioRate_ / 1000 : 0;

  int64_t target = h;
  int keyForH = -1;
  if (api->indexCount(stream) >= 2) {
    // Before the first key frame there is nothing to decode from.
    int count = api->indexCount(stream);
    const AVIndexEntry* firstKey = nullptr;
    for (int i = 0; i < count && !firstKey; ++i) {
      const AVIndexEntry* entry = api->indexEntry(stream, i);
      if (entry && (entry->flags & AVINDEX_KEYFRAME)) firstKey = entry;
    }
    if (!firstKey) return false;
    if (h < firstKey->timestamp) h = firstKey->timestamp;
    keyForH = api->indexSearch(stream, h, AVSEEK_FLAG_BACKWARD);
    if (keyForH < 0) return false;
    const AVIndexEntry* key = api->indexEntry(stream, keyForH);
    int64_t keyMs = RescaleTime(key->timestamp + offset, base, kMilliseconds);
    target = key && std::llabs(keyMs - ms) <= 1000 ? key->timestamp : h;
  }

  // A forward seek inside the key-frame interval being decoded decodes on.
  bool near = false;
  if (keyForH >= 0 && lastTime_ != kFfmpegNoTime && !drainSent_ && !videoEnded_ && e >= framesHandedOut_ &&
      !(haveB_ && heldBMs_ > ms)) {
    int64_t t = RescaleTime(lastTime_, kMicroseconds, base) - offset;
    near = t < h && api->indexSearch(stream, t, AVSEEK_FLAG_BACKWARD) == keyForH;
  }
  if (near) {
    if (haveB_) {
      // The picture after the old target is now at or before the new one.
      AVFrame* swap = heldA_;
      heldA_ = heldB_;
      heldB_ = swap;
      api->frameUnref(heldB_);
      heldAMs_ = heldBMs_;
      haveA_ = true;
      haveB_ = false;
    }
    if (audioChannels_ > 0) {
      int64_t skip = (e - framesHandedOut_) * audioChannels_;
      float scratch[8192];
      while (skip > 0) {
        int64_t got = ring_.Read(scratch, std::min<int64_t>(skip, 8192));
        if (got <= 0) break;
        skip -= got;
      }
      samplesToSkip_ += skip;
    }
  } else {
    if (!SeekToKeyFrame(target, h)) return false;
    api->frameUnref(heldA_);
    api->frameUnref(heldB_);
    haveA_ = haveB_ = false;
    int64_t targetUs = RescaleTime(target + offset, base, kMicroseconds);
    seekPositionUs_ = targetUs;
    if (audioChannels_ > 0 && ms * 1000 > targetUs)
      samplesToSkip_ = (ms * 1000 - targetUs) * audioChannels_ * audioRate_ / 1000000;
  }
  hold_ = true;
  targetMs_ = ms;
  framesHandedOut_ = e;
  videoEnded_ = false;
  audioEnded_ = false;
  audioCorrection_ = 0;
  return true;
}

bool LFFmpegMediaReader::SeekAudioOnly(int64_t ms) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (audioStream_ < 0 || !audio_) return false;
  if (ms < 0) ms = 0;
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  AVRational base = format_->streams[audioStream_]->time_base;
  int64_t target = RescaleTime(ms * 1000 - audioTimeOffset_, kMicroseconds, base);
  if (target < 0) target = 0;
  if (api->seekFrame(format_, audioStream_, target, AVSEEK_FLAG_ANY) < 0) return false;
  ResetAfterFileSeek();
  seekPositionUs_ = ms * 1000;
  framesHandedOut_ = ring_.IsCreated() ? ms * audioRate_ / 1000 : 0;
  audioEnded_ = false;
  videoEnded_ = false;
  audioCorrection_ = 0;
  return true;
}

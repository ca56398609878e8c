#include "media/ffmpeg/IndexedFfmpegReader.h"

#include <algorithm>
#include <new>
#include <string>

#include "frame/AvPixelFormat.h"
#include "frame/DisplayAspectNode.h"
#include "frame/PixelFormat.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegLocalInput.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

namespace {

const AVRational kMicroseconds = {1, 1000000};

bool IsByteSeekExtension(const char16_t* path) {
  std::u16string p(path);
  size_t dot = p.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  std::u16string ext = p.substr(dot);
  for (char16_t& c : ext)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return ext == u".vob" || ext == u".rm" || ext == u".rmvb";
}

}  // namespace

LIndexedFFmpegReader::LIndexedFFmpegReader(const LVideoIndex& index) : index_(index) {
  nullKind = kFrameNullUnusable;
}

LIndexedFFmpegReader::~LIndexedFFmpegReader() {
  const LFfmpegApi* api = GetFfmpegApi();
  FreeSwsContext(scaler_);
  if (api && api->frameFree) {
    api->frameFree(&decoded_);
    api->frameFree(&held_);
    api->frameFree(&last_);
  }
  if (api && api->packetFree) api->packetFree(&packet_);
  FreeCodecContext(&video_);
  CloseFfmpegLocalInput(&format_);
}

bool LIndexedFFmpegReader::Open(const char16_t* path) {
  if (format_ || index_.entries.empty()) return false;
  format_ = OpenFfmpegLocalInput(path);
  if (!format_) return false;
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api->delivers) return false;
  stream_ = api->findBestStream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream_ < 0) return false;
  AVStream* stream = format_->streams[stream_];
  const AVCodec* codec = api->findDecoder(stream->codecpar->codec_id);
  if (!codec || stream->time_base.num <= 0 || stream->time_base.den <= 0) return false;
  tbNum_ = stream->time_base.num;
  tbDen_ = stream->time_base.den;
  AVCodecContext* context = api->allocContext(codec);
  if (!context) return false;
  if (api->parametersToContext(context, stream->codecpar) < 0) {
    api->freeContext(&context);
    return false;
  }
  context->thread_count = ChooseCodecThreadCount(context->codec_id);
  context->pkt_timebase = stream->time_base;
  int32_t width = context->width, height = context->height;
  if (width < 1 || height < 1 || width > kFfmpegMaxSide || height > kFfmpegMaxSide ||
      OpenCodecContext(context, codec) < 0) {
    FreeCodecContext(&context);
    if (context) api->freeContext(&context);
    return false;
  }
  video_ = context;
  decoded_ = api->frameAlloc();
  held_ = api->frameAlloc();
  last_ = api->frameAlloc();
  packet_ = api->packetAlloc();
  if (!decoded_ || !held_ || !last_ || !packet_) return false;
  int64_t start = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
  offsetTb_ = api->rescaleQRnd(-start, kMicroseconds, stream->time_base, AV_ROUND_NEAR_INF);
  int32_t pixel = AvToPixelFormat(context->pix_fmt);
  if (pixel == kPixelNone) pixel = kPixelBgra32;
  format.image.Set(pixel, width, height);
  format.image.SetPixelAspect(GetStreamSampleAspect(format_, stream_, context));
  if (format.image.aspectNum <= 0 || format.image.aspectDen <= 0) format.image.SetPixelAspect({1, 1});
  format.frameRate = GetStreamFrameRate(format_, stream_, context);
  length = index_.durationMs;
  rotation_ = GetStreamRotation(format_, stream_);
  byteSeek_ = IsByteSeekExtension(path);
  nullKind = kFrameNullNone;
  return Seek(0);
}

int64_t LIndexedFFmpegReader::StampMs(int64_t stamp) const {
  // Rounded up, the same way for entries and frames, so that they meet exactly.
  __int128 v = static_cast<__int128>(stamp) * tbNum_ * 1000;
  __int128 q = v / tbDen_;
  if (v % tbDen_ != 0 && v > 0) ++q;
  return static_cast<int64_t>(q);
}

int64_t LIndexedFFmpegReader::EntryMs(int64_t entry) const { return StampMs(index_.entries[entry].pts); }

bool LIndexedFFmpegReader::DecodeVideo(bool byteStamps) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!format_ || !video_ || stream_ < 0) return false;
  if (frameReady_) return true;
  for (;;) {
    int received = api->receiveFrame(video_, decoded_);
    if (received >= 0) {
      int64_t pts = decoded_->best_effort_timestamp;
      // In byte mode the packets carry the index's own stamps (below), so the
      // decoder's reordering keeps each picture with its entry's time.
      int64_t shifted = byteStamps ? pts : (pts != AV_NOPTS_VALUE ? pts + offsetTb_ : pts);
      if (shifted != AV_NOPTS_VALUE) {
        currentMs_ = StampMs(shifted);
        lastDecoded_ = shifted;
      }
      frameReady_ = true;
      return true;
    }
    if (received == AVERROR_EOF || drained_) break;
    if (api->readFrame(format_, packet_) < 0) {
      // The end: the decoder gives up its delayed pictures.
      api->sendPacket(video_, nullptr);
      drained_ = true;
      continue;
    }
    ++packetsRead_;
    if (packet_->stream_index != stream_) {
      api->packetUnref(packet_);
      continue;
    }
    if (byteStamps && skipToPosition_ >= 0) {
      // A byte seek lands before the key frame's packet: what comes first
      // belongs to the group before and is not decoded.
      if (packet_->pos != skipToPosition_) {
        api->packetUnref(packet_);
        continue;
      }
      skipToPosition_ = -1;
    }
    if (byteStamps) {
      // The clock of such files cannot be trusted: the index's stamps of the
      // packet at this byte position replace the file's.
      int64_t e = FindEntry(packet_->pos, kFindByPosition);
      const LVideoIndexEntry& entry = index_.entries[e];
      bool found = packet_->pos >= 0 && entry.position == packet_->pos;
      packet_->pts = found ? int64_t(entry.pts) : AV_NOPTS_VALUE;
      packet_->dts = found && entry.dts != kIndexNoStamp ? int64_t(entry.dts) : AV_NOPTS_VALUE;
    }
    api->sendPacket(video_, packet_);
    api->packetUnref(packet_);
  }
  decodedSinceSeek_ = false;
  ended_ = true;
  return false;
}

bool LIndexedFFmpegReader::HandOut(AVFrame* source, int64_t ms, LVideoFrame& frame) {
  const LFfmpegApi* api = GetFfmpegApi();
  decodedSinceSeek_ = true;
  if (source->width < 1 || source->height < 1 || source->format < 0) return false;
  if (source->width != format.image.width || source->height != format.image.height) return false;
  if (!scaler_ || scalerFormat_ != source->format) {
    FreeSwsContext(scaler_);
    scaler_ = CreateSwsContext(source->width, source->height, source->format, format.image.width,
                               format.image.height, PixelFormatToAv(format.image.format), SWS_POINT);
    scalerFormat_ = source->format;
    if (!scaler_) return false;
  }
  LImageFormat out = format.image;
  out.planeTable = 0;
  frame.buffer.Reset();
  frame.buffer.Allocate(out);
  if (!frame.buffer.IsValid() || !frame.buffer.GetBits()) return false;
  bool planar = IsPlanarPixelFormat(out.format);
  uint8_t* planes[4] = {frame.buffer.GetBits(), planar ? frame.buffer.GetPlane1Bits() : nullptr,
                        planar ? frame.buffer.GetPlane2Bits() : nullptr, nullptr};
  int strides[4] = {int(frame.buffer.stride0), int(frame.buffer.stride1), int(frame.buffer.stride2), 0};
  if (api->swsScale(static_cast<SwsContext*>(scaler_), source->data, source->linesize, 0, source->height, planes,
                    strides) <= 0)
    return false;
  frame.time = ms;
  frame.flags = 0;
  // Kept, so that a seek to the same time hands it out again without reading.
  if (source != last_) {
    api->frameUnref(last_);
    haveLast_ = api->frameRef(last_, source) >= 0;
  }
  lastMs_ = ms;
  return true;
}

bool LIndexedFFmpegReader::ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) {
  if (nullKind != kFrameNullNone) return false;
  const LFfmpegApi* api = GetFfmpegApi();
  if (haveHeld_) {
    haveHeld_ = false;
    bool ok = HandOut(held_, heldMs_, frame);
    api->frameUnref(held_);
    return ok;
  }
  if (!DecodeVideo(byteSeek_)) return false;
  frameReady_ = false;
  return HandOut(decoded_, currentMs_, frame);
}

bool LIndexedFFmpegReader::SeekToEntry(int64_t entry) {
  const LFfmpegApi* api = GetFfmpegApi();
  const LVideoIndexEntry& e = index_.entries[entry];
  int result;
  skipToPosition_ = -1;
  if (byteSeek_ && e.position >= 0) {
    result = api->seekFrame(format_, stream_, e.position, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE);
    skipToPosition_ = e.position;
  } else {
    result = api->seekFrame(format_, stream_, std::max<int64_t>(0, e.pts - offsetTb_), AVSEEK_FLAG_BACKWARD);
  }
  ++fileSeeks_;
  api->flushBuffers(video_);
  frameReady_ = false;
  drained_ = false;
  decodedSinceSeek_ = false;
  lastDecoded_ = kIndexNoStamp;
  return result >= 0;
}

void LIndexedFFmpegReader::Hold(AVFrame* source, int64_t ms) {
  const LFfmpegApi* api = GetFfmpegApi();
  api->frameUnref(held_);
  haveHeld_ = api->frameRef(held_, source) >= 0;
  heldMs_ = ms;
}

bool LIndexedFFmpegReader::Seek(int64_t timeMs) {
  if (!format_ || !video_ || index_.entries.empty()) return false;
  ended_ = false;
  const LFfmpegApi* api = GetFfmpegApi();
  const auto& entries = index_.entries;
  // A frame a seek found and nobody took yet, at this very time.
  if (haveHeld_ && (heldMs_ == timeMs || (heldMs_ < timeMs && frameReady_ && timeMs < currentMs_))) return true;
  if (haveHeld_ && (heldMs_ > timeMs || !decodedSinceSeek_)) {
    api->frameUnref(held_);
    haveHeld_ = false;
  }
  // The frame handed out last shows at the time: again, without reading.
  if (!haveHeld_ && haveLast_ && (lastMs_ == timeMs || (lastMs_ < timeMs && frameReady_ && timeMs < currentMs_))) {
    Hold(last_, lastMs_);
    return haveHeld_;
  }
  int64_t d = api->rescaleQRnd(timeMs * 1000, kMicroseconds, {tbNum_, tbDen_}, AV_ROUND_DOWN);
  int64_t end = FindEntry(d, 0);
  int64_t cur = FindEntry(lastDecoded_, 0);
  // Decoding on reaches the target when no key frame lies between.
  bool forward = lastDecoded_ != kIndexNoStamp && decodedSinceSeek_ && cur <= end && timeMs >= currentMs_;
  for (int64_t i = cur + 1; forward && i <= end; ++i)
    if (entries[i].key) forward = false;
  int64_t g = 0;
  if (!forward) {
    g = FindEntry(entries[end].pts, kFindKeyBefore);
    // A key frame decoded after the target's presentation starts too late.
    if (entries[g].dts != kIndexNoStamp && entries[g].dts > entries[end].pts)
      g = FindEntry(entries[g].pts - 1, kFindKeyBefore);
    if (entries[g].dts == kIndexNoStamp) g = FindEntry(entries[g].pts - 1, kFindKeyBefore);
    api->frameUnref(held_);
    haveHeld_ = false;
    if (!SeekToEntry(g)) {
      if (timeMs > 1000) return false;
      g = 0;
      if (!SeekToEntry(0)) return false;
    }
  } else if (haveHeld_) {
    // Still the best candidate: the frames after it are decoded on.
  } else if (frameReady_ && currentMs_ <= timeMs) {
    Hold(decoded_, currentMs_);  // decoded earlier, not handed out yet
    frameReady_ = false;
  } else if (!frameReady_ && haveLast_ && lastMs_ <= timeMs) {
    Hold(last_, lastMs_);  // shows until the next frame, which is not decoded yet
  }
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool restarted = false;
    while (DecodeVideo(byteSeek_)) {
      decodedSinceSeek_ = true;
      if (currentMs_ <= timeMs) {
        // The frame showing at the target so far; the next one may replace it.
        Hold(decoded_, currentMs_);
        frameReady_ = false;
        if (currentMs_ == timeMs) return true;
        continue;
      }
      // A frame after the target: the one held shows at it, this one follows.
      if (haveHeld_) return true;
      if (attempt == 0 && !forward && g > 0) {
        // The start was too late: one key frame earlier.
        g = FindEntry(entries[g].pts - 1, kFindKeyBefore);
        if (!SeekToEntry(g)) return false;
        restarted = true;
        break;
      }
      return true;  // nothing shows before it: it is the first frame
    }
    if (!restarted) return haveHeld_;
  }
  return haveHeld_ || frameReady_;
}

LFrameSourcePtr OpenIndexedFfmpegSource(const char16_t* mediaPath, const LVideoIndex& index) {
  if (index.entries.empty()) return LFrameSourcePtr();
  LIndexedFFmpegReader* reader = new (std::nothrow) LIndexedFFmpegReader(index);
  LFrameSourcePtr source(reader);
  if (!reader || !reader->Open(mediaPath)) return LFrameSourcePtr();
  if (reader->Rotation() != 0) return WrapRotation(WrapDisplayAspect(source), reader->Rotation());
  return source;
}

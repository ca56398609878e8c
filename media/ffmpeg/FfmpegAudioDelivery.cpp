// The audio side of the FFmpeg reader's delivery: the stream choice, the
// decoder, decoded audio of any sample format as interleaved floats in the
// ring, and its time line kept in step with the video (silence for a late
// start and for gaps, dropped samples for an early start and after seeks).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/media/AudioSource.h"
#include "base/containers/CheckedAlloc.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "media/ffmpeg/FfmpegSources.h"
#include "media/ffmpeg/FfmpegTime.h"

namespace {

constexpr int64_t kTenSeconds = 10000000;
// Decoding stops short of a full ring by this much.
constexpr int64_t kRingMarginBytes = 192000;

}  // namespace

int32_t LFFmpegMediaReader::SelectAudioStream(int32_t choice, bool requireParameters) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!format_ || !api || !api->usable) return -1;
  if (choice == -1) {
    int video = api->findBestStream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int audio = api->findBestStream(format_, AVMEDIA_TYPE_AUDIO, -1, video >= 0 ? video : -1, nullptr, 0);
    return audio < 0 ? -1 : audio;
  }
  auto eligible = [&](const AVStream* s) {
    const AVCodecParameters* p = s->codecpar;
    if (p->codec_type != AVMEDIA_TYPE_AUDIO) return false;
    return !requireParameters || (p->bit_rate != 0 && p->ch_layout.nb_channels != 0 && p->sample_rate != 0);
  };
  int firstAudio = -1, firstEligible = -1;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* s = format_->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && firstAudio < 0) firstAudio = int(i);
    if (!eligible(s)) continue;
    if (firstEligible < 0) firstEligible = int(i);
    if (s->id == choice) return int(i);
  }
  int ordinal = 0;
  for (unsigned i = 0; i < format_->nb_streams; ++i)
    if (eligible(format_->streams[i]) && ordinal++ == choice) return int(i);
  return firstEligible >= 0 ? firstEligible : firstAudio;
}

AVCodecContext* LFFmpegMediaReader::CreateAudioDecoder(AVStream* stream) {
  const LFfmpegApi* api = GetFfmpegApi();
  const AVCodec* codec = api->findDecoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  AVCodecContext* context = api->allocContext(codec);
  if (!context) return nullptr;
  bool ready = api->parametersToContext(context, stream->codecpar) >= 0;
  // With the packets' time base the decoder moves the stamps of what it
  // drops (a priming delay) along with the samples.
  context->pkt_timebase = stream->time_base;
  // The decoders that can (FLAC, ALAC, WavPack) decode frames in parallel,
  // as ffmpeg's own decode does; the samples are the same.
  context->thread_count = ChooseCodecThreadCount(context->codec_id);
  if (!ready || OpenCodecContext(context, codec) < 0) {
    FreeCodecContext(&context);
    if (context) api->freeContext(&context);
    return nullptr;
  }
  return context;
}

LAudioSource* LFFmpegMediaReader::OpenAudio(int32_t choice, bool requireParameters) {
  const LFfmpegApi* api = GetFfmpegApi();
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  if (audio_ || !api || !api->delivers) return GetSilentAudioSource();
  int index = SelectAudioStream(choice, requireParameters);
  if (index < 0) return GetSilentAudioSource();
  AVCodecContext* context = CreateAudioDecoder(format_->streams[index]);
  if (!context) return GetSilentAudioSource();
  int32_t rate = context->sample_rate, channels = context->ch_layout.nb_channels;
  if (rate < 1000 || rate > 768000 || channels < 1 || channels > 255 || !ring_.Create() ||
      !(audioFrame_ = api->frameAlloc())) {
    FreeCodecContext(&context);
    return GetSilentAudioSource();
  }
  audio_ = context;
  audioRate_ = rate;
  audioChannels_ = channels;
  audioTimeOffset_ = format_->start_time != kFfmpegNoTime ? -format_->start_time : 0;
  audioStream_ = index;
  audioLast_ = audioExpected_ = kFfmpegNoTime;
  audioOnly_ = true;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* s = format_->streams[i];
    if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
      audioOnly_ = false;
  }
  LFFmpegAudioSource* source = CheckedNew<LFFmpegAudioSource>(this);
  return source ? static_cast<LAudioSource*>(source) : GetSilentAudioSource();
}

void LFFmpegMediaReader::SetAudioStartPadding() {
  // An audio file's delay is what libavcodec drops (the LAME/Xing header's
  // and the container's own marks), as ffmpeg does.
  if (!audio_ || audioOnly_) return;
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  if (audio_->codec_id == AV_CODEC_ID_MP3) samplesToSkip_ = int64_t{audioChannels_} * 1105;
  else if (audio_->codec_id == AV_CODEC_ID_WMAV2) samplesToSkip_ = 8200;
}

int64_t LFFmpegMediaReader::AudioLengthFrames() const {
  if (!format_ || audioStream_ < 0) return 0;
  if (audioEndFrame_ >= 0) return audioEndFrame_;
  // Without any duration the length grows with the decode.
  int64_t declared = DeclaredAudioFrames();
  return declared > 0 ? declared : audioHead_ + audioRate_;
}

int64_t LFFmpegMediaReader::DeclaredAudioFrames() const {
  // The stream's own duration counts samples; a millisecond figure would
  // round them.
  const AVStream* stream = format_->streams[audioStream_];
  AVRational perSample = {1, audioRate_};
  int64_t frames = -1;
  if (stream->duration > 0 && stream->duration != kFfmpegNoTime)
    frames = RescaleTime(stream->duration, stream->time_base, perSample);
  else if (format_->duration > 0 && format_->duration != kFfmpegNoTime)
    frames = RescaleTime(format_->duration, kMicroseconds, perSample);
  int64_t endUs = TransportStreamEndUs(format_, audioStream_);
  if (endUs > 0) frames = std::max(frames, RescaleTime(endUs, kMicroseconds, perSample));
  return frames > 0 && frames != kFfmpegNoTime ? frames : -1;
}

void LFFmpegMediaReader::AdjustAudioTimestamps(AVPacket* packet) {
  AVRational base = format_->streams[audioStream_]->time_base;
  int64_t shift = RescaleTime(audioTimeOffset_ + audioCorrection_, kMicroseconds, base);
  if (packet->pts != kFfmpegNoTime) packet->pts += shift;
  if (packet->dts != kFfmpegNoTime) packet->dts += shift;
  if (packet->pts != kFfmpegNoTime && audioExpected_ != kFfmpegNoTime) {
    int64_t us = RescaleTime(packet->pts, base, kMicroseconds);
    if (std::llabs(us - audioExpected_) > kTenSeconds || us + 1 < audioLast_) {
      int64_t jump = us - audioExpected_;
      audioCorrection_ -= jump;
      int64_t back = RescaleTime(jump, kMicroseconds, base);
      packet->pts -= back;
      if (packet->dts != kFfmpegNoTime) packet->dts -= back;
    }
  }
  if (packet->pts != kFfmpegNoTime) audioLast_ = RescaleTime(packet->pts, base, kMicroseconds);
  if (audioExpected_ == kFfmpegNoTime || packet->pts != kFfmpegNoTime) audioExpected_ = audioLast_;
}

void LFFmpegMediaReader::AlignAudioOnly(AVFrame* frame) {
  AVRational base = format_->streams[audioStream_]->time_base;
  int64_t first = RescaleTime(frame->best_effort_timestamp, base, AVRational{1, audioRate_});
  firstAudioHandled_ = true;
  if (audioAlignTarget_ < 0) {
    // The linear decode from the start: the samples before this block set
    // where sample 0 lies on the stream's time line.
    if (audioOrigin_ == kFfmpegNoTime) audioOrigin_ = first - audioHead_;
    return;
  }
  int64_t at = first - audioOrigin_;
  int64_t target = audioAlignTarget_;
  audioAlignTarget_ = -1;
  if (at > target) {
    audioAlignFailed_ = true;
    return;
  }
  audioHead_ = at;
  samplesToSkip_ = (target - at) * audioChannels_;
}

void LFFmpegMediaReader::AlignFirstAudio(AVFrame* frame) {
  if (audioOnly_) {
    AlignAudioOnly(frame);
    return;
  }
  // The first audio after opening or seeking lines up with the video:
  // silence for audio that starts late, dropped samples for audio that
  // starts early. The decoded frame's time counts, as the decoder may have
  // dropped a priming delay the packet's time still includes.
  AVRational base = format_->streams[audioStream_]->time_base;
  AVRational perSample = {1, audioRate_};
  int64_t start = RescaleTime(seekPositionUs_, kMicroseconds, perSample);
  int64_t first = RescaleTime(frame->best_effort_timestamp, base, perSample);
  int64_t late = first - start;
  if (late > 0) silenceOwed_ += audioChannels_ * (late / audioRate_ <= 60 ? late : 60);
  else samplesToSkip_ += audioChannels_ * -late;
  firstAudioHandled_ = true;
}

bool LFFmpegMediaReader::DecodeAudio(AVPacket* packet) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (packet) {
    AdjustAudioTimestamps(packet);
    if (packet->size <= 0) return false;
    if (api->sendPacket(audio_, packet) < 0) {
      if (!audioDecoded_) firstAudioHandled_ = false;
      return false;
    }
  } else if (!audioDrainSent_) {
    api->sendPacket(audio_, nullptr);
    audioDrainSent_ = true;
  }
  bool stored = false;
  while (api->receiveFrame(audio_, audioFrame_) >= 0) {
    audioDecoded_ = true;
    if (!firstAudioHandled_ && audioFrame_->best_effort_timestamp != kFfmpegNoTime) AlignFirstAudio(audioFrame_);
    else if (audioOnly_) FillAudioOnlyGap(audioFrame_);
    if (StoreFrame(audioFrame_)) stored = true;
    api->frameUnref(audioFrame_);
  }
  return stored;
}

void LFFmpegMediaReader::FillAudioOnlyGap(AVFrame* frame) {
  // A block stamped more than 61 ms past the samples counted so far follows
  // a gap in the file's audio: silence fills it, in its place before the
  // block, as far as the ring holds it.
  if (audioOrigin_ == kFfmpegNoTime || frame->best_effort_timestamp == kFfmpegNoTime) return;
  AVRational base = format_->streams[audioStream_]->time_base;
  int64_t at = RescaleTime(frame->best_effort_timestamp, base, AVRational{1, audioRate_}) - audioOrigin_;
  int64_t gap = at - audioHead_;
  if (gap * 1000 <= int64_t{audioRate_} * 61) return;
  int64_t room = ring_.FreeBytes() / 4 - kRingMarginBytes / 4 - int64_t{frame->nb_samples} * audioChannels_;
  gap = std::min(gap, room / audioChannels_);
  audioHead_ += gap;
  static const float kZeros[1024] = {};
  for (int64_t left = gap * audioChannels_; left > 0;) {
    int64_t n = std::min<int64_t>(left, 1024);
    left -= n;
    int64_t skip = std::min(samplesToSkip_, n);
    samplesToSkip_ -= skip;
    ring_.Write(kZeros, n - skip);
  }
}

bool LFFmpegMediaReader::StoreFrame(AVFrame* frame) {
  const LFfmpegApi* api = GetFfmpegApi();
  int64_t frames = frame->nb_samples;
  if (frames <= 0 || frame->ch_layout.nb_channels != audioChannels_) return false;
  int64_t count = frames * audioChannels_;
  if (count > floatsCapacity_) {
    float* grown = static_cast<float*>(CheckedMalloc(uint64_t(count) * sizeof(float)));
    if (!grown) return false;
    CheckedFree(floats_);
    floats_ = grown;
    floatsCapacity_ = count;
  }
  // Any sample format becomes interleaved float; rate and layout stay.
  if (!resampler_ || resamplerFormat_ != frame->format) {
    api->swrFree(&resampler_);
    resamplerFormat_ = frame->format;
    if (!api->swrAllocSetOpts2 || api->swrAllocSetOpts2(&resampler_, &frame->ch_layout, AV_SAMPLE_FMT_FLT,
                                                         frame->sample_rate, &frame->ch_layout,
                                                         AVSampleFormat(frame->format), frame->sample_rate, 0,
                                                         nullptr) < 0 ||
        api->swrInit(resampler_) < 0) {
      api->swrFree(&resampler_);
      return false;
    }
  }
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(floats_)};
  int converted = api->swrConvert(resampler_, out, int(frames), const_cast<const uint8_t**>(frame->extended_data),
                                  int(frames));
  if (converted <= 0) return false;
  count = int64_t{converted} * audioChannels_;
  audioExpected_ += int64_t{converted} * 1000000 / audioRate_;
  audioHead_ += converted;
  const float* from = floats_;
  int64_t skip = std::min(samplesToSkip_, count);
  samplesToSkip_ -= skip;
  return ring_.Write(from + skip, count - skip);
}

int64_t LFFmpegMediaReader::FillAudio(int64_t goal) {
  if (!format_ || !audio_ || !ring_.IsCreated()) return 0;
  for (;;) {
    std::lock_guard<std::recursive_mutex> hold(seekLock_);
    if (ring_.FilledSamples() + silenceOwed_ >= goal || ring_.FreeBytes() < kRingMarginBytes) break;
    if (audioAlignFailed_) break;
    if (AVPacket* packet = audioQueue_.Pop()) {
      DecodeAudio(packet);
      GetFfmpegApi()->packetFree(&packet);
      continue;
    }
    if (ReadNextPacket()) continue;
    if (!DecodeAudio(nullptr)) {
      if (!audioEnded_ && audioOnly_) audioEndFrame_ = audioHead_;
      audioEnded_ = true;
      if (videoStream_ < 0) videoEnded_ = true;
      break;
    }
  }
  return ring_.FilledSamples() + silenceOwed_;
}

void LFFmpegMediaReader::LookAheadToEnd() {
  if (!audioOnly_ || audioEnded_ || audioEndFrame_ >= 0) return;
  // Within half a second of the declared end, or with no length declared,
  // the ring fills as far as it holds.
  int64_t declared = DeclaredAudioFrames();
  if (declared <= 0 || audioRead_ + audioRate_ / 2 >= declared) FillAudio(INT64_MAX);
}

void LFFmpegMediaReader::ReadAudio(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  int64_t wanted = frames * std::max(audioChannels_, 1);
  if (!format_ || !audio_ || !ring_.IsCreated()) {
    std::memset(buffer, 0, size_t(wanted) * sizeof(float));
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  // A read delivers all it asks for, in as many ring loads as that takes.
  int64_t done = 0;
  bool first = true;
  while (done < wanted) {
    FillAudio(wanted - done);
    if (first && !audioOnly_ && !audioEnded_ && audioExpected_ != kFfmpegNoTime) {
      // A gap in the file's audio: the stamps run ahead of the samples held.
      // Measured from the end of the last decoded block, so the silence
      // equals the gap.
      int64_t have = (silenceOwed_ + ring_.FilledSamples()) / audioChannels_ + framesHandedOut_;
      int64_t driftMs = audioExpected_ / 1000 - have * 1000 / audioRate_;
      if (driftMs > 61) silenceOwed_ += int64_t{audioRate_} * driftMs * audioChannels_ / 1000;
    }
    first = false;
    int64_t before = done;
    if (silenceOwed_ > 0) {
      int64_t n = std::min(silenceOwed_, wanted - done);
      std::memset(buffer + done, 0, size_t(n) * sizeof(float));
      silenceOwed_ -= n;
      done += n;
    }
    done += ring_.Read(buffer + done, wanted - done);
    if (done == before && (audioEnded_ || audioAlignFailed_)) break;
  }
  framesHandedOut_ += frames;
  audioRead_ += frames;
  if (done < wanted) {
    std::memset(buffer + done, 0, size_t(wanted - done) * sizeof(float));
    if (!audioOnly_) silenceOwed_ -= wanted - done;
  }
  LookAheadToEnd();
}

bool LFFmpegMediaReader::SeeksAudioByTime() const {
  // PCM and FLAC: no state between packets, and every packet stamped with
  // its exact sample, so a seek can land anywhere and be placed by its time.
  // Every other codec decodes from the start: the samples after a seek
  // would differ from the linear decode (decoder state), or the stamps
  // after it are estimates (ADPCM's from the byte rate, MP3's from its
  // table of contents).
  int32_t id = audio_->codec_id;
  bool pcm = id >= AV_CODEC_ID_PCM_S16LE && id < AV_CODEC_ID_ADPCM_IMA_QT;
  return (pcm || id == AV_CODEC_ID_FLAC) && audioOrigin_ != kFfmpegNoTime;
}

bool LFFmpegMediaReader::RestartAudio() {
  const LFfmpegApi* api = GetFfmpegApi();
  if (url_.empty()) return false;
  AVDictionary* options = nullptr;
  api->dictSet(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* format = nullptr;
  int opened = api->openInput(&format, url_.c_str(), nullptr, &options);
  api->dictFree(&options);
  if (opened < 0) return false;
  if (api->findStreamInfo(format, nullptr) < 0 || int(format->nb_streams) <= audioStream_ ||
      format->streams[audioStream_]->codecpar->codec_id != audio_->codec_id) {
    api->closeInput(&format);
    return false;
  }
  AVCodecContext* decoder = CreateAudioDecoder(format->streams[audioStream_]);
  if (!decoder) {
    api->closeInput(&format);
    return false;
  }
  {
    std::lock_guard<std::mutex> reading(readLock_);
    CloseFormat();
    format_ = format;
  }
  FreeCodecContext(&audio_);
  audio_ = decoder;
  ResetAfterFileSeek();
  audioHead_ = 0;
  firstAudioHandled_ = false;
  audioDecoded_ = false;
  return true;
}

bool LFFmpegMediaReader::SeekAudioFrame(int64_t frame) {
  const LFfmpegApi* api = GetFfmpegApi();
  if (!format_ || !audio_ || !api->delivers || !ring_.IsCreated()) return false;
  if (frame < 0) frame = 0;
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  int64_t channels = audioChannels_;
  // Where sample 0 lies is learnt from the linear decode's first block.
  if (audioOrigin_ == kFfmpegNoTime && !audioEnded_) FillAudio(1);
  bool byTime = SeeksAudioByTime();
  int64_t ahead = frame - audioRead_;
  if (ahead >= 0 && !audioAlignFailed_ && (!byTime || ahead < int64_t{audioRate_} * 5)) {
    // On from here: what lies between is decoded and dropped.
    int64_t fromRing = std::min(ahead * channels, ring_.FilledSamples());
    float scratch[4096];
    for (int64_t left = fromRing; left > 0;) left -= ring_.Read(scratch, std::min<int64_t>(left, 4096));
    samplesToSkip_ += ahead * channels - fromRing;
    audioRead_ = framesHandedOut_ = frame;
    return true;
  }
  audioAlignFailed_ = false;
  bool placed = false;
  if (byTime) {
    AVRational base = format_->streams[audioStream_]->time_base;
    int64_t target = RescaleTime(audioOrigin_ + frame, AVRational{1, audioRate_}, base, AV_ROUND_DOWN);
    if (api->seekFrame(format_, audioStream_, target, AVSEEK_FLAG_BACKWARD) >= 0) {
      ResetAfterFileSeek();
      audioAlignTarget_ = frame;
      FillAudio(1);
      placed = !audioAlignFailed_ && audioAlignTarget_ < 0;
      audioAlignTarget_ = -1;
      audioAlignFailed_ = false;
    }
  }
  if (!placed) {
    if (!RestartAudio()) return false;
    samplesToSkip_ = frame * channels;
  }
  audioEnded_ = false;
  videoEnded_ = false;
  audioCorrection_ = 0;
  audioRead_ = framesHandedOut_ = frame;
  return true;
}

// The audio side of the FFmpeg reader's delivery: the stream choice, the
// decoder, decoded audio of any sample format as interleaved floats in the
// ring, and its time line kept in step with the video (silence for a late
// start and for gaps, dropped samples for an early start and after seeks).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/AudioSource.h"
#include "base/CheckedAlloc.h"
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

LAudioSource* LFFmpegMediaReader::OpenAudio(int32_t choice, bool requireParameters) {
  const LFfmpegApi* api = GetFfmpegApi();
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  if (audio_ || !api || !api->delivers) return GetSilentAudioSource();
  int index = SelectAudioStream(choice, requireParameters);
  if (index < 0) return GetSilentAudioSource();
  AVStream* stream = format_->streams[index];
  const AVCodec* codec = api->findDecoder(stream->codecpar->codec_id);
  if (!codec) return GetSilentAudioSource();
  AVCodecContext* context = api->allocContext(codec);
  if (!context) return GetSilentAudioSource();
  bool ready = api->parametersToContext(context, stream->codecpar) >= 0;
  // With the packets' time base the decoder moves the stamps of what it
  // drops (a priming delay) along with the samples.
  context->pkt_timebase = stream->time_base;
  if (!ready || OpenCodecContext(context, codec) < 0) {
    FreeCodecContext(&context);
    if (context) api->freeContext(&context);
    return GetSilentAudioSource();
  }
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
  LFFmpegAudioSource* source = CheckedNew<LFFmpegAudioSource>(this);
  return source ? static_cast<LAudioSource*>(source) : GetSilentAudioSource();
}

void LFFmpegMediaReader::SetAudioStartPadding() {
  if (!audio_) return;
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  if (audio_->codec_id == AV_CODEC_ID_MP3) samplesToSkip_ = int64_t{audioChannels_} * 1105;
  else if (audio_->codec_id == AV_CODEC_ID_WMAV2) samplesToSkip_ = 8200;
}

int64_t LFFmpegMediaReader::AudioLengthFrames() const {
  if (!format_ || audioStream_ < 0) return 0;
  int64_t ms = GetStreamDurationMs(format_, audioStream_);
  return ms > 0 ? ms * audioRate_ / 1000 : 0;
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

void LFFmpegMediaReader::AlignFirstAudio(AVFrame* frame) {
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
    if (StoreFrame(audioFrame_)) stored = true;
    api->frameUnref(audioFrame_);
  }
  return stored;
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
  const float* from = floats_;
  int64_t skip = std::min(samplesToSkip_, count);
  samplesToSkip_ -= skip;
  return ring_.Write(from + skip, count - skip);
}

int64_t LFFmpegMediaReader::FillAudio(int64_t frames) {
  if (!format_ || !audio_ || !ring_.IsCreated()) return 0;
  int64_t half = int64_t{audioChannels_} * audioRate_ / 2;
  int64_t goal = frames < 1 ? half : std::min(frames * audioChannels_, half);
  for (;;) {
    std::lock_guard<std::recursive_mutex> hold(seekLock_);
    if (ring_.FilledSamples() + silenceOwed_ >= goal || ring_.FreeBytes() < kRingMarginBytes) break;
    if (AVPacket* packet = audioQueue_.Pop()) {
      DecodeAudio(packet);
      GetFfmpegApi()->packetFree(&packet);
      continue;
    }
    if (ReadNextPacket()) continue;
    if (!DecodeAudio(nullptr)) {
      audioEnded_ = true;
      if (videoStream_ < 0) videoEnded_ = true;
      break;
    }
  }
  return ring_.FilledSamples() + silenceOwed_;
}

void LFFmpegMediaReader::ReadAudio(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  int64_t wanted = frames * std::max(audioChannels_, 1);
  if (!format_ || !audio_ || !ring_.IsCreated()) {
    std::memset(buffer, 0, size_t(wanted) * sizeof(float));
    return;
  }
  std::lock_guard<std::recursive_mutex> hold(seekLock_);
  FillAudio(frames);
  if (!audioEnded_ && audioExpected_ != kFfmpegNoTime) {
    // A gap in the file's audio: the stamps run ahead of the samples held.
    // Measured from the end of the last decoded block, so the silence
    // equals the gap.
    int64_t have = (silenceOwed_ + ring_.FilledSamples()) / audioChannels_ + framesHandedOut_;
    int64_t driftMs = audioExpected_ / 1000 - have * 1000 / audioRate_;
    if (driftMs > 61) silenceOwed_ += int64_t{audioRate_} * driftMs * audioChannels_ / 1000;
  }
  framesHandedOut_ += frames;
  int64_t done = 0;
  if (silenceOwed_ > 0) {
    done = std::min(silenceOwed_, wanted);
    std::memset(buffer, 0, size_t(done) * sizeof(float));
    silenceOwed_ -= done;
  }
  done += ring_.Read(buffer + done, wanted - done);
  if (done < wanted) {
    std::memset(buffer + done, 0, size_t(wanted - done) * sizeof(float));
    silenceOwed_ -= wanted - done;
  }
}

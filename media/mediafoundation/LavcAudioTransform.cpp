/*
 * Wraps a libavcodec audio decoder as a transform that turns compressed samples into interleaved
 * float samples. SetInputType must come first, since it opens the decoder, and SetOutputType must
 * follow before ProcessOutput yields anything. Input for the byte stream codecs passes through a
 * parser that cuts whole frames, while the rest goes straight to the shared frame queue.
 * ProcessOutput takes frames from that queue, converts them and fills in times that are absent.
 * When a frame's rate or channel count differs from the offered type, the frame is put back and
 * the output type has to be set again.
 */
#include "media/mediafoundation/LavcAudioTransform.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "base/containers/CheckedAlloc.h"
#include "media/mediafoundation/LavcTransformBase.h"
#include "media/mediafoundation/MfRole.h"

namespace {

struct LAudioDecoderName {
  uint32_t subtype;
  const char* name;
};

constexpr LAudioDecoderName kDecoders[] = {
    {kMfAudioMp3, "mp3float"},      {kMfAudioMpeg, "mp2float"},       {kMfAudioAac, "aac"},
    {kMfAudioWma2, "wmav2"},        {kMfAudioWmaPro, "wmapro"},       {kMfAudioWmaLossless, "wmalossless"},
    {kMfAudioDolbyAc3, "ac3"},      {kMfAudioVorbis, "vorbis"},       {kMfAudioOpus, "opus"},
};

// The AAC user data is a 12-byte wave-info header before the AudioSpecificConfig.
constexpr uint32_t kAacWaveInfoBytes = 12;

// Reads one sample as a float whatever the storage. Interleaved formats keep all channels in
// data[0], so with 2 channels sample 3 of channel 1 is element 7. Planar ones use extended_data,
// because data has room for only eight plane pointers.
float SampleAt(const AVFrame* frame, int channel, int index) {
  const int channels = frame->ch_layout.nb_channels;
  switch (frame->format) {
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(frame->data[0])[index * channels + channel];
    case AV_SAMPLE_FMT_FLTP: return reinterpret_cast<const float*>(frame->extended_data[channel])[index];
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(frame->data[0])[index * channels + channel] * (1.0f / 32768.0f);
    case AV_SAMPLE_FMT_S16P:
      return reinterpret_cast<const int16_t*>(frame->extended_data[channel])[index] * (1.0f / 32768.0f);
    case AV_SAMPLE_FMT_S32:
      // The scaling runs in double and is rounded once to float at the end; -2147483648 becomes
      // -1.0.
      return static_cast<float>(reinterpret_cast<const int32_t*>(frame->data[0])[index * channels + channel] *
                                (1.0 / 2147483648.0));
    case AV_SAMPLE_FMT_S32P:
      return static_cast<float>(reinterpret_cast<const int32_t*>(frame->extended_data[channel])[index] *
                                (1.0 / 2147483648.0));
    default: return 0.0f;
  }
}

bool IsSupportedFormat(int format) {
  return format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_S16 ||
         format == AV_SAMPLE_FMT_S16P || format == AV_SAMPLE_FMT_S32 || format == AV_SAMPLE_FMT_S32P;
}

// The codecs whose platform decoders take a byte stream: a packet of a
// program stream holds parts of frames, which are cut into whole frames
// before libavcodec sees them.
bool TakesByteStream(uint32_t subtype) {
  return subtype == kMfAudioMpeg || subtype == kMfAudioMp3 || subtype == kMfAudioDolbyAc3;
}

class LLavcAudioTransform final : public LLavcTransformBase {
 public:
  LLavcAudioTransform(uint32_t subtype, const AVCodec* codec) : LLavcTransformBase(subtype, codec) {}
  ~LLavcAudioTransform() override {
    // Only the parser and its copy belong to this class; the base destructor frees the decoder
    // afterwards. Both calls accept null, which is the case for codecs without a parser.
    av_parser_close(parser_);
    av_free(padded_);
  }

  int32_t ProcessInput(LMfSample* sample) override {
    // With no parser each sample is taken as one whole packet and goes to the decoder as it is.
    if (!parser_) return LLavcTransformBase::ProcessInput(sample);
    LMfMediaBuffer* buffer = sample ? sample->GetContiguousBuffer() : nullptr;
    if (!buffer) return kMfInvalidArgument;
    uint8_t* data = nullptr;
    uint32_t length = 0;
    buffer->Lock(&data, nullptr, &length);
    // The parser reads past the bytes it is given: a zero-padded copy.
    av_fast_padded_malloc(&padded_, &paddedSize_, length);
    if (padded_ && length) std::memcpy(padded_, data, length);
    int32_t result = padded_ ? Parse(padded_, length, sample->hasTime ? sample->time : AV_NOPTS_VALUE) : kMfFail;
    buffer->Unlock();
    buffer->Release();
    return result;
  }

  int32_t SetInputType(const LMfMediaType& type) override {
    // An existing context means the input type was already accepted; it cannot be changed on a
    // live transform.
    if (type.subtype != subtype_ || context_) return kMfInvalidMediaType;
    context_ = avcodec_alloc_context3(codec_);
    if (!context_ || !queue_.Init()) return kMfFail;
    const uint8_t* extra = type.UserData();
    uint32_t extraSize = type.UserDataSize();
    if (subtype_ == kMfAudioAac) {
      // With 14 bytes of user data the decoder gets the last 2. With 12 or fewer there is no
      // configuration to pass on, and extradata stays empty.
      extra = extraSize > kAacWaveInfoBytes ? extra + kAacWaveInfoBytes : nullptr;
      extraSize = extraSize > kAacWaveInfoBytes ? extraSize - kAacWaveInfoBytes : 0;
    }
    if (extra && extraSize) {
      // libavcodec may read beyond the end of extradata, so zeroed padding follows the bytes. The
      // context owns this memory and frees it with itself.
      context_->extradata = static_cast<uint8_t*>(av_mallocz(extraSize + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!context_->extradata) return kMfFail;
      std::memcpy(context_->extradata, extra, extraSize);
      context_->extradata_size = static_cast<int>(extraSize);
    }
    context_->sample_rate = static_cast<int>(type.samplesPerSecond);
    if (type.channels) av_channel_layout_default(&context_->ch_layout, static_cast<int>(type.channels));
    context_->bits_per_coded_sample = static_cast<int>(type.bitsPerSample);
    context_->block_align = static_cast<int>(type.blockAlignment);
    context_->bit_rate = static_cast<int64_t>(type.avgBytesPerSecond) * 8;
    // Sample times count 100 ns units. Declaring that here lets packet times go in and frame times
    // come out without conversion.
    context_->pkt_timebase = AVRational{1, 10000000};
    if (avcodec_open2(context_, codec_, nullptr) < 0) {
      // This also resets context_ to null, so the caller may try another input type on the same
      // transform.
      avcodec_free_context(&context_);
      return kMfInvalidMediaType;
    }
    // If libavcodec has no parser for the codec this stays null, and ProcessInput then sends the
    // samples uncut.
    if (TakesByteStream(subtype_)) parser_ = av_parser_init(codec_->id);
    // Opening the decoder may have corrected the rate and channels from the extradata, so its
    // values go before those of the input type.
    rate_ = context_->sample_rate > 0 ? static_cast<uint32_t>(context_->sample_rate) : type.samplesPerSecond;
    channels_ = context_->ch_layout.nb_channels > 0 ? static_cast<uint32_t>(context_->ch_layout.nb_channels)
                                                    : type.channels;
    return kMfOk;
  }

  int32_t GetOutputAvailableType(uint32_t index, LMfMediaType* type) override {
    if (!context_) return kMfTypeNotSet;
    if (index > 0) return kMfNoMoreTypes;
    type->subtype = kMfAudioFloat;
    type->bitsPerSample = 32;
    type->samplesPerSecond = rate_;
    type->channels = channels_;
    // One block holds a float for each channel: 2 channels give 8 bytes, and at 48000 Hz 384000
    // bytes a second.
    type->blockAlignment = channels_ * 4;
    type->avgBytesPerSecond = rate_ * channels_ * 4;
    return kMfOk;
  }

  int32_t SetOutputType(const LMfMediaType& type) override {
    // Rate and channels of the requested type are not compared: there is no resampling or mixing
    // here, and the output follows the decoder.
    if (!context_ || type.subtype != kMfAudioFloat || type.bitsPerSample != 32) return kMfInvalidMediaType;
    outputSet_ = true;
    return kMfOk;
  }

  int32_t GetOutputCurrentType(LMfMediaType* type) override {
    if (!outputSet_) return kMfTypeNotSet;
    return GetOutputAvailableType(0, type);
  }

  int32_t GetOutputStreamInfo(uint32_t* flags, uint32_t* size) override {
    *flags = kMfProvidesSamples;
    *size = 0;
    return kMfOk;
  }

  int32_t ProcessMessage(LMfMessage message) override {
    if (message == kMfMessageFlush) {
      // After a jump, a time carried on from the old position would be wrong for the first frame
      // without its own.
      nextTime_ = AV_NOPTS_VALUE;
      // Bytes of the old position must not join the new one's.
      if (parser_) {
        av_parser_close(parser_);
        parser_ = av_parser_init(codec_->id);
      }
    }
    // The frame the parser still holds goes in before the end.
    if (message == kMfMessageDrain && parser_) Parse(nullptr, 0, AV_NOPTS_VALUE);
    // The base call comes last because the queue refuses packets once it is draining, so the
    // parser's final frame could no longer be sent.
    return LLavcTransformBase::ProcessMessage(message);
  }

  int32_t ProcessOutput(LMfSample** sample, uint32_t* status) override {
    *status = 0;
    if (!context_ || !outputSet_) return kMfTypeNotSet;
    AVFrame* frame = nullptr;
    int32_t taken = queue_.Take(context_, &frame);
    if (taken != kMfOk) return taken;
    const uint32_t channels = static_cast<uint32_t>(frame->ch_layout.nb_channels);
    if (!IsSupportedFormat(frame->format) || channels == 0 || frame->sample_rate <= 0) {
      av_frame_free(&frame);
      return kMfFail;
    }
    // Decoded frames may differ from what the container declared, and the difference shows only
    // here.
    if (channels != channels_ || static_cast<uint32_t>(frame->sample_rate) != rate_) {
      channels_ = channels;
      rate_ = static_cast<uint32_t>(frame->sample_rate);
      // Clearing this makes further calls answer kMfTypeNotSet until the caller sets the output
      // type again. The frame goes back to the head of the queue, so no audio is lost over the
      // change.
      outputSet_ = false;
      queue_.PutBack(frame);
      *status = kMfOutputFormatChange;
      return kMfStreamChange;
    }
    const uint64_t floats = static_cast<uint64_t>(frame->nb_samples) * channels;
    // Buffer lengths are 32 bits wide, so the size is worked out in 64 bits and a larger block is
    // refused rather than cut short.
    LMfMediaBuffer* buffer = floats * 4 <= UINT32_MAX ? MfCreateMemoryBuffer(static_cast<uint32_t>(floats * 4)) : nullptr;
    LMfSample* out = buffer ? CheckedNew<LMfSample>() : nullptr;
    if (!out) {
      if (buffer) buffer->Release();
      av_frame_free(&frame);
      return kMfFail;
    }
    uint8_t* bytes = nullptr;
    buffer->Lock(&bytes, nullptr, nullptr);
    auto* target = reinterpret_cast<float*>(bytes);
    for (int i = 0; i < frame->nb_samples; ++i)
      for (uint32_t c = 0; c < channels; ++c) target[i * channels + c] = SampleAt(frame, static_cast<int>(c), i);
    buffer->Unlock();
    buffer->SetCurrentLength(static_cast<uint32_t>(floats * 4));
    // Frames without a time follow the one before.
    int64_t time = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : nextTime_;
    out->hasTime = time != AV_NOPTS_VALUE;
    out->time = out->hasTime ? time : 0;
    // In 100 ns units, rounded down: 1024 samples at 48000 Hz give 213333.
    out->duration = static_cast<int64_t>(frame->nb_samples) * 10000000 / frame->sample_rate;
    // The end of this frame is the start of the next one if that has no time. An unknown time
    // stays unknown.
    nextTime_ = out->hasTime ? time + out->duration : AV_NOPTS_VALUE;
    out->SetBuffer(buffer);
    buffer->Release();
    av_frame_free(&frame);
    *sample = out;
    return kMfOk;
  }

 private:
  // Sends every whole frame the bytes complete; no bytes: the held frame.
  // The time goes with the first frame that starts in the bytes.
  int32_t Parse(const uint8_t* data, uint32_t length, int64_t time) {
    if (!context_) return kMfTypeNotSet;
    // An empty input tells the parser that the stream has ended, which makes it release the frame
    // it was still collecting.
    const bool flushing = length == 0;
    int32_t result = kMfOk;
    for (;;) {
      uint8_t* frame = nullptr;
      int size = 0;
      int used = av_parser_parse2(parser_, context_, &frame, &size, data, static_cast<int>(length), time, time, 0);
      // The time belongs to the start of the bytes, so it is given to the parser once; later
      // rounds continue inside the same bytes.
      time = AV_NOPTS_VALUE;
      if (used < 0) return result;
      data += used;
      length -= static_cast<uint32_t>(used);
      if (size > 0) {
        int32_t sent = queue_.SendBytes(context_, frame, static_cast<uint32_t>(size), parser_->pts, 0, true);
        if (sent != kMfOk) result = sent;
      }
      // A flush goes on until the parser returns no more frames. Otherwise the loop ends when the
      // bytes are used up, or when a round neither consumed nor produced anything, which would
      // repeat forever.
      if (flushing ? size <= 0 : length == 0 || (used == 0 && size <= 0)) return result;
    }
  }

  AVCodecParserContext* parser_ = nullptr;
  uint8_t* padded_ = nullptr;
  unsigned int paddedSize_ = 0;
  bool outputSet_ = false;
  uint32_t rate_ = 0;
  uint32_t channels_ = 0;
  // Expected start of the next frame in 100 ns units, used when the decoder reports no time.
  int64_t nextTime_ = AV_NOPTS_VALUE;
};

}  // namespace

LMfTransform* CreateLavcAudioTransform(uint32_t subtype) {
  for (const LAudioDecoderName& entry : kDecoders) {
    if (entry.subtype != subtype) continue;
    // The lookup is by decoder name because libavcodec can hold several decoders for one codec id.
    // Null means that this build of the library does not contain it.
    const AVCodec* codec = avcodec_find_decoder_by_name(entry.name);
    return codec ? CheckedNew<LLavcAudioTransform>(subtype, codec) : nullptr;
  }
  return nullptr;
}

/*
 * Packets go from Decode, through the parser when there is one, to DecodeFrame, which empties the
 * codec after each packet and hands every frame to Convert, which appends PCM to the caller's
 * vector. One packet and one frame object serve the whole stream. The resampler is built only when
 * a frame arrives, because the decoder's real rate, format and channel count are known only then.
 */
#include "PcmDecoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

void PcmDecoder::Close() {
  // The remembered input format must go together with the resampler, so that the next stream
  // starts from none.
  swrInRate_ = 0;
  swrInFormat_ = -1;
  swrInChannels_ = 0;
  swr_free(&swr_);
  av_parser_close(parser_);
  // av_parser_close accepts null but leaves the pointer as it was, unlike the calls below, which
  // null theirs.
  parser_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

bool PcmDecoder::Open(const char* codecName, const uint8_t* extradata, int extradataSize, int sampleRate,
                      int channels, int outChannels, int outRate, bool parse) {
  // Allows opening again on the same object, as aacdec3 does for each configuration it tries.
  Close();
  const AVCodec* codec = avcodec_find_decoder_by_name(codecName);
  if (!codec) return false;
  if (parse && !(parser_ = av_parser_init(codec->id))) return false;
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!context_ || !frame_ || !packet_) return false;
  if (extradata && extradataSize > 0) {
    // Must come from FFmpeg's allocator, because avcodec_free_context frees it; the zeroed padding
    // is there for bitstream readers that run past the end.
    context_->extradata = static_cast<uint8_t*>(av_mallocz(extradataSize + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context_->extradata) return false;
    std::memcpy(context_->extradata, extradata, extradataSize);
    context_->extradata_size = extradataSize;
  }
  if (sampleRate > 0) context_->sample_rate = sampleRate;
  if (channels > 0) av_channel_layout_default(&context_->ch_layout, channels);
  outChannels_ = outChannels;
  outRate_ = outRate;
  return avcodec_open2(context_, codec, nullptr) == 0;
}

bool PcmDecoder::Convert(std::vector<uint8_t>* out) {
  int rate = outRate_ > 0 ? outRate_ : frame_->sample_rate;
  int channels = frame_->ch_layout.nb_channels;
  // A stream may change rate, sample format or channel count between frames, and the resampler
  // accepts only the input it was set up for.
  if (!swr_ || swrInRate_ != frame_->sample_rate || swrInFormat_ != frame_->format || swrInChannels_ != channels) {
    swr_free(&swr_);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outChannels_);
    if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_S16, rate, &frame_->ch_layout,
                            static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0, nullptr) < 0 ||
        swr_init(swr_) < 0)
      return false;
    swrInRate_ = frame_->sample_rate;
    swrInFormat_ = frame_->format;
    swrInChannels_ = channels;
  }
  int room = swr_get_out_samples(swr_, frame_->nb_samples);
  if (room < 0) return false;
  size_t at = out->size();
  // Grows by the upper bound and is cut back below to what was made: room for 1024 stereo samples
  // is 1024 * 2 * 2 = 4096 bytes.
  out->resize(at + static_cast<size_t>(room) * outChannels_ * 2);
  uint8_t* target = out->data() + at;
  int made = swr_convert(swr_, &target, room, const_cast<const uint8_t**>(frame_->extended_data), frame_->nb_samples);
  if (made < 0) return false;
  out->resize(at + static_cast<size_t>(made) * outChannels_ * 2);
  return true;
}

bool PcmDecoder::Decode(const uint8_t* data, int size, std::vector<uint8_t>* out, bool strict) {
  if (!context_) return false;
  if (!parser_) return DecodeFrame(data, size, out, strict);
  while (size > 0) {
    uint8_t* frame = nullptr;
    int frameSize = 0;
    int used = av_parser_parse2(parser_, context_, &frame, &frameSize, data, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (used < 0) return false;
    data += used;
    size -= used;
    // The parser can use up input without completing a frame; the size is then 0 and the loop goes
    // on.
    if (frameSize > 0 && !DecodeFrame(frame, frameSize, out, strict)) return false;
  }
  return true;
}

bool PcmDecoder::DecodeFrame(const uint8_t* data, int size, std::vector<uint8_t>* out, bool strict) {
  // Copied because the decoder needs padding after the data, which the caller's buffer need not
  // have.
  if (av_new_packet(packet_, size) < 0) return false;
  std::memcpy(packet_->data, data, size);
  int sent = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);
  if (sent < 0 && sent != AVERROR(EAGAIN)) return !strict && sent != AVERROR_EOF;  // a damaged packet yields nothing
  for (;;) {
    int got = avcodec_receive_frame(context_, frame_);
    // The normal way out: the decoder wants more input, and a packet may have given no frame or
    // several.
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return !strict;
    bool ok = Convert(out);
    av_frame_unref(frame_);
    if (!ok) return false;
  }
}

// The AAC encoder program over libavcodec's AAC encoder: interleaved 16-bit
// PCM on standard input, frames on standard output, each a 32-bit
// little-endian length and the frame (raw with -r, else with an ADTS header).
// Command line: -C channels -R rate -b kbit/s [-r] -X -Z -o - -
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include "encoders/StdPipes.h"
#include "export/encoders/EncoderProtocol.h"

namespace {

// The position of a rate is its sampling frequency index in the ADTS header, so the order must
// stay: 48000 is 3, 44100 is 4.
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

int RateIndex(int rate) {
  for (int i = 0; i < 13; ++i)
    if (kRates[i] == rate) return i;
  return -1;
}

bool SendFrame(const uint8_t* data, int size, bool raw, int rateIndex, int channels) {
  uint8_t head[4 + 7];
  int headSize = raw ? 0 : 7;
  // The length counts the ADTS header but not its own four bytes: 200 coded bytes are announced as
  // 207, or as 200 when raw.
  uint32_t length = static_cast<uint32_t>(size + headSize);
  PutLe32(head, length);
  if (!raw) {
    uint32_t frame = length;
    uint8_t* a = head + 4;
    a[0] = 0xFF;
    a[1] = 0xF1;  // MPEG-4, no CRC
    // Holds the AAC LC profile, the rate index and the top bit of the channel count, whose other
    // two bits open the next byte. For 48000 Hz stereo this gives 0x4C.
    a[2] = static_cast<uint8_t>((1 << 6) | (rateIndex << 2) | ((channels >> 2) & 1));
    a[3] = static_cast<uint8_t>(((channels & 3) << 6) | ((frame >> 11) & 3));
    // The 13-bit frame length is spread over a[3] to a[5]. For 207 the parts are 0, 25 and 7, as
    // 25 * 8 + 7 = 207.
    a[4] = static_cast<uint8_t>(frame >> 3);
    a[5] = static_cast<uint8_t>(((frame & 7) << 5) | 0x1F);
    a[6] = 0xFC;
  }
  return WriteAll(1, head, 4 + headSize) && WriteAll(1, data, size);
}

bool Drain(AVCodecContext* context, AVPacket* packet, bool raw, int rateIndex, int channels) {
  for (;;) {
    int r = avcodec_receive_packet(context, packet);
    // Both are normal ends: the encoder wants more input, or it has been flushed and is empty.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    bool sent = packet->size <= 0 || SendFrame(packet->data, packet->size, raw, rateIndex, channels);
    // Released before the result is looked at, so a failed write does not leave the packet's data
    // held.
    av_packet_unref(packet);
    if (!sent) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // With the signal ignored, a closed reader shows up as a failed write and the program ends with
  // result 1 instead of being killed.
  signal(SIGPIPE, SIG_IGN);
  av_log_set_level(AV_LOG_ERROR);
  int channels = 2, rate = 48000, kbps = 128;
  bool raw = false;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "-C") && i + 1 < argc) channels = atoi(argv[++i]);
    else if (!strcmp(argv[i], "-R") && i + 1 < argc) rate = atoi(argv[++i]);
    else if (!strcmp(argv[i], "-b") && i + 1 < argc) kbps = atoi(argv[++i]);
    else if (!strcmp(argv[i], "-r")) raw = true;
    else if (!strcmp(argv[i], "-o") && i + 1 < argc) ++i;
  }
  int rateIndex = RateIndex(rate);
  // atoi turns text that is no number into 0, which each of these checks refuses.
  if (channels < 1 || channels > 6 || rateIndex < 0 || kbps < 8 || kbps > 512) return 1;

  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return 1;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  if (!context || !frame || !packet) return 1;
  context->sample_rate = rate;
  context->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&context->ch_layout, channels);
  context->bit_rate = static_cast<int64_t>(kbps) * 1000;
  // One tick per sample, so pts below is simply the count of samples sent.
  context->time_base = AVRational{1, rate};
  if (avcodec_open2(context, codec, nullptr) < 0) return 1;
  int frameSize = context->frame_size > 0 ? context->frame_size : 1024;

  frame->nb_samples = frameSize;
  frame->format = AV_SAMPLE_FMT_FLTP;
  frame->sample_rate = rate;
  if (av_channel_layout_copy(&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
    return 1;

  // One full frame of 16-bit input: 1024 stereo samples take 4096 bytes.
  size_t frameBytes = static_cast<size_t>(frameSize) * channels * 2;
  std::vector<uint8_t> pcm(frameBytes);
  int64_t pts = 0;
  int result = 0;
  for (;;) {
    size_t have = 0;
    // A pipe can deliver less than asked, so reading goes on until the frame is full or the input
    // ends.
    while (have < frameBytes) {
      size_t got = ReadSome(0, pcm.data() + have, frameBytes - have);
      if (got == 0) break;
      have += got;
    }
    // An incomplete sample group at the end is dropped: 4095 stereo bytes give 1023 samples.
    int samples = static_cast<int>(have / (2 * channels));
    if (samples == 0) break;
    // The encoder may still hold a reference to the last buffer; this gives the frame its own copy
    // in that case before it is overwritten.
    if (av_frame_make_writable(frame) < 0) return 1;
    frame->nb_samples = samples;
    for (int c = 0; c < channels; ++c) {
      float* out = reinterpret_cast<float*>(frame->extended_data[c]);
      for (int s = 0; s < samples; ++s) {
        const uint8_t* p = pcm.data() + (static_cast<size_t>(s) * channels + c) * 2;
        // The cast to int16_t restores the sign: bytes 0x00 0x80 become -32768 and then -1.0.
        out[s] = static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
      }
    }
    frame->pts = pts;
    pts += samples;
    if (avcodec_send_frame(context, frame) < 0 || !Drain(context, packet, raw, rateIndex, channels)) {
      result = 1;
      break;
    }
    if (samples < frameSize) break;  // a short frame can only be the last
  }
  // A null frame starts the flush, and Drain then sends the packets the encoder was still holding
  // back. After an earlier failure this is skipped.
  if (result == 0 && (avcodec_send_frame(context, nullptr) < 0 || !Drain(context, packet, raw, rateIndex, channels)))
    result = 1;
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&context);
  return result;
}

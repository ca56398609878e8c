/*
 * Decodes one audio stream of a file on demand and hands it out as interleaved floats. Read and
 * GetLength both go through Fill, which keeps one decoded frame waiting and feeds packets to the
 * decoder when it runs dry. Seeking forward decodes and discards; seeking backward closes
 * everything and opens the file again. A failed open leaves its reason in state, and the open
 * function then replaces the source with a silent one carrying that state.
 */
#include "media/fallback/FfmpegAudioSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "platform/NativePath.h"

namespace {

constexpr uint8_t kStateNotOpened = 4;
constexpr uint8_t kStateNoDecoder = 5;
// The channel count is stored in a uint8_t, so a larger one could not be kept.
constexpr int32_t kMaxChannels = 255;

// One decoded sample of any libavcodec sample format as a float.
float SampleAt(const AVFrame* frame, int format, int channel, int index, int channels) {
  bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(format));
  // Planar formats have one plane per channel, indexed by frame; packed ones interleave all
  // channels in plane 0, so channel 1 of frame 3 in stereo is element 7.
  const uint8_t* base = planar ? frame->extended_data[channel] : frame->extended_data[0];
  int at = planar ? index : index * channels + channel;
  switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(format))) {
    // Unsigned 8-bit audio rests at 128, so 0 becomes -1 and 255 becomes about 0.992.
    case AV_SAMPLE_FMT_U8: return (base[at] - 128) / 128.0f;
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(base)[at] / 32768.0f;
    case AV_SAMPLE_FMT_S32: return static_cast<float>(reinterpret_cast<const int32_t*>(base)[at] / 2147483648.0);
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(base)[at];
    case AV_SAMPLE_FMT_DBL: return static_cast<float>(reinterpret_cast<const double*>(base)[at]);
    case AV_SAMPLE_FMT_S64: return static_cast<float>(reinterpret_cast<const int64_t*>(base)[at] / 9223372036854775808.0);
    default: return 0.0f;
  }
}

class LFfmpegAudioSource final : public LAudioSource {
 public:
  LFfmpegAudioSource(const char16_t* path, int32_t streamIndex) : wanted(streamIndex) {
    // The path is kept because a backward Seek opens the file again.
    this->path.Assign(path);
    Open();
  }
  ~LFfmpegAudioSource() override { Close(); }

  void Read(float* buffer, int64_t frames) override {
    int64_t done = 0;
    while (done < frames && Fill()) {
      int64_t n = std::min<int64_t>(frames - done, frame->nb_samples - used);
      for (int64_t i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c)
          buffer[(done + i) * channels + c] = SampleAt(frame, frame->format, c, static_cast<int>(used + i), channels);
      }
      used += n;
      done += n;
    }
    // Past the end, or after a failure, the rest is silence; position still advances by the full
    // request.
    if (done < frames) std::memset(buffer + done * channels, 0, static_cast<size_t>((frames - done) * channels) * sizeof(float));
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  // The frames decoded so far, one frame ahead of the reads.
  int64_t GetLength() override {
    // Decoding ahead keeps the length above the position while samples remain. Once nothing more
    // decodes the two meet, which is how a reader sees the end.
    Fill();
    return decoded;
  }
  void Seek(int64_t target) override {
    if (target < 0) target = 0;
    if (target < position) {
      Close();
      Open();
    }
    // The scratch array holds 4096 floats, so a stereo pass drops 2048 frames and 255 channels
    // drop 16. Read advances position even past the end of the stream, so the loop finishes for
    // any target.
    float drop[4096];
    while (position < target && state == 0) Read(drop, std::min<int64_t>(target - position, 4096 / channels));
  }

 private:
  void Open() {
    // Seek calls this again after Close, so the counters must start over.
    position = decoded = 0;
    used = 0;
    ended = false;
    LNativePath native(path.c_str());
    if (!native.ok() || avformat_open_input(&format, native.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format, nullptr) < 0) {
      state = kStateNotOpened;
      return;
    }
    stream = -1;
    int audio = 0;
    // The wanted index counts audio streams only: with video, audio, audio, index 1 selects
    // container stream 2. A negative index skips the loop and leaves the choice to libavformat.
    for (unsigned i = 0; i < format->nb_streams && wanted >= 0; ++i) {
      if (format->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
      if (audio++ == wanted) stream = static_cast<int>(i);
    }
    if (wanted < 0) stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) {
      state = kStateNotOpened;
      return;
    }
    const AVCodecParameters* p = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    context = codec ? avcodec_alloc_context3(codec) : nullptr;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    // Whatever was allocated before a failure stays in the members for Close to free.
    if (!context || !frame || !packet || avcodec_parameters_to_context(context, p) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0 || context->ch_layout.nb_channels < 1 ||
        context->ch_layout.nb_channels > kMaxChannels || context->sample_rate < 1) {
      state = kStateNoDecoder;
      return;
    }
    sampleRate = context->sample_rate;
    channels = static_cast<uint8_t>(context->ch_layout.nb_channels);
    peakBound = 16.0f;
    frame->nb_samples = 0;
  }
  // The FFmpeg free functions accept null and clear the pointers, so this works after a partial
  // Open and lets Open run again.
  void Close() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
    if (format) avformat_close_input(&format);
  }
  // True while decoded samples of the current frame wait to be read.
  bool Fill() {
    if (frame && used < frame->nb_samples) return true;
    if (state != 0 || !context) return false;
    for (;;) {
      int got = avcodec_receive_frame(context, frame);
      if (got == 0) {
        // A frame of another channel count cannot be placed: the rest is silence.
        if (frame->ch_layout.nb_channels != channels) {
          frame->nb_samples = 0;
          return false;
        }
        used = 0;
        decoded += frame->nb_samples;
        if (frame->nb_samples > 0) return true;
        continue;
      }
      // EAGAIN means the decoder wants input. Any other error, or EAGAIN after the input has
      // ended, means no frame is coming.
      if (got != AVERROR(EAGAIN) || ended) return false;
      // Packets of other streams are dropped until one of the chosen stream has been sent; then
      // the decoder is asked again.
      for (;;) {
        int read = av_read_frame(format, packet);
        if (read < 0) {
          ended = true;
          // A null packet starts draining, so frames the decoder still holds come out before the
          // end.
          avcodec_send_packet(context, nullptr);
          break;
        }
        bool ours = packet->stream_index == stream;
        if (ours) avcodec_send_packet(context, packet);  // a damaged packet is skipped
        // av_read_frame hands over a new reference each time, which must be released whether or
        // not the packet was used.
        av_packet_unref(packet);
        if (ours) break;
      }
    }
  }

  LStringW path;
  int32_t wanted;
  int stream = -1;
  AVFormatContext* format = nullptr;
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // Frames already taken from the current decoded frame.
  int64_t used = 0;
  int64_t position = 0;
  int64_t decoded = 0;
  bool ended = false;
};

}  // namespace

void OpenFfmpegFallbackAudioSource(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex) {
  auto* source = new (std::nothrow) LFfmpegAudioSource(path, streamIndex);
  if (!source) {
    ReportAllocationFailure();
    out->Reset();
    return;
  }
  *out = LAudioSourceRef(source);
  // The state is read before the assignment replaces the failed source.
  if ((*out)->state != 0) *out = LAudioSourceRef::CreateSilence((*out)->state);
}

void OpenFfmpegAudioForOpener(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex,
                              char16_t* codecComponent) {
  if (codecComponent) codecComponent[0] = 0;
  OpenFfmpegFallbackAudioSource(out, path, streamIndex);
}

// "audiodec": the decoder program that stands for the install-on-demand
// decoder components ("oggdec", "aacdec7", "opusdecoder", ...). It is
// installed under each component's name (links to this one program) and
// reads its arguments in the layout of the name it was started under; it
// decodes the first audio stream of the input with libavformat and
// libavcodec and writes a 16-bit PCM WAV file ("amrdec": raw 16-bit mono
// PCM at 8000 Hz; "qcpdec": the input's name with ".wav"). Exit code 0 when
// the output is complete.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Layout {
  const char* name;
  // Positions of the input and output among the arguments after the
  // program (-1: the output is the input's name with ".wav"), and the
  // fixed arguments that must stand at the other positions.
  int input;
  int output;
  int count;
  const char* fixed[5];
};

constexpr Layout kLayouts[] = {
    {"oggdec", 2, 1, 3, {"-o", nullptr, nullptr}},
    {"aacdec7", 1, 0, 2, {}},
    {"alacconvert", 0, 1, 2, {}},
    {"speexdec", 0, 1, 2, {}},
    {"opusdecoder", 0, 1, 2, {}},
    {"mpcdec", 0, 1, 2, {}},
    {"actdec", 0, 1, 2, {}},
    {"wavpackdec", 0, 1, 2, {}},
    {"amrdec", 0, 1, 2, {}},
    {"shndec", 1, 2, 3, {"-x", nullptr, nullptr}},
    {"mac", 0, 1, 3, {nullptr, nullptr, "-d"}},
    {"qcpdec", 0, -1, 1, {}},
};

void PutLE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> WavHeader(int rate, int channels, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  PutLE(h, 36 + dataBytes, 4);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLE(h, 16, 4);
  PutLE(h, 1, 2);
  PutLE(h, static_cast<uint32_t>(channels), 2);
  PutLE(h, static_cast<uint32_t>(rate), 4);
  PutLE(h, static_cast<uint32_t>(rate * channels * 2), 4);
  PutLE(h, static_cast<uint32_t>(channels * 2), 2);
  PutLE(h, 16, 2);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  PutLE(h, dataBytes, 4);
  return h;
}

// Opus decodes through libopus, the reference decoder, where FFmpeg has its
// wrapper. (FFmpeg's libvorbis wrapper scales by 32767: its own Vorbis
// decoder gives the reference's samples.)
const AVCodec* FindDecoder(AVCodecID id) {
  const char* preferred = id == AV_CODEC_ID_OPUS ? "libopus" : nullptr;
  const AVCodec* codec = preferred ? avcodec_find_decoder_by_name(preferred) : nullptr;
  return codec ? codec : avcodec_find_decoder(id);
}

class Decoder {
 public:
  ~Decoder() {
    swr_free(&swr);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (out) std::fclose(out);
  }

  // raw: 16-bit mono 8000 Hz without a header.
  bool Run(const char* input, const char* output, bool raw) {
    // Through the file protocol by name: no path can pick another protocol.
    std::string url = std::string("file:") + input;
    if (avformat_open_input(&format, url.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0) return false;
    AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* found = FindDecoder(parameters->codec_id);
    if (!found || !(codec = avcodec_alloc_context3(found))) return false;
    if (avcodec_parameters_to_context(codec, parameters) < 0) return false;
    codec->pkt_timebase = format->streams[stream]->time_base;
    // Vorbis in Ogg: the last page's granule position is the length, as
    // the reference decoder reads it; FFmpeg's own end trim can cut a short
    // block too many, so its trims are left to us.
    AVStream* s = format->streams[stream];
    if (parameters->codec_id == AV_CODEC_ID_VORBIS && s->duration > 0 && s->time_base.num == 1 &&
        s->time_base.den == parameters->sample_rate && (s->start_time == 0 || s->start_time == AV_NOPTS_VALUE)) {
      codec->flags2 |= AV_CODEC_FLAG2_SKIP_MANUAL;
      framesLeft = s->duration;
    }
    if (avcodec_open2(codec, found, nullptr) < 0) return false;
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (!frame || !packet) return false;
    this->raw = raw;
    out = std::fopen(output, "wb");
    if (!out) return false;
    std::setvbuf(out, nullptr, _IOFBF, 1 << 20);  // whole megabytes to the disk
    while (av_read_frame(format, packet) >= 0) {
      bool ok = packet->stream_index != stream || Send(packet);
      av_packet_unref(packet);
      if (!ok) return false;
    }
    if (!Send(nullptr) || !Flush()) return false;
    if (!raw) {
      if (!wroteHeader && !Begin(codec->sample_rate, codec->ch_layout.nb_channels)) return false;
      std::vector<uint8_t> header = WavHeader(outRate, outChannels, static_cast<uint32_t>(dataBytes));
      if (std::fseek(out, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), out) != header.size())
        return false;
    }
    bool closed = std::fclose(out) == 0;
    out = nullptr;
    return closed;
  }

 private:
  bool Begin(int rate, int channels) {
    outRate = raw ? 8000 : rate;
    outChannels = raw ? 1 : channels;
    wroteHeader = true;
    if (raw) return true;
    std::vector<uint8_t> header = WavHeader(outRate, outChannels, 0);
    return std::fwrite(header.data(), 1, header.size(), out) == header.size();
  }

  bool Send(AVPacket* p) {
    int sent = avcodec_send_packet(codec, p);
    if (sent < 0 && sent != AVERROR_EOF) return p != nullptr;  // a damaged packet yields nothing
    for (;;) {
      int got = avcodec_receive_frame(codec, frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      bool ok = Convert(frame);
      av_frame_unref(frame);
      if (!ok) return false;
    }
  }

  bool Convert(const AVFrame* f) {
    if (!wroteHeader && !Begin(f->sample_rate, f->ch_layout.nb_channels)) return false;
    if (!swr) {
      AVChannelLayout layout;
      av_channel_layout_default(&layout, outChannels);
      int made = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_S16, outRate, const_cast<AVChannelLayout*>(&f->ch_layout),
                                     static_cast<AVSampleFormat>(f->format), f->sample_rate, 0, nullptr);
      av_channel_layout_uninit(&layout);
      if (made < 0 || swr_init(swr) < 0) return false;
    }
    return Write(const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
  }

  bool Flush() { return !swr || Write(nullptr, 0); }

  bool Write(const uint8_t** in, int samples) {
    int room = swr_get_out_samples(swr, samples);
    if (room <= 0) return room == 0;
    pcm.resize(static_cast<size_t>(room) * outChannels * 2);
    uint8_t* target = pcm.data();
    int made = swr_convert(swr, &target, room, in, samples);
    if (made < 0) return false;
    if (framesLeft >= 0) {
      if (made > framesLeft) made = static_cast<int>(framesLeft);
      framesLeft -= made;
    }
    size_t bytes = static_cast<size_t>(made) * outChannels * 2;
    dataBytes += bytes;
    if (dataBytes > 0xFFFFFFFFull - 36) return false;
    return std::fwrite(pcm.data(), 1, bytes, out) == bytes;
  }

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwrContext* swr = nullptr;
  FILE* out = nullptr;
  std::vector<uint8_t> pcm;
  int stream = -1;
  int outRate = 0;
  int outChannels = 0;
  bool raw = false;
  bool wroteHeader = false;
  uint64_t dataBytes = 0;
  int64_t framesLeft = -1;  // -1: no length of our own
};

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/') name = p + 1;
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 1) return 2;
  const char* name = BaseName(argv[0]);
  const Layout* layout = nullptr;
  for (const Layout& l : kLayouts)
    if (std::strcmp(l.name, name) == 0) layout = &l;
  if (!layout || argc - 1 != layout->count) {
    std::fprintf(stderr, "%s: unexpected arguments\n", name);
    return 2;
  }
  for (int i = 0; i < layout->count; ++i) {
    const char* fixed = layout->fixed[i];
    if (fixed && std::strcmp(argv[1 + i], fixed) != 0) return 2;
  }
  const char* input = argv[1 + layout->input];
  std::string output;
  if (layout->output >= 0) {
    output = argv[1 + layout->output];
  } else {
    output = input;
    size_t slash = output.rfind('/');
    size_t dot = output.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) output.resize(dot);
    output += ".wav";
  }
  av_log_set_level(AV_LOG_ERROR);
  Decoder decoder;
  return decoder.Run(input, output.c_str(), std::strcmp(name, "amrdec") == 0) ? 0 : 1;
}

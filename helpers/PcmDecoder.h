// One libavcodec audio decoder whose frames come out as interleaved signed
// 16-bit PCM of a fixed channel count (and, when asked, a fixed rate),
// converted by libswresample as FFmpeg's own tools convert.
#pragma once

#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVCodecParserContext;
struct SwrContext;

class PcmDecoder {
 public:
  PcmDecoder() = default;
  ~PcmDecoder() { Close(); }
  // Back to the state before Open.
  void Close();
  PcmDecoder(const PcmDecoder&) = delete;
  PcmDecoder& operator=(const PcmDecoder&) = delete;

  // codecName is libavcodec's decoder name; outRate 0 keeps the stream's
  // rate. With parse set the input may split or join frames anywhere:
  // libavcodec's parser finds them, keeping a partial frame for the next call.
  bool Open(const char* codecName, const uint8_t* extradata, int extradataSize, int sampleRate, int channels,
            int outChannels, int outRate, bool parse = false);
  bool IsOpen() const { return context_ != nullptr; }
  // Decodes one packet and appends its PCM to out. False when the decoder
  // refuses it (strict) or only on errors that end the stream (otherwise: a
  // damaged packet then yields nothing).
  bool Decode(const uint8_t* data, int size, std::vector<uint8_t>* out, bool strict = false);

 private:
  bool Convert(std::vector<uint8_t>* out);
  bool DecodeFrame(const uint8_t* data, int size, std::vector<uint8_t>* out, bool strict);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVCodecParserContext* parser_ = nullptr;
  int outChannels_ = 2;
  int outRate_ = 0;
  int swrInRate_ = 0, swrInFormat_ = -1, swrInChannels_ = 0;
};

// AAC decoder program: "aacdec3 -s <rate> -l <object type> -d -w -". Input
// packets are raw AAC access units, framed as for "a52dec3"; the answers are
// 16-bit stereo PCM at twice the given rate when that is 24000 or less (the
// rate of the implicit SBR layer), else at the given rate.
#include <cstdlib>
#include <cstring>

#include "FramedLoop.h"

namespace {

constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

int g_rate = 0, g_objectType = 2;

// AudioSpecificConfig of the object type, rate and channel configuration.
int MakeConfig(int objectType, int rate, int channelConfig, uint8_t* out) {
  int index = 15;
  for (int i = 0; i < 13; ++i)
    if (kRates[i] == rate) index = i;
  uint64_t bits = 0;
  int count = 0;
  auto put = [&](uint64_t value, int n) {
    bits = bits << n | value;
    count += n;
  };
  put(static_cast<uint64_t>(objectType), 5);
  put(static_cast<uint64_t>(index), 4);
  if (index == 15) put(static_cast<uint64_t>(rate), 24);
  put(static_cast<uint64_t>(channelConfig), 4);
  put(0, 3);  // frame length 1024, no core coder, no extension
  int bytes = (count + 7) / 8;
  bits <<= bytes * 8 - count;
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * (bytes - 1 - i)));
  return bytes;
}

bool OpenWith(PcmDecoder* decoder, int channelConfig) {
  uint8_t config[8];
  int size = MakeConfig(g_objectType, g_rate, channelConfig, config);
  return decoder->Open("aac", config, size, g_rate, 0, 2, g_rate <= 24000 ? g_rate * 2 : g_rate);
}

// The command line tells no channel count: the first packet's first element
// (a channel pair, or a single channel that opens mono and multichannel
// layouts alike) orders the configurations to try, and the first that
// decodes the packet cleanly is opened afresh for the stream.
bool OpenForFirstPacket(PcmDecoder* decoder, const uint8_t* packet, int size) {
  static constexpr int kAfterPair[] = {2, 7, 6, 1};
  static constexpr int kAfterSingle[] = {1, 6, 7, 3, 4, 5, 2};
  bool pair = size > 0 && (packet[0] >> 5) == 1;
  const int* order = pair ? kAfterPair : kAfterSingle;
  int count = pair ? 4 : 7;
  std::vector<uint8_t> scratch;
  for (int i = 0; i < count; ++i) {
    scratch.clear();
    if (OpenWith(decoder, order[i]) && decoder->Decode(packet, size, &scratch, true)) return OpenWith(decoder, order[i]);
  }
  return OpenWith(decoder, order[0]);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
      g_rate = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "-l") == 0 && i + 1 < argc) {
      g_objectType = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "-d") != 0 && std::strcmp(argv[i], "-w") != 0 && std::strcmp(argv[i], "-") != 0) {
      return 2;
    }
  }
  if (g_rate <= 0 || g_rate > 96000) return 2;
  // 255 (unknown) and anything outside the AAC family decode as AAC LC.
  if (g_objectType <= 0 || g_objectType > 31) g_objectType = 2;
  PcmDecoder decoder;
  return RunFramedLoop(&decoder, OpenForFirstPacket);
}

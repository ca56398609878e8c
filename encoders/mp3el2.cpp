// The MP3 encoder program over libmp3lame: interleaved 16-bit little-endian
// PCM on standard input, MP3 frames on standard output, each a 32-bit
// little-endian length and the frame. Without the bit reservoir every frame
// stands alone, so a container can take them one by one.
// Command line: -r -x -s <kHz> [-m m|j] -S -b <kbit/s> --cbr --nores --qvxvideo - -
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <lame/lame.h>

#include "encoders/StdPipes.h"
#include "export/encoders/EncoderProtocol.h"

namespace {

// The length of the MP3 frame whose header starts at p (4 bytes), 0 when
// it is not a Layer III header.
uint32_t FrameLength(const uint8_t* p) {
  static constexpr int kRates[3][16] = {
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},  // MPEG-1
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},      // MPEG-2 and 2.5
      {0}};
  static constexpr int kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000},
                                             {44100, 48000, 32000}};
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return 0;
  int version = (p[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = (p[1] >> 1) & 3;    // 1 Layer III
  int rateIndex = p[2] >> 4, sampleIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
  if (version == 1 || layer != 1 || sampleIndex == 3) return 0;
  int kbps = kRates[version == 3 ? 0 : 1][rateIndex];
  int rate = kSampleRates[version][sampleIndex];
  if (kbps == 0 || rate == 0) return 0;
  int factor = version == 3 ? 144000 : 72000;
  return static_cast<uint32_t>(factor * kbps / rate + padding);
}

// Sends every whole frame at the front of the buffer; with the end of the
// stream also what is left.
bool SendFrames(std::vector<uint8_t>* bytes, bool end) {
  size_t at = 0;
  while (bytes->size() - at >= 4) {
    uint32_t n = FrameLength(bytes->data() + at);
    if (n == 0) {
      ++at;  // not a frame start: skip to the next sync
      continue;
    }
    if (bytes->size() - at < n) break;
    uint8_t length[4];
    PutLe32(length, n);
    if (!WriteAll(1, length, 4) || !WriteAll(1, bytes->data() + at, n)) return false;
    at += n;
  }
  if (end) at = bytes->size();
  bytes->erase(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  int rate = 44100, kbps = 128, channels = 2;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "-s") && i + 1 < argc) {
      rate = static_cast<int>(atof(argv[++i]) * 1000 + 0.5);
    } else if (!strcmp(argv[i], "-b") && i + 1 < argc) {
      kbps = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "-m") && i + 1 < argc) {
      channels = !strcmp(argv[++i], "m") ? 1 : 2;
    }
  }
  if (rate < 8000 || rate > 48000 || kbps < 8 || kbps > 320) return 1;
  lame_global_flags* lame = lame_init();
  if (!lame) return 1;
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps);
  lame_set_VBR(lame, vbr_off);
  lame_set_disable_reservoir(lame, 1);
  lame_set_bWriteVbrTag(lame, 0);
  if (lame_init_params(lame) < 0) return 1;

  std::vector<short> pcm(static_cast<size_t>(1152) * channels);
  std::vector<uint8_t> coded(16384 + 1152 * 2);
  std::vector<uint8_t> pending;
  int result = 0;
  for (;;) {
    size_t have = ReadSome(0, pcm.data(), pcm.size() * 2);
    while (have > 0 && have % 2 != 0) {  // whole samples only
      size_t more = ReadSome(0, reinterpret_cast<uint8_t*>(pcm.data()) + have, 1);
      if (more == 0) break;
      have += more;
    }
    int frames = static_cast<int>(have / 2 / channels);
    if (frames == 0) break;
    int n = channels == 1 ? lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, coded.data(),
                                               static_cast<int>(coded.size()))
                          : lame_encode_buffer_interleaved(lame, pcm.data(), frames, coded.data(),
                                                           static_cast<int>(coded.size()));
    if (n < 0) {
      result = 1;
      break;
    }
    pending.insert(pending.end(), coded.begin(), coded.begin() + n);
    if (!SendFrames(&pending, false)) {
      result = 1;
      break;
    }
  }
  if (result == 0) {
    int n = lame_encode_flush(lame, coded.data(), static_cast<int>(coded.size()));
    if (n > 0) pending.insert(pending.end(), coded.begin(), coded.begin() + n);
    if (n < 0 || !SendFrames(&pending, true)) result = 1;
  }
  lame_close(lame);
  return result;
}

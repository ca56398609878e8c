// The MP4 reader against libavformat on a two-hour file of tiny frames
// (made once per run with ffmpeg: ten seconds of 32 x 32 H.264 at 25 fps
// and 8 kHz AAC, looped without re-encoding): open the file and read every
// packet of the video track. libavformat opens with avformat_open_input and
// loops av_read_frame with the audio stream discarded.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "media/mp4/Mp4Reader.h"

namespace {

const std::string& LongFile() {
  static std::string path;
  if (path.empty()) {
    char folder[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    std::string dir = folder;
    path = dir + "/two-hours.mp4";
    std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=32x32:r=25:d=10 -f lavfi -i sine=r=8000:d=10 "
                       "-c:v libx264 -preset ultrafast -g 250 -c:a aac -b:a 8k '" + dir + "/ten-seconds.mp4' && "
                       "ffmpeg -nostdin -v error -y -stream_loop 719 -i '" + dir + "/ten-seconds.mp4' -c copy '" + path + "'";
    if (std::system(make.c_str()) != 0) std::abort();
    std::atexit([] {
      std::string dir = path.substr(0, path.rfind('/'));
      unlink(path.c_str());
      unlink((dir + "/ten-seconds.mp4").c_str());
      rmdir(dir.c_str());
    });
  }
  return path;
}

void BM_Mp4ReaderVideoTrack(benchmark::State& state) {
  const std::string& file = LongFile();
  std::u16string path(file.begin(), file.end());
  int64_t packets = 0;
  for (auto _ : state) {
    LMp4Reader reader(path.c_str(), kMp4SelectVideo);
    LMediaPacket packet;
    packets = 0;
    while (reader.ReadPacket(packet)) ++packets;
    benchmark::DoNotOptimize(packet.size);
  }
  state.counters["packets"] = static_cast<double>(packets);
}
BENCHMARK(BM_Mp4ReaderVideoTrack)->Unit(benchmark::kMillisecond);

void BM_LibavformatVideoTrack(benchmark::State& state) {
  const std::string& file = LongFile();
  int64_t packets = 0;
  for (auto _ : state) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) != 0) std::abort();
    int video = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
      if (video < 0 && context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        video = static_cast<int>(i);
      else
        context->streams[i]->discard = AVDISCARD_ALL;
    }
    AVPacket* packet = av_packet_alloc();
    packets = 0;
    while (av_read_frame(context, packet) >= 0) {
      if (packet->stream_index == video) ++packets;
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
  }
  state.counters["packets"] = static_cast<double>(packets);
}
BENCHMARK(BM_LibavformatVideoTrack)->Unit(benchmark::kMillisecond);

}  // namespace

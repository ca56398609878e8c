// The own ProRes decoder against libavcodec's on one thread (1080p 422 HQ),
// the indexing pass against a bare demultiplexing pass (what ffprobe
// -show_packets does), and reading a ".vidx" of 1,000,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegLocalInput.h"
#include "media/ffmpeg/VideoIndexBuilder.h"
#include "media/index/VideoIndex.h"
#include "media/mp4/Mp4Reader.h"
#include "media/prores/ProResDecoder.h"

namespace {

// Times ProRes decoding, index building, plain demultiplexing and index-file reading on fixtures
// kept in a per-user folder under /tmp. Folder makes the two clips with one shell script whose
// last step touches .made, so an interrupted or failed run leaves no marker and is repeated next
// time, while a finished one is reused by later runs. The ProRes cases load their packets into
// memory before the loop, which keeps file reading out of the decode time. The other cases work
// from paths, so their file access is measured.
std::string Folder() {
  std::string folder = "/tmp/roduvido_media7_bench" + std::to_string(getuid());
  std::string made = folder + "/.made";
  if (access(made.c_str(), F_OK) != 0) {
    std::string ff = "ffmpeg -nostdin -v error -y ";
    std::string script = "mkdir -p " + folder + " && cd " + folder + " && " + ff +
                         "-f lavfi -i testsrc2=s=1920x1080:r=25:d=2 -c:v prores_ks -profile:v 3 -pix_fmt yuv422p10le "
                         "hq.mov && " + ff +
                         "-f lavfi -i testsrc2=s=1280x720:r=25:d=60 -c:v libx264 -preset ultrafast long.mp4 && touch .made";
    if (std::system(script.c_str()) != 0) return {};
  }
  return folder;
}

// Each byte becomes one UTF-16 unit, which is correct only for ASCII text such as the paths built
// here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::vector<std::vector<uint8_t>> ProResPackets() {
  // Bytes are copied out because the same packet object is refilled by the next read.
  std::vector<std::vector<uint8_t>> packets;
  LMp4Reader reader(Wide(Folder() + "/hq.mov").c_str(), kMp4SelectVideo);
  LMediaPacket packet;
  while (reader.ReadPacket(packet)) packets.emplace_back(packet.data, packet.data + packet.size);
  return packets;
}

void BM_ProResOwnDecoder(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> packets = ProResPackets();
  // An error set before the loop makes the benchmark library skip the loop body.
  if (packets.empty()) state.SkipWithError("no fixture");
  LProResDecoder decoder;
  LVideoFrame frame;
  for (auto _ : state) {
    for (auto& bytes : packets) {
      LMediaPacket packet;
      packet.data = bytes.data();
      packet.size = int64_t(bytes.size());
      // ProRes frames are coded independently, so each packet sent is expected to give its picture
      // at once, and a missing one counts as an error.
      if (!decoder.SendPacket(&packet) || !decoder.ReceiveFrame(nullptr, &frame)) state.SkipWithError("decode");
      // The packet only borrows the vector's memory. Taking the pointer back before the packet is
      // destroyed keeps its destructor away from bytes that the next pass decodes again.
      packet.data = nullptr;
    }
  }
  // The clip is 2 s at 25 fps, about 50 packets a pass, so the reported item rate reads as frames
  // per second.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(packets.size()));
}
BENCHMARK(BM_ProResOwnDecoder)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProResLibavcodecOneThread(benchmark::State& state) {
  InstallComponentStore();
  std::vector<std::vector<uint8_t>> packets = ProResPackets();
  if (packets.empty() || !EnsureFfmpegLoaded()) state.SkipWithError("no fixture or FFmpeg");
  const LFfmpegApi* api = GetFfmpegApi();
  const AVCodec* codec = api->findDecoder(AV_CODEC_ID_PRORES);
  AVCodecContext* context = api->allocContext(codec);
  // One thread keeps the comparison even and avoids the delay of frame threading, so each send can
  // be followed directly by its receive. This must be set before the codec is opened.
  context->thread_count = 1;
  if (OpenCodecContext(context, codec) < 0) state.SkipWithError("open");
  AVPacket* packet = api->packetAlloc();
  AVFrame* frame = api->frameAlloc();
  for (auto _ : state) {
    for (auto& bytes : packets) {
      // No reference-counted buffer is attached, so libavcodec copies the data when the packet is
      // sent, and that copy is part of the measured time.
      packet->data = bytes.data();
      packet->size = int(bytes.size());
      api->sendPacket(context, packet);
      api->receiveFrame(context, frame);
      api->frameUnref(frame);
    }
  }
  api->frameFree(&frame);
  // Freeing the packet leaves the bytes alone, since it holds no buffer reference and the vector
  // still owns them.
  api->packetFree(&packet);
  FreeCodecContext(&context);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(packets.size()));
}
BENCHMARK(BM_ProResLibavcodecOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildVideoIndex(benchmark::State& state) {
  InstallComponentStore();
  std::u16string path = Wide(Folder() + "/long.mp4");
  LSilentProgressSink sink;
  for (auto _ : state) {
    // A new index for each pass means that no pass starts with entries from the one before. The
    // clip has about 60 * 25 = 1500 frames.
    LVideoIndex index;
    if (BuildVideoIndex(sink, path.c_str(), index) != 0) state.SkipWithError("index");
  }
}
BENCHMARK(BM_BuildVideoIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every packet read once, as ffprobe -show_packets reads them.
void BM_DemultiplexOnly(benchmark::State& state) {
  InstallComponentStore();
  std::u16string path = Wide(Folder() + "/long.mp4");
  for (auto _ : state) {
    AVFormatContext* format = OpenFfmpegLocalInput(path.c_str());
    if (!format) {
      state.SkipWithError("open");
      // Leaving the loop here keeps the null context away from the read and close calls below.
      break;
    }
    const LFfmpegApi* api = GetFfmpegApi();
    AVPacket* packet = api->packetAlloc();
    while (api->readFrame(format, packet) >= 0) api->packetUnref(packet);
    api->packetFree(&packet);
    CloseFfmpegLocalInput(&format);
  }
}
BENCHMARK(BM_DemultiplexOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMillionEntryVidx(benchmark::State& state) {
  std::u16string path = Wide(Folder() + "/million.vidx");
  LSilentProgressSink sink;
  LVideoIndex index;
  index.durationMs = 40000000;
  index.entries.resize(1000000);
  // Entry 24, for example, becomes {24, 24, 2400, 1]: the last value is 1 at 0, 12, 24 and so on.
  // The duration above equals 1,000,000 entries of 40 ms.
  for (size_t i = 0; i < index.entries.size(); ++i) index.entries[i] = {int64_t(i), int64_t(i), int64_t(i) * 100, uint8_t(i % 12 == 0)};
  if (WriteVideoIndexFile(index, sink, path.c_str()) != 0) state.SkipWithError("write");
  // The file is written once before this loop, so only reading it back and destroying the result
  // are timed.
  for (auto _ : state) {
    LVideoIndex back;
    if (ReadVideoIndexFile(back, sink, path.c_str()) != 0) state.SkipWithError("read");
  }
}
BENCHMARK(BM_ReadMillionEntryVidx)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The FFmpeg writer, the own Matroska writer and the APNG writer against
// ffmpeg on the same input: Matroska multiplexing of the same H.264 and AAC
// packets (ffmpeg -c copy), an AVI MPEG-4 export of prepared frames (ffmpeg
// -c:v mpeg4 with the same settings) and an APNG of the same frames
// (ffmpeg -f apng).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "export/front/ApngWriter.h"
#include "export/front/FileExport.h"
#include "export/mp4/OutputFile.h"
#include "export/mux/MatroskaWriter.h"
#include "export/settings/OutputType.h"
#include "frame/VideoFrame.h"

#include "PreparedExportClip.h"

namespace {

// Times the own Matroska, AVI and APNG output beside ffmpeg commands for the same job, and an
// ffmpeg M2TS copy alone. The multiplexing benchmarks share one source file made by ffmpeg:
// SourcePackets creates it, reads its packets into memory and fills gPrivate, so it has to run
// before either is used. The AVI and APNG benchmarks share the frames of this clip, 250 at 25 per
// second or 10 seconds, held in memory for the own writers and written to raw files for ffmpeg.
// The raw-input commands repeat its size and rate as text and must change with it.
const LPreparedExportClip kClip{640, 480, 250, 25.0};
const char* const kSource = "/tmp/export5_bench_source.mkv";

// The source's codec private data: avcC, then the AudioSpecificConfig.
std::vector<uint8_t> gPrivate[2];

// packet.data points into bytes of the same object, so a copy of the struct would still point at
// the original's buffer.
struct LHeldPacket {
  std::vector<uint8_t> bytes;
  LStreamPacket packet;
  int32_t stream;
};

// 120 s of H.264 and AAC made once by ffmpeg, read into memory.
const std::vector<LHeldPacket>& SourcePackets() {
  // The initialiser runs once; a failure leaves an empty list that stays, and the callers test for
  // that instead of trying again.
  static std::vector<LHeldPacket> packets = [] {
    // Without B-frames the decoding order is the display order. 120 seconds at 25 frames per
    // second give about 3,000 video packets beside the mono sine.
    std::string make = std::string("ffmpeg -v error -y -f lavfi -i testsrc=s=640x360:r=25 -f lavfi -i sine=r=48000 ") +
                       "-t 120 -c:v libx264 -preset ultrafast -bf 0 -c:a aac " + kSource;
    std::vector<LHeldPacket> v;
    if (system(make.c_str()) != 0) return v;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, kSource, nullptr, nullptr) < 0) return v;
    avformat_find_stream_info(in, nullptr);
    // Stops at two because gPrivate has two places; the multiplexing below takes index 0 as video
    // and 1 as audio.
    for (int i = 0; i < 2 && i < int(in->nb_streams); ++i) {
      const AVCodecParameters* par = in->streams[i]->codecpar;
      gPrivate[i].assign(par->extradata, par->extradata + par->extradata_size);
    }
    AVPacket* p = av_packet_alloc();
    while (av_read_frame(in, p) >= 0) {
      LHeldPacket h;
      h.bytes.assign(p->data, p->data + p->size);
      AVRational base = in->streams[p->stream_index]->time_base;
      h.packet.pts = p->pts;
      h.packet.dts = p->dts;
      h.packet.timeBaseNum = base.num;
      h.packet.timeBaseDen = base.den;
      h.packet.flags = (p->flags & AV_PKT_FLAG_KEY) ? kStreamPacketKey : 0;
      h.stream = p->stream_index;
      v.push_back(std::move(h));
      av_packet_unref(p);
    }
    // Pointers are set once the list is complete, when no entry moves any more.
    for (LHeldPacket& h : v) {
      h.packet.data = h.bytes.data();
      h.packet.size = static_cast<int64_t>(h.bytes.size());
    }
    av_packet_free(&p);
    avformat_close_input(&in);
    return v;
  }();
  return packets;
}

void BM_OwnMatroskaMux(benchmark::State& state) {
  const std::vector<LHeldPacket>& packets = SourcePackets();
  if (packets.empty()) state.SkipWithError("no source");
  LExportSettings settings(kOutputMkv, nullptr);
  settings.SetDefaults();
  settings.videoCodec = kCodecH264;
  settings.audioCodec = kCodecAac;
  for (auto _ : state) {
    LFileOutput output;
    output.Open(u"/tmp/export5_bench_own.mkv");
    LMatroskaWriter writer(settings, &output);
    // Video is added first and audio second, in the order of the stream numbers 0 and 1 kept with
    // the packets; the 1 for audio is the channel count of the sine.
    writer.AddVideoTrack(640, 360, 25.0);
    writer.AddAudioTrack(48000, 1);
    writer.SetVideoCodecPrivate(gPrivate[0].data(), static_cast<uint32_t>(gPrivate[0].size()));
    writer.SetAudioCodecPrivate(gPrivate[1].data(), static_cast<uint32_t>(gPrivate[1].size()));
    writer.Begin();
    for (const LHeldPacket& h : packets) writer.WritePacket(h.packet, h.stream);
    // Finish comes first, and if it fails Commit is not called.
    if (!writer.Finish() || !output.Commit()) state.SkipWithError("the write failed");
  }
}
BENCHMARK(BM_OwnMatroskaMux)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FfmpegCopyMatroska(benchmark::State& state) {
  // Called for its side effect too: the file at kSource is the command's input.
  if (SourcePackets().empty()) state.SkipWithError("no source");
  std::string command = std::string("ffmpeg -v error -y -i ") + kSource + " -c copy -f matroska /tmp/export5_bench_ff.mkv";
  for (auto _ : state)
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegCopyMatroska)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FfmpegCopyM2ts(benchmark::State& state) {
  if (SourcePackets().empty()) state.SkipWithError("no source");
  std::string command =
      std::string("ffmpeg -v error -y -i ") + kSource + " -c copy -f mpegts -mpegts_m2ts_mode 1 /tmp/export5_bench_ff.m2ts";
  for (auto _ : state)
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegCopyM2ts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_AviMpeg4Export(benchmark::State& state) {
  // The frames are made ahead of the loop; each pass then gets new source objects, so none starts
  // from one that was already read.
  PreparedFrames(kClip);
  for (auto _ : state) {
    LExportContext context;
    std::u16string path = u"/tmp/export5_bench_own.avi";
    std::char_traits<char16_t>::copy(context.outputPath, path.c_str(), path.size() + 1);
    context.videoSource.Attach(new LPreparedFrames(kClip));
    context.audioSource = LAudioSourceRef(new LToneSource(kClip));
    context.settings = LExportSettings(kOutputAvi, nullptr);
    // Runs after the output type is given and before single fields are changed, so it can't
    // overwrite them.
    context.settings.SetDefaults();
    context.settings.aviFfmpegType = 0;
    LSilentProgressSink progress;
    if (ExportToFile(progress, context) != 0) state.SkipWithError("the export failed");
  }
  state.counters["fps"] = benchmark::Counter(kClip.frames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AviMpeg4Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegAviMpeg4(benchmark::State& state) {
  std::string video = "/tmp/export5_bench_frames.yuv", audio = "/tmp/export5_bench_tone.f32";
  WritePreparedClipFiles(kClip, video, audio);
  // The writer's settings: quantiser 5 (quality step 3), a key frame every
  // 300 frames, MP3 at 192 kbit/s, 44100 Hz stereo.
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 640x480 -r 25 -i " + video +
                        " -f f32le -ar 48000 -ac 2 -i " + audio +
                        " -c:v mpeg4 -qscale:v 5 -g 300 -vtag XVID -c:a libmp3lame -b:a 192k -ar 44100 "
                        "/tmp/export5_bench_ff.avi";
  for (auto _ : state)
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  state.counters["fps"] = benchmark::Counter(kClip.frames * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegAviMpeg4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ApngWriter(benchmark::State& state) {
  const std::vector<LVideoFrame>& frames = PreparedFrames(kClip);
  std::vector<LVideoFrame> bgra(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    // Prepare sets up the BGRA buffer that ConvertFrom then fills. This conversion lies outside
    // the timed loop, whereas the ffmpeg command converts to rgba within its run.
    bgra[i].Prepare(LImageFormat(kPixelBgra32, kClip.width, kClip.height), frames[i].time, true);
    bgra[i].buffer.ConvertFrom(frames[i].buffer);
  }
  LVideoFormat format;
  format.image.Set(kPixelBgra32, kClip.width, kClip.height);
  format.frameRate = kClip.rate;
  for (auto _ : state) {
    // Held by a reference of its own because it is read after the writer has been released.
    LWriterOutcomeRef outcome(new LWriterOutcome);
    LFrameSinkRef writer(new LApngWriter(format, u"/tmp/export5_bench_own.apng", outcome.get()));
    for (const LVideoFrame& f : bgra) writer->PutFrame(f);
    // Releasing the writer before the result is read lets the result cover what its destruction
    // does, and puts that work inside the timing.
    writer.ResetToNull();
    if (outcome->result.load() != 0) state.SkipWithError("the APNG failed");
  }
}
BENCHMARK(BM_ApngWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegApng(benchmark::State& state) {
  std::string video = "/tmp/export5_bench_frames.yuv", audio = "/tmp/export5_bench_tone.f32";
  WritePreparedClipFiles(kClip, video, audio);
  // The raw file has no header, so pixel format, size and rate are spelled out to match kClip.
  std::string command = "ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s 640x480 -r 25 -i " + video +
                        " -pix_fmt rgba -compression_level 6 -f apng /tmp/export5_bench_ff.apng";
  for (auto _ : state)
    if (system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegApng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

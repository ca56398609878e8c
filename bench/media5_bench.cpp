// Matroska files through the decoded video source: 1080p H.264 (our reader,
// LFfmpegVideoDecoder, LDecodedVideoSource) against `ffmpeg -f null`, AV1
// through LDav1dDecoder against ffmpeg's libdav1d, and an exact mid-file
// seek against `ffmpeg -ss`. The files are made once per run with ffmpeg;
// the ffmpeg side is timed around its process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"
#include "media/decoders/Dav1dDecoder.h"
#include "media/ffmpeg/FfmpegVideoDecoder.h"
#include "media/matroska/MatroskaReader.h"
#include "media/sources/DecodedVideoSource.h"

namespace {

// Times opening and decoding short Matroska clips through LDecodedVideoSource, and pairs each case
// with an ffmpeg command doing comparable work. MakeFile encodes a clip only when its name is
// absent from a temporary folder shared by the whole process, and H264File and Av1File each keep
// the resulting path in a static. OpenSource then chooses a decoder from the codec the reader
// reports. DecodeAll and the seek case open a new source in each iteration, so opening is part of
// the measured time, just as process start is for ffmpeg.
std::string MakeFile(const std::string& name, const std::string& arguments) {
  static std::string folder;
  if (folder.empty()) {
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/roduvido-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
  }
  std::string path = folder + "/" + name;
  if (access(path.c_str(), F_OK) != 0) {
    std::string make = "ffmpeg -nostdin -v error -y " + arguments + " '" + path + "'";
    if (std::system(make.c_str()) != 0) std::abort();
  }
  return path;
}

const std::string& H264File() {
  static std::string path = MakeFile(
      "hd.mkv", "-f lavfi -i testsrc2=s=1920x1080:r=25:d=3 -c:v libx264 -preset veryfast -g 50 -bf 2 -pix_fmt yuv420p");
  return path;
}

const std::string& Av1File() {
  static std::string path =
      MakeFile("av1.mkv", "-f lavfi -i testsrc2=s=1280x720:r=25:d=2 -c:v libaom-av1 -cpu-used 8 -g 50 -pix_fmt yuv420p");
  return path;
}

LDecodedVideoSource* OpenSource(const std::string& file) {
  InstallComponentStore();  // the FFmpeg binding loads Debian's libraries through it
  std::u16string path(file.begin(), file.end());
  auto* reader = new LMatroskaReader(path.c_str(), true);
  int32_t w = 0, h = 0, n = 0, d = 0;
  reader->GetPictureSize(&w, &h, &n, &d);
  // AV1 goes to dav1d and other codecs go to libavcodec. Both decoders need the codec private
  // data, so the reader must exist first. The callers delete only the returned source, never the
  // reader or the decoder.
  if (reader->GetVideoCodec() == kVideoCodecAv1) {
    return new LDecodedVideoSource(
        reader, new LDav1dDecoder(reader->GetCodecPrivateData(), reader->GetCodecPrivateDataSize()), 11);
  }
  auto* decoder = new LFfmpegVideoDecoder(MapVideoCodecToFfmpeg(reader->GetVideoCodec()), w, h,
                                          reader->GetCodecPrivateData(), reader->GetCodecPrivateDataSize(), -1);
  return new LDecodedVideoSource(reader, decoder, decoder->OutputPixelFormat());
}

void DecodeAll(benchmark::State& state, const std::string& file) {
  LSilentProgressSink sink;
  int64_t frames = 0;
  for (auto _ : state) {
    LDecodedVideoSource* source = OpenSource(file);
    LVideoFrame frame;
    frames = 0;
    while (source->ReadFrame(sink, frame, 0)) ++frames;
    // The frame would otherwise be destroyed at the end of the scope, after the source is gone.
    // Resetting it here lets go of the last picture while its source still exists.
    frame.Reset();
    delete source;
  }
  state.counters["frames"] = static_cast<double>(frames);
}

void RunFfmpeg(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) std::abort();
  }
}

void BM_DecodedSourceH264_1080p(benchmark::State& state) { DecodeAll(state, H264File()); }
// Wall time is what counts here, because CPU time of the calling thread would miss decoder worker
// threads and, in the ffmpeg cases, the whole child process.
BENCHMARK(BM_DecodedSourceH264_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegNullH264_1080p(benchmark::State& state) {
  RunFfmpeg(state, "ffmpeg -nostdin -v error -i '" + H264File() + "' -f null -");
}
BENCHMARK(BM_FfmpegNullH264_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodedSourceAv1_720p(benchmark::State& state) { DecodeAll(state, Av1File()); }
BENCHMARK(BM_DecodedSourceAv1_720p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegLibdav1dAv1_720p(benchmark::State& state) {
  RunFfmpeg(state, "ffmpeg -nostdin -v error -c:v libdav1d -i '" + Av1File() + "' -f null -");
}
BENCHMARK(BM_FfmpegLibdav1dAv1_720p)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open, seek to a frame 1.52 s in (30 frames past the key at 0) and read it.
void BM_ExactSeekMidFile(benchmark::State& state) {
  LSilentProgressSink sink;
  for (auto _ : state) {
    LDecodedVideoSource* source = OpenSource(H264File());
    LVideoFrame frame;
    // At 25 fps a frame lasts 40 ms, so 1520 ms is frame 38. With -g 50 that lies before the
    // forced key at frame 50.
    source->Seek(1520);
    if (!source->ReadFrame(sink, frame, 0)) std::abort();
    frame.Reset();
    delete source;
  }
}
BENCHMARK(BM_ExactSeekMidFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegSeekMidFile(benchmark::State& state) {
  // With -ss ahead of -i, ffmpeg seeks in the input and decodes up to the requested time, and
  // -frames:v 1 ends the run after one picture.
  RunFfmpeg(state, "ffmpeg -nostdin -v error -ss 1.52 -i '" + H264File() + "' -frames:v 1 -f null -");
}
BENCHMARK(BM_FfmpegSeekMidFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

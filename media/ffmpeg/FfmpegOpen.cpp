/*
 * Turns a path into frame and audio sources by way of a reference-counted reader. Each entry point
 * opens a reader, builds its sources or reads a property, then releases its own reference; the
 * sources hold theirs, so the reader lives as long as one of them does. The calls that take a
 * progress sink install the component when it is absent, while the others just fail without it.
 */
#include "media/ffmpeg/FfmpegOpen.h"

#include "base/containers/CheckedAlloc.h"
#include "base/system/Components.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "media/ffmpeg/FfmpegSources.h"

namespace {

constexpr const char16_t* kFfmpegComponent = u"ffmpeg23x64";

bool ComponentInstalled() {
  char16_t path[260];
  return FindInstalledComponent(kFfmpegComponent, path);
}

bool EnsureComponent(LProgressSink& sink) {
  char16_t path[260];
  return ComponentInstalled() || EnsureFfmpegComponent(&sink, path);
}

// A reader with the file open, or null; the caller releases it.
LFFmpegMediaReader* OpenReader(const char16_t* path) {
  // Checks without installing, so a probe or a plain video open never starts an installation.
  if (!ComponentInstalled()) return nullptr;
  LFFmpegMediaReader* reader = CheckedNew<LFFmpegMediaReader>();
  if (reader && !reader->Open(path)) {
    // Release, not delete: the destructor is protected, and the count of 1 from construction makes
    // this the last reference.
    reader->Release();
    reader = nullptr;
  }
  return reader;
}

LFrameSourcePtr VideoOf(LFFmpegMediaReader* reader) {
  if (!reader->OpenVideo()) return LFrameSourcePtr();
  // A turned picture (a phone's display matrix) is handed out as stored:
  // the node that turns it belongs to the frame chain above.
  return LFrameSourcePtr(CheckedNew<LFFmpegFrameSource>(reader));
}

LAudioSourceRef AudioOf(LFFmpegMediaReader* reader, int32_t stream) {
  // For -1 the first call insists on stream parameters and the second accepts a stream without
  // them. If both find nothing, the silent source carries the "no audio stream" state, which sets
  // it apart from a decoder that failed to open.
  if (reader->SelectAudioStream(stream, stream < 0) < 0 && reader->SelectAudioStream(stream, false) < 0)
    return LAudioSourceRef::CreateSilence(kAudioStateNoAudioStream);
  LAudioSourceRef audio(reader->OpenAudio(stream, false));
  reader->SetAudioStartPadding();
  return audio;
}

// Microseconds become whole milliseconds, rounded down: 1999999 gives 1999. FFmpeg's "unknown"
// value is negative and so comes out as 0.
int64_t DurationOf(LFFmpegMediaReader* reader) {
  const AVFormatContext* format = reader->FormatContext();
  return format && format->duration > 0 ? format->duration / 1000 : 0;
}

}  // namespace

LFrameSourcePtr OpenFfmpegVideoSource(const char16_t* path) {
  LFFmpegMediaReader* reader = OpenReader(path);
  if (!reader) return LFrameSourcePtr();
  LFrameSourcePtr video = VideoOf(reader);
  reader->Release();
  return video;
}

LFrameSourcePtr OpenFfmpegVideoSourceEnsured(LProgressSink& sink, const char16_t* path) {
  if (!EnsureComponent(sink)) return LFrameSourcePtr();
  return OpenFfmpegVideoSource(path);
}

// durationMs is left untouched when the component or the file cannot be opened, but is written
// even if the file has no sound.
LAudioSourceRef OpenFfmpegAudioSource(LProgressSink& sink, const char16_t* path, int64_t* durationMs, int32_t stream) {
  if (!EnsureComponent(sink)) return LAudioSourceRef(GetSilentAudioSource());
  LFFmpegMediaReader* reader = OpenReader(path);
  if (!reader) return LAudioSourceRef(GetSilentAudioSource());
  LAudioSourceRef audio = AudioOf(reader, stream);
  if (durationMs) *durationMs = DurationOf(reader);
  reader->Release();
  return audio;
}

bool OpenFfmpegVideoAndAudio(LProgressSink& sink, const char16_t* path, LFrameSourcePtr* video, LAudioSourceRef* audio,
                             int64_t* durationMs) {
  // Both results are reset before anything can fail, so an early return never leaves the caller's
  // old sources in place.
  video->Clear();
  *audio = LAudioSourceRef(GetSilentAudioSource());
  if (!EnsureComponent(sink)) return false;
  LFFmpegMediaReader* reader = OpenReader(path);
  if (!reader) return false;
  *video = VideoOf(reader);
  // Without usable video the sound is not tried: audio stays silent and durationMs is not written.
  if (!(*video)->IsNull()) {
    *audio = AudioOf(reader, -1);
    if (durationMs) *durationMs = DurationOf(reader);
  }
  reader->Release();
  return !(*video)->IsNull();
}

// Only the container is opened, no decoder, so an id can come back for a codec that OpenVideo
// would refuse.
int32_t ProbeFfmpegVideoCodec(const char16_t* path) {
  LFFmpegMediaReader* reader = OpenReader(path);
  if (!reader) return 0;
  int32_t codec = reader->GetVideoCodecId();
  reader->Release();
  return codec;
}

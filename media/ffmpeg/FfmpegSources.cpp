/*
 * Puts the frame and audio source interfaces over one LFFmpegMediaReader. Each source adds a
 * reference when made and releases it when destroyed, so the reader outlives both. They share its
 * read state: over a video file, a seek through one source moves the other's place too.
 */
#include "media/ffmpeg/FfmpegSources.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "media/ffmpeg/FfmpegMediaReader.h"

LFFmpegFrameSource::LFFmpegFrameSource(LFFmpegMediaReader* reader) : reader_(reader) {
  reader_->AddRef();
  format = reader_->OutputFormat();
  int64_t ms = GetStreamDurationMs(reader_->FormatContext(), reader_->VideoStreamIndex());
  length = ms > 0 ? ms : 0;
}

LFFmpegFrameSource::~LFFmpegFrameSource() { reader_->Release(); }

bool LFFmpegFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  return !IsNull() && reader_->ReadVideoFrame(frame);
}

bool LFFmpegFrameSource::Seek(int64_t timeMs) { return !IsNull() && reader_->Seek(timeMs); }

LFFmpegAudioSource::LFFmpegAudioSource(LFFmpegMediaReader* reader) : reader_(reader) {
  reader_->AddRef();
  sampleRate = reader_->AudioRate();
  channels = static_cast<uint8_t>(reader_->AudioChannels());
  peakBound = 16.0f;
  DefaultInvalidFormat();
}

LFFmpegAudioSource::~LFFmpegAudioSource() { reader_->Release(); }

void LFFmpegAudioSource::Read(float* buffer, int64_t frames) {
  reader_->ReadAudio(buffer, frames);
  // No count comes back from the reader, so the position moves by the frames asked for.
  position_ += frames;
}

int64_t LFFmpegAudioSource::GetLength() { return reader_->AudioLengthFrames(); }

void LFFmpegAudioSource::Seek(int64_t frame) {
  if (frame < 0) frame = 0;
  if (reader_->IsAudioOnly()) {
    if (reader_->SeekAudioFrame(frame)) position_ = frame;
    return;
  }
  // A video file's reader seeks its pictures and sound together, to a
  // millisecond: it lands on that millisecond's first frame, and the frames
  // from there to the target are read and dropped.
  int64_t ms = (frame % sampleRate) * 1000 / sampleRate + (frame / sampleRate) * 1000;
  // A failed seek leaves the position as it was.
  if (!reader_->Seek(ms)) return;
  float scratch[4096];
  // The scratch holds samples of all channels: 2048 frames for stereo.
  const int64_t perRead = std::max<int64_t>(1, 4096 / channels);
  // Frame 100000 at 44100 Hz gives ms = 2267, whose first frame is 99974, so 26 frames are
  // dropped.
  for (int64_t left = frame - ms * sampleRate / 1000; left > 0;) {
    int64_t n = std::min(left, perRead);
    reader_->ReadAudio(scratch, n);
    left -= n;
  }
  position_ = frame;
}

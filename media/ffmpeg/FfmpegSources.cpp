#include "media/ffmpeg/FfmpegSources.h"

#include "base/CheckedAlloc.h"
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
  position_ += frames;
}

int64_t LFFmpegAudioSource::GetLength() { return reader_->AudioLengthFrames(); }

void LFFmpegAudioSource::Seek(int64_t frame) {
  if (frame < 0) frame = 0;
  if (reader_->IsAudioOnly()) {
    if (reader_->SeekAudioFrame(frame)) position_ = frame;
    return;
  }
  int64_t ms = (frame % sampleRate) * 1000 / sampleRate + (frame / sampleRate) * 1000;
  if (reader_->Seek(ms)) position_ = frame;
}

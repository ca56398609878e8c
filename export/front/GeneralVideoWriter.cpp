#include "export/front/GeneralVideoWriter.h"

#include <new>

#include "base/CheckedAlloc.h"
#include "export/mp4/OutputFile.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/settings/EncoderParams.h"

void AddReference(LWriterOutcome* outcome) { AddCountedReference(outcome); }
void ReleaseReference(LWriterOutcome* outcome) { ReleaseCountedReference(outcome); }

namespace {

// The file and its writer, shared by the two sinks; the last sink to go
// completes the file.
class LWriterCore {
 public:
  LWriterCore(const LExportSettings& settings, LWriterOutcome* outcome)
      : outcome_(outcome), writer(settings, &output, &outcome->abandon) {}

  void AddSink() { sinks_.fetch_add(1); }
  void ReleaseSink() {
    if (sinks_.fetch_sub(1) != 1) return;
    int32_t result = writer.Finish();
    if (result == 0 && !outcome_->abandon.load() && output.Commit()) {
      outcome_->result.store(0);
    } else {
      output.Discard();
      outcome_->result.store(outcome_->abandon.load() ? 1 : 2);
    }
    delete this;
  }

  LWriterOutcomeRef outcome_;
  LFileOutput output;
  LEncodedFileWriter writer;

 private:
  std::atomic<int32_t> sinks_{0};
};

class LGeneralVideoSink final : public LFrameSink {
 public:
  explicit LGeneralVideoSink(LWriterCore* core) : core_(core) { core_->AddSink(); }
  ~LGeneralVideoSink() override { core_->ReleaseSink(); }
  bool PutFrame(const LVideoFrame& frame) override {
    if (IsNull()) return false;
    // The encoder reads exactly the opened picture; anything else is refused.
    const LImageBuffer& b = frame.buffer;
    if (b.format != format.image.format || b.width != format.image.width || b.height != format.image.height)
      return false;
    if (!core_->writer.WriteFrame(const_cast<LVideoFrame&>(frame))) return false;
    writtenTime = frame.time;
    return true;
  }

 private:
  LWriterCore* core_;
};

class LGeneralAudioSink final : public LAudioSink {
 public:
  LGeneralAudioSink(LWriterCore* core, int32_t rate, int32_t channelCount) : core_(core) {
    core_->AddSink();
    sampleRate = rate;
    channels = static_cast<uint8_t>(channelCount);
  }
  ~LGeneralAudioSink() override { core_->ReleaseSink(); }
  void Write(const float* buffer, int64_t frames) override {
    if (frames <= 0) return;
    if (core_->writer.WriteSamples(buffer, frames)) framesWritten += frames;
  }

 private:
  LWriterCore* core_;
};

int32_t AudioKbps(const LExportSettings& settings) {
  LEncoderParams params;
  if (settings.GetCodecParams(&params) && params.audioBitrate > 0 && params.audioBitrate < 2000)
    return params.audioBitrate;
  return 128;
}

}  // namespace

bool GeneralWriterServes(const LExportSettings& settings) {
  return UsesMp4Writer(settings) || UsesMovWriter(settings) || UsesAviH264Writer(settings);
}

void OpenGeneralVideoAudioWriter(const char16_t* path, const LVideoFormat& format, int32_t sampleRate,
                                 int32_t channels, const LExportSettings& settings, LFrameSinkRef* writer,
                                 LAudioSinkRef* audioSink, LWriterOutcomeRef* outcome) {
  writer->ResetToNull();
  audioSink->ResetToNull();
  if (!GeneralWriterServes(settings)) return;
  LWriterOutcome* record = new (std::nothrow) LWriterOutcome;
  if (!record) {
    ReportAllocationFailure();
    return;
  }
  LWriterOutcomeRef held(record);
  if (outcome) *outcome = held;
  // The container's time scale follows the stream's rate.
  LExportSettings own = settings;
  own.frameRate = format.frameRate > 0.0 ? format.frameRate : 30.0;
  LWriterCore* core = new (std::nothrow) LWriterCore(own, record);
  if (!core) {
    ReportAllocationFailure();
    record->result.store(2);
    return;
  }
  // The first sink keeps the core alive while the streams are opened.
  LGeneralVideoSink* video = new (std::nothrow) LGeneralVideoSink(core);
  if (!video) {
    ReportAllocationFailure();
    core->AddSink();
    core->outcome_->abandon.store(true);
    core->ReleaseSink();
    return;
  }
  LFrameSinkRef videoRef(video);
  if (!core->output.Open(path)) {
    core->outcome_->abandon.store(true);
    return;
  }
  LImageFormat picture(kPixelI420, format.image.width, format.image.height);
  int32_t opened = core->writer.OpenVideo(&picture);
  if (opened < 0) {
    core->outcome_->abandon.store(true);
    writer->Attach(new (std::nothrow) LNullFrameSink(OpenFailureKind(opened)));
    return;
  }
  video->format = format;
  video->format.image = picture;
  video->format.frameRate = format.frameRate > 0.0 ? format.frameRate : 30.0;
  if (sampleRate > 0 && channels > 0) {
    if (core->writer.OpenAudio(sampleRate, channels, AudioKbps(settings)) >= 0) {
      LGeneralAudioSink* audio = new (std::nothrow) LGeneralAudioSink(core, sampleRate, channels);
      if (audio) *audioSink = LAudioSinkRef(audio);
      else ReportAllocationFailure();
    }
  }
  *writer = videoRef;
}

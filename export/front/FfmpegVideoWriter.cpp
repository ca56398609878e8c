/*
 * Writes video and audio into one file through a writer that two separate sinks share. The sinks
 * count themselves in and out of a core object, and the last to go finishes the file, records the
 * result and deletes the core. The opening function relies on this for cleanup: once the video
 * sink exists, an early return simply drops the local references.
 */
#include "export/front/FfmpegVideoWriter.h"

#include <mutex>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "export/mux/FfmpegWriter.h"
#include "frame/VideoFrame.h"

namespace {

// The writer shared by the two sinks; the last sink to go finishes the file.
class LFfmpegWriterCore {
 public:
  LFfmpegWriterCore(const LExportSettings& settings, LWriterOutcome* outcome) : outcome_(outcome), writer(settings) {}

  void AddSink() { sinks_.fetch_add(1); }
  void ReleaseSink() {
    if (sinks_.fetch_sub(1) != 1) return;
    // A file whose header was never written counts as abandoned. If Finish returns nonzero, the
    // outcome is 1 for an abandoned file and 2 for a failed one.
    const bool abandon = outcome_->abandon.load() || !begun;
    int32_t result = writer.Finish(abandon);
    outcome_->result.store(result == 0 ? 0 : abandon ? 1 : 2);
    delete this;
  }

  LWriterOutcomeRef outcome_;
  LFfmpegWriter writer;
  std::mutex lock;
  bool begun = false;

 private:
  std::atomic<int32_t> sinks_{0};
};

class LFfmpegVideoSink final : public LFrameSink {
 public:
  explicit LFfmpegVideoSink(LFfmpegWriterCore* core) : core_(core) { core_->AddSink(); }
  ~LFfmpegVideoSink() override { core_->ReleaseSink(); }
  bool PutFrame(const LVideoFrame& frame) override {
    if (IsNull()) return false;
    // Video and audio may come from different threads, and both go through the same writer.
    std::lock_guard<std::mutex> hold(core_->lock);
    if (!core_->writer.WriteVideoFrame(frame)) return false;
    writtenTime = frame.time;
    return true;
  }

 private:
  LFfmpegWriterCore* core_;
};

class LFfmpegAudioSink final : public LAudioSink {
 public:
  LFfmpegAudioSink(LFfmpegWriterCore* core, int32_t rate, int32_t channelCount) : core_(core) {
    core_->AddSink();
    sampleRate = rate;
    channels = static_cast<uint8_t>(channelCount);
  }
  ~LFfmpegAudioSink() override { core_->ReleaseSink(); }
  void Write(const float* buffer, int64_t frames) override {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> hold(core_->lock);
    // A failed write marks the sink for its owner to see, as Write returns nothing.
    if (core_->writer.WriteAudio(buffer, frames)) framesWritten += frames;
    else flags |= kAudioSinkFailed;
  }

 private:
  LFfmpegWriterCore* core_;
};

}  // namespace

void OpenFfmpegVideoAudioWriter(const char16_t* path, const LVideoFormat& format, int32_t sampleRate,
                                int32_t channels, const LExportSettings& settings, LFrameSinkRef* writer,
                                LAudioSinkRef* audioSink, LWriterOutcomeRef* outcome) {
  writer->ResetToNull();
  audioSink->ResetToNull();
  LWriterOutcome* record = new (std::nothrow) LWriterOutcome;
  if (!record) {
    ReportAllocationFailure();
    return;
  }
  LWriterOutcomeRef held(record);
  if (outcome) *outcome = held;
  LFfmpegWriterCore* core = new (std::nothrow) LFfmpegWriterCore(settings, record);
  if (!core) {
    ReportAllocationFailure();
    record->result.store(2);
    return;
  }
  LFfmpegVideoSink* video = new (std::nothrow) LFfmpegVideoSink(core);
  if (!video) {
    ReportAllocationFailure();
    // No sink has counted itself yet, so one is added and released to bring the count from 1 to 0
    // and run the normal finish.
    core->AddSink();
    core->ReleaseSink();
    return;
  }
  LFrameSinkRef videoRef(video);
  LVideoFormat accepted;
  if (!core->writer.SetOutputFile(path) || !core->writer.OpenVideo(format, &accepted)) {
    core->outcome_->abandon.store(true);
    return;
  }
  LFfmpegAudioSink* audio = nullptr;
  int32_t rate = 0, count = 0;
  // Audio that cannot be opened does not fail the call; the file then gets video only. The sink
  // takes the rate and count the encoder returned, not those asked for.
  if (sampleRate > 0 && channels > 0 && core->writer.OpenAudio(sampleRate, channels, &rate, &count)) {
    audio = new (std::nothrow) LFfmpegAudioSink(core, rate, count);
    if (!audio) ReportAllocationFailure();
  }
  LAudioSinkRef audioRef;
  if (audio) audioRef = LAudioSinkRef(audio);
  if (!core->writer.WriteHeader()) {
    core->outcome_->abandon.store(true);
    return;
  }
  // Set only after the header is written; from here on the file is kept unless the outcome says to
  // abandon it.
  core->begun = true;
  video->format = accepted;
  *writer = videoRef;
  if (audio) *audioSink = audioRef;
}

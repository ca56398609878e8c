/*
 * Opens a container file with its encoders and hands it out as a frame sink and an audio sink that
 * share one LWriterCore. Each sink counts itself in on construction and out on destruction; frames
 * and samples pass straight to the core's LEncodedFileWriter. The last sink to go finishes the
 * file, commits or discards it, stores the result and deletes the core. Failed opens use the same
 * path: they set the abandon flag and let the video sink go.
 */
#include "export/front/GeneralVideoWriter.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "export/encoders/AacConfig.h"
#include "export/mp4/OutputFile.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/mux/VobEncoderChoice.h"
#include "export/mux/VobFolderWriter.h"
#include "export/settings/EncoderParams.h"

void AddReference(LWriterOutcome* outcome) { AddCountedReference(outcome); }
void ReleaseReference(LWriterOutcome* outcome) { ReleaseCountedReference(outcome); }

namespace {

// The file and its writer, shared by the two sinks; the last sink to go
// completes the file.
class LWriterCore {
 public:
  // The writer gets the addresses of output and of the outcome's abandon flag. Members are
  // destroyed in reverse order, so both must stay declared before writer to outlive it.
  LWriterCore(const LExportSettings& settings, LWriterOutcome* outcome, const char16_t* path)
      : outcome_(outcome), writer(settings, &output, &outcome->abandon, path) {}

  void AddSink() { sinks_.fetch_add(1); }
  // Finishing happens on whichever thread drops the last sink, and the core is gone afterwards, so
  // a sink must not touch core_ after this call.
  void ReleaseSink() {
    if (sinks_.fetch_sub(1) != 1) return;
    int32_t result = writer.Finish();
    // The DVD writer puts its own files in place; its output stays unused.
    if (writer.vob) output.Discard();
    // Commit is reached when finishing worked and nobody abandoned the run. Otherwise the output
    // is dropped, with 1 for abandoned and 2 for a failure.
    if (result == 0 && !outcome_->abandon.load() && (writer.vob ? writer.vob->CommitParts() : output.Commit())) {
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
    // Moves on just for frames the encoder took, so a refused frame leaves the time as it was.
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
  // Samples the writer refuses are not counted in framesWritten.
  void Write(const float* buffer, int64_t frames) override {
    if (frames <= 0) return;
    if (core_->writer.WriteSamples(buffer, frames)) framesWritten += frames;
  }

 private:
  LWriterCore* core_;
};

}  // namespace

// Settles channels first, then the rate, then the bit rate, since the later values are worked out
// from the earlier ones. Settings without codec parameters give all zeros, which the caller takes
// as no audio stream.
LWriterAudio ChooseWriterAudio(const LExportSettings& settings, int32_t sourceRate, int32_t sourceChannels) {
  static constexpr int32_t kStepKbps[5] = {64, 128, 160, 192, 320};
  LWriterAudio out;
  LEncoderParams params;
  if (!settings.GetCodecParams(&params)) return out;
  out.channels = params.channels;
  if (out.channels == 0) {
    out.channels = sourceChannels;
    // A set channel count lowers the source's but does not raise it: with a limit of 2, six
    // channels become 2 and mono stays mono.
    if (params.channelCount != 0 && out.channels > params.channelCount) out.channels = params.channelCount;
  }
  out.sampleRate = params.sampleRate != 0 ? params.sampleRate : sourceRate;
  const bool aac = params.audioCodec == kCodecAac;
  if (aac) {
    // Both 0 and 8 channels become 6.
    if (out.channels < 1 || out.channels > 6) out.channels = 6;
    out.sampleRate = SnapAacSampleRate(out.sampleRate);
  }
  int64_t kbps = params.audioBitrate;
  if (params.audioCodec == kCodecBluRayLpcm) {
    // The rates Blu-ray LPCM carries keep the source's samples untouched;
    // others are resampled to 48 kHz. Uncompressed 24-bit samples.
    const bool carried = sourceRate == 48000 || sourceRate == 96000 || sourceRate == 192000;
    // The source's rate decides here, not the one in the settings: 96000 stays, 44100 becomes
    // 48000.
    out.sampleRate = carried ? sourceRate : 48000;
    if (out.channels > 2) out.channels = 2;
    // Uncompressed, so the bit rate follows from the format: 48000 * 2 * 24 / 1000 = 2304 kbit/s.
    kbps = static_cast<int64_t>(out.sampleRate) * out.channels * 24 / 1000;
    out.kbps = static_cast<int32_t>(kbps);
    return out;
  }
  if (params.audioCodec == kCodecAc3 && settings.outputType == kOutputBluRay) {
    // The plain transport stream's AC-3: 48 kHz, at most stereo, 192 kbit/s.
    out.sampleRate = 48000;
    if (out.channels > 2) out.channels = 2;
    out.kbps = 192;
    return out;
  }
  if (IsFfmpegCodecType(settings.outputType)) {
    const LEncoderQuality& a = params.audio;
    // A quality step outside 0 to 4 falls back to step 3, 192 kbit/s.
    kbps = a.useQualityScale ? kStepKbps[a.quality >= 0 && a.quality <= 4 ? a.quality : 3] : a.bitrate;
  }
  // The rate is meant for stereo: 192 gives 96 for mono, 192 for stereo and 576 for six channels.
  // Halving first drops the odd kbit of an uneven rate.
  kbps = kbps / 2 * out.channels;
  if (aac) {
    // Allows 4.5 bits per sample and channel. At 22050 Hz stereo that is 2 * 45 * 22050 / 10000 =
    // 198, so 320 is cut to 198; at 44100 Hz the limit is 396 and 320 stays.
    const int64_t most = static_cast<int64_t>(out.channels) * 45 * out.sampleRate / 10000;
    if (kbps > most) kbps = most;
  }
  out.kbps = static_cast<int32_t>(kbps < 0 ? 0 : kbps > 100000 ? 100000 : kbps);
  return out;
}

bool GeneralWriterServes(const LExportSettings& settings) {
  return UsesMp4Writer(settings) || UsesMovWriter(settings) || UsesAviH264Writer(settings) ||
         UsesMatroskaWriter(settings) || UsesM2tsWriter(settings) ||
         UsesVobFolderWriter(settings);
}

// Both outputs start as discarding sinks and are replaced as their streams open, so any early
// return leaves the caller with usable sinks.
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
  // A rate of zero or less becomes 30.
  own.frameRate = format.frameRate > 0.0 ? format.frameRate : 30.0;
  LWriterCore* core = new (std::nothrow) LWriterCore(own, record, path);
  if (!core) {
    ReportAllocationFailure();
    // No core exists to settle the outcome, so the failure is stored here.
    record->result.store(2);
    return;
  }
  // The first sink keeps the core alive while the streams are opened.
  LGeneralVideoSink* video = new (std::nothrow) LGeneralVideoSink(core);
  if (!video) {
    ReportAllocationFailure();
    // No sink was made to own the core, so one is counted in and out by hand; that runs the usual
    // ending, which stores the result and deletes the core.
    core->AddSink();
    core->outcome_->abandon.store(true);
    core->ReleaseSink();
    return;
  }
  LFrameSinkRef videoRef(video);
  // On this and the next failure, returning destroys videoRef, the one sink so far, which discards
  // the output and frees the core.
  if (!core->output.Open(path)) {
    core->outcome_->abandon.store(true);
    return;
  }
  // Passed by pointer, so OpenVideo can change it. The sink's format is taken from it afterwards,
  // and PutFrame refuses frames that differ from it.
  LImageFormat picture(kPixelI420, format.image.width, format.image.height);
  int32_t opened = core->writer.OpenVideo(&picture);
  if (opened < 0) {
    core->outcome_->abandon.store(true);
    writer->Attach(new (std::nothrow) LNullFrameSink(OpenFailureKind(opened)));
    return;
  }
  video->format = format;
  video->format.image = picture;
  // The encoder opening may hold the rate to a device's.
  video->format.frameRate = core->writer.settings.frameRate;
  if (sampleRate > 0 && channels > 0) {
    const LWriterAudio audioChoice = ChooseWriterAudio(settings, sampleRate, channels);
    // When any of this fails, audioSink stays the discarding sink and the video goes on alone.
    if (audioChoice.kbps > 0 && audioChoice.sampleRate > 0 && audioChoice.channels > 0 &&
        core->writer.OpenAudio(audioChoice.sampleRate, audioChoice.channels, audioChoice.kbps) >= 0) {
      LGeneralAudioSink* audio =
          new (std::nothrow) LGeneralAudioSink(core, audioChoice.sampleRate, audioChoice.channels);
      if (audio) *audioSink = LAudioSinkRef(audio);
      else ReportAllocationFailure();
    }
  }
  *writer = videoRef;
}

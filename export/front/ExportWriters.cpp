/*
 * Opens the output of an export and makes source and writer agree on format. CreateExportWriter
 * picks the writer by output type and judges success by the video writer alone. Around it,
 * OpenWriterForSource wraps the frame source until it delivers what the writer accepts, while
 * OpenWriterForSink wraps the writer until it accepts what the caller pushes. OpenExportWriters
 * adds the sound: the sink is opened with the stream's rate and channels, and the stream is then
 * adapted to what the sink settled on, so adapting has to come last.
 */
#include "export/front/ExportWriters.h"

#include "audio/ChannelConvertSource.h"
#include "audio/LimiterSource.h"
#include "audio/ResampleSource.h"
#include <new>

#include "base/system/Components.h"

#include "export/front/ApngWriter.h"
#include "export/front/FfmpegVideoWriter.h"
#include "export/front/GifAnimationWriter.h"
#include "export/front/VideoFitting.h"
#include "frame/FrameRateNodes.h"
#include "frame/WriterErrorText.h"
#include "media/directshow/AviEncodeWriters.h"
#include "render/FfmpegChannelLayoutEffect.h"
#include "render/FixedRateSource.h"

void AdaptAudioToSink(LAudioSourceRef* source, const LAudioSink& sink) {
  // An empty reference is replaced first because the lines below read through it.
  if (!source->get()) source->Reset();
  int32_t sinkRate = sink.sampleRate < 1 ? 44100 : sink.sampleRate;
  if ((*source)->sampleRate != sinkRate) {
    LResampleEffect resample;
    resample.targetRate = sinkRate;
    LAudioSourceRef out;
    resample.CreateProcessor(&out, *source);
    *source = out;
  }
  // With the FFmpeg component the speaker layouts are remixed by
  // libswresample; layouts it has no name for keep the own formulas.
  char16_t component[260];
  const int32_t fromLayout = DefaultChannelLayout((*source)->channels);
  const int32_t toLayout = DefaultChannelLayout(sink.channels);
  // Remixing by layout needs a differing channel count, a known layout on both sides and the
  // installed component; if one is lacking, the stream reaches the plain conversion below
  // unchanged.
  if ((*source)->channels != sink.channels && sink.channels > 0 && fromLayout >= 0 && toLayout >= 0 &&
      fromLayout != toLayout && FindInstalledComponent(u"ffmpeg23x64", component)) {
    LFfmpegChannelLayoutEffect remix;
    remix.fromLayout = fromLayout;
    remix.toLayout = toLayout;
    LAudioSourceRef out;
    remix.CreateProcessor(&out, *source);
    *source = out;
  }
  // Tested again on the possibly remixed stream, so this is skipped when the remix already gave
  // the sink's count.
  if ((*source)->channels != sink.channels && sink.channels > 0) {
    LChannelConvertEffect convert;
    convert.targetChannels = sink.channels;
    LAudioSourceRef out;
    convert.CreateProcessor(&out, *source);
    *source = out;
  }
  // Comes last because mixing channels together can raise peaks. The ceiling is about 0.99997: a
  // sample of 1.0 would scale to 32768, one above the largest 16-bit value.
  LLimiterEffect limiter(32767.0f / 32768.0f);
  LAudioSourceRef out;
  limiter.CreateProcessor(&out, *source);
  *source = out;
}

bool CreateExportWriter(LProgressSink& progress, const LVideoFormat& format, int32_t sampleRate, int32_t channels,
                        const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                        const LExportSettings& settings, LWriterOutcomeRef* outcome) {
  // Both outputs start as null objects, so a branch that opens nothing ends in the failure path
  // below.
  writer->ResetToNull();
  audioSink->ResetToNull();
  LOutputType type = settings.outputType;
  if (type == kOutputDpg || type == kOutputHls) return false;
  LVideoFormat video = format;
  // Written as a negation so that a NaN rate gets the default too, along with zero and negative
  // ones.
  if (!(video.frameRate > 0.0)) video.frameRate = 30.0;
  bool withAudio = sampleRate != 0 && channels != 0;
  // The PSP layouts carry a fixed silent track: only silence is written.
  bool pspTrack = (type == kOutputMp4 && settings.mp4PspMuxer) || (type == kOutputM4v && settings.m4vPspMuxer);
  if (pspTrack) {
    // The track is opened at 24000 Hz stereo whatever sound the caller has, and the caller gets no
    // audio sink back.
    OpenGeneralVideoAudioWriter(path, video, 24000, 2, settings, writer, audioSink, outcome);
    // Video and silent track must both open; if either fails, both are dropped and the call fails.
    if (writer->get()->IsNull() || ((*audioSink)->flags & kAudioSinkFailed)) {
      writer->ResetToNull();
      audioSink->ResetToNull();
    } else {
      // Static keeps these 64 KB of zeros off the stack; 8192 frames at 24000 Hz are about 341 ms.
      static const float silence[8192 * 2] = {};
      (*audioSink)->Write(silence, 8192);
      audioSink->ResetToNull();
    }
  } else if (type == kOutputDv) {
    // DV has one picture size per standard; the source is fitted to it.
    LVideoFormat dv = video;
    dv.image.Set(video.image.format, 720, settings.dvPal ? 576 : 480);
    dv.image.aspectNum = dv.image.aspectDen = 1;
    OpenDvAviWriter(path, dv, withAudio, writer, audioSink);
  } else if (type == kOutputAvi && settings.aviType == 1) {
    // Through the compressor the settings chose from the compressor list.
    OpenCompressorAviWriter(path, video, settings.aviEncoderMoniker, withAudio, writer, audioSink);
  } else if (type == kOutputGif || type == kOutputApng) {
    // Picture-only writers: the sound is never adapted for them.
    LWriterOutcome* record = new (std::nothrow) LWriterOutcome;
    if (record) {
      // Keeps the record alive while its raw pointer goes to the writer, even when the caller
      // wants no outcome.
      LWriterOutcomeRef held(record);
      if (outcome) *outcome = held;
      if (type == kOutputGif)
        writer->Attach(new (std::nothrow) LGifAnimationWriter(video, path, settings.gifLoopTimes == 0 ? 0 : -1, record));
      else
        writer->Attach(new (std::nothrow) LApngWriter(video, path, record));
      if (writer->get()->IsNull()) writer->ResetToNull();
    }
  } else if (GeneralWriterServes(settings)) {
    OpenGeneralVideoAudioWriter(path, video, withAudio ? sampleRate : 0, withAudio ? channels : 0, settings, writer,
                                audioSink, outcome);
  } else {
    // Every other container and codec pair, Windows Media among them.
    OpenFfmpegVideoAudioWriter(path, video, withAudio ? sampleRate : 0, withAudio ? channels : 0, settings, writer,
                               audioSink, outcome);
  }
  if (!writer->get()->IsNull()) return true;
  char16_t text[260];
  GetWriterErrorText(writer->get()->GetNullKind(), text);
  progress.ShowError(text);
  return false;
}

bool OpenWriterForSource(LProgressSink& progress, LFrameSourcePtr* source, int32_t sampleRate, int32_t channels,
                         const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                         const LExportSettings& settings, LWriterOutcomeRef* outcome) {
  if ((*source)->IsNull()) return false;
  *source = ApplyResizeSettings(*source, settings);
  // The resize must be done by now, because the writer is opened with the format the source has at
  // this point.
  if ((*source)->IsNull()) return false;
  if (!CreateExportWriter(progress, (*source)->format, sampleRate, channels, path, writer, audioSink, settings,
                          outcome))
    return false;
  // The writer may have settled on another size, pixel format or rate than it was offered, so its
  // own format is the one to fit to.
  const LVideoFormat& wanted = writer->get()->format;
  *source = FitVideoSourceToFormat(*source, wanted, false, false);
  if ((*source)->IsNull()) return false;
  // Encoders take one frame per period of their rate.
  *source = CreateFixedRateFrameSource(*source, wanted.frameRate, 0);
  return !(*source)->IsNull();
}

bool OpenWriterForSink(LProgressSink& progress, const LVideoFormat& frameFormat, int32_t sampleRate,
                       int32_t channels, const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                       const LExportSettings& settings, LWriterOutcomeRef* outcome) {
  // The copy describes what the writer is opened with; frameFormat remains what the caller will
  // push.
  LVideoFormat format = frameFormat;
  if (settings.changeFrameRate) format.frameRate = settings.frameRate;
  bool resized = settings.resize && (format.image.width != settings.width || format.image.height != settings.height);
  if (resized) {
    format.image.Set(format.image.format, settings.width, settings.height);
    format.image.aspectNum = format.image.aspectDen = 1;
  }
  if (!CreateExportWriter(progress, format, sampleRate, channels, path, writer, audioSink, settings, outcome))
    return false;
  if (settings.outputType == kOutputDvd) {
    writer->ResetToNull();
    audioSink->ResetToNull();
    return false;
  }
  // Each wrapper goes around the one before, so frames pass them in reverse: rate limit, fitting,
  // resize settings, writer. When resized is set, the writer already has the target size and
  // fitting alone bridges the gap.
  if (!resized) *writer = ApplyResizeSettingsToSink(*writer, settings);
  *writer = FitFrameSinkToFormat(frameFormat, *writer);
  if (writer->get()->IsNull()) return false;
  // Applied only when the settings do not set a rate themselves; as the outermost wrapper it acts
  // before any fitting work is spent on a frame.
  if (!settings.changeFrameRate && settings.UsesH264Video()) {
    LFrameSinkRef rated;
    CreateMaxFrameRateSink(&rated, SinkFrameRate(writer->get()->format.frameRate), *writer);
    *writer = rated;
  }
  return !writer->get()->IsNull();
}

bool OpenExportWriters(LProgressSink& progress, LFrameSourcePtr* source, LAudioSourceRef* audio,
                       const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                       const LExportSettings& settings, LWriterOutcomeRef* outcome) {
  LAudioSource* stream = audio->get();
  // Rate and channels of 0 are how CreateExportWriter is told to open video only.
  if (!stream || stream == GetSilentAudioSource() || stream->state != kAudioStateUsable)
    return OpenWriterForSource(progress, source, 0, 0, path, writer, audioSink, settings, outcome);
  if (!OpenWriterForSource(progress, source, stream->sampleRate, stream->channels, path, writer, audioSink, settings,
                           outcome))
    return false;
  // A sink without sound does not fail the export: the video is open, and the audio stays
  // unadapted.
  if ((*audioSink)->flags & kAudioSinkFailed) return true;
  AdaptAudioToSink(audio, **audioSink);
  return true;
}

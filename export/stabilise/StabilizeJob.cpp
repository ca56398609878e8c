/*
 * Runs both passes of the stabiliser over one input and leaves the result in a new file. The same
 * fixed-rate source feeds two filters in turn, and the settings text in config is edited between
 * them to switch the pass. The first pass pulls frames just to fill the private log; the second
 * gives its filter to the export writers as the frame source. The first filter must be gone and
 * the source rewound before the second is built, because that one reads the log in its
 * constructor.
 */
#include "export/stabilise/StabilizeJob.h"

#include <unistd.h>

#include "audio/ExportTarget.h"
#include "base/files/TempFiles.h"
#include "base/text/CharsetConversion.h"
#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "export/front/ExportFrameLoop.h"
#include "export/front/ExportWriters.h"
#include "export/stabilise/StabilizerFilter.h"
#include "export/stabilise/StabilizerSettings.h"
#include "frame/VideoFrame.h"
#include "media/open/MediaOpen.h"
#include "render/FixedRateSource.h"

namespace {

// The analysis log: a private file (0600, created exclusively), removed
// however the job ends.
class LPrivateLog {
 public:
  // On failure path_ stays empty, which the job tests for and the destructor skips.
  LPrivateLog() {
    char16_t wide[260];
    if (!MakeTempFileName(wide)) return;
    char utf8[1024];
    if (WideToUtf8N(utf8, wide, sizeof utf8) > 0) path_ = utf8;
  }
  ~LPrivateLog() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// "Stabilizing <file name>", the name cut to 50 characters with an ellipsis.
void ShowStatus(LProgressSink& sink, const std::u16string& input) {
  char16_t name[260];
  GetFileNamePart(name, input.c_str());
  std::u16string shown(name);
  // 47 characters plus three dots make 50, so a 60-character name loses its last 13.
  if (shown.size() > 50) shown = shown.substr(0, 47) + u"...";
  sink.SetText((u"Stabilizing " + shown).c_str(), 0);
}

}  // namespace

std::string StabilizerSettingsOf(const std::string& description) {
  LParamMap map;
  map.Parse(description.c_str());
  return map.Get("data", "");
}

std::string WithStabilizerSettings(const std::string& description, const std::string& settings) {
  LParamMap map;
  map.Parse(description.c_str());
  map.SetString("data", settings.c_str());
  LStringA text;
  map.WriteText(&text);
  return text.data ? std::string(text.data, text.length) : std::string();
}

int32_t RunStabilizeJob(LProgressSink& sink, const LStabilizeJob& job) {
  LDeshakerConfig config(StabilizerSettingsOf(job.description));
  if (config.Text().empty()) return 2;
  // Declared before the sources and the target, so it is destroyed after them and the log is
  // unlinked once the filters are gone.
  LPrivateLog log;
  if (log.Path().empty() || !config.SetLogPath(log.Path())) return 2;
  ShowStatus(sink, job.inputPath);

  LFrameSourcePtr opened = OpenMediaVideoSource(sink, job.inputPath.c_str(), true);
  if (opened->IsNull()) return 2;
  LFrameSourcePtr source = CreateFixedRateFrameSource(opened, opened->format.frameRate, 0);
  if (source->IsNull()) return 2;

  // Analysis pass.
  if (!config.SetFieldChar(2, '1') || !config.SetFieldChar(config.GetVersion() < 18 ? 19 : 18, '0')) return 2;
  if (sink.IsCancelled()) return 1;
  {
    LFrameSourcePtr analysis(new LStabilizerFilter(source, config.Text()));
    if (analysis->IsNull()) return 2;
    LSubProgressSink passSink(&sink, 0.0, 0.5);
    for (;;) {
      LVideoFrame frame;
      if (!analysis->ReadFrame(passSink, frame, 0xFFFFFFFF)) break;
      // Frame time over length, halved for the first pass: 30 s into a 60 s video shows 0.25. An
      // unknown length leaves the progress alone.
      if (analysis->length > 0)
        sink.SetProgress(std::min(1.0, static_cast<double>(frame.time) / analysis->length) * 0.5);
      if (sink.IsCancelled()) return 1;
    }
    // ReadFrame also returns false when a cancel stops it, so the end of the loop alone does not
    // prove the input was read through.
    if (sink.IsCancelled()) return 1;
  }  // ending the analysis node completes the log
  // The analysis ran the shared source to its end; without the rewind the second pass would find
  // no frames.
  source->Seek(0);

  // Rendering pass.
  LExportTarget target;
  LAudioSourceRef audio = OpenMediaAudioSource(sink, job.inputPath.c_str(), -1);
  if (audio.get() && audio.get() != GetSilentAudioSource()) target.audioSource = audio;
  if (!config.SetFieldChar(2, '2') || !config.DisablePrevFutureFrames()) return 2;
  target.frameSource = LFrameSourcePtr(new LStabilizerFilter(source, config.Text()));
  if (target.frameSource->IsNull()) return 2;
  LWriterOutcomeRef outcome;
  if (!OpenExportWriters(sink, &target.frameSource, &target.audioSource, job.outputPath.c_str(), &target.videoWriter,
                         &target.audioSink, job.settings, &outcome) ||
      target.videoWriter->IsNull())
    return 2;
  // The sinks stay held until the result is known, so an unfinished run
  // never puts its file in place.
  LFrameSinkRef writer = target.videoWriter;
  LAudioSinkRef audioSink = target.audioSink;
  writer.SetDuration(target.frameSource->length);
  LSubProgressSink renderSink(&sink, 0.5, 0.5);
  const int32_t result = RunVideoConversion(renderSink, target, nullptr);
  // Set before the writers are let go below; a flag that is already raised stays raised even when
  // the result is 0.
  if (outcome) outcome->abandon.store(result != 0 || outcome->abandon.load());
  writer.ResetToNull();
  audioSink.ResetToNull();
  return result;
}

#include "export/stabilise/StabilizeJob.h"

#include <unistd.h>

#include <map>

#include "audio/ExportTarget.h"
#include "base/files/TempFiles.h"
#include "base/text/CharsetConversion.h"
#include "base/text/ParamMap.h"
#include "base/text/Strings.h"
#include "export/front/ExportFrameLoop.h"
#include "export/front/ExportWriters.h"
#include "export/stabilise/StabilizerFilter.h"
#include "export/stabilise/StabilizerSettings.h"
#include "frame/VideoFrame.h"
#include "media/open/MediaOpen.h"
#include "render/FixedRateSource.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

void ParseDescription(const std::string& text, LParamMap& map) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('&', at);
    if (end == std::string::npos) end = text.size();
    const std::string pair = text.substr(at, end - at);
    const size_t eq = pair.find('=');
    if (!pair.empty()) {
      if (eq == std::string::npos)
        map.SetValue(PercentDecode(pair), "");
      else
        map.SetValue(PercentDecode(pair.substr(0, eq)), PercentDecode(pair.substr(eq + 1)));
    }
    at = end + 1;
  }
}

// The analysis log: a private file (0600, created exclusively), removed
// however the job ends.
class LPrivateLog {
 public:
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
  if (shown.size() > 50) shown = shown.substr(0, 47) + u"...";
  sink.SetText((u"Stabilizing " + shown).c_str(), 0);
}

}  // namespace

std::string StabilizerSettingsOf(const std::string& description) {
  LParamMap map;
  ParseDescription(description, map);
  const std::string* data = map.Find("data");
  return data ? *data : std::string();
}

std::string WithStabilizerSettings(const std::string& description, const std::string& settings) {
  LParamMap map;
  ParseDescription(description, map);
  map.SetValue("data", settings);
  return map.Serialize();
}

int32_t RunStabilizeJob(LProgressSink& sink, const LStabilizeJob& job) {
  LDeshakerConfig config(StabilizerSettingsOf(job.description));
  if (config.Text().empty()) return 2;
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
      if (analysis->length > 0)
        sink.SetProgress(std::min(1.0, static_cast<double>(frame.time) / analysis->length) * 0.5);
      if (sink.IsCancelled()) return 1;
    }
    if (sink.IsCancelled()) return 1;
  }  // ending the analysis node completes the log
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
  if (outcome) outcome->abandon.store(result != 0 || outcome->abandon.load());
  writer.ResetToNull();
  audioSink.ResetToNull();
  return result;
}

/*
 * Works out which encoder components an export depends on and installs the ones not found.
 * EnsureExportComponents chooses names from the output type, the request flags and the codec
 * parameters, and passes them to FindOrInstall. A registered FFmpeg query lets it skip some
 * separate audio encoders, so the query has to be set before the check to have that effect.
 * CheckIyuvLimit stands apart from this path and tests only the picture size.
 */
#include "export/settings/ExportComponents.h"

#include <atomic>
#include <string_view>

#include "base/system/Components.h"
#include "base/threads/ProgressSink.h"
#include "base/system/SystemVersion.h"
#include "export/settings/EncoderParams.h"

namespace {

std::atomic<LFfmpegEncoderQuery> registeredQuery{nullptr};

bool FindOrInstall(LProgressSink* sink, const char16_t* name, const char16_t* displayName) {
  char16_t path[260];
  return FindInstalledComponent(name, path) || EnsureComponentInstalled(sink, name, displayName, path);
}

constexpr char16_t kFfmpegComponent[] = u"ffmpeg23x64";
constexpr char16_t kFfmpegDisplayName[] = u"Video Component";

}  // namespace

void SetFfmpegEncoderQuery(LFfmpegEncoderQuery query) { registeredQuery.store(query); }

// One load serves both the null test and the call, so a concurrent SetFfmpegEncoderQuery cannot
// change the pointer between them.
bool HasFfmpegEncoder(int32_t codecId) {
  LFfmpegEncoderQuery query = registeredQuery.load();
  return query && query(codecId);
}

int32_t EnsureExportComponents(LProgressSink* sink, const LComponentRequest& request) {
  if (sink && sink->IsCancelled()) return 1;
  const LExportSettings& s = *request.settings;
  const bool video = request.flags & kExportNeedsVideo;
  const bool audio = request.flags & kExportNeedsAudio;
  if (s.outputType == kOutputNone) return 0;
  // AVI is settled from its own fields and returns before GetCodecParams; a nonzero aviType needs
  // nothing installed.
  if (s.outputType == kOutputAvi) {
    if (s.aviType != 0) return 0;
    if (s.aviFfmpegType == 2) {
      if (video && !FindOrInstall(sink, u"x264enc7x64", nullptr)) return 2;
    } else if (audio) {
      if (!FindOrInstall(sink, kFfmpegComponent, kFfmpegDisplayName)) return 2;
      if (HasFfmpegEncoder(kCodecMp3)) return 0;
    }
    // Reached by H.264 AVI with audio, and by the other AVI kinds when FFmpeg reports no MP3
    // encoder.
    if (audio && !FindOrInstall(sink, u"mp3el2", nullptr)) return 2;
    return 0;
  }
  if ((request.flags & kExportNeedsFfmpeg) && !FindOrInstall(sink, kFfmpegComponent, kFfmpegDisplayName)) return 2;
  if (sink && sink->IsCancelled()) return 1;
  LEncoderParams params;
  if (!s.GetCodecParams(&params)) return 2;
  if (video) {
    if (params.videoCodec == kCodecH264 && !FindOrInstall(sink, u"x264enc7x64", nullptr)) return 2;
    if (params.videoCodec == kCodecHevc && !FindOrInstall(sink, u"x265enc3x64", nullptr)) return 2;
  }
  if (audio) {
    // Stays null when nothing needs installing. AAC asks for its component whatever the query
    // answers.
    const char16_t* needed = nullptr;
    switch (params.audioCodec) {
      case kCodecAmrNb: needed = HasFfmpegEncoder(kCodecAmrNb) ? nullptr : u"amrenc2"; break;
      case kCodecMp3: needed = HasFfmpegEncoder(kCodecMp3) ? nullptr : u"mp3el2"; break;
      case kCodecAac: needed = u"aacenc3"; break;
      case kCodecAc3: needed = HasFfmpegEncoder(kCodecAc3) ? nullptr : u"ac3enc"; break;
      default: break;
    }
    if (needed && !FindOrInstall(sink, needed, nullptr)) return 2;
  }
  return 0;
}

bool CheckIyuvLimit(const LExportSettings& settings, char16_t* message) {
  message[0] = 0;
  // Windows XP is major version 5, so later systems stop here, but Wine goes on to the size test
  // whatever version it reports.
  if (!IsRunningUnderWine() && CurrentSystemVersion().major > 5) return true;
  if (settings.outputType != kOutputAvi || settings.aviType != 1) return true;
  if (std::u16string_view(settings.aviEncoderMoniker).find(u"iyuv") == std::u16string_view::npos) return true;
  if (settings.width <= 640 && settings.height <= 480) return true;
  CopySettingsText(message,
                   u"The maximum resolution supported by the Intel IYUV encoder on Windows XP is 640 x 480. "
                   u"Please lower the resolution or choose a different encoder.");
  return false;
}

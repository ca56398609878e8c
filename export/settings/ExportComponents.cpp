#include "export/settings/ExportComponents.h"

#include <atomic>

#include "base/Components.h"
#include "base/ProgressSink.h"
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
  if (s.outputType == kOutputAvi) {
    if (s.aviType != 0) return 0;
    if (s.aviFfmpegType == 2) {
      if (video && !FindOrInstall(sink, u"x264enc7x64", nullptr)) return 2;
    } else if (audio) {
      if (!FindOrInstall(sink, kFfmpegComponent, kFfmpegDisplayName)) return 2;
      if (HasFfmpegEncoder(kCodecMp3)) return 0;
    }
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
  return true;
}

#include "project/file/ProjectLoadServices.h"

#include <atomic>

#include "base/CheckedAlloc.h"
#include "project/sequence/Sequence.h"

namespace {

LProjectLoadServices neutralServices;
std::atomic<LProjectLoadServices*> registered{nullptr};

}  // namespace

int32_t LProjectLoadServices::ImportMediaFile(LProgressSink&, LMediaImportRequest&) { return 2; }

LClip* LProjectLoadServices::MakeClip(int32_t type, int32_t) {
  return type == kClipSequence ? CheckedNew<LSequence>() : nullptr;
}

void LProjectLoadServices::SetClipFilePath(LClip&, const char16_t*) {}

void LProjectLoadServices::ReadSubtitleTrack(LSequence&, const LParamMap&) {}

void LProjectLoadServices::ReadSubtitleChannel(LSequence&, const LParamMap&) {}

bool LProjectLoadServices::ReadSubtitleCue(LProject&, const LParamMap&) { return false; }

void LProjectLoadServices::AnalyseClipSound(LProject&, LClip&, void*) {}

bool LProjectLoadServices::EnsureEffectTypeResources(LProgressSink&, int32_t) { return true; }

bool LProjectLoadServices::LoadEffectPreset(int32_t, const char16_t*, LStringW*) { return false; }

int64_t LProjectLoadServices::GetTimeRemapLength(const LEffect&, int64_t length) { return length; }

void SetProjectLoadServices(LProjectLoadServices* services) { registered.store(services); }

LProjectLoadServices& GetProjectLoadServices() {
  LProjectLoadServices* s = registered.load();
  return s ? *s : neutralServices;
}

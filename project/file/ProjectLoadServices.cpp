#include "project/file/ProjectLoadServices.h"

#include <atomic>

#include "base/containers/CheckedAlloc.h"
#include "base/files/DirectoryTree.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"
#include "platform/SecureRandom.h"
#include "project/sequence/Sequence.h"

namespace {

LProjectLoadServices neutralServices;
// Only the pointer is atomic. The registered object must outlive each reference
// GetProjectLoadServices() has handed out.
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

void LProjectLoadServices::RecordFailedClipFile(const char16_t*, const char16_t*) {}

void LProjectLoadServices::SetTextClipText(LClip&, const char16_t*) {}

void LProjectLoadServices::SetTextClipScrolling(LClip&, int32_t) {}

bool LProjectLoadServices::AddOldSubtitle(LSequence&, const LOldSubtitle&) { return false; }

bool LProjectLoadServices::SetEffectParam(LEffect&, const char*, double) { return false; }

bool LProjectLoadServices::AddEffectKeyframe(LEffect&, const char*, double, double) { return false; }

void LProjectLoadServices::ClearEffectKeyframes(LEffect&) {}

bool LProjectLoadServices::GetCacheRoot(char16_t* folder) {
  char16_t temp[kMaxPath];
  if (!GetTempFolder(temp) || !CombinePath(folder, temp, u"RoduvidoCache")) return false;
  CreateDirectoryTree(folder);
  LFileInfo info;
  // The folder is judged by what now stands at the path, not by the result of the creation call: a
  // plain file of that name gives false.
  return PlatformGetFileInfo(folder, &info) && info.kind == kFileKindFolder;
}

int64_t LProjectLoadServices::NewCacheId() {
  char16_t root[kMaxPath];
  if (!GetCacheRoot(root)) return 0;
  for (int draw = 0; draw < 1000; ++draw) {
    uint64_t value = 0;
    if (!SecureRandomBytes(&value, sizeof value)) return 0;
    // The shift leaves 63 bits, so the id is never negative. 0 is skipped because LoadProjectBody
    // reads it as "no cache id yet"; such a draw still counts towards the 1000.
    const auto id = static_cast<int64_t>(value >> 1);
    if (id == 0) continue;
    char16_t folder[kMaxPath];
    if (!CacheFolderOfId(root, id, folder)) return 0;
    LFileInfo info;
    // Anything found at the path, a file too, makes the id taken. A free id is not reserved: its
    // folder appears only when the caller creates it.
    if (!PlatformGetFileInfo(folder, &info)) return id;
  }
  return 0;
}

void LProjectLoadServices::SetVideoCacheFolder(const char16_t*, const uint8_t*) {}

bool CacheFolderOfId(const char16_t* root, int64_t id, char16_t* folder) {
  LStringW name;
  // Without padding: id 255 names the folder "ff".
  AppendFormatString(&name, u"%I64x", FormatArgs(id).data());
  name.Terminate();
  return CombinePath(folder, root, name.c_str());
}

void SetProjectLoadServices(LProjectLoadServices* services) { registered.store(services); }

LProjectLoadServices& GetProjectLoadServices() {
  // Loaded once, so that the pointer tested is the pointer used even when another thread registers
  // in between.
  LProjectLoadServices* s = registered.load();
  return s ? *s : neutralServices;
}

#include "image/formats/CodecTools.h"

#include "base/DirectoryTree.h"
#include "base/FileOps.h"
#include "base/ProgressSink.h"
#include "base/TempFiles.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

LCodecWorkFolder::LCodecWorkFolder() {
  char16_t path[kMaxPath];
  if (MakeTempFolder(path)) folder_ = path;
}

LCodecWorkFolder::~LCodecWorkFolder() {
  if (!folder_.empty()) DeleteDirectoryTree(folder_.c_str());
}

int RunCodecTool(LProgressSink& sink, const char16_t* const* arguments) {
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  spawn.output = kChildStreamNull;
  spawn.error = kChildStreamNull;
  PlatformHandle process = PlatformSpawnProcess(spawn, nullptr);
  if (!process) return 2;
  int32_t waited = sink.WaitForHandle(process, kCodecToolTimeoutMs).value;
  uint32_t exitCode = kProcessExitUnknown;
  if (waited != LWaitResult::kSignalled) {
    PlatformTerminateProcessGroup(process, 1);
    PlatformWaitForHandle(process, kPlatformInfinite);
  } else if (!PlatformGetExitCodeProcess(process, &exitCode)) {
    exitCode = kProcessExitUnknown;
  }
  PlatformCloseHandle(process);
  if (waited == LWaitResult::kCancelled) return 1;
  // A file left behind by a program that reported an error is no result.
  return waited == LWaitResult::kSignalled && exitCode == 0 ? 0 : 2;
}

bool FindCodecTool(const char16_t* name, char16_t* path) { return PlatformFindProgram(name, path, kMaxPath); }

bool ReadCodecToolFile(const std::u16string& path, LStringA& data) {
  LFileInfo info;
  if (!PlatformGetFileInfo(path.c_str(), &info) || info.kind != kFileKindFile || info.size == 0 ||
      info.size > 0xFFFFFFF0u || !data.Reserve(info.size + 1))
    return false;
  if (!ReadWholeFile(path.c_str(), data.data, static_cast<uint32_t>(info.size))) return false;
  data.length = info.size;
  return true;
}

bool WriteCodecToolFile(const std::u16string& path, const void* data, uint64_t n) {
  return n > 0 && n <= 0xFFFFFFF0u && WriteWholeFile(path.c_str(), data, static_cast<uint32_t>(n));
}

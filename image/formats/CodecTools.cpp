/*
 * Runs an external codec program on files in a temporary folder and brings its result back as
 * bytes or as a decoded picture. ConvertWithCodecTool writes the input file, fills in the argument
 * list, lets RunCodecTool run and judge the program, and reads the output file before the folder
 * is deleted. DecodeToolOutput can then pass such bytes to an image reader. The results are 0 for
 * success, 1 for cancelled and 2 for failure.
 */
#include "image/formats/CodecTools.h"

#include "base/files/DirectoryTree.h"
#include "base/files/FileOps.h"
#include "base/bytes/MemoryStreams.h"
#include "base/threads/ProgressSink.h"
#include "base/files/TempFiles.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

LCodecWorkFolder::LCodecWorkFolder() {
  char16_t path[kMaxPath];
  // On failure folder_ stays empty, which IsOpen reports and the destructor takes as nothing to
  // delete.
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
  LWaitResult waited = sink.WaitForHandle(process, kCodecToolTimeoutMs);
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

namespace {

bool ReadToolFile(const std::u16string& path, LStringA& data) {
  LFileInfo info;
  // An empty file counts as no output; the upper limit keeps the size within the 32 bits handed to
  // ReadWholeFile.
  if (!PlatformGetFileInfo(path.c_str(), &info) || info.kind != kFileKindFile || info.size == 0 ||
      info.size > 0xFFFFFFF0u || !data.Reserve(info.size + 1))
    return false;
  if (!ReadWholeFile(path.c_str(), data.data, static_cast<uint32_t>(info.size))) return false;
  data.length = info.size;
  return true;
}

bool WriteToolFile(const std::u16string& path, const void* data, uint64_t n) {
  return n > 0 && n <= 0xFFFFFFF0u && WriteWholeFile(path.c_str(), data, static_cast<uint32_t>(n));
}

constexpr int kMaxToolArguments = 16;

}  // namespace

const char16_t kCodecToolInput[] = u"<input>";
const char16_t kCodecToolOutput[] = u"<output>";

int ConvertWithCodecTool(LProgressSink& sink, const char16_t* program, const char16_t* const* arguments,
                         const char16_t* inputName, const char16_t* outputName, const void* input, uint64_t size,
                         LStringA& output) {
  char16_t path[kMaxPath];
  if (!PlatformFindProgram(program, path, kMaxPath)) return 2;
  if (sink.IsCancelled()) return 1;
  // Lives to the end of the function, so the output is read before the destructor deletes it.
  LCodecWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string in = folder.File(inputName), out = folder.File(outputName);
  if (!WriteToolFile(in, input, size)) return 2;
  const char16_t* vector[kMaxToolArguments + 2] = {path};
  int count = 1;
  // count is the slot in vector, one ahead of arguments because slot 0 holds the program. 16
  // arguments fill slots 1 to 16 and leave slot 17 for the null; a 17th is refused.
  for (; arguments[count - 1]; ++count) {
    if (count > kMaxToolArguments) return 2;
    const char16_t* argument = arguments[count - 1];
    // The pointers lead into in and out, so both strings must stay unchanged until the program has
    // run.
    vector[count] = argument == kCodecToolInput ? in.c_str() : argument == kCodecToolOutput ? out.c_str() : argument;
  }
  vector[count] = nullptr;
  sink.SetProgress(0.1);
  int result = RunCodecTool(sink, vector);
  if (result != 0) return result;
  return ReadToolFile(out, output) ? 0 : 2;
}

int DecodeToolOutput(LProgressSink& sink, int (*reader)(LProgressSink&, LImageCodecRequest&), const LStringA& file,
                     LImageCodecRequest& request) {
  auto* stream = new LMemoryReadStream(reinterpret_cast<const uint8_t*>(file.data), file.length);
  LSubProgressSink readerSink(&sink, 0.7, 0.3);
  LImageCodecRequest inner{stream, request.target, 0};
  int result = reader(readerSink, inner);
  stream->Release();
  // The reader fills in its own request, so a failed read reports depth 0 here whatever it had
  // set.
  request.sourceBitDepth = result == 0 ? inner.sourceBitDepth : 0;
  return result;
}

// HEIF through libheif's own programs: heif-convert turns the file into a
// PNG that our PNG reader decodes, heif-enc turns our PNG into a HEIF. Each
// run works in a fresh private temporary folder that is deleted (links not
// followed) whatever the outcome, from an argument vector, under a time
// limit; a cancel or a time-out ends the program and its children.
#include <string>

#include "base/DirectoryTree.h"
#include "base/FileOps.h"
#include "base/MemoryStreams.h"
#include "base/ProgressSink.h"
#include "base/Strings.h"
#include "base/TempFiles.h"
#include "frame/ImageBuffer.h"
#include "image/CodecSupport.h"
#include "image/FormatCodecs.h"
#include "image/formats/HeifFormats.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/ProgramSearch.h"

namespace {

// A camera photo converts in well under a second; the limit only catches a
// program that hangs.
constexpr uint32_t kHeifToolTimeoutMs = 120000;

// The private folder of one run, deleted with everything in it.
class LHeifWorkFolder {
 public:
  LHeifWorkFolder() {
    char16_t path[kMaxPath];
    if (MakeTempFolder(path)) folder_ = path;
  }
  ~LHeifWorkFolder() {
    if (!folder_.empty()) DeleteDirectoryTree(folder_.c_str());
  }
  LHeifWorkFolder(const LHeifWorkFolder&) = delete;
  LHeifWorkFolder& operator=(const LHeifWorkFolder&) = delete;

  bool IsOpen() const { return !folder_.empty(); }
  const std::u16string& Path() const { return folder_; }
  std::u16string File(const char16_t* name) const { return folder_ + u"/" + name; }

 private:
  std::u16string folder_;
};

// 0 the program exited 0, 1 cancelled, 2 it could not run, failed or timed out.
int RunHeifTool(LProgressSink& sink, const char16_t* const* arguments) {
  LPlatformSpawn spawn;
  spawn.arguments = arguments;
  spawn.output = kChildStreamNull;
  spawn.error = kChildStreamNull;
  PlatformHandle process = PlatformSpawnProcess(spawn, nullptr);
  if (!process) return 2;
  int32_t waited = sink.WaitForHandle(process, kHeifToolTimeoutMs).value;
  uint32_t exitCode = kProcessExitUnknown;
  if (waited != LWaitResult::kSignalled) {
    // Nothing may go on writing into the folder we are about to delete.
    PlatformTerminateProcessGroup(process, 1);
    PlatformWaitForHandle(process, kPlatformInfinite);
  } else if (!PlatformGetExitCodeProcess(process, &exitCode)) {
    exitCode = kProcessExitUnknown;
  }
  PlatformCloseHandle(process);
  if (waited == LWaitResult::kCancelled) return 1;
  return waited == LWaitResult::kSignalled && exitCode == 0 ? 0 : 2;
}

bool ReadFileInto(const std::u16string& path, LStringA& data) {
  LFileInfo info;
  if (!PlatformGetFileInfo(path.c_str(), &info) || info.kind != kFileKindFile || info.size == 0 ||
      info.size > 0xFFFFFFF0u || !data.Reserve(info.size + 1))
    return false;
  if (!ReadWholeFile(path.c_str(), data.data, static_cast<uint32_t>(info.size))) return false;
  data.length = info.size;
  return true;
}

bool FindHeifTool(const char16_t* name, char16_t* path) { return PlatformFindProgram(name, path, kMaxPath); }

}  // namespace

int DecodeHeifImage(LProgressSink& sink, LImageCodecRequest& request) {
  ShowDecodingText(sink, u"HEIF");
  char16_t tool[kMaxPath];
  LStringA data;
  if (!FindHeifTool(u"heif-convert", tool) || !ReadStreamRest(request.stream, data) || data.length == 0 ||
      data.length > 0xFFFFFFF0u)
    return 2;
  if (sink.IsCancelled()) return 1;
  LHeifWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string input = folder.File(u"image.heic"), output = folder.File(u"image.png");
  if (!WriteWholeFile(input.c_str(), data.data, static_cast<uint32_t>(data.length))) return 2;
  sink.SetProgress(0.1);
  const char16_t* arguments[] = {tool, input.c_str(), output.c_str(), nullptr};
  int result = RunHeifTool(sink, arguments);
  if (result != 0) return result;
  sink.SetProgress(0.7);
  // A file of several top-level images comes out as "image-1.png" and on,
  // without telling which is the primary one: that is not a decode of this file.
  LStringA png;
  if (!ReadFileInto(output, png)) return 2;
  auto* stream = new LMemoryReadStream(reinterpret_cast<const uint8_t*>(png.data), png.length);
  LSubProgressSink pngSink(&sink, 0.7, 0.3);
  LImageCodecRequest pngRequest{stream, request.target, 0};
  result = DecodePngImage(pngSink, pngRequest);
  stream->Release();
  if (result == 0) request.sourceBitDepth = pngRequest.sourceBitDepth;
  return result;
}

int EncodeHeifImage(LProgressSink& sink, const LImageBuffer& source, const LHeifSaveOptions& options,
                    LByteStream* stream) {
  ShowEncodingText(sink, u"HEIF");
  bool lossless = options.lossless == 1;
  if (!lossless && (options.quality < 0 || options.quality > 100)) return 2;
  char16_t tool[kMaxPath];
  if (!stream || !FindHeifTool(u"heif-enc", tool)) return 2;
  LStringA png;
  LMemoryWriteStream* pngStream = new LMemoryWriteStream(&png);
  LSubProgressSink pngSink(&sink, 0.0, 0.2);
  LPngSaveOptions pngOptions;
  int result = EncodePngImage(pngSink, source, &pngOptions, pngStream);
  pngStream->Release();
  if (result != 0) return result;
  if (png.length == 0 || png.length > 0xFFFFFFF0u) return 2;
  LHeifWorkFolder folder;
  if (!folder.IsOpen()) return 2;
  std::u16string input = folder.File(u"image.png"), output = folder.File(u"image.heic");
  if (!WriteWholeFile(input.c_str(), png.data, static_cast<uint32_t>(png.length))) return 2;
  std::string digits = std::to_string(options.quality);
  std::u16string quality(digits.begin(), digits.end());
  const char16_t* lossyArguments[] = {tool, u"-q", quality.c_str(), u"-o", output.c_str(), input.c_str(), nullptr};
  const char16_t* losslessArguments[] = {tool, u"-L", u"-p", u"chroma=444", u"--matrix_coefficients=0",
                                         u"-o", output.c_str(), input.c_str(), nullptr};
  result = RunHeifTool(sink, lossless ? losslessArguments : lossyArguments);
  if (result != 0) return result;
  sink.SetProgress(0.9);
  LStringA heif;
  if (!ReadFileInto(output, heif)) return 2;
  return WriteEncodedBlock(sink, stream, heif.data, heif.length);
}

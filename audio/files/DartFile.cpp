#include "audio/files/DartFile.h"

#include <cstring>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "base/files/FileRetry.h"
#include "base/threads/ProgressSink.h"
#include "platform/File.h"

namespace {

constexpr uint64_t kChunkBytes = 32768;

// The header for dataBytes of TrueSpeech data.
void MakeHeader(uint8_t* h, uint32_t dataBytes) {
  std::memset(h, 0, kDartWavHeaderSize);
  std::memcpy(h, "RIFF", 4);
  StoreLE32(h + 4, static_cast<uint32_t>(kDartWavHeaderSize - 8) + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  StoreLE32(h + 16, 50);
  StoreLE16(h + 20, 34);    // WAVE_FORMAT_DSPGROUP_TRUESPEECH
  StoreLE16(h + 22, 1);     // channels
  StoreLE32(h + 24, 8000);  // samples per second
  StoreLE32(h + 28, 1067);  // average bytes per second
  StoreLE16(h + 32, 32);    // block align
  StoreLE16(h + 34, 1);     // bits per sample
  StoreLE16(h + 36, 32);    // extra format bytes
  StoreLE16(h + 38, 1);     // revision
  StoreLE16(h + 40, 240);   // samples per block
  std::memcpy(h + 70, "data", 4);
  StoreLE32(h + 74, dataBytes);
}

class LFileCloser {
 public:
  explicit LFileCloser(LFileHandle h) : handle(h) {}
  ~LFileCloser() {
    if (handle != kInvalidFileHandle) PlatformCloseFile(handle);
  }
  LFileHandle handle;
};

}  // namespace

int32_t LoadDartFile(LProgressSink* progress, const char16_t* source, const char16_t* tempPath) {
  progress->SetText(u"Loading Dart File", 0);
  progress->SetText(source, 1);
  progress->SetProgress(0.0);
  LFileCloser in(CreateFileRetrying(source, kFileAccessRead, kFileShareRead, kFileOpenExisting, 1000));
  if (in.handle == kInvalidFileHandle) return 2;
  uint64_t sourceSize = 0;
  PlatformGetFileSizeOf(in.handle, &sourceSize);
  const uint64_t data = sourceSize > kDartHeaderSize ? sourceSize - kDartHeaderSize : 0;
  // The sizes describe the copied data; past what 32 bits hold they say
  // "to the end", as a growing file's do.
  const uint32_t dataField = data > 0xFFFFFFFFu - kDartWavHeaderSize ? 0xFFFFFFFFu - static_cast<uint32_t>(kDartWavHeaderSize)
                                                                      : static_cast<uint32_t>(data);
  progress->SetProgress(0.03);
  // The temporary file is ours alone; a link planted at its name is refused.
  LFileCloser out(PlatformCreateFile(tempPath, kFileAccessRead | kFileAccessWrite, kFileShareNone,
                                     kFileCreateAlways, kFileOpenNoFollow | kFileOpenPrivate));
  if (out.handle == kInvalidFileHandle) return 2;
  uint8_t header[kDartWavHeaderSize];
  MakeHeader(header, dataField);
  uint64_t done = 0;
  if (!PlatformWriteFile(out.handle, header, kDartWavHeaderSize, &done) || done != kDartWavHeaderSize) return 2;
  if (!PlatformSeekFile(in.handle, static_cast<int64_t>(kDartHeaderSize), kSeekBegin, nullptr)) return 2;
  if (progress->IsCancelled()) return 1;
  std::vector<uint8_t> chunk(kChunkBytes);
  double fraction = 0.1;
  for (;;) {
    progress->SetProgress(fraction);
    uint64_t got = 0;
    if (!PlatformReadFile(in.handle, chunk.data(), kChunkBytes, &got)) got = 0;
    uint64_t written = 0;
    if (got > 0 && (!PlatformWriteFile(out.handle, chunk.data(), got, &written) || written != got)) return 2;
    if (got < kChunkBytes) return 0;
    if (progress->IsCancelled()) return 1;
    if (sourceSize > 0) fraction += static_cast<double>(kChunkBytes) / static_cast<double>(sourceSize);
  }
}

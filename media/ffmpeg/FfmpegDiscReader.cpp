#include "media/ffmpeg/FfmpegDiscReader.h"

#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "platform/CodePage.h"

namespace {

constexpr int kIoBufferBytes = 2048;

int ReadCallback(void* opaque, uint8_t* buffer, int size) {
  int32_t n = static_cast<LDiscByteSource*>(opaque)->Read(buffer, size);
  return n > 0 ? n : n == 0 ? AVERROR_EOF : AVERROR(EIO);
}

int64_t SeekCallback(void* opaque, int64_t offset, int whence) {
  auto* source = static_cast<LDiscByteSource*>(opaque);
  if (whence & AVSEEK_SIZE) return source->Size();
  return source->Seek(offset, whence & ~AVSEEK_FORCE);
}

}  // namespace

LFFmpegDiscReader::~LFFmpegDiscReader() {
  // The demuxer reads through the I/O context: it goes first.
  CloseFormat();
  const LFfmpegApi* api = GetFfmpegApi();
  if (io_ && api) {
    // FFmpeg may have replaced the buffer it was given; free the one it holds.
    if (api->free) api->free(io_->buffer);
    if (api->freeIo) api->freeIo(&io_);
  }
  delete source_;
}

bool LFFmpegDiscReader::Open(const char16_t* path) {
  if (FormatContext() || !path || !EnsureFfmpegLoaded()) return false;
  int kind = ClassifyDiscPath(path);
  if (kind == kDiscPathNone) return false;
  const LFfmpegApi* api = GetFfmpegApi();
  if (!api->malloc || !api->free || !api->allocIo || !api->freeIo || !api->allocFormat || !api->findInputFormat)
    return false;
  delete source_;
  source_ = CreateDiscByteSource(kind);
  if (!source_ || !source_->Open(path)) return false;

  auto* buffer = static_cast<unsigned char*>(api->malloc(kIoBufferBytes));
  if (!buffer) return false;
  io_ = api->allocIo(buffer, kIoBufferBytes, 0, source_, ReadCallback, nullptr, SeekCallback);
  if (!io_) {
    api->free(buffer);
    return false;
  }
  AVFormatContext* format = api->allocFormat();
  if (!format) return false;
  format->pb = io_;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The path only names the input for FFmpeg's messages; the bytes come
  // from the source.
  char name[260] = {};
  PlatformWideToMultiByte(65001, path, -1, name, sizeof name - 1, nullptr);
  if (api->openInput(&format, name, api->findInputFormat("mpeg"), nullptr) < 0) return false;  // frees format
  if (api->findStreamInfo(format, nullptr) < 0) {
    api->closeInput(&format);
    return false;
  }
  AdoptFormat(format);
  return true;
}

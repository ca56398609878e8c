/*
 * Streams a coded WAV file to disk, writing its header twice. The constructor opens the encoder,
 * begins the file and writes a header with placeholder sizes; Write then pushes frames through
 * Encode, and the packets arrive in OnPacket, which appends them and counts their bytes. Finish
 * flushes the encoder, pads odd data, rewrites the header with the real sizes and commits the
 * file. The steps share the failed bit in flags: once it is set, Write encodes nothing more and
 * Finish abandons the file.
 */
#include "audio/files/AcmWavFileWriter.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// A RIFF size is 32 bits: the data must stop short of that.
constexpr uint64_t kMaxRiffBytes = 0xFFFFFFFFull;

}  // namespace

uint32_t WavHeaderSizeForExtra(uint32_t extraSize) {
  // RIFF head 12, "fmt " 8 + 18 + extra (+ pad), "fact" 12, "data" head 8.
  return 12 + 8 + 18 + extraSize + (extraSize & 1) + 12 + 8;
}

bool WriteWavHeaderForFormat(LFileHandle file, const LWaveFormat& format, const uint8_t* extra, uint32_t extraSize,
                             uint32_t dataSize, uint32_t frames) {
  uint8_t header[12 + 8 + 18 + kAcmMaxExtraBytes + 1 + 12 + 8] = {};
  if (extraSize > kAcmMaxExtraBytes) return false;
  const uint32_t size = WavHeaderSizeForExtra(extraSize);
  // Summed in 64 bits, so that a large dataSize is clamped below instead of wrapping. With 2 extra
  // bytes the header takes 60 bytes, and 5 data bytes give 60 - 8 + 5 + 1 = 58.
  uint64_t riff = uint64_t{size} - 8 + dataSize + (dataSize & 1);
  uint8_t* p = header;
  std::memcpy(p, "RIFF", 4);
  StoreLE32(p + 4, riff > kMaxRiffBytes ? 0xFFFFFFFFu : static_cast<uint32_t>(riff));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  StoreLE32(p + 16, 18 + extraSize);
  p += 20;
  StoreLE16(p, format.formatTag);
  StoreLE16(p + 2, format.channels);
  StoreLE32(p + 4, format.sampleRate);
  StoreLE32(p + 8, format.bytesPerSecond);
  StoreLE16(p + 12, format.blockAlign);
  StoreLE16(p + 14, format.bitsPerSample);
  StoreLE16(p + 16, static_cast<uint16_t>(extraSize));
  p += 18;
  if (extraSize > 0) std::memcpy(p, extra, extraSize);
  // The zeroed array already supplies the pad byte; the chunk size above leaves it out.
  p += extraSize + (extraSize & 1);
  std::memcpy(p, "fact", 4);
  StoreLE32(p + 4, 4);
  StoreLE32(p + 8, frames);
  std::memcpy(p + 12, "data", 4);
  StoreLE32(p + 16, dataSize);
  uint64_t done = 0;
  return PlatformWriteFileAt(file, header, size, 0, &done) && done == size;
}

LAcmWavFileWriter::LAcmWavFileWriter(const char16_t* path, const LWaveFormat& format) {
  sampleRate = static_cast<int32_t>(format.sampleRate);
  channels = format.channels > 255 ? 0 : static_cast<uint8_t>(format.channels);
  if (channels == 0) {
    channels = 1;
    Fail(u"A coded WAV file needs 1 to 255 channels.");
    return;
  }
  if (!Open(format)) {
    flags |= kAudioSinkFailed;
    return;
  }
  const LWaveFormat& coded = Format();
  if (coded.extensionSize > kAcmMaxExtraBytes) {
    Fail(u"The encoder's format record is too large.");
    return;
  }
  if (!file_.Begin(path)) {
    Fail(u"The file cannot be created.");
    return;
  }
  headerBytes_ = WavHeaderSizeForExtra(coded.extensionSize);
  // Placeholder sizes until Finish knows the real ones.
  if (!WriteWavHeaderForFormat(file_.handle(), coded, Extra(), coded.extensionSize,
                               static_cast<uint32_t>(kMaxRiffBytes - headerBytes_), 0)) {
    Fail(u"The file cannot be written.");
    return;
  }
  // OnPacket writes at the current file position, which therefore has to stand just past the
  // header.
  uint64_t at = 0;
  if (!PlatformSeekFile(file_.handle(), headerBytes_, kSeekBegin, &at)) Fail(u"The file cannot be written.");
}

// Runs while the encoder base and this class's OnPacket still exist, so the last packets can be
// stored.
LAcmWavFileWriter::~LAcmWavFileWriter() { Finish(); }

void LAcmWavFileWriter::Fail(const char16_t* text) {
  // The first reason wins, including one the encoder stored itself.
  if (!(flags & kAudioSinkFailed) && !LAcmEncoder::ErrorText()[0]) SetError(text);
  flags |= kAudioSinkFailed;
}

void LAcmWavFileWriter::Write(const float* buffer, int64_t frames) {
  if (frames <= 0) return;
  framesWritten += frames;
  if (flags & kAudioSinkFailed) return;
  if (!Encode(buffer, frames)) Fail(u"Encoding failed.");
}

bool LAcmWavFileWriter::OnPacket(const uint8_t* bytes, uint32_t size) {
  // The extra 1 keeps room for the pad byte after odd data. The limit also makes the narrowing of
  // dataBytes_ to 32 bits in Finish lossless.
  if (headerBytes_ + dataBytes_ + size + 1 > kMaxRiffBytes) {
    Fail(u"The coded data do not fit in a WAV file.");
    return false;
  }
  uint64_t done = 0;
  if (!PlatformWriteFile(file_.handle(), bytes, size, &done) || done != size) {
    Fail(u"The file cannot be written (is the disk full?).");
    return false;
  }
  dataBytes_ += size;
  return true;
}

bool LAcmWavFileWriter::Finish() {
  if (finished_) return !(flags & kAudioSinkFailed);
  finished_ = true;
  // Close can still deliver packets, so it comes before dataBytes_ is read for the pad byte and
  // the header.
  if (!(flags & kAudioSinkFailed) && !Close()) Fail(u"Encoding failed.");
  if (!(flags & kAudioSinkFailed)) {
    const LWaveFormat& coded = Format();
    uint64_t done = 0;
    const uint8_t zero = 0;
    // The fact chunk counts frames per channel; a 32-bit count is all the
    // chunk can hold.
    uint32_t frames = framesWritten > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(framesWritten);
    // Goes out at the running position, directly after the data, and is not added to dataBytes_;
    // WriteWavHeaderForFormat accounts for it in the RIFF size.
    if ((dataBytes_ & 1) && (!PlatformWriteFile(file_.handle(), &zero, 1, &done) || done != 1))
      Fail(u"The file cannot be written (is the disk full?).");
    else if (!WriteWavHeaderForFormat(file_.handle(), coded, Extra(), coded.extensionSize,
                                      static_cast<uint32_t>(dataBytes_), frames))
      Fail(u"The file cannot be written.");
    else if (!file_.Commit())
      Fail(u"The finished file cannot replace the old one.");
  }
  if (flags & kAudioSinkFailed) file_.Abandon();
  return !(flags & kAudioSinkFailed);
}

void CreateAcmWavFileWriter(LAudioSinkRef* out, const char16_t* path, const LWaveFormat& format) {
  // A writer that failed to open is still handed out, with its failed bit set; the null sink
  // stands in when the allocation fails.
  auto* writer = CheckedNew<LAcmWavFileWriter>(path, format);
  *out = writer ? LAudioSinkRef(writer) : CreateNullAudioSink();
}

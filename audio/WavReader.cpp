/*
 * Opens a WAVE file and hands back a stream that fits its encoding, or a silent one whose state
 * names the failure. WalkChunks finds the format record and the first data chunk,
 * OpenWavFileSource checks the record and picks the stream by its effective tag, and
 * OpenOtherEncoding passes the remaining tags to the registered readers. The file handle travels
 * by pointer: whoever takes it over sets it invalid, and a handle still valid at the end is closed
 * by the opener.
 */
#include "audio/WavReader.h"

#include <atomic>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/bytes/ByteOrder.h"
#include "audio/WavFileSource.h"
#include "base/containers/CheckedAlloc.h"

namespace {

std::atomic<LWavCodecReader> gCodecReader{nullptr};
std::atomic<LWavMpegReader> gMpegReader{nullptr};

// Integer PCM reads as 32767/32768 at most.
constexpr float kPcmPeak = 32767.0f / 32768.0f;
// Also the size of the buffer in LWavLayout, so the size check in WalkChunks keeps the read within
// it.
constexpr uint32_t kMaxFmtSize = 8192;

// A short read counts as failure, which is how the chunk walks end at the end of the file.
bool ReadAt(LFileHandle file, void* into, uint64_t n, uint64_t at) {
  uint64_t got = 0;
  return PlatformReadFileAt(file, into, n, at, &got) && got == n;
}

// What the chunk walk found.
struct LWavLayout {
  uint8_t fmt[kMaxFmtSize];
  uint32_t fmtSize = 0;
  uint64_t dataStart = 0;
  uint64_t dataSize = 0;
};

// Walks to the first "data" chunk after "fmt "; 0 or the failing state.
uint8_t WalkChunks(LFileHandle file, LWavLayout* layout) {
  uint64_t at = 0;
  uint8_t head[12];
  // Other chunks may stand before the RIFF chunk; each is skipped whole.
  for (;;) {
    if (!ReadAt(file, head, 12, at)) return kAudioStateFormatDefaulted;
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) break;
    // Widened to 64 bits before rounding, so 0xFFFFFFFF becomes 0x100000000 instead of wrapping to
    // 0. Sizes 0 to 4 are refused on the next line; size 5 rounds to 6 and moves the walk on by 14
    // bytes.
    uint64_t rounded = (uint64_t{LoadLE32(head + 4)} + 1) & ~uint64_t{1};
    if (rounded == 4 || rounded < 3) return kAudioStateFormatDefaulted;
    at += 8 + rounded;
  }
  // The RIFF size is not checked, so a file whose sizes are still placeholders gets through.
  at += 12;
  bool haveFmt = false;
  for (;;) {
    if (!ReadAt(file, head, 8, at)) return kAudioStateFormatDefaulted;
    uint32_t size = LoadLE32(head + 4);
    at += 8;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      if (size < 16 || size > kMaxFmtSize) return kAudioStateFormatDefaulted;
      if (!ReadAt(file, layout->fmt, size, at)) return kAudioStateFormatDefaulted;
      layout->fmtSize = size;
      haveFmt = true;
    } else if (haveFmt && std::memcmp(head, "data", 4) == 0) {
      // The size is taken as it stands, even with its top bit set, because a growing file carries
      // a placeholder here. For other chunks a size of 2 GB or more ends the walk.
      layout->dataStart = at;
      layout->dataSize = size;
      return kAudioStateUsable;
    } else if (static_cast<int32_t>(size) < 0) {
      return kAudioStateFormatDefaulted;
    }
    at += (uint64_t{size} + 1) & ~uint64_t{1};
  }
}

// The sample type of PCM and float; false for float of other depths.
bool PcmSampleType(uint16_t tag, uint16_t bits, LSampleType* type, float* peak) {
  // Depths between the usual ones read as the next wider type: 12 bits as 16, 20 as 24. The caller
  // passes only PCM or float, so a tag that is not PCM is handled as float below.
  if (tag == kWaveFormatPcm) {
    *peak = kPcmPeak;
    *type = bits <= 8 ? LSampleType::kUInt8
            : bits <= 16 ? LSampleType::kInt16LE
            : bits <= 24 ? LSampleType::kInt24LE
                         : LSampleType::kInt32LE;
    return true;
  }
  *peak = 16.0f;
  if (bits == 32) *type = LSampleType::kFloat32LE;
  else if (bits == 64) *type = LSampleType::kFloat64LE;
  else return false;
  return true;
}

template <typename Stream>
void MakeStream(LAudioSourceRef* out, LFileHandle* file, const LWaveFormat& format, float peak, LSampleType type,
                uint64_t dataSize) {
  // The casts lose nothing, since the caller has checked the channels and the rate. When the
  // allocation fails no constructor runs, so the handle stays with the caller, which closes it.
  Stream* stream = CheckedNew<Stream>(file, static_cast<int32_t>(format.sampleRate),
                                      static_cast<uint8_t>(format.channels), peak, type, dataSize);
  *out = stream ? LAudioSourceRef(stream) : LAudioSourceRef::CreateSilence(kAudioStateOutOfMemory);
}

void OpenOtherEncoding(LAudioSourceRef* out, LFileHandle* file, LWaveFormat format, uint16_t tag,
                       const LWavLayout& layout, const char16_t* path) {
  if (tag == 34 || tag == 69 || tag == 624) {
    *out = LAudioSourceRef::CreateSilence(kAudioStateUnsupportedEncoding);
    return;
  }
  // An extensible record that names a known sub-format stands for that tag.
  if (format.formatTag == kWaveFormatExtensible && tag != kWaveFormatExtensible) format.extensionSize = 0;
  format.formatTag = tag;
  LAudioSourceRef coded;
  if (LWavCodecReader codec = gCodecReader.load()) codec(&coded, file, format, layout.fmt, layout.fmtSize, layout.dataSize);
  // An unusable stream from the codec reader is dropped together with its state, and the search
  // goes on. The MPEG reader's stream, in contrast, is taken whatever its state.
  if (coded && coded->state == kAudioStateUsable) {
    *out = coded;
    return;
  }
  // Loaded once, so that the pointer tested is the pointer called even if another thread registers
  // readers meanwhile.
  LWavMpegReader mpeg = gMpegReader.load();
  if (tag == kWaveFormatMpegLayer3 && mpeg) {
    LAudioSourceRef decoded;
    mpeg(&decoded, path);
    if (decoded) {
      *out = decoded;
      return;
    }
  }
  *out = LAudioSourceRef::CreateSilence(kAudioStateNoDecoder);
}

}  // namespace

void SetWavCodecReaders(LWavCodecReader codec, LWavMpegReader mpeg) {
  gCodecReader.store(codec);
  gMpegReader.store(mpeg);
}

void OpenWavFileSource(LAudioSourceRef* out, const char16_t* path) {
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) {
    *out = LAudioSourceRef::CreateSilence(kAudioStateFileNotOpened);
    return;
  }
  // The struct holds over 8 KB, so it is kept off the stack. Its member defaults are not applied
  // here: the fields count only once WalkChunks has returned kAudioStateUsable.
  auto* layout = static_cast<LWavLayout*>(CheckedMalloc(sizeof(LWavLayout)));
  uint8_t failure = layout ? WalkChunks(file, layout) : uint8_t{kAudioStateOutOfMemory};
  LWaveFormat format;
  if (failure == kAudioStateUsable) {
    ParseWaveFormat(layout->fmt, layout->fmtSize, &format);
    if (format.channels < 1 || format.channels > 255 || format.sampleRate < 1 || format.sampleRate > 196000) {
      failure = kAudioStateFormatDefaulted;
    }
  }
  // The failure test comes first, which keeps a null layout from being read. The seek puts the
  // handle at the first data byte, where the codec reader expects it.
  if (failure != kAudioStateUsable || !PlatformSeekFile(file, static_cast<int64_t>(layout->dataStart), kSeekBegin, nullptr)) {
    *out = LAudioSourceRef::CreateSilence(failure != kAudioStateUsable ? failure : uint8_t{kAudioStateFormatDefaulted});
  } else {
    uint16_t tag = EffectiveFormatTag(format);
    LSampleType type;
    float peak;
    if (tag == kWaveFormatPcm || tag == kWaveFormatIeeeFloat) {
      if (PcmSampleType(tag, format.bitsPerSample, &type, &peak)) {
        MakeStream<LWavFileSource>(out, &file, format, peak, type, layout->dataSize);
      } else {
        *out = LAudioSourceRef::CreateSilence(kAudioStateNoDecoder);
      }
    } else if (tag == kWaveFormatALaw || tag == kWaveFormatMuLaw) {
      type = tag == kWaveFormatALaw ? LSampleType::kALaw : LSampleType::kMuLaw;
      MakeStream<LRawSampleSource>(out, &file, format, 1.0f, type, layout->dataSize);
    } else {
      OpenOtherEncoding(out, &file, format, tag, *layout, path);
    }
  }
  // The stream built took the handle over; in every other case it is closed here.
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
  // Freed only after the codec reader has run, since that reader is lent the raw "fmt " bytes; it
  // must copy what it needs later.
  CheckedFree(layout);
}

/*
 * Plays Creative Voice files by walking the file once into a table of blocks and then streaming
 * from that table. Walk checks the signature and records sound and silence blocks with their
 * repeat counts; the rate and codec named first hold for the whole file. Read moves a cursor of
 * block, pass and offset through the table, and DecodeChunk fills the samples found there. File
 * reads go by position, so Seek only moves the cursor. ADPCM alone keeps running state, which
 * DecodeAdpcm rebuilds when the cursor has jumped back or to another block.
 */
#include "audio/files/VocFileSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "audio/SampleFormats.h"
#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr float kPcmPeak = 32767.0f / 32768.0f;
// The ADPCM codecs produce samples at a full scale of 2^19.
constexpr float kAdpcmScale = 1.0f / 524288.0f;
constexpr int kMaxAdpcmChannels = 8;
constexpr int kPieceFrames = 2048;

bool IsAdpcm(uint16_t codec) {
  return codec == kVocAdpcm4 || codec == kVocAdpcm3 || codec == kVocAdpcm2 || codec == kVocAdpcm16;
}

// Codes per byte of the 8-bit-prediction ADPCM codecs.
int CodesPerByte(uint16_t codec) { return codec == kVocAdpcm4 ? 2 : codec == kVocAdpcm3 ? 3 : 4; }

// Sign bit and magnitude of code i of a byte.
void SplitCode(uint16_t codec, uint8_t byte, int i, bool* negative, int* magnitude) {
  // Two codes, high half first, each a sign over three magnitude bits: 0x9C gives -1, then -4.
  if (codec == kVocAdpcm4) {
    int shift = i == 0 ? 4 : 0;
    *negative = (byte >> (shift + 3)) & 1;
    *magnitude = (byte >> shift) & 7;
  } else if (codec == kVocAdpcm3) {
    // Three codes of 3, 3 and 2 bits; the last has a single magnitude bit.
    static constexpr int kSign[3] = {7, 4, 1};
    *negative = (byte >> kSign[i]) & 1;
    *magnitude = i == 2 ? byte & 1 : (byte >> (kSign[i] - 2)) & 3;
  } else {
    int sign = 7 - 2 * i;
    *negative = (byte >> sign) & 1;
    *magnitude = (byte >> (sign - 1)) & 1;
  }
}

}  // namespace

int64_t VocSamplesInBytes(uint64_t n, uint16_t codec, int channels) {
  int64_t bytes = static_cast<int64_t>(n);
  // In the byte-coded ADPCM formats the first byte is a reference worth one sample, so 10 mono
  // bytes of 4-bit codes give 1 + 9 * 2 = 19. An empty block would come out negative, hence the
  // clamp.
  int64_t samples = codec == kVocAdpcm4    ? 2 * bytes - 1
                    : codec == kVocAdpcm3  ? 3 * bytes - 2
                    : codec == kVocAdpcm2  ? 4 * bytes - 3
                    : codec == kVocSigned16 ? bytes / 2
                    : codec == kVocAdpcm16 ? 2 * bytes
                                           : bytes;
  if (samples < 0) samples = 0;
  return samples / (channels < 1 ? 1 : channels);
}

LVocFileSource::LVocFileSource(LFileHandle* handle, int32_t rate, int channelCount, uint16_t codecCode,
                               const LVocBlock* table, int blockCount) {
  sampleRate = rate;
  channels = static_cast<uint8_t>(channelCount);
  peakBound = IsAdpcm(codecCode) ? 1.0f : kPcmPeak;
  DefaultInvalidFormat();
  // The source takes the handle over and marks the caller's invalid, so that only one of them
  // closes it.
  file = *handle;
  *handle = kInvalidFileHandle;
  codec = codecCode;
  count = std::min(blockCount, kVocMaxBlocks);
  for (int i = 0; i < count; ++i) {
    blocks[i] = table[i];
    // repeatCount counts the extra passes: a block of 1000 frames with count 2 adds 3000.
    length += (int64_t{blocks[i].repeatCount} + 1) * blocks[i].length;
  }
}

LVocFileSource::~LVocFileSource() {
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

// Stops at the block's own end, so a decoder cannot run into the next block's header. A position
// past that end and a failed read both give 0.
uint64_t LVocFileSource::ReadBlockBytes(const LVocBlock& block, uint64_t at, uint8_t* into, uint64_t n) {
  if (at >= block.dataBytes) return 0;
  n = std::min(n, block.dataBytes - at);
  uint64_t got = 0;
  if (!PlatformReadFileAt(file, into, n, block.dataOffset + at, &got)) return 0;
  return got;
}

void LVocFileSource::DecodeAdpcm(const LVocBlock& block, float* out, int64_t m) {
  int c = channels;
  if (c > kMaxAdpcmChannels) {
    std::memset(out, 0, static_cast<size_t>(m * c) * sizeof(float));
    return;
  }
  // Samples are counted over all channels; the first of each channel is the
  // reference the prediction starts from.
  int64_t first = offset * c;
  // The prediction can only run forward. Another block, or a position already passed, as when a
  // block repeats, starts again from the reference; a position further ahead is reached by
  // decoding the samples between without output.
  if (adpcmBlock != current || adpcmNext > first) {
    adpcmBlock = current;
    adpcmNext = 0;
  }
  bool words = codec == kVocAdpcm16;
  int perUnit = words ? 4 : CodesPerByte(codec);
  int unitBytes = words ? 2 : 1;
  int64_t last = first + m * c;
  int64_t produced = 0;
  uint8_t unit[2];
  while (adpcmNext < last) {
    int64_t s = adpcmNext;
    float value = 0.0f;
    int ch = static_cast<int>(s % c);
    if (s < c) {
      // Reference: a byte (word) per channel; for 16-bit codes its four
      // samples repeat it.
      uint64_t at = static_cast<uint64_t>(s) * unitBytes;
      if (ReadBlockBytes(block, at, unit, unitBytes) == static_cast<uint64_t>(unitBytes)) {
        prediction[ch] = words ? static_cast<int16_t>(LoadLE16(unit)) : unit[0];
      }
      step[ch] = 0;
      // Bytes are centred on 128, so 192 gives 64 * 4096 / 524288 = 0.5; a word comes out as its
      // value over 32768.
      value = words ? prediction[ch] * 16 * kAdpcmScale : (prediction[ch] - 128) * 4096 * kAdpcmScale;
    } else {
      int64_t code = s - c;
      // The references fill the first c units. In 4-bit stereo, sample 7 is code 5, the second
      // code of byte 4.
      int64_t unitIndex = c + code / perUnit;
      int within = static_cast<int>(code % perUnit);
      if (ReadBlockBytes(block, static_cast<uint64_t>(unitIndex) * unitBytes, unit, unitBytes) ==
          static_cast<uint64_t>(unitBytes)) {
        if (words) {
          uint16_t w = LoadLE16(unit);
          int shift = 12 - 4 * within;
          bool negative = (w >> (shift + 3)) & 1;
          int magnitude = (w >> shift) & 7;
          static constexpr int kFactors[8] = {230, 230, 230, 230, 307, 409, 512, 614};
          // The step scales the change: at step 511, magnitude 7 gives 511 * 15 / 8 = 958. Right
          // after a reference the step is 0, so the first delta is 0 and the clamp below lifts the
          // step to 511.
          int32_t delta = static_cast<int16_t>(step[ch] * (2 * magnitude + 1) / 8);
          // The old prediction fades by 254/256 each time: 1000 becomes 992 before the delta is
          // added.
          int32_t p = prediction[ch] * 254 / 256 + (negative ? -delta : delta);
          prediction[ch] = std::clamp(p, -32769, 32767);
          // Factors are in 256ths: magnitudes up to 3 shrink the step, larger ones widen it.
          step[ch] = std::clamp(step[ch] * kFactors[magnitude] / 256, 511, 32767);
          value = prediction[ch] * 16 * kAdpcmScale;
        } else {
          bool negative;
          int magnitude;
          SplitCode(codec, unit[0], within, &negative, &magnitude);
          // The step is a shift here: magnitude 3 at step 2 moves the prediction by 12.
          int32_t p = prediction[ch] + (negative ? -(magnitude << step[ch]) : (magnitude << step[ch]));
          prediction[ch] = std::clamp(p, 0, 255);
          value = (prediction[ch] - 128) * 4096 * kAdpcmScale;
          // With 4-bit codes magnitudes 1 to 4 leave the step alone; in the shorter codes any
          // non-zero magnitude raises it.
          int grow = codec == kVocAdpcm4 ? 5 : 1;
          if (magnitude >= grow) step[ch] = std::min(step[ch] + 1, 3);
          else if (magnitude == 0) step[ch] = std::max(step[ch] - 1, 0);
        }
      }
    }
    if (s >= first) out[produced++] = value;
    ++adpcmNext;
  }
}

void LVocFileSource::DecodeChunk(float* out, int64_t m) {
  const LVocBlock& block = blocks[current];
  int64_t values = m * channels;
  if (block.silence) {
    std::memset(out, 0, static_cast<size_t>(values) * sizeof(float));
    return;
  }
  if (IsAdpcm(codec)) {
    DecodeAdpcm(block, out, m);
    return;
  }
  LSampleType type;
  if (codec == kVocUnsigned8) type = LSampleType::kUInt8;
  else if (codec == kVocSigned16) type = LSampleType::kInt16LE;
  else if (codec == kVocALaw) type = LSampleType::kALaw;
  else if (codec == kVocMuLaw) type = LSampleType::kMuLaw;
  else {
    std::memset(out, 0, static_cast<size_t>(values) * sizeof(float));
    return;
  }
  uint64_t width = SampleTypeBytes(type);
  uint8_t bytes[kPieceFrames * 2];
  int64_t done = 0;
  while (done < values) {
    int64_t n = std::min<int64_t>(values - done, kPieceFrames);
    uint64_t at = static_cast<uint64_t>(offset * channels + done) * width;
    uint64_t got = ReadBlockBytes(block, at, bytes, static_cast<uint64_t>(n) * width) / width;
    GetSampleDecoder(type)(bytes, out + done, got);
    // Data that ends early is filled up with zeros, so later blocks keep their place in time.
    if (static_cast<int64_t>(got) < n) std::memset(out + done + got, 0, static_cast<size_t>(n - got) * sizeof(float));
    done += n;
  }
}

void LVocFileSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  int64_t k = state == kAudioStateUsable ? std::max<int64_t>(0, std::min(frames, length - std::max<int64_t>(position, 0))) : 0;
  int64_t lead = 0;
  if (position < 0) {
    lead = std::min(frames, -position);
    std::memset(buffer, 0, static_cast<size_t>(lead * channels) * sizeof(float));
    // From position -100, a request for 300 frames gets 100 zeros and at most 200 frames of sound.
    k = std::max<int64_t>(0, std::min(frames - lead, length));
  }
  position += frames;
  float* at = buffer + lead * channels;
  while (k > 0 && current < count) {
    const LVocBlock& block = blocks[current];
    int64_t m = std::min(block.length - offset, k);
    if (m > 0) {
      DecodeChunk(at, m);
      at += m * channels;
      offset += m;
      k -= m;
    }
    // An empty block comes straight here as well, so the loop still moves on.
    if (offset >= block.length) {
      offset = 0;
      if (pass < block.repeatCount) {
        ++pass;
      } else {
        pass = 0;
        ++current;
      }
    }
  }
  int64_t filled = (at - buffer) / channels;
  if (filled < frames) std::memset(at, 0, static_cast<size_t>((frames - filled) * channels) * sizeof(float));
}

void LVocFileSource::Seek(int64_t target) {
  if (target < 0) target = 0;
  position = target;
  int64_t before = 0;
  current = 0;
  offset = 0;
  pass = 0;
  for (int i = 0; i < count; ++i) {
    int64_t span = (int64_t{blocks[i].repeatCount} + 1) * blocks[i].length;
    // The last block also takes targets beyond it; the cursor then rests at the end of its last
    // pass.
    if (before + span > target || i == count - 1) {
      current = i;
      int64_t into = std::min(target - before, span);
      // With a first block of 1000 frames played three times, target 2500 gives pass 2 and offset
      // 500. An empty block would divide by zero.
      if (blocks[i].length > 0) {
        pass = static_cast<int32_t>(std::min<int64_t>(into / blocks[i].length, blocks[i].repeatCount));
        offset = into - int64_t{pass} * blocks[i].length;
      }
      break;
    }
    before += span;
  }
}

namespace {

// What the walk knows so far. Rate 0 and codec 0xFFFF mean not yet named; repeat goes into each
// block recorded while it is set.
struct LVocWalk {
  int32_t rate = 0;
  uint16_t codec = 0xFFFF;
  int channels = 1;
  int bits = 8;
  int32_t repeat = 0;
  LVocBlock table[kVocMaxBlocks];
  int count = 0;
};

bool ReadAt(LFileHandle file, void* into, uint64_t n, uint64_t at) {
  uint64_t got = 0;
  return PlatformReadFileAt(file, into, n, at, &got) && got == n;
}

void SetRate(LVocWalk* w, int64_t rate) {
  if (w->rate == 0) w->rate = static_cast<int32_t>(rate);
}

// Walks the blocks; 0 or the failing state.
uint8_t Walk(LFileHandle file, LVocWalk* w) {
  uint8_t header[26];
  if (!ReadAt(file, header, 26, 0)) return kAudioStateFormatDefaulted;
  if (std::memcmp(header + 6, "_VOC_File", 9) == 0) return kAudioStateNoDecoder;
  if (std::memcmp(header, "Creative Voice File", 19) != 0) return kAudioStateFormatDefaulted;
  uint64_t at = 26;
  for (;;) {
    // Checked before each block, since record does not test for a full table.
    if (w->count >= kVocMaxBlocks) return kAudioStateDecodeFailed;
    uint8_t head[4] = {};
    uint32_t size = 0;
    // The type is read alone because the terminator is a single zero byte without a size.
    bool ok = ReadAt(file, head, 1, at);
    if (ok && head[0] != 0) {
      ok = ReadAt(file, head + 1, 3, at + 1);
      size = head[1] | (head[2] << 8) | (head[3] << 16);
    }
    // A file that is cut off between blocks still plays if something was recorded before.
    if (!ok || head[0] == 0 || size == 0) return w->count == 0 ? kAudioStateFormatDefaulted : kAudioStateUsable;
    uint64_t body = at + 4;
    at = body + size;
    uint8_t f[12];
    auto record = [&](uint64_t dataAt, uint64_t bytes, bool silence, int64_t frames) {
      LVocBlock& b = w->table[w->count++];
      b.dataOffset = dataAt;
      b.dataBytes = bytes;
      b.silence = silence;
      b.length = frames;
      b.repeatCount = w->repeat;
    };
    switch (head[0]) {
      case 1:
        if (size < 2 || !ReadAt(file, f, 2, body)) return kAudioStateFormatDefaulted;
        // The divisor runs from 1 to 256; the byte 131 gives 1000000 / 125 = 8000 Hz.
        SetRate(w, 1000000 / (256 - f[0]));
        if (w->codec == 0xFFFF) w->codec = f[1];
        w->bits = 8;
        record(body + 2, size - 2, false, VocSamplesInBytes(size - 2, w->codec, w->channels));
        break;
      case 2:
        if (w->codec == 0xFFFF) return kAudioStateFormatDefaulted;  // continuation of nothing
        record(body, size, false, VocSamplesInBytes(size, w->codec, w->channels));
        break;
      case 3:
        if (size < 3 || !ReadAt(file, f, 3, body)) return kAudioStateFormatDefaulted;
        SetRate(w, 1000000 / (256 - f[2]));
        // The stored length is one less than the frames, so 0 means one frame of silence.
        record(body, 0, true, int64_t{LoadLE16(f)} + 1);
        break;
      case 6:
        if (size < 2 || !ReadAt(file, f, 2, body)) return kAudioStateFormatDefaulted;
        w->repeat = LoadLE16(f);
        break;
      case 7:
        w->repeat = 0;
        break;
      case 8: {
        if (size < 4 || !ReadAt(file, f, 4, body)) return kAudioStateFormatDefaulted;
        w->channels = f[3] + 1;
        if (w->channels > 255) return kAudioStateFormatDefaulted;
        // This block records no sound; the rate and codec of the sound block after it are ignored,
        // as the first ones named win. For two channels 49536 gives 256000000 / (16000 * 2) = 8000
        // Hz.
        SetRate(w, 256000000 / ((65536 - int64_t{LoadLE16(f)}) * w->channels));
        if (w->codec == 0xFFFF) w->codec = f[2];
        break;
      }
      case 9: {
        if (size < 12 || !ReadAt(file, f, 12, body)) return kAudioStateFormatDefaulted;
        uint32_t rate = LoadLE32(f);
        if (!IsSupportedSampleRate(rate > 0x7FFFFFFF ? 0 : static_cast<int32_t>(rate)) || f[5] == 0)
          return kAudioStateFormatDefaulted;
        w->channels = f[5];
        SetRate(w, rate);
        if (w->codec == 0xFFFF) w->codec = LoadLE16(f + 6);
        w->bits = f[4];
        record(body + 12, size - 12, false, VocSamplesInBytes(size - 12, w->codec, w->channels));
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

void OpenVocFileSource(LAudioSourceRef* out, const char16_t* path) {
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) {
    *out = LAudioSourceRef::CreateSilence(kAudioStateFileNotOpened);
    return;
  }
  auto* walk = new (std::nothrow) LVocWalk;
  uint8_t failure = walk ? Walk(file, walk) : kAudioStateOutOfMemory;
  if (!walk) ReportAllocationFailure();
  if (failure == kAudioStateUsable) {
    // A file of silence blocks alone names no codec, so the unsigned 8-bit one stands in.
    auto* stream = new (std::nothrow) LVocFileSource(&file, walk->rate, walk->channels,
                                                     walk->codec == 0xFFFF ? uint16_t{kVocUnsigned8} : walk->codec, walk->table, walk->count);
    if (!stream) {
      ReportAllocationFailure();
      out->Reset();
    } else {
      *out = LAudioSourceRef(stream);
    }
  } else {
    *out = LAudioSourceRef::CreateSilence(failure);
  }
  delete walk;
  // The handle is still here only if no stream took it over.
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

/*
 * Opens FLAC files and plays them as float samples, one decoded frame at a time. NewFlacFileSource
 * checks the head of the file, skips the metadata and hands the stream the offset of the first
 * audio frame. Read and Seek both run through Deliver, which copies samples out or, without an
 * output buffer, passes over them, and calls NextFrame when the current frame is used up. Each
 * decoded frame leaves a mark in an index, from which Seek picks its starting point.
 */
#include "audio/flac/FlacFileSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"

namespace {

bool ReadExactly(LFileHandle file, void* buffer, uint64_t n) {
  uint64_t got = 0;
  return PlatformReadFile(file, buffer, n, &got) && got == n;
}

uint64_t FilePosition(LFileHandle file) {
  uint64_t at = 0;
  PlatformSeekFile(file, 0, kSeekCurrent, &at);
  return at;
}

// The bytes of the last frame's search window.
constexpr uint64_t kTailWindow = 1 << 20;

}  // namespace

// Takes over the file handle, which the destructor closes. A failed decoder leaves a stream whose
// state makes Read deliver silence.
LFlacFileSource::LFlacFileSource(LFileHandle handle, const LFlacStreamInfo& streamInfo, uint64_t first)
    : file(handle), info(streamInfo), decoder(streamInfo), firstFrame(first) {
  sampleRate = static_cast<int32_t>(info.sampleRate);
  channels = info.channels;
  // −2^(b−1) of b-bit samples reads slightly beyond −1 (−128/127 at 8 bits).
  peakBound = 128.0f / 127.0f;
  DefaultInvalidFormat();
  length = static_cast<int64_t>(info.totalSamples);
  if (!decoder.Ready()) {
    state = kAudioStateOutOfMemory;
    return;
  }
  if (length == 0) length = FindLastFrameEnd();
  // The search for the length moves the decoder about, so it is set back to the first frame here.
  decoder.Restart(file, firstFrame);
}

LFlacFileSource::~LFlacFileSource() {
  CheckedFree(index);
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

int64_t LFlacFileSource::FindLastFrameEnd() {
  // A header that counts no samples: the last frame that decodes and ends
  // the file gives the length (its number counts frames of the first
  // frame's size, or samples in a variable-block stream).
  uint64_t size = 0;
  if (!PlatformGetFileSizeOf(file, &size) || size <= firstFrame) return 0;
  decoder.Restart(file, firstFrame);
  if (!decoder.DecodeFrame(false)) return 0;
  // The first frame gives the nominal block size, because the last frame may be shorter.
  const uint64_t nominal = decoder.BlockSize();
  uint64_t from = std::max(firstFrame, size > kTailWindow ? size - kTailWindow : 0);
  auto* tail = static_cast<uint8_t*>(CheckedMalloc(size - from));
  uint64_t got = 0;
  int64_t found = 0;
  if (tail && PlatformReadFileAt(file, tail, size - from, from, &got) && got == size - from) {
    // Searches backwards for the sync bytes FF F8 (fixed blocks) or FF F9 (variable blocks). Audio
    // data can contain them by chance, so a candidate counts only if a frame decodes from it.
    for (uint64_t i = got - 1; i > 0 && found == 0; --i) {
      if (tail[i - 1] != 0xFF || (tail[i] != 0xF8 && tail[i] != 0xF9)) continue;
      decoder.Restart(file, from + i - 1);
      if (!decoder.DecodeFrame(false)) continue;
      // In a fixed-block stream, frame number 10 with a nominal size of 4096 starts at sample
      // 40960; a last block of 1000 samples then gives a length of 41960.
      uint64_t start = decoder.VariableBlocking() ? decoder.CodedNumber() : decoder.CodedNumber() * nominal;
      found = static_cast<int64_t>(std::min<uint64_t>(start + decoder.BlockSize(), INT64_MAX / 2));
    }
  }
  CheckedFree(tail);
  return found;
}

void LFlacFileSource::Record(int64_t at, uint64_t offset) {
  // Positions must rise strictly for the binary search in Seek, so frames decoded again after a
  // jump back add nothing.
  if (indexCount > 0 && index[indexCount - 1].position >= at) return;
  if (indexCount == indexCapacity) {
    int64_t grown = std::max<int64_t>(256, indexCapacity * 2);
    auto* bigger = static_cast<LFrameMark*>(CheckedMalloc(static_cast<uint64_t>(grown) * sizeof(LFrameMark)));
    if (!bigger) return;  // no index beyond here: seeks decode further
    if (index) std::memcpy(bigger, index, static_cast<size_t>(indexCount) * sizeof(LFrameMark));
    CheckedFree(index);
    index = bigger;
    indexCapacity = grown;
  }
  index[indexCount++] = {at, offset};
}

// Expects position to be at the start of the next frame, since both frameStart and the index mark
// are taken from it. A failed decode is tried again until the decoder has used up the file; after
// that only Seek clears `ended`.
bool LFlacFileSource::NextFrame(bool convert) {
  haveFrame = false;
  while (!ended) {
    if (decoder.DecodeFrame(convert)) {
      frameStart = position;
      framePosition = 0;
      haveFrame = true;
      frameConverted = convert;
      Record(position, decoder.FrameOffset());
      return true;
    }
    if (decoder.Exhausted()) ended = true;
  }
  return false;
}

void LFlacFileSource::Deliver(float* out, int64_t frames) {
  const int c = channels;
  while (frames > 0) {
    // Positions before 0 are silence that leads up to the first sample.
    if (position < 0) {
      int64_t n = std::min(frames, -position);
      if (out) {
        std::memset(out, 0, static_cast<size_t>(n * c) * sizeof(float));
        out += n * c;
      }
      position += n;
      frames -= n;
      continue;
    }
    int64_t available = haveFrame ? decoder.BlockSize() - framePosition : 0;
    // Samples of a block that lie beyond the stream's length are not delivered.
    available = std::min(available, length - position);
    if (available > 0) {
      int64_t n = std::min(available, frames);
      if (out) {
        // A frame that Seek stopped in was decoded without conversion, so the first Read from it
        // converts it, once.
        if (!frameConverted) {
          decoder.ConvertFrame();
          frameConverted = true;
        }
        for (int ch = 0; ch < c; ++ch) {
          const float* from = decoder.Channel(ch) + framePosition;
          for (int64_t i = 0; i < n; ++i) out[i * c + ch] = from[i];
        }
        out += n * c;
      }
      framePosition += n;
      position += n;
      frames -= n;
      continue;
    }
    // A frame passed over whole is never converted.
    if (length - position < 1 || !NextFrame(out != nullptr)) {
      // At the end of the stream the rest of the request is silence, and position still moves on
      // by the full amount.
      if (out) std::memset(out, 0, static_cast<size_t>(frames * c) * sizeof(float));
      position += frames;
      return;
    }
  }
}

void LFlacFileSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  if (state != kAudioStateUsable) {
    std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
    position += frames;
    return;
  }
  Deliver(buffer, frames);
}

void LFlacFileSource::Seek(int64_t target) {
  if (state != kAudioStateUsable) {
    position = target;
    return;
  }
  // The nearest recorded frame at or before the target.
  int64_t lo = 0, hi = indexCount;
  // Afterwards lo is the number of marks at or before the target. With marks at 0, 4096 and 8192
  // and a target of 5000, lo is 2: decoding starts at 4096 and 904 frames are passed over.
  while (lo < hi) {
    int64_t mid = (lo + hi) / 2;
    if (index[mid].position <= target) lo = mid + 1;
    else hi = mid;
  }
  uint64_t offset = firstFrame;
  int64_t at = 0;
  if (lo > 0 && target > 0) {
    offset = index[lo - 1].offset;
    at = index[lo - 1].position;
  }
  decoder.Restart(file, offset);
  haveFrame = false;
  ended = false;
  // position must match the frame the decoder restarts at before Deliver runs, or the new index
  // marks would be wrong.
  position = std::min<int64_t>(at, std::max<int64_t>(target, 0));
  if (target < 0) {
    position = target;
    return;
  }
  Deliver(nullptr, target - position);
}

LAudioSource* NewFlacFileSource(const char16_t* path, uint8_t* refusal) {
  *refusal = kAudioStateUsable;
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) {
    *refusal = kAudioStateFileNotOpened;
    return nullptr;
  }
  // Closes the handle on each refusal from here on; once the stream has been constructed, it owns
  // the handle instead.
  auto refuse = [&]() -> LAudioSource* {
    PlatformCloseFile(file);
    *refusal = kAudioStateFormatDefaulted;
    return nullptr;
  };
  uint64_t size = 0;
  PlatformGetFileSizeOf(file, &size);
  uint8_t head[10];
  if (!ReadExactly(file, head, 4)) return refuse();
  // Several ID3 tags may stand in front of the stream marker. Four bytes are enough to tell the
  // two apart, and the other six of the tag header are read only for a tag.
  while (std::memcmp(head, "ID3", 3) == 0) {
    if (!ReadExactly(file, head + 4, 6)) return refuse();
    // The tag size holds 7 bits per byte: 0, 0, 2, 1 means 2 * 128 + 1 = 257.
    uint64_t tag = (uint64_t{head[6]} & 0x7F) << 21 | (uint64_t{head[7]} & 0x7F) << 14 |
                   (uint64_t{head[8]} & 0x7F) << 7 | (head[9] & 0x7F);
    if (head[5] & 0x10) tag += 10;  // a footer follows the tag
    if (!PlatformSeekFile(file, static_cast<int64_t>(tag), kSeekCurrent, nullptr) || !ReadExactly(file, head, 4))
      return refuse();
  }
  if (std::memcmp(head, "fLaC", 4) != 0) return refuse();
  uint8_t block[4];
  uint8_t body[34];
  // The first block must be of type 0, STREAMINFO; the top bit of the type byte marks the last
  // metadata block.
  if (!ReadExactly(file, block, 4) || (block[0] & 0x7F) != 0) return refuse();
  uint32_t blockLength = uint32_t{block[1]} << 16 | uint32_t{block[2]} << 8 | block[3];
  if (blockLength < 34 || !ReadExactly(file, body, 34)) return refuse();
  LFlacStreamInfo info;
  ReadFlacStreamInfo(body, &info);
  // A STREAMINFO block longer than the 34 bytes read is skipped to its stated end.
  uint64_t at = FilePosition(file) + (blockLength - 34);
  bool last = (block[0] & 0x80) != 0;
  // The other metadata blocks, skipped by their lengths; the scan stops at
  // the end of the file.
  while (!last) {
    uint8_t h[4];
    uint64_t got = 0;
    if (at + 4 > size || !PlatformReadFileAt(file, h, 4, at, &got) || got != 4) return refuse();
    if ((h[0] & 0x7F) == 0) return refuse();  // a second STREAMINFO
    last = (h[0] & 0x80) != 0;
    // Each step moves on by at least the 4 header bytes, so the scan ends even when blocks are
    // empty.
    at += 4 + (uint64_t{h[1]} << 16 | uint64_t{h[2]} << 8 | h[3]);
    if (at > size) return refuse();
  }
  auto* stream = new (std::nothrow) LFlacFileSource(file, info, at);
  // Without a stream nobody else closes the file, so it is done here.
  if (!stream) {
    PlatformCloseFile(file);
    ReportAllocationFailure();
    *refusal = kAudioStateOutOfMemory;
  }
  return stream;
}

void OpenFlacFileSource(LAudioSourceRef* out, const char16_t* path) {
  uint8_t refusal = kAudioStateUsable;
  LAudioSource* stream = NewFlacFileSource(path, &refusal);
  if (stream) {
    *out = LAudioSourceRef(stream);
  } else if (refusal == kAudioStateOutOfMemory) {
    // Running out of memory gives no stream at all, while the other refusals give a silent one
    // that carries the reason.
    out->Reset();
  } else {
    *out = LAudioSourceRef::CreateSilence(refusal);
  }
}

/*
 * Plays an MP3 file as a seekable stream of float samples. Construction passes the tags, settles
 * on a first frame, takes a frame count from a tag or estimates it, then builds the decoder and
 * seeks to the start. Read scales the integers ReadFrames gives it, and ReadFrames decodes a frame
 * when frameBuffer is used up. frameCounter, offsetInFrame and validSamples form the read
 * position, shared by reading and seeking. Frames met on the way fill the index of a VBR stream,
 * and a failed one cuts frameCount, which turns the rest into silence.
 */
#include "audio/mpeg/MpegAudioFileSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {

constexpr int64_t kDecoderDelay = 529;
constexpr int64_t kStagingFrames = 8192;
constexpr int64_t kMaxIndexSlots = 7456540;
constexpr int64_t kPreRoll = 23;

uint32_t BigEndian32(const uint8_t* b) { return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]; }

}  // namespace

// ---- Frame index ----

LMpegFrameIndex::~LMpegFrameIndex() { CheckedFree(entries); }

bool LMpegFrameIndex::Grow(int64_t slots) {
  if (slots <= capacity) return true;
  int64_t wanted = std::max(2 * capacity, slots);
  auto* grown = static_cast<LEntry*>(AllocIfMemoryAvailable(SaturatingArrayBytes(static_cast<uint64_t>(wanted), sizeof(LEntry))));
  if (!grown) return false;
  // A frame of -1 marks an empty slot for Record and Lookup; the old entries then go over the
  // front.
  for (int64_t i = 0; i < wanted; ++i) grown[i] = {-1, 0};
  if (entries) std::memcpy(grown, entries, static_cast<size_t>(capacity) * sizeof(LEntry));
  CheckedFree(entries);
  entries = grown;
  capacity = wanted;
  return true;
}

void LMpegFrameIndex::Init(int64_t samples, int64_t samplesPerFrame) {
  step = 1;
  int64_t slots = samplesPerFrame > 0 ? samples / samplesPerFrame : 0;
  if (slots > kMaxIndexSlots) {
    slots = kMaxIndexSlots;
    step = std::max<int64_t>(1, samples / kMaxIndexSlots);
  }
  used = std::max<int64_t>(slots, 0);
  if (!Grow(used)) used = 0;
}

// True also when there is nowhere to store the frame, because RecordFramePosition re-estimates the
// length only after a true result.
bool LMpegFrameIndex::Record(int64_t frame, uint64_t offset) {
  if (frame < 0) return false;
  int64_t slot = frame / step;
  if (slot >= used) {
    if (slot > kMaxIndexSlots) return false;
    if (Grow(2 * slot + 1)) used = std::min(capacity, 2 * slot + 1);
  }
  if (!entries || slot >= capacity) return true;
  // The first frame to reach a slot keeps it. Frames met again after a seek, or sharing the slot
  // when step is above 1, return false and trigger no new estimate.
  if (entries[slot].frame >= 0) return false;
  entries[slot] = {frame, offset};
  highest = std::max(highest, slot);
  return true;
}

bool LMpegFrameIndex::Lookup(int64_t frame, int64_t* found, uint64_t* offset) const {
  if (!entries || highest < 0 || frame < 0) return false;
  // Walks down over empty slots. A slot may also hold too late a frame: with a step of 4, slot 2
  // may hold frame 11, no use for frame 9.
  for (int64_t slot = std::min({frame / step, used - 1, highest}); slot >= 0; --slot) {
    if (entries[slot].frame >= 0 && entries[slot].frame <= frame) {
      *found = entries[slot].frame;
      *offset = entries[slot].offset;
      return true;
    }
  }
  return false;
}

// ---- Stream ----

LMpegAudioFileSource::LMpegAudioFileSource(const char16_t* path, bool fullScan) {
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  input.Attach(file);
  SetUpStream(fullScan, 0, file != kInvalidFileHandle);
}

LMpegAudioFileSource::~LMpegAudioFileSource() {
  CheckedFree(staging);
  delete decoder;
}

void LMpegAudioFileSource::ReadLameTag(uint64_t tagOffset) {
  uint8_t tag[24];
  input.Seek(tagOffset + 120);
  // LAME writes the tag, and FFmpeg's encoder the same tag under its own
  // name.
  if (input.Read(tag, 24) != 24) return;
  if (std::memcmp(tag, "LAME", 4) != 0 && std::memcmp(tag, "Lavc", 4) != 0 && std::memcmp(tag, "Lavf", 4) != 0) return;
  decoderDelay = kDecoderDelay;
  // Two 12-bit numbers share three bytes: 0x24 0x04 0x50 gives a delay of 0x240, 576 samples, and
  // a padding of 0x450, 1104 samples.
  encoderDelay = int64_t{tag[21]} << 4 | tag[22] >> 4;
  encoderPadding = int64_t{tag[22] & 15} << 8 | tag[23];
}

bool LMpegAudioFileSource::FindStreamStart(uint64_t searchStart) {
  dataStart = 0;
  dataEnd = input.Size();
  // ID3v2 tags at the file's start; an ID3v1 tag at its end.
  uint8_t head[10];
  input.Seek(0);
  while (input.Read(head, 10) == 10) {
    uint64_t tag = Id3v2TagSize(head, input.Size());
    if (!tag) break;
    dataStart += tag;
    input.Seek(dataStart);
  }
  if (input.Size() >= 128) {
    input.Seek(input.Size() - 128);
    uint8_t tail[3];
    if (input.Read(tail, 3) == 3 && std::memcmp(tail, "TAG", 3) == 0) dataEnd -= 128;
  }
  // Up to 16 candidates, each confirmed by where it stands or by a second
  // header right after it.
  input.Seek(std::max(searchStart, uint64_t{0}));
  uint64_t at = 0;
  bool accepted = false;
  for (int candidate = 0; candidate < 16 && !accepted; ++candidate) {
    uint64_t from = input.Tell();
    if (from >= dataEnd || !FindNextMpegHeader(input, &first, &at, static_cast<int64_t>(dataEnd - from))) return false;
    uint64_t next = at + static_cast<uint64_t>(first.FrameSize());
    if (first.version <= 2 && first.MainDataSize() >= 0 && next <= dataEnd) {
      if (at <= dataStart || next == dataEnd) {
        accepted = true;
      } else {
        uint8_t b[4];
        LMpegFrameHeader second;
        input.Seek(next);
        accepted = input.Read(b, 4) == 4 && ParseMpegHeader(b, &second) && second.version == first.version &&
                   second.rateIndex == first.rateIndex;
      }
    }
    // Goes on one byte after the rejected header, not after its supposed frame, since a real
    // header may lie inside that span.
    if (!accepted) input.Seek(at + 1);
  }
  if (!accepted) return false;
  const int64_t spf = first.SamplesPerFrame();
  const int64_t rate = first.SampleRate();
  const uint64_t frameEnd = at + static_cast<uint64_t>(first.FrameSize());
  // The first frame's side information, then a possible tag.
  input.Seek(at + 4 + (first.protection ? 0 : 2));
  uint8_t side[32] = {};
  input.Read(side, static_cast<uint64_t>(first.SideInfoSize()));
  bool sideUsed = false;
  for (int i = 0; i < first.SideInfoSize(); ++i) sideUsed = sideUsed || side[i] != 0;
  uint64_t tagOffset = input.Tell();
  uint8_t marker[4] = {};
  input.Read(marker, 4);
  // A count is plausible for an average between 8 and 360 kbit/s over the
  // rest of the file (a damaged count would size a huge index). A taken
  // count makes the stream VBR with a known length, its audio after this
  // frame.
  auto takeCount = [&](const uint8_t* bytes) {
    const int64_t count = BigEndian32(bytes);
    const int64_t rest = static_cast<int64_t>(input.Size() - input.Tell());
    // With 4,500,000 bytes left at 44100 Hz and 1152 samples a frame, counts from 3828 to 172265
    // pass.
    if (count <= 0 || count < rate * (rest / 45000) / spf || count > rate * (rest / 1000) / spf) return false;
    frameCount = count;
    vbr = countKnown = true;
    dataStart = frameEnd;
    return true;
  };
  uint8_t count[4] = {};
  if (std::memcmp(marker, "Xing", 4) == 0) {
    uint8_t flags[4] = {};
    input.Read(flags, 4);
    const bool counted = (flags[3] & 1) && input.Read(count, 4) == 4;
    if (counted && takeCount(count)) {
      ReadLameTag(tagOffset);
      input.Seek(dataStart);
      return true;
    }
    // Without the frames flag the LAME tag still counts; a count that is
    // not plausible leaves the tag alone as well.
    if (!counted) ReadLameTag(tagOffset);
  } else if (std::memcmp(marker, "VBRI", 4) == 0) {
    uint8_t skip[10];
    input.Read(skip, 10);
    if (input.Read(count, 4) == 4 && takeCount(count)) {
      input.Seek(dataStart);
      return true;
    }
  } else if (std::memcmp(marker, "Info", 4) == 0) {
    ReadLameTag(tagOffset);
  }
  // A first frame whose side information is all zero is taken to carry no audio, so the stream
  // starts behind it; otherwise it is played too.
  dataStart = sideUsed ? at : frameEnd;
  // The first 50 frames: their average bit rate, whether it varies, and
  // whether any frame is padded.
  input.Seek(dataStart);
  int64_t sum = 0, scanned = 0;
  int32_t previous = 0;
  LMpegFrameHeader h;
  uint64_t headerAt = 0;
  while (scanned < 50) {
    uint64_t from = input.Tell();
    if (from >= dataEnd || !FindNextMpegHeader(input, &h, &headerAt, static_cast<int64_t>(dataEnd - from))) break;
    sum += h.bitRate;
    if (scanned >= 4 && h.bitRate != previous) vbr = true;
    if (h.padding) paddingSeen = true;
    previous = h.bitRate;
    ++scanned;
    input.Seek(headerAt + static_cast<uint64_t>(std::max(h.FrameSize(), 1)));
  }
  if (scanned == 0) return false;
  // This count is provisional: RecordFramePosition corrects it from real offsets as frames go by.
  if (vbr) {
    paddingSeen = false;
    first.bitRate = static_cast<int32_t>(sum / scanned);
    bytesPerFrame = double(first.bitRate) * first.SizeFactor() / rate;
    frameCount = bytesPerFrame > 0 ? static_cast<int64_t>((dataEnd - dataStart) / bytesPerFrame) : -1;
  }
  input.Seek(dataStart);
  return true;
}

// The order matters: the stream's start gives the format and the count, the count sizes the index,
// and the decoder must be set up before a scan or seek uses it.
void LMpegAudioFileSource::SetUpStream(bool fullScan, uint64_t searchStart, bool fileOpened) {
  peakBound = 16.0f;
  if (!fileOpened || !input.Ready()) {
    state = fileOpened ? kAudioStateOutOfMemory : kAudioStateFileNotOpened;
    return;
  }
  if (!FindStreamStart(searchStart)) {
    state = kAudioStateFormatDefaulted;
    return;
  }
  sampleRate = first.SampleRate();
  channels = static_cast<uint8_t>(first.Channels());
  samplesPerFrame = first.SamplesPerFrame();
  DefaultInvalidFormat();
  if (!vbr) {
    bytesPerFrame = double(first.bitRate) * first.SizeFactor() / sampleRate;
    // With no padding seen, frames are taken to have the whole-byte size, so the fraction must go.
    // At 417.96 bytes a frame, keeping it would put frame 10000 some 9600 bytes too far.
    if (!paddingSeen) bytesPerFrame = std::floor(bytesPerFrame);
    frameCount = bytesPerFrame > 0 ? static_cast<int64_t>(std::llround((dataEnd - dataStart) / bytesPerFrame)) : -1;
  }
  nextReestimate = frameCount / 50;
  // Only VBR streams need the index, as SeekTo computes offsets for a constant bit rate. An
  // estimated count may prove too low, so it gets twice the slots.
  if (vbr) index.Init((countKnown ? 1 : 2) * (frameCount - skipCount) * samplesPerFrame, samplesPerFrame);
  decoder = new (std::nothrow) LLayer3Decoder;
  staging = reinterpret_cast<int32_t*>(AllocFloatArray(static_cast<uint64_t>(kStagingFrames) * channels));
  if (!decoder || !staging) {
    if (!decoder) ReportAllocationFailure();
    state = kAudioStateOutOfMemory;
    return;
  }
  if (!decoder->SetUp(first)) {
    state = kAudioStateFormatDefaulted;
    return;
  }
  // SkipFrame fails at the end of the stream and then sets frameCount to the frames it met, which
  // makes the length exact.
  if (vbr && fullScan) {
    input.Seek(dataStart);
    frameCounter = 0;
    while (SkipFrame()) {
    }
  }
  // The middle seek decodes from the start to about frame 22, unless the count ends sooner. This
  // gives a VBR index its first entries and cuts a count that proves too high there.
  Seek(0);
  Seek(kPreRoll - 1 > 0 ? (kPreRoll - 1) * samplesPerFrame : 0);
  Seek(0);
}

bool LMpegAudioFileSource::SkipFrame() {
  LMpegFrameHeader h;
  uint64_t start = 0, end = 0;
  if (!decoder->FindMatchingHeader(input, &h, &start, &end, dataEnd)) {
    frameCount = frameCounter + skipCount;
    return false;
  }
  RecordFramePosition(frameCounter, start);
  input.Seek(end);
  ++frameCounter;
  return true;
}

// Refines an estimated count. If frame 999 starts 400,000 bytes into the data and nothing was
// skipped, the average is 400 bytes; 800,000 bytes left then make 2000 more frames, a count of
// 3000 and the next estimate at frame 1039.
void LMpegAudioFileSource::RecordFramePosition(int64_t frame, uint64_t start) {
  if (!vbr || frame < 0) return;
  bool filled = index.Record(frame, start);
  if (!filled || countKnown || frame < nextReestimate || start == dataStart) return;
  double perFrame = double(start - dataStart) / double(frame + skipCount + 1);
  if (perFrame <= 0) return;
  int64_t remaining = static_cast<int64_t>(double(dataEnd - start) / perFrame);
  // While bytes are left the count stays ahead of the reader, since ReadFrames stops at it; a
  // failed decode brings it to the true end.
  if (remaining < 1 && start != dataEnd) remaining = 1;
  frameCount = frame + skipCount + remaining + 1;
  nextReestimate = frame + std::max<int64_t>(remaining / 50, 1);
}

bool LMpegAudioFileSource::DecodeNextFrame(int32_t* destination) {
  int32_t consumed = 0;
  if (!decoder->DecodeFrame(input, destination, &consumed, dataEnd)) {
    frameCount = frameCounter + skipCount;
    return false;
  }
  ++framesDecoded;
  // Frames passed over at the very start go to skipCount, and later ones move the counter on.
  // Consuming 3 frames at frame 0 sets skipCount to 2; at frame 100 it makes the counter 102.
  if (consumed > 1) {
    if (frameCounter * samplesPerFrame + offsetInFrame <= kDecoderDelay)
      skipCount = consumed - 1;
    else
      frameCounter += consumed - 1;
  }
  RecordFramePosition(frameCounter, decoder->FrameStart());
  return true;
}

int64_t LMpegAudioFileSource::GetLength() {
  int64_t length = (frameCount - skipCount) * samplesPerFrame - encoderDelay - encoderPadding;
  return std::max<int64_t>(length, 0);
}

// Pending zeros count as time before the start: after a seek to -100 the position is -100 and
// reaches 0 when they are used up.
int64_t LMpegAudioFileSource::GetPosition() {
  return frameCounter * samplesPerFrame + offsetInFrame - decoderDelay - encoderDelay - pendingZeros;
}

// Each pass serves one source, in this order: zeros before the start, zeros after the end, samples
// left in frameBuffer, a new frame. The limits are worked out anew because a decode can change the
// counts.
void LMpegAudioFileSource::ReadFrames(int32_t* out, int64_t frames) {
  const int c = channels;
  while (frames > 0) {
    if (pendingZeros > 0) {
      int64_t n = std::min(frames, pendingZeros);
      std::memset(out, 0, static_cast<size_t>(n * c) * sizeof(int32_t));
      out += n * c;
      frames -= n;
      pendingZeros -= n;
      continue;
    }
    int64_t left = (frameCount - skipCount - frameCounter) * samplesPerFrame - offsetInFrame;
    // The first limit is what the frames can give, the second the gapless length. With a decoder
    // delay of 529 and a padding of 1104 the second ends 575 samples earlier; with a padding below
    // 529 the first decides.
    left = std::min(left, GetLength() - GetPosition());
    if (left <= 0) {
      std::memset(out, 0, static_cast<size_t>(frames * c) * sizeof(int32_t));
      offsetInFrame += frames;
      return;
    }
    if (validSamples > offsetInFrame) {
      int64_t n = std::min({frames, left, validSamples - offsetInFrame});
      std::memcpy(out, frameBuffer + offsetInFrame * c, static_cast<size_t>(n * c) * sizeof(int32_t));
      out += n * c;
      frames -= n;
      offsetInFrame += n;
      if (offsetInFrame >= samplesPerFrame) {
        ++frameCounter;
        offsetInFrame = 0;
        validSamples = 0;
      }
      continue;
    }
    // A whole frame goes straight into out. Anything less must pass through frameBuffer, because
    // the decoder writes a full frame and would run past the samples asked for.
    if (frames < samplesPerFrame || offsetInFrame != 0 || left < samplesPerFrame) {
      if (DecodeNextFrame(frameBuffer)) validSamples = samplesPerFrame;
      continue;  // a failed decode cut the frame count: zeros follow
    }
    if (DecodeNextFrame(out)) {
      ++frameCounter;
      out += samplesPerFrame * c;
      frames -= samplesPerFrame;
    }
  }
}

void LMpegAudioFileSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  if (state != kAudioStateUsable) {
    std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
    return;
  }
  constexpr float kScale = 1.0f / 524288.0f;
  while (frames > 0) {
    int64_t n = std::min(frames, kStagingFrames);
    ReadFrames(staging, n);
    for (int64_t i = 0; i < n * channels; ++i) buffer[i] = static_cast<float>(staging[i]) * kScale;
    buffer += n * channels;
    frames -= n;
  }
}

void LMpegAudioFileSource::Seek(int64_t target) {
  if (state != kAudioStateUsable) return;
  SeekTo(target, true);
}

// Decoding starts at frame p, ahead of the target's frame e, to refill the reservoir, overlap and
// synthesis history that Reset cleared. With 1152 samples a frame and delays of 529 and 576,
// target 44100 gives c = 45205, e = 39, p = 16 and an offset of 277: frames 16 to 38 are decoded
// and dropped, 39 is kept.
void LMpegAudioFileSource::SeekTo(int64_t requested, bool retry) {
  int64_t target = requested;
  offsetInFrame = 0;
  validSamples = 0;
  pendingZeros = 0;
  decoder->Reset();
  if (target < 0) {
    pendingZeros = -target;
    target = 0;
  }
  const int64_t spf = samplesPerFrame;
  const int64_t c = target + decoderDelay + encoderDelay;
  if (frameCount <= 0 || c >= (frameCount - skipCount) * spf) {
    frameCounter = c / spf;
    offsetInFrame = c % spf;
    return;
  }
  const int64_t e = c / spf;
  const int64_t p = std::max<int64_t>(e - kPreRoll, 0);
  int64_t found = 0;
  uint64_t offset = 0;
  if (p == 0) {
    frameCounter = 0;
    input.Seek(dataStart);
  } else if (vbr) {
    if (index.Lookup(p, &found, &offset)) {
      frameCounter = found;
      input.Seek(offset);
    } else {
      // dataStart lies before the frames in skipCount, so the counter starts below zero and
      // SkipFrame brings it to 0 at the first decodable one.
      frameCounter = -skipCount;
      input.Seek(dataStart);
    }
  } else {
    frameCounter = p;
    uint64_t at = static_cast<uint64_t>(std::floor(double(p + skipCount) * bytesPerFrame)) + dataStart;
    // One byte early, because a search begun just after the start of a header would miss it and
    // end up a frame late.
    input.Seek(at > 0 ? at - 1 : 0);
  }
  bool ok = true;
  while (ok && frameCounter < p) ok = SkipFrame();
  while (ok && frameCounter < e) {
    ok = DecodeNextFrame(frameBuffer);
    if (ok) ++frameCounter;
  }
  if (ok) ok = DecodeNextFrame(frameBuffer);
  if (!ok) {
    // The stream ended early: its frame count is cut, so the next try lands
    // past the end.
    if (retry) {
      SeekTo(requested, false);
    } else {
      frameCounter = c / spf;
      offsetInFrame = c % spf;
    }
    return;
  }
  validSamples = spf;
  offsetInFrame = c - e * spf;
}

void OpenMp3FileSource(LAudioSourceRef* out, const char16_t* path) {
  auto* stream = new (std::nothrow) LMpegAudioFileSource(path, false);
  if (!stream) {
    ReportAllocationFailure();
    out->Reset();
    return;
  }
  *out = LAudioSourceRef(stream);
}

void LoadMusicGeneratorResult(LAudioSourceRef* out, const char16_t* path) {
  auto* stream = new (std::nothrow) LMpegAudioFileSource(path, true);
  if (!stream) {
    ReportAllocationFailure();
    out->Reset();
    return;
  }
  *out = LAudioSourceRef(stream);
}

bool IsMpegLayer12File(const char16_t* path) {
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  uint64_t size = 0;
  PlatformGetFileSizeOf(file, &size);
  uint64_t at = 0;
  uint8_t head[10] = {};
  uint64_t got = 0;
  bool layer12 = false;
  // Only the header right behind the tags is tested, with no search. A tag takes at least 10
  // bytes, so the loop moves forward.
  while (PlatformReadFileAt(file, head, 10, at, &got) && got == 10) {
    uint64_t tag = Id3v2TagSize(head, size);
    if (!tag) {
      layer12 = IsMpegLayer12Header(head);
      break;
    }
    at += tag;
  }
  PlatformCloseFile(file);
  return layer12;
}

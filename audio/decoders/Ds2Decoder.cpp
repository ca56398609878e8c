/*
 * Decodes DS2 speech into a raw file of 16-bit samples and opens that file as a stream.
 * OpenDs2FileSource calls DecodeDs2ToRaw, which works on a temporary copy and lets DecodeDs2File
 * loop over the blocks. ReadDs2Block fills the shared LDs2State, and DecodeDs2Block cuts the block
 * into frames and writes the samples. The LDssSpeechDecoder in that state must live through the
 * whole loop, since it holds the start of a frame until the next block brings the rest. A
 * synthesis has to be registered beforehand, or every whole frame is refused.
 */
#include "audio/decoders/Ds2Decoder.h"

#include <atomic>
#include <cstring>
#include <new>

#include "audio/decoders/RawAudioOptions.h"
#include "audio/TempFileAudioSource.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/Paths.h"
#include "base/threads/ProgressSink.h"
#include "base/text/Strings.h"
#include "base/files/TempFiles.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

// Shared by all decoders and loaded anew for each frame, so it may be set from another thread.
// Null refuses the frame.
std::atomic<LDssSpeechSynthesis> g_synthesis{nullptr};

// block counts the blocks asked for so far, header blocks included, so after a read it is one more
// than the index of the block held in header and data.
struct LDs2State {
  uint32_t block = 0;
  uint32_t headerBlocks = 1;
  uint8_t header[kDs2BlockHeader] = {};
  uint8_t data[kDs2BlockData] = {};
  bool encrypted = false;
  LDssSpeechDecoder core;
};

// Collects short reads until n bytes are there. On failure *got still tells how many arrived,
// which ReadDs2Block uses to accept a short header block and to clear the tail of a data block.
bool ReadExactly(LFileHandle file, uint8_t* into, uint64_t n, uint64_t* got) {
  *got = 0;
  while (*got < n) {
    uint64_t piece = 0;
    if (!PlatformReadFile(file, into + *got, n - *got, &piece) || piece == 0) return false;
    *got += piece;
  }
  return true;
}

// One block; the counter grows on every call.
bool ReadDs2Block(LDs2State* s, LFileHandle file) {
  const uint32_t index = s->block++;
  uint8_t block[kDs2BlockSize];
  uint64_t got = 0;
  if (index == 0) {
    if (!ReadExactly(file, block, kDs2BlockSize, &got)) return false;
    // The first byte gives the number of header blocks, with 0 taken as 1, and the next three the
    // signature. Header blocks are read without swapping. "enc" sets the flag but also answers
    // false, so no audio block is read.
    s->headerBlocks = block[0] ? block[0] : 1;
    if (std::memcmp(block + 1, "enc", 3) == 0) s->encrypted = true;
    return std::memcmp(block + 1, "ds2", 3) == 0;
  }
  if (index < s->headerBlocks) return ReadExactly(file, block, kDs2BlockSize, &got) || got > 0;
  bool whole = ReadExactly(file, block, kDs2BlockSize, &got);
  std::memset(block + got, 0, kDs2BlockSize - got);
  // The recorder stores every pair of bytes swapped.
  for (uint32_t i = 0; i + 1 < kDs2BlockSize; i += 2) {
    uint8_t first = block[i];
    block[i] = block[i + 1];
    block[i + 1] = first;
  }
  std::memcpy(s->header, block, kDs2BlockHeader);
  std::memcpy(s->data, block + kDs2BlockHeader, kDs2BlockData);
  return whole;
}

// The buffer fits the 512 values output can hold. Splitting each value by hand keeps the file
// little-endian on any machine: -2 is written as FE FF. A partial write counts as a failure.
bool WriteSamples(LFileHandle out, const LDssSpeechDecoder& core) {
  uint8_t bytes[1024];
  for (uint32_t i = 0; i < core.samplesReady; ++i) {
    uint16_t v = static_cast<uint16_t>(core.output[i]);
    bytes[2 * i] = static_cast<uint8_t>(v);
    bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint64_t n = core.samplesReady * 2ull, done = 0;
  return PlatformWriteFile(out, bytes, n, &done) && done == n;
}

// Frames of the block: first the rest of a frame begun in the last block,
// then the frames that begin here; a frame cut by the block's end waits.
bool DecodeDs2Block(LDs2State* s, LFileHandle out) {
  LDssSpeechDecoder& core = s->core;
  // Must precede the look at PartialBytes, because a change of mode drops the held piece and sets
  // the frame size.
  if (!core.SetMode(s->header[5])) return false;
  const uint32_t frame = core.FrameBytes();
  uint32_t at = 0;
  if (core.PartialBytes() > 0) {
    // In mode 6 the 506 data bytes hold nine frames of 56 and 2 bytes over; the next block then
    // starts with the missing 54, and its own frames begin at 54.
    at = frame - core.PartialBytes();
    if (!core.DecodeFrame(s->data, at) || (core.samplesReady && !WriteSamples(out, core))) return false;
  }
  // The count covers frames that begin here, including one cut off at the end. The test on at
  // keeps a count that is too large from reading past the data.
  for (uint32_t f = 0; f < s->header[3] && at < kDs2BlockData; ++f) {
    uint32_t take = kDs2BlockData - at < frame ? kDs2BlockData - at : frame;
    if (!core.DecodeFrame(s->data + at, take)) return false;
    // samplesReady is 0 when the piece was only stored, so nothing is written until the frame is
    // complete.
    if (core.samplesReady && !WriteSamples(out, core)) return false;
    at += take;
  }
  return true;
}


}  // namespace

void SetDssSpeechSynthesisHook(LDssSpeechSynthesis synthesis) { g_synthesis.store(synthesis); }

void LDssSpeechDecoder::Reset() {
  mode = -1;
  frameBytes = 56;
  samplesPerFrame = 256;
  partialFill = 0;
  samplesReady = 0;
  std::memset(output, 0, sizeof output);
}

bool LDssSpeechDecoder::SetMode(int32_t newMode) {
  // A piece held from the other mode belongs to a frame of another length and could never be
  // completed correctly.
  if (newMode != mode) partialFill = 0;
  mode = newMode;
  if (newMode == 0) {
    frameBytes = 41;
    samplesPerFrame = 288;
    return true;
  }
  if (newMode == 6) {
    frameBytes = 56;
    samplesPerFrame = 256;
    return true;
  }
  return false;
}

bool LDssSpeechDecoder::Synthesise(const uint8_t* frame) {
  LDssSpeechSynthesis synthesis = g_synthesis.load();
  if (!synthesis || (mode != 0 && mode != 6) || !synthesis(mode, frame, frameBytes, output)) return false;
  // Raises -32768 to -32767, so the range is the same on both sides of zero.
  for (uint32_t i = 0; i < samplesPerFrame; ++i)
    if (output[i] < -32767) output[i] = -32767;
  samplesReady = samplesPerFrame;
  return true;
}

bool LDssSpeechDecoder::DecodeFrame(const uint8_t* data, uint32_t length) {
  samplesReady = 0;
  // Tested before the held piece is looked at, so a full-length piece always starts afresh.
  if (length == frameBytes) {
    partialFill = 0;
    return Synthesise(data);
  }
  if (length == 0 || length > frameBytes) return false;
  if (partialFill == 0) {
    std::memcpy(partial, data, length);
    partialFill = length;
    return true;
  }
  // With 2 of 56 bytes held, only a piece of exactly 54 is accepted. A refusal leaves the held
  // bytes in place.
  if (partialFill + length != frameBytes) return false;
  std::memcpy(partial + partialFill, data, length);
  partialFill = 0;
  return Synthesise(partial);
}

int32_t DecodeDs2File(LProgressSink* sink, const char16_t* source, const char16_t* output, int32_t* lastMode) {
  *lastMode = -1;
  LFileHandle in = PlatformCreateFile(source, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (in == kInvalidFileHandle) return 0;
  uint64_t size = 0;
  if (!PlatformGetFileSizeOf(in, &size) || size == 0) {
    PlatformCloseFile(in);
    return 0;
  }
  LFileHandle out = PlatformCreateFile(output, kFileAccessWrite, 0, kFileCreateAlways, kFileOpenNoFollow | kFileOpenPrivate);
  if (out == kInvalidFileHandle) {
    PlatformCloseFile(in);
    return 0;
  }
  auto* state = new (std::nothrow) LDs2State;
  int32_t decoded = 0;
  if (!state) {
    ReportAllocationFailure();
  } else if (!sink->IsCancelled()) {
    state->core.Reset();
    while (ReadDs2Block(state, in)) {
      sink->SetProgress(static_cast<double>(state->block) * kDs2BlockSize / size);
      // block already includes the one just read: with two header blocks, the third read is the
      // first to be decoded.
      if (state->block > state->headerBlocks) {
        if (!DecodeDs2Block(state, out)) break;
        ++decoded;
        *lastMode = state->core.Mode();
      }
      if (sink->IsCancelled()) break;
    }
    if (state->encrypted) sink->ShowError(u"This file is encrypted");
  }
  delete state;
  PlatformCloseFile(out);
  PlatformCloseFile(in);
  return decoded;
}

int32_t DecodeDs2ToRaw(LProgressSink* sink, const char16_t* source, char16_t* output, int32_t* sampleRate) {
  sink->SetText(u"Decoding DSS File", 0);
  char16_t name[kMaxPath];
  GetFileNamePart(name, source);
  sink->SetText(name, 1);
  *sampleRate = 12000;
  output[0] = 0;
  char16_t folder[kMaxPath], copy[kMaxPath];
  if (!GetTempFolder(folder) || !MakeUniqueFileName(folder, copy, u".tmp") || !PlatformCopyFile(source, copy, true))
    return 2;
  CopyMaxPathW(output, copy);
  // The copy's name was made with ".tmp", so its last four characters are replaced and both files
  // share one base name.
  uint64_t dot = StrLenW(output) - 4;  // ".tmp"
  CopyMaxPathW(output + dot, u".raw");
  int32_t lastMode = -1;
  int32_t blocks = DecodeDs2File(sink, copy, output, &lastMode);
  *sampleRate = lastMode == 6 ? 16000 : 12000;
  PlatformDeleteFile(copy);
  if (blocks > 0) return 0;
  PlatformDeleteFile(output);
  output[0] = 0;
  return sink->IsCancelled() ? 1 : 2;
}

int32_t OpenDs2FileSource(LAudioSourceRef* out, const char16_t* path, LProgressSink* sink) {
  char16_t raw[kMaxPath];
  int32_t rate = 12000;
  int32_t code = DecodeDs2ToRaw(sink, path, raw, &rate);
  if (code != 0) return code;
  // One channel and codec 3, 16 bit PCM in Intel order, which is exactly what WriteSamples
  // produces.
  LAudioSourceRef stream = CreateRawAudioSource(raw, LRawAudioOptions{rate, 1, 3, 0, 0});
  // The stream deletes the decoded file when it goes.
  auto* owner = new (std::nothrow) LTempFileAudioSource(raw, &stream);
  // Without an owner nobody else would delete the decoded file, so it goes here.
  if (!owner) {
    ReportAllocationFailure();
    PlatformDeleteFile(raw);
    return 2;
  }
  *out = LAudioSourceRef(owner);
  return 0;
}

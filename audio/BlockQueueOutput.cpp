/*
 * Plays a stream through a ring of blocks shared by two threads: the feeder fills blocks with
 * WriteBlock when HasRoom allows it, and the done handler collects them in WaitForFinishedBlock. A
 * block's free flag passes it from one to the other, and each side advances only its own index. A
 * block counts as played once the frames written minus the device's delay reach its end, and its
 * stream position then becomes the played position.
 */
#include "audio/BlockQueueOutput.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/Thread.h"
#include "platform/Clock.h"

int32_t BlockQueueBlockFrames(int32_t rate) { return std::clamp(rate / 10, 20, 8192); }

int64_t BlockQueueQueuedFrames(int64_t writeIndex, int32_t readIndex, bool writeBlockFree, int32_t blockFrames) {
  // A C++ remainder keeps its sign, hence the added 64: write 3 and read 60 give -57, then 7
  // blocks. Equal indexes mean empty or full, and the free flag tells which.
  int64_t blocks = ((writeIndex - readIndex) % kBlockQueueBlocks + kBlockQueueBlocks) % kBlockQueueBlocks;
  if (blocks == 0 && !writeBlockFree) blocks = kBlockQueueBlocks;
  return blocks * blockFrames;
}

LBlockQueueOutput::LBlockQueueOutput() = default;

LBlockQueueOutput::~LBlockQueueOutput() {
  Close();
  CheckedFree(scratch);
}

bool LBlockQueueOutput::Open(const LAudioSourceRef& source) {
  HoldStream(source);
  int32_t rate = SampleRate();
  blockFrames = BlockQueueBlockFrames(rate);
  // The device holds at most about 0.9 s; the 64 blocks are the bookkeeping.
  int32_t buffer = std::max(blockFrames * 2, rate * 9 / 10);
  if (!OpenPcm(PcmNameOf(device), rate, channels, kPcmFormatFloat, buffer, blockFrames / 2)) {
    ReleaseStream();
    return false;
  }
  CheckedFree(scratch);
  scratch = AllocFloatArray(static_cast<uint64_t>(blockFrames) * channels);
  if (!scratch) {
    ClosePcm();
    ReleaseStream();
    return false;
  }
  FreeAllBlocks();
  open = true;
  error = 0;
  lastBlockPosition = CurrentStream()->GetPosition();
  lastBlockTick = PlatformTickCount64();
  return true;
}

void LBlockQueueOutput::FreeAllBlocks() {
  for (Block& b : blocks) b.free = true;
  writeIndex = 0;
  readIndex = 0;
}

void LBlockQueueOutput::Start() {
  // Playing begins with the first block written, and the blocks were freed
  // by Open or Reset before the feeder started: nothing to do here.
}

void LBlockQueueOutput::Reset() {
  if (pcm) pcm->Drop();
  // Block ends are counted on the same scale as framesWritten, so the count and the blocks are
  // cleared together. lastBlockPosition stays, which lets a paused player resync from it.
  framesWritten = 0;
  FreeAllBlocks();
}

bool LBlockQueueOutput::HasRoom() {
  if (!open || !blocks[writeIndex.load()].free) return false;
  int64_t room = pcm->Available();
  if (room < 0) {
    error = kSoundErrorWrite;
    return false;
  }
  return room >= blockFrames;
}

void LBlockQueueOutput::WriteBlock(int64_t remaining) {
  if (!open) return;
  int64_t n = std::min<int64_t>(remaining, blockFrames);
  LAudioSourceRef s = CurrentStream();
  ReadSamplesOrSilence(s, scratch, n);
  Block& b = blocks[writeIndex.load()];
  MeasureSoundLevels(&b.levels, scratch, n, channels);
  // A looping stream maps the position back into its loop. Asked here, on
  // the feeder's thread, so the stream is only ever used from one thread.
  int64_t position = s->GetPosition();
  s->Control(kAudioControlWrapPosition, &position, 0);
  b.streamPosition = position;
  b.deviceEnd = framesWritten + n;
  // Cleared only after the levels, position and end are filled in, because from here on the done
  // handler may read them.
  b.free = false;
  bool ok = WritePcm(scratch, n);
  error = ok ? 0 : kSoundErrorWrite;
  writeIndex = (writeIndex + 1) % kBlockQueueBlocks;
}

bool LBlockQueueOutput::WaitForFinishedBlock(LThread* thread) {
  while (!thread->IsCancelled()) {
    Block& b = blocks[readIndex.load()];
    uint32_t waitMs = 10;
    if (!b.free.load() && pcm) {
      int64_t delay = pcm->Delay();
      if (delay < 0) {
        error = kSoundErrorWrite;
        delay = 0;
      }
      // With 13230 frames written and a delay of 6000, 7230 have been played: a block ending at
      // 4410 is done, and the next, ending at 8820, has 1590 left, or 36 ms at 44100 Hz.
      int64_t played = framesWritten - delay;
      if (played >= b.deviceEnd) {
        lastBlockTick = PlatformTickCount64();
        lastBlockPosition = b.streamPosition.load();
        SetLevels(b.levels);
        // Freed only after its levels and position are copied, as the feeder may refill the block
        // at once.
        b.free = true;
        readIndex = (readIndex + 1) % kBlockQueueBlocks;
        return true;
      }
      // Sleep until the block should end by the device's own count.
      int64_t ms = (b.deviceEnd - played) * 1000 / std::max(1, SampleRate());
      waitMs = static_cast<uint32_t>(std::clamp<int64_t>(ms, 1, 1000));
    }
    (void)thread->WaitMs(waitMs);
  }
  return false;
}

bool LBlockQueueOutput::IsStillPlaying() {
  // Blocks finish in ring order, so the last one written decides for all. Adding 63 instead of
  // subtracting 1 turns write index 0 into 63.
  return !blocks[(writeIndex + kBlockQueueBlocks - 1) % kBlockQueueBlocks].free.load();
}

int64_t LBlockQueueOutput::GetQueuedFrames() {
  int64_t w = writeIndex.load();
  return BlockQueueQueuedFrames(w, readIndex.load(), blocks[w].free.load(), blockFrames);
}

int64_t LBlockQueueOutput::GetEstimatedPosition() {
  uint32_t elapsed = static_cast<uint32_t>(PlatformTickCount64() - lastBlockTick.load());
  // Assumes steady playback since the last finished block: 50 ms after position 44100 at 44100 Hz
  // gives 46305.
  return lastBlockPosition.load() + static_cast<int64_t>(SampleRate() * static_cast<double>(elapsed) * 0.001);
}

void LBlockQueueOutput::Close() {
  if (!open) return;
  open = false;
  ClosePcm();
  ReleaseStream();
  FreeAllBlocks();
  lastBlockPosition = 0;
}

void LBlockQueueOutput::SetPlayPosition(int64_t frame) {
  Reset();
  lastBlockPosition = frame;
  lastBlockTick = PlatformTickCount64();
}

void LBlockQueueOutput::SetVolume(int8_t level) {
  // Level 0 gives 127 * 516 = 65532, just under full gain; from level 1 up the cap holds, and -127
  // or below leaves 1 / 65535, not zero.
  int32_t value = level <= -127 ? 1 : std::min((level + 127) * 516, 65535);
  gain = static_cast<float>(value) / 65535.0f;
}

// The block-queue back end (kind 0, "[MME]"): a ring of 64 blocks of
// 100 ms. The feeder fills the next free block and hands it to the PCM; a
// block is finished when the device has played past its end, and the done
// handler then frees it and takes its end position and levels.
#pragma once

#include "audio/SoundBackEnd.h"

inline constexpr int32_t kBlockQueueBlocks = 64;

// rate / 10 within 20 .. 8192 frames.
int32_t BlockQueueBlockFrames(int32_t rate);
// Frames queued for the read and write indexes: 64 blocks when they meet
// and the block at the write index is taken.
int64_t BlockQueueQueuedFrames(int64_t writeIndex, int32_t readIndex, bool writeBlockFree, int32_t blockFrames);

class LBlockQueueOutput : public LSoundBackEnd {
 public:
  LBlockQueueOutput();
  ~LBlockQueueOutput() override;

  bool Open(const LAudioSourceRef& source) override;
  void Start() override;
  bool HasRoom() override;
  void WriteBlock(int64_t remaining) override;
  bool WaitForFinishedBlock(LThread* thread) override;
  bool IsStillPlaying() override;
  int64_t GetQueuedFrames() override;
  void Close() override;
  int64_t GetPlayedPosition() override { return lastBlockPosition.load(); }
  int64_t GetEstimatedPosition() override;
  void SetPlayPosition(int64_t frame) override;
  void SetVolume(int8_t level) override;
  bool IsActive() override { return open; }
  bool IsStopped() override { return !open; }

  // The resync position: the stream position of the last finished block.
  int64_t ResyncPosition() const { return lastBlockPosition.load(); }
  // Drops what the device holds and frees every block (the player's pause).
  void Reset();

  int32_t blockFrames = 0;

 private:
  struct Block {
    std::atomic<bool> free{true};
    std::atomic<int64_t> deviceEnd{0};       // frames written to the PCM up to this block's end
    std::atomic<int64_t> streamPosition{0};  // the stream's position after the block
    LSoundLevels levels;
  };
  void FreeAllBlocks();

  Block blocks[kBlockQueueBlocks];
  float* scratch = nullptr;
  std::atomic<int64_t> writeIndex{0};  // written by the feeder only
  std::atomic<int32_t> readIndex{0};   // written by the done handler only
  bool open = false;
  std::atomic<int64_t> lastBlockPosition{0};
  std::atomic<uint64_t> lastBlockTick{0};
};

/*
 * Plays an animated PNG straight from its file. ReadChunk does the parsing: it keeps what it
 * learns in members, and for an fcTL it also builds the frame's PNG, which DecodeFrame then
 * decodes and composes. Open decodes frame 0 once as a test, indexes the frames and goes back to
 * the start. From there ReadFrame and Seek both advance through NextFrame, sharing the file
 * position, the running clock and the two canvases, so one player serves one reader at a time.
 * LApngFrameSource wraps the player and owns it together with its file.
 */
#include "media/apng/ApngPlayer.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/bytes/ByteOrder.h"
#include "base/files/BufferedFile.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFrame.h"
#include "media/apng/ApngDecoder.h"
#include "media/apng/ApngFramePng.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kIhdr = 0x49484452, kActl = 0x6163544C, kFctl = 0x6663544C, kIdat = 0x49444154,
                   kIend = 0x49454E44;
constexpr uint64_t kMaxCanvasPixels = 1ull << 28;

// 1/30 gives (1000 + 15) / 30 = 33 ms and 0/0 gives 10 ms. A very short delay such as 1/3000 gives
// 0, so neighbouring frames can share a start time.
int64_t DelayMs(uint32_t num, uint32_t den) {
  // Rounded to nearest; 0 / 0 is read as 1 / 100.
  if (num == 0) num = 1;
  if (den == 0) den = 100;
  return (int64_t(num) * 1000 + den / 2) / den;
}

bool AllocateCleared(LImageBuffer& buffer, const LImageFormat& format) {
  buffer.Reset();
  buffer.Allocate(format);
  if (!buffer.IsValid() || !buffer.GetBits()) return false;
  std::memset(buffer.GetBits(), 0, buffer.GetDataSize());
  return true;
}

// Checks no bounds: DecodeFrame has tested the region against the canvas before it calls this.
void ClearRegion(LImageBuffer& canvas, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  uint8_t* bits = canvas.GetBits();
  for (uint32_t row = 0; row < height; ++row)
    std::memset(bits + uint64_t(y + row) * canvas.stride0 + uint64_t(x) * 4, 0, uint64_t(width) * 4);
}

}  // namespace

// Expects the file just after an fcTL's 8-byte head and leaves it after the CRC, at the frame's
// first data chunk.
bool LApngPlayer::ReadFrameControl(FrameControl& c) {
  uint8_t d[26];
  if (file_->Read(d, 26) != 26) return false;
  file_->Skip(4);
  c.sequence = LoadBE32(d);
  c.width = LoadBE32(d + 4);
  c.height = LoadBE32(d + 8);
  c.x = LoadBE32(d + 12);
  c.y = LoadBE32(d + 16);
  c.delayNum = LoadBE16(d + 20);
  c.delayDen = LoadBE16(d + 22);
  if (c.delayNum == 0) c.delayNum = 1;
  if (c.delayDen == 0) c.delayDen = 100;
  c.dispose = d[24];
  c.blend = d[25];
  return true;
}

// Consumes one chunk, or a whole frame when the chunk is an fcTL. The state it sets (haveIhdr_,
// haveActl_, haveFctl_, ended_) is what Open, DecodeFrame and NextFrame test afterwards.
uint32_t LApngPlayer::ReadChunk() {
  const uint64_t at = file_->Tell();
  const uint64_t size = file_->GetSize();
  uint8_t head[8];
  if (file_->Read(head, 8) != 8) return 0;
  const uint32_t length = LoadBE32(head), type = LoadBE32(head + 4);
  // The 8 bytes were read, so at + 8 is within the file and the subtraction does not wrap.
  if (uint64_t(length) + 4 > size - at - 8) return 0;
  if (type == kIhdr && length == 13) {
    uint8_t d[13];
    if (file_->Read(d, 13) != 13) return 0;
    file_->Skip(4);
    ihdrWidth_ = LoadBE32(d);
    ihdrHeight_ = LoadBE32(d + 4);
    std::memcpy(ihdrFields_, d + 8, 5);
    // The limit also makes width and height fit int32_t, which Width, Height and the canvas format
    // rely on.
    haveIhdr_ = ihdrWidth_ > 0 && ihdrHeight_ > 0 && uint64_t(ihdrWidth_) * ihdrHeight_ <= kMaxCanvasPixels;
    return haveIhdr_ ? type : 0;
  }
  if (type == kActl && length == 8) {
    uint8_t d[8];
    if (file_->Read(d, 8) != 8) return 0;
    file_->Skip(4);
    numFrames_ = LoadBE32(d);
    haveActl_ = true;
    return type;
  }
  if (type == kFctl && length == 26) {
    if (!ReadFrameControl(fctl_)) return 0;
    haveFctl_ = true;
    if (!haveIhdr_) return 0;
    // The frame builder takes the IHDR chunk as stored; only its last five
    // fields matter, the size is the frame's own.
    uint8_t ihdr[25] = {};
    // Offset 16 is past length, type, width and height, where BuildApngFramePng picks up the five
    // fields.
    std::memcpy(ihdr + 16, ihdrFields_, 5);
    // Reads on through the frame's data and leaves the file at the next fcTL or IEND, so the next
    // ReadChunk starts there.
    if (!BuildApngFramePng(*file_, size, ihdr, fctl_.width, fctl_.height, headerChunks_.data(), headerChunks_.size(),
                           framePng_))
      return 0;
    return type;
  }
  if (type == kIdat) {
    // Outside a frame: the default image, not part of the animation.
    file_->Skip(int64_t(length) + 4);
    return type;
  }
  if (type == kIend) {
    ended_ = true;
    return type;
  }
  // Chunks before the first frame are kept whole, with head and CRC (12 bytes beyond the data),
  // because they are copied unchanged into each frame's PNG. The head was already read, hence the
  // seek back. Open turns collecting_ off after frame 0.
  if (collecting_ && type != kIhdr && type != kActl && type != kFctl) {
    const size_t old = headerChunks_.size();
    headerChunks_.resize(old + 12 + length);
    file_->Seek(at);
    if (file_->Read(headerChunks_.data() + old, 12 + uint64_t(length)) != 12 + uint64_t(length)) return 0;
    return type;
  }
  file_->Skip(int64_t(length) + 4);
  return type;
}

int LApngPlayer::Open(LProgressSink& sink) {
  if (sink.IsCancelled()) return 1;
  uint8_t signature[8];
  if (!file_ || file_->Read(signature, 8) != 8 || std::memcmp(signature, kSignature, 8) != 0) return 2;
  if (ReadChunk() != kIhdr) return 2;
  while (!ended_) {
    const uint64_t at = file_->Tell();
    const uint32_t type = ReadChunk();
    if (type == 0) return 2;
    // ReadChunk returns the type of an acTL of the wrong length without setting haveActl_.
    if (type == kActl && !haveActl_) return 2;
    if (type != kFctl) continue;
    if (!haveActl_ || numFrames_ == 0) return 2;
    // Proves that frame 0 decodes and sets canvasFormat_, which callers read right after opening.
    // The lines below undo the rest, so the first ReadFrame decodes frame 0 again on a clear
    // canvas.
    if (!DecodeFrame()) return 2;
    pending_ = false;
    canvasStarted_ = false;
    collecting_ = false;
    firstFctl_ = int64_t(at);
    // BuildFrameIndex scans from the current position and returns to it, so the file must stand at
    // frame 0 first.
    file_->Seek(at);
    BuildFrameIndex();
    // Frame 0 covers the canvas, and the animation holds the frames its
    // control chunk counts.
    if (index_.empty() || index_[0].position != firstFctl_ || controlCount_ != numFrames_) return 2;
    // The test decode moved the clock on by frame 0's duration.
    runningMs_ = 0;
    frameStart_ = 0;
    ended_ = false;
    return 0;
  }
  return 2;
}

// Works on what the last fcTL left in fctl_ and framePng_, so it follows a ReadChunk that returned
// that type.
bool LApngPlayer::DecodeFrame() {
  if (!haveIhdr_ || !haveFctl_ || framePng_.empty()) return false;
  if (!DecodePngToBgra(framePng_.data(), framePng_.size(), image_)) return false;
  if (uint32_t(image_.width) != fctl_.width || uint32_t(image_.height) != fctl_.height) return false;
  // Summed in 64 bits so that large offsets cannot wrap. Passing this also makes the int32_t casts
  // below valid.
  if (uint64_t(fctl_.x) + fctl_.width > ihdrWidth_ || uint64_t(fctl_.y) + fctl_.height > ihdrHeight_) return false;
  if (canvasFormat_.format == kPixelNone) canvasFormat_.Set(kPixelBgra32, int32_t(ihdrWidth_), int32_t(ihdrHeight_));
  if (!canvasStarted_) {
    // A (re)start: the frame on a clear canvas.
    if (!AllocateCleared(next_, canvasFormat_) || !AllocateCleared(shown_, canvasFormat_)) return false;
    if (!ComposeApngRegion(next_, image_, int32_t(fctl_.x), int32_t(fctl_.y), fctl_.blend == 1)) return false;
    if (!shown_.CopyPixels(next_)) return false;
    canvasStarted_ = true;
    // Key frames keep nothing of what came before, so PREVIOUS (frame 0
    // only) clears as BACKGROUND does.
    if (fctl_.dispose != 0) ClearRegion(next_, fctl_.x, fctl_.y, fctl_.width, fctl_.height);
  } else {
    LImageBuffer before;
    if (fctl_.dispose == 2 && !before.CopyFrom(next_)) return false;
    if (!ComposeApngRegion(next_, image_, int32_t(fctl_.x), int32_t(fctl_.y), fctl_.blend == 1)) return false;
    // Copied before the dispose rule runs, so that the viewer still sees the region which the next
    // frame finds cleared or restored.
    if (!shown_.CopyPixels(next_)) return false;
    if (fctl_.dispose == 1) ClearRegion(next_, fctl_.x, fctl_.y, fctl_.width, fctl_.height);
    else if (fctl_.dispose == 2) next_.Swap(before);
  }
  // From here runningMs_ is the start of the following frame, which is what Seek compares with its
  // target.
  frameStart_ = runningMs_;
  runningMs_ += DelayMs(fctl_.delayNum, fctl_.delayDen);
  pending_ = true;
  return true;
}

bool LApngPlayer::NextFrame() {
  while (!ended_) {
    const uint32_t type = ReadChunk();
    if (type == 0) return false;
    if (type == kFctl) return DecodeFrame();
  }
  return false;
}

// A frame left pending by Seek is delivered first; otherwise the next one is decoded. False means
// the end as well as a failure.
bool LApngPlayer::ReadFrame(LVideoFrame& frame) {
  if (!pending_ && !NextFrame()) return false;
  if (!shown_.IsValid()) return false;
  frame.buffer.Reset();
  if (!frame.buffer.CopyFrom(shown_)) return false;
  frame.time = frameStart_;
  frame.flags = 0;
  pending_ = false;
  return true;
}

// Walks the chunk heads from the current position to IEND without decoding, and puts the file back
// afterwards. It needs the canvas size, so IHDR must have been read.
void LApngPlayer::BuildFrameIndex() {
  const uint64_t back = file_->Tell();
  index_.clear();
  index_.reserve(64);
  int64_t running = 0;
  bool first = true;
  controlCount_ = 0;
  const uint64_t size = file_->GetSize();
  for (;;) {
    const uint64_t at = file_->Tell();
    uint8_t head[8];
    if (file_->Read(head, 8) != 8) break;
    const uint32_t length = LoadBE32(head), type = LoadBE32(head + 4);
    if (type == kIend || uint64_t(length) + 4 > size - at - 8) break;
    if (type != kFctl || length != 26) {
      file_->Skip(int64_t(length) + 4);
      continue;
    }
    FrameControl c;
    if (!ReadFrameControl(c)) break;
    ++controlCount_;
    LApngFrameInfo info;
    info.position = int64_t(at);
    info.startMs = running;
    info.durationMs = DelayMs(c.delayNum, c.delayDen);
    info.x = int32_t(c.x);
    info.y = int32_t(c.y);
    info.width = int32_t(c.width);
    info.height = int32_t(c.height);
    info.dispose = c.dispose;
    // Added before the region tests, so a frame left out of the index still takes its time and
    // still counts in controlCount_.
    running += info.durationMs;
    const bool covers = c.width == ihdrWidth_ && c.height == ihdrHeight_ && c.x == 0 && c.y == 0;
    const bool inside = uint64_t(c.x) + c.width <= ihdrWidth_ && uint64_t(c.y) + c.height <= ihdrHeight_;
    if (covers) {
      // A key frame needs nothing from the canvas before it: frame 0, or
      // a whole-canvas frame drawn as SOURCE that does not ask for the
      // canvas before it back.
      info.key = first || (c.blend == 0 && c.dispose != 2) ? 1 : 0;
      // A first frame that does not cover the canvas is never indexed, and Open then refuses the
      // file.
      index_.push_back(info);
    } else if (!first && inside) {
      info.key = 0;
      index_.push_back(info);
    }
    first = false;
  }
  totalMs_ = running;
  file_->Seek(back);
}

// A binary search for the last frame starting at or before ms, then a walk back to a key frame.
// With starts 0, 100, 200 and 300 and ms = 250 the search ends on frame 2; if only frame 0 is a
// key, the result is 0. It is also 0 for a time before the first start.
int32_t LApngPlayer::FindKeyFrame(int64_t ms) const {
  if (index_.empty()) return 0;
  int32_t low = 0, high = int32_t(index_.size()) - 1, found = 0;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    if (index_[size_t(mid)].startMs <= ms) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  while (found > 0 && !index_[size_t(found)].key) --found;
  return found;
}

bool LApngPlayer::Seek(int64_t ms) {
  if (index_.empty()) return false;
  const LApngFrameInfo& key = index_[size_t(FindKeyFrame(ms))];
  file_->Seek(uint64_t(key.position));
  // The clock must restart at the key frame's time, since DecodeFrame only adds durations to it.
  runningMs_ = key.startMs;
  pending_ = false;
  ended_ = false;
  canvasStarted_ = false;
  if (!NextFrame()) return false;
  // On through the frames that start at or before ms; the last of them is
  // the one shown at ms.
  while (runningMs_ <= ms && !ended_) {
    const uint64_t at = file_->Tell();
    uint8_t head[8];
    // Only a look ahead, because NextFrame has to read the same head itself. At IEND the last
    // decoded frame stays pending.
    if (file_->Peek(head, 8) != 8 || LoadBE32(head + 4) != kFctl) break;
    if (!NextFrame()) {
      file_->Seek(at);
      return false;
    }
  }
  return pending_;
}

namespace {

// The player must already be open: the constructor takes format, length and frame count from it.
class LApngFrameSource final : public LFrameSource {
 public:
  LApngFrameSource(std::unique_ptr<LBufferedFile> file, std::unique_ptr<LApngPlayer> player)
      : file_(std::move(file)), player_(std::move(player)) {
    format.image = player_->CanvasFormat();
    length = player_->DurationMs();
    const size_t frames = player_->Index().size();
    // An average over the animation: 3 frames in 300 ms give 10 fps. A zero length would divide by
    // zero, so it gets 30.
    format.frameRate = format.upperRate = length > 0 ? double(frames) * 1000.0 / double(length) : 30.0;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    if (sink.IsCancelled()) return false;
    return player_->ReadFrame(frame);
  }
  bool Seek(int64_t timeMs) override { return player_->Seek(timeMs < 0 ? 0 : timeMs); }

 private:
  // Declared before player_, which holds a bare pointer to the file, so that the player is
  // destroyed first.
  std::unique_ptr<LBufferedFile> file_;
  std::unique_ptr<LApngPlayer> player_;
};

}  // namespace

LFrameSourcePtr OpenApngFrameSource(const char16_t* path) {
  if (!path || !path[0]) return LFrameSourcePtr();
  std::unique_ptr<LBufferedFile> file(new (std::nothrow) LBufferedFile());
  if (!file || !file->Open(path, 3000)) return LFrameSourcePtr();
  std::unique_ptr<LApngPlayer> player(new (std::nothrow) LApngPlayer(file.get()));
  LSilentProgressSink sink;
  if (!player || player->Open(sink) != 0) return LFrameSourcePtr();
  return LFrameSourcePtr(new (std::nothrow) LApngFrameSource(std::move(file), std::move(player)));
}

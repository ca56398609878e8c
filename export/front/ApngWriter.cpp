/*
 * Builds an animated PNG by encoding each picture as a still PNG and repacking its compressed
 * data. Values known only later get zeroed room first: PutFrame reserves acTL, and WriteFrame
 * reserves an fcTL before each image. The next WriteFrame, or the destructor for the last frame,
 * seeks back to fill in the fcTL with its delay. The destructor also writes the frame count, the
 * final canvas size and IEND, then commits or discards the output.
 */
#include "export/front/ApngWriter.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/text/Strings.h"
#include "frame/VideoFrame.h"
#include "image/still/ImageMemory.h"
#include "media/apng/ApngReader.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// The largest value of fcTL's 16-bit delay numerator, 65.535 seconds in milliseconds.
constexpr uint32_t kLongestDelay = 65535;

}  // namespace

LApngWriter::LApngWriter(const LVideoFormat& videoFormat, const char16_t* path, LWriterOutcome* outcome)
    : outcome_(outcome) {
  format = videoFormat;
  format.image.Set(kPixelBgra32, videoFormat.image.width, videoFormat.image.height);
  if (!path || !output_.Open(path) || !WriteBytes(kSignature, 8)) nullKind = kFrameNullUnusable;
}

LApngWriter::~LApngWriter() {
  bool complete = !IsNull() && frames_ > 0 && !output_.Failed();
  if (complete) {
    const uint64_t end = output_.Position();
    double rate = format.frameRate;
    // The last frame has no successor to measure against, so it lasts one frame period: 40 ms at
    // 25 frames per second. A rate of practically zero gives 0 and avoids the division.
    uint32_t last = (rate > 2.220446049250313e-16 || rate < -2.220446049250313e-16) ? uint32_t(1000.0 / rate) : 0;
    CompletePendingControl(last > kLongestDelay ? kLongestDelay : last);
    uint8_t actl[20];
    StoreBE32(actl, 8);
    std::memcpy(actl + 4, "acTL", 4);
    StoreBE32(actl + 8, frames_);
    StoreBE32(actl + 12, 0);  // repeat for ever
    StoreBE32(actl + 16, PngCrc32(actl + 4, 12));
    output_.Seek(actlPosition_);
    WriteBytes(actl, 20);
    // IHDR went out with the first frame's size; the canvas now gets the largest width and height
    // written. Its CRC covers the type and 13 data bytes, hence 17.
    StoreBE32(ihdr_ + 8, largestWidth_);
    StoreBE32(ihdr_ + 12, largestHeight_);
    StoreBE32(ihdr_ + 21, PngCrc32(ihdr_ + 4, 17));
    output_.Seek(8);
    WriteBytes(ihdr_, 25);
    output_.Seek(end);
    static constexpr uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    WriteBytes(kEnd, 12);
    complete = !output_.Failed() && output_.Flush();
  }
  // A file without frames is no animation: it is not put in place.
  const bool abandon = outcome_.get() && outcome_->abandon.load();
  if (complete && !abandon && output_.Commit()) {
    if (outcome_.get()) outcome_->result.store(0);
  } else {
    // Result 0 means the file was committed, 1 that it was abandoned, 2 that it failed or had no
    // frames.
    output_.Discard();
    if (outcome_.get()) outcome_->result.store(abandon ? 1 : 2);
  }
}

// The delay is a fraction over 1000, so 40 means 40/1000 s. It must fit 16 bits: the destructor
// caps it, and PutFrame splits long gaps. The CRC covers the type and 26 data bytes. The position
// is put back so that writing continues at the end.
void LApngWriter::CompletePendingControl(uint32_t delayMs) {
  StoreBE16(pendingControl_ + 28, static_cast<uint16_t>(delayMs));
  StoreBE16(pendingControl_ + 30, 1000);
  StoreBE32(pendingControl_ + 34, PngCrc32(pendingControl_ + 4, 30));
  const uint64_t end = output_.Position();
  output_.Seek(fctlPosition_);
  WriteBytes(pendingControl_, 38);
  output_.Seek(end);
}

bool LApngWriter::PutFrame(const LVideoFrame& frame) {
  if (IsNull() || !frame.buffer.IsValid()) return false;
  LStringA png;
  EncodeImageAsPng(frame.buffer, png);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(png.data);
  const uint64_t size = png.length;
  if (!bytes || size < 8 + 25) return false;
  // The frame's image data: every IDAT payload in order. Ancillary chunks
  // are left behind.
  std::string payload;
  bool haveHeader = false;
  for (uint64_t at = 8; at + 12 <= size;) {
    const uint32_t length = LoadBE32(bytes + at);
    // A chunk takes 12 bytes besides its data. The loop condition guarantees those 12, so the
    // subtraction cannot wrap.
    if (length > size - at - 12) return false;
    const uint8_t* type = bytes + at + 4;
    if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
      if (frames_ == 0) std::memcpy(ihdr_, bytes + at, 25);
      haveHeader = true;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      payload.append(reinterpret_cast<const char*>(bytes + at + 8), length);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += uint64_t(length) + 12;
  }
  if (!haveHeader || payload.empty()) return false;
  const uint32_t w = static_cast<uint32_t>(frame.buffer.width);
  if (frames_ == 0) {
    // IHDR, then room for acTL.
    if (!WriteBytes(ihdr_, 25)) return false;
    // acTL must come before the first IDAT, but the frame count is known only at the end.
    actlPosition_ = output_.Position();
    static constexpr uint8_t kZeros[20] = {};
    if (!WriteBytes(kZeros, 20)) return false;
  }
  // A gap a delay cannot hold shows the previous frame again.
  while (previousTime_ >= 0 && frame.time - previousTime_ > kLongestDelay) {
    // WriteFrame moves previousTime_ on, which ends the loop. From 0 to a frame at 150000, repeats
    // go in at 65535 and 131070, leaving a delay of 18930.
    if (!WriteFrame(lastPayload_, lastWidth_, lastHeight_, previousTime_ + kLongestDelay)) return false;
  }
  if (!WriteFrame(payload, w, static_cast<uint32_t>(frame.buffer.height), frame.time)) return false;
  // Kept for repeats across a later gap; the move has to wait until the payload is written.
  lastPayload_ = std::move(payload);
  lastWidth_ = w;
  lastHeight_ = static_cast<uint32_t>(frame.buffer.height);
  writtenTime = frame.time;
  return true;
}

bool LApngWriter::WriteFrame(const std::string& payload, uint32_t width, uint32_t height, int64_t timeMs) {
  if (frames_ > 0) {
    // A frame's delay is the time to its successor, so it is filled in only now; time running
    // backwards counts as 0.
    int64_t delay = timeMs - previousTime_;
    CompletePendingControl(static_cast<uint32_t>(delay < 0 ? 0 : delay));
  }
  previousTime_ = timeMs;
  fctlPosition_ = output_.Position();
  std::memset(pendingControl_, 0, sizeof pendingControl_);
  StoreBE32(pendingControl_, 26);
  std::memcpy(pendingControl_ + 4, "fcTL", 4);
  StoreBE32(pendingControl_ + 8, sequence_);
  StoreBE32(pendingControl_ + 12, width);
  StoreBE32(pendingControl_ + 16, height);
  if (width > largestWidth_) largestWidth_ = width;
  if (height > largestHeight_) largestHeight_ = height;
  static constexpr uint8_t kZeros[38] = {};
  if (!WriteBytes(kZeros, 38)) return false;
  // The first image is a plain IDAT without a sequence number; later ones are fdAT with one. fcTL
  // and fdAT share the counter: frame 0 uses 0, frame 1 uses 1 and 2, frame 2 uses 3 and 4.
  const bool first = sequence_ == 0;
  uint8_t head[12];
  uint32_t length = static_cast<uint32_t>(payload.size()) + (first ? 0 : 4);
  StoreBE32(head, length);
  std::memcpy(head + 4, first ? "IDAT" : "fdAT", 4);
  ++sequence_;
  uint32_t headLength = 8;
  if (!first) {
    StoreBE32(head + 8, sequence_);
    ++sequence_;
    headLength = 12;
  }
  // The CRC starts at the type, leaving out the length field, and is carried on over the payload,
  // so the two need not be joined in memory.
  uint32_t crc = PngCrc32(head + 4, headLength - 4);
  crc = PngCrc32(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), crc);
  uint8_t tail[4];
  StoreBE32(tail, crc);
  if (!WriteBytes(head, headLength) || !WriteBytes(payload.data(), payload.size()) || !WriteBytes(tail, 4))
    return false;
  ++frames_;
  return true;
}

/*
 * Encodes I420 pictures in a child program, with commands and answers on pipes and the picture and
 * output bytes in shared memory. A constructor creates the memory, builds an open block that names
 * it and runs the open exchange. Each picture is then copied to the start of the memory and
 * answered with at most one access unit, kept in pending_ until ReceivePacket takes it. Callers
 * must therefore alternate EncodeFrame and ReceivePacket, and after Drain call ReceivePacket until
 * it returns false. A failed frame or flush exchange ends the child and leaves the encoder failed.
 */
#include "export/encoders/ProcessVideoEncoder.h"

#include <cstring>

#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/math/FrameRate.h"
#include "base/math/Rational.h"
#include "base/system/SettingsAccess.h"
#include "export/encoders/EncoderProtocol.h"
#include "frame/VideoFrame.h"

namespace {

constexpr uint32_t kVideoPipeSize = 32768;

uint64_t Align16(uint64_t n) { return (n + 15) & ~uint64_t{15}; }

// Plane layout of an I420 picture in the shared memory: rows aligned to 16.
struct LPlaneLayout {
  // Offsets count from the start of the memory; row is the padded row length in bytes, columns the
  // picture bytes within it.
  uint64_t offset[3];
  uint64_t row[3];
  uint64_t rows[3];
  uint64_t columns[3];
  uint64_t total;
};

// The planes lie one after the other. For 1366x768 the rows are 1376, 688 and 688 bytes, the
// offsets 0, 1056768 and 1320960, and the total 1585152. Halving the sizes is exact because
// PrepareMemory refuses odd ones.
LPlaneLayout LayoutOf(const LImageFormat& picture) {
  LPlaneLayout l;
  uint64_t w = static_cast<uint64_t>(picture.width), h = static_cast<uint64_t>(picture.height);
  l.columns[0] = w;
  l.columns[1] = l.columns[2] = w / 2;
  l.rows[0] = h;
  l.rows[1] = l.rows[2] = h / 2;
  uint64_t at = 0;
  for (int i = 0; i < 3; ++i) {
    l.row[i] = Align16(l.columns[i]);
    l.offset[i] = at;
    at += l.row[i] * l.rows[i];
  }
  l.total = at;
  return l;
}

// A step outside 0..4 counts as 3, which gives 23 for X264 and 28 for X265, and keeps the table
// index in range.
int32_t StepOf(int32_t step) { return step >= 0 && step <= 4 ? step : 3; }

// Text longer than room - 1 bytes is cut, so the field keeps a closing zero; null leaves it all
// zeros.
void PutString(uint8_t* field, uint32_t room, const char* text) {
  memset(field, 0, room);
  if (!text) return;
  size_t n = strlen(text);
  if (n > room - 1) n = room - 1;
  memcpy(field, text, n);
}

void PutDouble(uint8_t* field, double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof(bits));
  PutLe64(field, bits);
}

// Serves both open blocks, which share these offsets. The time base of 1/1000 matches the
// millisecond times sent with the frames.
void PutPictureHead(const LImageFormat& picture, double crf, uint8_t* block) {
  PutLe32(block + kX264OpenWidth, static_cast<uint32_t>(picture.width));
  PutLe32(block + kX264OpenHeight, static_cast<uint32_t>(picture.height));
  PutLe32(block + kX264OpenAspectNum, static_cast<uint32_t>(picture.aspectNum));
  PutLe32(block + kX264OpenAspectDen, static_cast<uint32_t>(picture.aspectDen));
  PutLe32(block + kX264OpenTimeBaseNum, 1);
  PutLe32(block + kX264OpenTimeBaseDen, 1000);
  PutDouble(block + kX264OpenCrf, crf);
}

}  // namespace

// Null for other values, which PutString turns into an empty profile field.
const char* H264ProfileName(int32_t profileIdc) {
  switch (profileIdc) {
    case 66: return "baseline";
    case 77: return "main";
    case 100: return "high";
    case 110: return "high10";
    case 122: return "high422";
    case 244: return "high444";
    default: return nullptr;
  }
}

double X264QualityCrf(int32_t step) {
  static constexpr double kCrf[] = {50, 37, 28, 23, 17};
  return kCrf[StepOf(step)];
}

double X265QualityCrf(int32_t step) {
  static constexpr double kCrf[] = {50, 42, 35, 28, 24};
  return kCrf[StepOf(step)];
}

void BuildX264OpenBlock(const LImageFormat& picture, const LVideoEncoderQuality& quality,
                        const LX264Options& options, const char* memoryName, uint8_t* block) {
  memset(block, 0, kX264OpenBlockSize);
  // The two modes exclude each other: with a bit rate the CRF is sent as 0, and with a quality
  // step the bit rate is 0 and the maximum -1, meaning none.
  bool bitrateMode = !quality.useQualityScale;
  block[kX264OpenGlobalHeader] = options.globalHeader ? 1 : 0;
  PutPictureHead(picture, bitrateMode ? 0.0 : X264QualityCrf(quality.quality), block);
  PutLe32(block + kX264OpenThreads, static_cast<uint32_t>(options.threads));
  PutString(block + kX264OpenMemoryName, kEncoderMemoryNameBytes, memoryName);
  block[kX264OpenFlagA] = options.flagA ? 1 : 0;
  PutString(block + kX264OpenProfile, 20, H264ProfileName(options.profileIdc));
  PutLe32(block + kX264OpenLevel, static_cast<uint32_t>(options.level));
  block[kX264OpenFlagB] = options.flagB ? 1 : 0;
  PutLe32(block + kX264OpenBitrate, static_cast<uint32_t>(bitrateMode ? quality.bitrate : 0));
  PutLe32(block + kX264OpenMaxBitrate, static_cast<uint32_t>(bitrateMode ? quality.maxBitrate : -1));
  PutLe32(block + kX264OpenKeyInterval, static_cast<uint32_t>(options.keyInterval));
  PutLe32(block + kX264OpenMarker, kEncoderProtocolMarker);
}

void BuildX265OpenBlock(const LImageFormat& picture, const LVideoEncoderQuality& quality, double frameRate,
                        const char* memoryName, uint8_t* block) {
  static constexpr const char* kPresets[] = {"placebo", "veryslow", "slower", "slow",      "medium",
                                             "fast",    "faster",   "veryfast", "superfast", "ultrafast"};
  memset(block, 0, kX265OpenBlockSize);
  bool bitrateMode = !quality.useQualityScale;
  block[0] = 1;
  PutPictureHead(picture, bitrateMode ? 0.0 : X265QualityCrf(quality.quality), block);
  if (bitrateMode) {
    LRational frame;
    FpsToTimeBase(frameRate, &frame);
    // Turns kbit/s into bits per frame: 5000 kbit/s with a frame time of 1/25 s gives 5000 * 1 *
    // 1000 / 25 = 200000. The product is formed in 64 bits, and a zero denominator skips the
    // division. In quality mode the field stays 0.
    int64_t bits = frame.denominator == 0
                       ? quality.bitrate
                       : static_cast<int64_t>(quality.bitrate) * frame.numerator * 1000 / frame.denominator;
    PutLe32(block + kX265OpenBitsPerFrame, static_cast<uint32_t>(bits));
  }
  // Counts from 1, so 1 is placebo, 5 medium and 10 ultrafast; other values leave the preset field
  // empty.
  int32_t preset = quality.lastValue;
  PutString(block + kX265OpenPreset, 16, preset >= 1 && preset <= 10 ? kPresets[preset - 1] : nullptr);
  PutString(block + kX265OpenMemoryName, kEncoderMemoryNameBytes, memoryName);
  PutLe32(block + kX265OpenMarker, kEncoderProtocolMarker);
}

LProcessVideoEncoder::~LProcessVideoEncoder() {
  // A working child is told to close and its four-byte answer awaited, while the memory is still
  // open. The answer's content is not looked at, and the wait is bounded by the pipe's time-out.
  if (!failed_ && pipe_.IsOpen()) {
    uint8_t close[8];
    PutLe32(close, kEncoderCommandClose);
    PutLe32(close + 4, kEncoderProtocolMarker);
    uint8_t ack[4];
    if (pipe_.Write(close, sizeof(close))) pipe_.ReadExact(ack, sizeof(ack));
  }
  CheckedFree(private_);
  memory_.Close();
  pipe_.Close();
}

bool LProcessVideoEncoder::MemoryName(char* name) const {
  LUtf8Buf utf8(memory_.path);
  size_t n = strlen(utf8.text);
  // A name too long is refused here, because PutString would cut it and the child would get a
  // different name.
  if (n == 0 || n >= kEncoderMemoryNameBytes) return false;
  memcpy(name, utf8.text, n + 1);
  return true;
}

void LProcessVideoEncoder::Open(const LImageFormat& picture, const char16_t* program, const uint8_t* block,
                                uint32_t blockSize, const char16_t* settingValue) {
  Exchange(picture, program, block, blockSize, settingValue);
  // A helper that broke the open exchange is not waited for.
  if (failed_) pipe_.Kill();
}

void LProcessVideoEncoder::Exchange(const LImageFormat& picture, const char16_t* program, const uint8_t* block,
                                    uint32_t blockSize, const char16_t* settingValue) {
  picture_ = picture;
  uint8_t command[4];
  PutLe32(command, kEncoderCommandOpen);
  if (!pipe_.Start(program, nullptr, 0, kVideoPipeSize, kVideoPipeSize)) return;
  if (!pipe_.Write(command, sizeof(command)) || !pipe_.Write(block, blockSize)) return;
  uint8_t answer[kEncoderOpenAnswerSize];
  if (!pipe_.ReadExact(answer, sizeof(answer))) return;
  // Zero means no private data; CodecPrivate then gives null with length 0.
  uint32_t length = GetLe32(answer);
  // A helper's length is never trusted further than the cap.
  if (length > kMostEncoderPrivateBytes) return;
  if (length > 0) {
    private_ = static_cast<uint8_t*>(CheckedMalloc(length));
    if (!private_) return;
    if (pipe_.ReadExact(private_, length)) {
      privateLength_ = length;
    } else {
      CheckedFree(private_);
      private_ = nullptr;
    }
  }
  WriteSettingString(u"Software", u"RunningEncoder", settingValue);
  // Cleared as the last step: the early returns above skip it, which is how Open knows that it
  // must kill the child.
  failed_ = false;
}

const uint8_t* LProcessVideoEncoder::CodecPrivate(uint32_t* length) const {
  *length = privateLength_;
  return private_;
}

bool LProcessVideoEncoder::EncodeFrame(const LVideoFrame& frame) { return EncodeFrameKey(frame, false); }

bool LProcessVideoEncoder::EncodeFrameKey(const LVideoFrame& frame, bool forceKey) {
  // An access unit not yet taken blocks the next picture, since the child's next output goes to
  // the same place in the memory.
  if (failed_ || !pipe_.IsOpen() || pending_.size != 0) return false;
  LImageBuffer& buffer = const_cast<LImageBuffer&>(frame.buffer);
  if (!frame.IsValid() || !IsI420PixelFormat(buffer.format) || buffer.width != picture_.width ||
      buffer.height != picture_.height)
    return false;
  // Such a picture is dropped but reported as success, so a repeated time does not stop the
  // export.
  if (frame.time <= lastTime_) return true;  // the encoder needs strictly increasing times
  LPlaneLayout layout = LayoutOf(picture_);
  if (layout.total >= memory_.size) return false;
  const uint8_t* planes[3] = {buffer.GetBits(), buffer.GetPlane1Bits(), buffer.GetPlane2Bits()};
  uint64_t strides[3] = {buffer.stride0, buffer.stride1, buffer.stride2};
  uint64_t dataSize = buffer.GetDataSize();
  for (int i = 0; i < 3; ++i) {
    if (!planes[i] || strides[i] < layout.columns[i]) return false;
    if (!buffer.planeTable) {
      uint64_t at = static_cast<uint64_t>(planes[i] - planes[0]);
      // The last row needs its picture bytes but no padding: 768 rows of 1366 bytes at stride 1376
      // span 1376 * 767 + 1366 = 1056758. Testing at against dataSize first keeps the subtraction
      // below from wrapping.
      uint64_t span = layout.rows[i] == 0 ? 0 : strides[i] * (layout.rows[i] - 1) + layout.columns[i];
      if (planes[i] < planes[0] || at > dataSize || span > dataSize - at) return false;
    }
  }
  // Copied row by row because the source strides may differ from the padded rows the child is told
  // about.
  for (int i = 0; i < 3; ++i)
    for (uint64_t r = 0; r < layout.rows[i]; ++r)
      memcpy(memory_.view + layout.offset[i] + r * layout.row[i], planes[i] + r * strides[i], layout.columns[i]);

  uint8_t message[4 + kEncoderFrameBlockSize] = {};
  PutLe32(message, kEncoderCommandFrame);
  uint8_t* block = message + 4;
  for (int i = 0; i < 3; ++i) {
    PutLe32(block + kFramePlaneOffsets + 4 * i, static_cast<uint32_t>(layout.offset[i]));
    PutLe32(block + kFramePlaneSizes + 4 * i, static_cast<uint32_t>(layout.row[i] * layout.rows[i]));
    PutLe32(block + kFramePlaneRowBytes + 4 * i, static_cast<uint32_t>(layout.row[i]));
  }
  // The output area is what remains behind the picture. PrepareMemory makes the memory twice the
  // picture's size, so an access unit may be as large as the raw picture.
  uint64_t room = memory_.size - layout.total;
  PutLe32(block + kFrameTotal, static_cast<uint32_t>(layout.total));
  PutLe32(block + kFrameRoom, static_cast<uint32_t>(room));
  PutLe64(block + kFrameTime, static_cast<uint64_t>(frame.time));
  PutLe32(block + kFrameMarker, kEncoderProtocolMarker);
  block[kFrameForceKey] = (forceKey || (frame.flags & 0x10000)) ? 1 : 0;
  if (!pipe_.Write(message, sizeof(message)) || !ReadAnswer(room, layout.total)) return Broken();
  // Moves on only after a good answer, so it holds the time of the last picture the child
  // accepted.
  lastTime_ = frame.time;
  return true;
}

bool LProcessVideoEncoder::ReadAnswer(uint64_t room, uint64_t outputOffset) {
  uint8_t answer[kEncoderAnswerSize];
  if (!pipe_.ReadExact(answer, sizeof(answer))) return false;
  // Read as unsigned, so a negative size becomes huge and fails the room test. The upper limit
  // also keeps the later cast to a signed size positive.
  uint64_t size = GetLe64(answer + kAnswerSize);
  if (GetLe32(answer + kAnswerMarker) != kEncoderProtocolMarker || size > room || size > 0x7FFFFFFF) return false;
  // Not a failure: the child has taken the picture but has no access unit to give yet.
  if (size == 0) return true;
  pending_ = LStreamPacket();
  pending_.pts = static_cast<int64_t>(GetLe64(answer + kAnswerPts));
  pending_.dts = static_cast<int64_t>(GetLe64(answer + kAnswerDts));
  pending_.timeBaseNum = 1;
  pending_.timeBaseDen = 1000;
  pending_.flags = answer[kAnswerKey] ? kStreamPacketKey : 0;
  // Points into the shared memory without a copy, so the bytes last until the next exchange writes
  // over them.
  pending_.data = memory_.view + outputOffset;
  pending_.size = static_cast<int64_t>(size);
  return true;
}

bool LProcessVideoEncoder::Flush() {
  uint8_t message[4 + kEncoderFlushBlockSize];
  PutLe32(message, kEncoderCommandFlush);
  // No picture is sent with a flush, so the output may start at offset 0 and fill the whole
  // memory.
  PutLe64(message + 4, 0);
  PutLe64(message + 12, memory_.size);
  PutLe32(message + 20, kEncoderProtocolMarker);
  if (!pipe_.Write(message, sizeof(message)) || !ReadAnswer(memory_.size, 0)) return Broken();
  // False ends the draining, either because the child has nothing left or because the exchange
  // broke.
  return pending_.size != 0;
}

// Returns false so that callers can fail in one statement. Dropping pending_ keeps a stale packet
// from being handed out.
bool LProcessVideoEncoder::Broken() {
  failed_ = true;
  pending_ = LStreamPacket();
  pipe_.Kill();
  return false;
}

// Does no flushing itself, because the memory holds one access unit at a time; ReceivePacket asks
// for the rest one by one.
bool LProcessVideoEncoder::Drain() {
  draining_ = true;
  return true;
}

bool LProcessVideoEncoder::ReceivePacket(LStreamPacket* packet) {
  if (failed_) return false;
  // A unit left from the last picture goes out before the first flush. After that each call
  // flushes once, until an empty answer sets flushedEmpty_ and stops further requests.
  if (draining_ && pending_.size == 0 && !flushedEmpty_ && !Flush()) flushedEmpty_ = true;
  if (pending_.size == 0) return false;
  *packet = pending_;
  pending_ = LStreamPacket();
  return true;
}

bool LProcessVideoEncoder::PrepareMemory(const LImageFormat& picture, char* name) {
  // The bitwise or has its lowest bit set when either size is odd, so one test covers both.
  if (picture.format != kPixelI420 || picture.width <= 0 || picture.height <= 0 || (picture.width | picture.height) & 1)
    return false;  // odd sizes are refused
  // One half for the picture, the other for the output; name must have room for
  // kEncoderMemoryNameBytes.
  return memory_.Create(2 * LayoutOf(picture).total) && MemoryName(name);
}

LX264Encoder::LX264Encoder(const LImageFormat& picture, const LVideoEncoderQuality& quality,
                           const LX264Options& options, const std::atomic<bool>* cancel) {
  SetCancel(cancel);
  char name[kEncoderMemoryNameBytes];
  // The memory comes before the block because the block carries its name. A refused picture
  // returns here, before a child is started.
  if (!PrepareMemory(picture, name)) return;
  uint8_t block[kX264OpenBlockSize];
  BuildX264OpenBlock(picture, quality, options, name, block);
  Open(picture, u"x264enc7x64", block, sizeof(block), u"X264");
}

LX265Encoder::LX265Encoder(const LImageFormat& picture, const LVideoEncoderQuality& quality, double frameRate,
                           const std::atomic<bool>* cancel) {
  SetCancel(cancel);
  char name[kEncoderMemoryNameBytes];
  if (!PrepareMemory(picture, name)) return;
  uint8_t block[kX265OpenBlockSize];
  BuildX265OpenBlock(picture, quality, frameRate, name, block);
  Open(picture, u"x265enc3x64", block, sizeof(block), u"X265");
}

/*
 * Splits an animated PNG into packets that each hold one frame's fcTL chunk and its standalone
 * PNG. The constructor has Parse check the whole chunk sequence and fill frames_, then seeks to 0.
 * Seek picks a key frame and loads its fcTL into fctl_, and ReadPacket relies on that: it builds
 * the current frame's PNG from the file, then loads the next fcTL in turn. Packets run from the
 * key frame on, with timestamps that tell the decoder which to show.
 */
#include "media/apng/ApngReader.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/math/Rational.h"
#include "media/apng/ApngFramePng.h"

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint32_t kIhdr = 0x49484452, kActl = 0x6163544C, kFctl = 0x6663544C, kIdat = 0x49444154,
                   kFdat = 0x66644154, kIend = 0x49454E44;
// A canvas larger than this is refused before anything is sized for it.
constexpr uint64_t kMaxCanvasPixels = 1ull << 28;


// The usual byte table of the reflected CRC-32. It is filled by the initializer of a static local,
// which C++ runs once even when threads arrive together.
const uint32_t* CrcTable() {
  static uint32_t table[256];
  static bool made = [] {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return true;
  }();
  (void)made;
  return table;
}

void Append(std::vector<uint8_t>& out, const uint8_t* bytes, size_t n) { out.insert(out.end(), bytes, bytes + n); }

}  // namespace

// The inversion at both ends lets a result be passed back as crc to continue over further bytes.
uint32_t PngCrc32(const uint8_t* bytes, uint64_t count, uint32_t crc) {
  const uint32_t* table = CrcTable();
  uint32_t c = ~crc;
  for (uint64_t i = 0; i < count; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}

bool CheckPngCrc(const uint8_t* bytes, uint64_t count, uint32_t storedCrc) { return PngCrc32(bytes, count) == storedCrc; }

// The least value of 1 ms makes each frame start later than the one before; a numerator of 0 gives
// 1 ms.
int64_t ApngDelayMs(uint32_t delayNum, uint32_t delayDen) {
  if (delayDen == 0) delayDen = 100;
  int64_t ms = RescaleRounded(delayNum, 1000, delayDen, 5);
  return ms < 1 ? 1 : ms;
}

LApngReader::LApngReader(const char16_t* path) {
  // Set first, so that an early return leaves the reader failed. ready_ has to be true before
  // Seek, which refuses otherwise.
  failed_ = true;
  if (!path || !file_.Open(path, 3000)) return;
  fileSize_ = file_.GetSize();
  if (Parse()) {
    ready_ = true;
    failed_ = false;
    Seek(0);
  }
}

bool LApngReader::ReadChunkHeader(uint32_t* length, uint32_t* type) {
  uint8_t head[8];
  if (file_.Read(head, 8) != 8) return false;
  *length = LoadBE32(head);
  *type = LoadBE32(head + 4);
  // The payload and its CRC must fit in the bytes left.
  uint64_t left = fileSize_ - file_.Tell();
  return uint64_t(*length) + 4 <= left && *length <= 0x7FFFFFFFu;
}

bool LApngReader::CheckRegion(const uint8_t* d) const {
  uint32_t w = LoadBE32(d + 4), h = LoadBE32(d + 8), x = LoadBE32(d + 12), y = LoadBE32(d + 16);
  if (w == 0 || h == 0) return false;
  // Written without x + w, which could wrap: 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits and would seem
  // to fit.
  return x <= canvasWidth_ && w <= canvasWidth_ - x && y <= canvasHeight_ && h <= canvasHeight_ - y;
}

// Goes through the file in order: signature and IHDR, up to acTL, up to the first fcTL, then all
// frames to IEND. Any break in that order, or a file that ends early, makes it false.
bool LApngReader::Parse() {
  uint8_t sig[8];
  if (file_.Read(sig, 8) != 8 || std::memcmp(sig, kPngSignature, 8) != 0) return false;
  if (file_.Read(ihdr_, 25) != 25 || LoadBE32(ihdr_) != 13 || LoadBE32(ihdr_ + 4) != kIhdr) return false;
  // The CRC covers the type and the 13 data bytes, 17 in all, and is stored at offset 21.
  if (!CheckPngCrc(ihdr_ + 4, 17, LoadBE32(ihdr_ + 21))) return false;
  canvasWidth_ = LoadBE32(ihdr_ + 8);
  canvasHeight_ = LoadBE32(ihdr_ + 12);
  if (canvasWidth_ == 0 || canvasHeight_ == 0 || uint64_t(canvasWidth_) * canvasHeight_ > kMaxCanvasPixels)
    return false;
  uint32_t length, type;
  // Up to acTL: a still PNG has its IDAT first.
  for (;;) {
    if (!ReadChunkHeader(&length, &type)) return false;
    if (type == kActl) break;
    if (type == kIdat || type == kIend) return false;
    file_.Skip(int64_t(length) + 4);
  }
  if (length != 8) return false;
  // The type is put in front of the payload because the CRC covers both; the 12 bytes read are 8
  // of data and the CRC.
  uint8_t actl[16];
  StoreBE32(actl, kActl);
  if (file_.Read(actl + 4, 12) != 12 || !CheckPngCrc(actl, 12, LoadBE32(actl + 12))) return false;
  numFrames_ = LoadBE32(actl + 4);
  // Up to the first fcTL: the chunks every frame's PNG carries.
  for (;;) {
    int64_t at = file_.Tell();
    if (!ReadChunkHeader(&length, &type)) return false;
    if (type == kFctl) break;
    if (type == kFdat || type == kIend) return false;
    // Image data before any fcTL belongs to no frame, so it is neither kept nor counted.
    if (type == kIdat) {
      file_.Skip(int64_t(length) + 4);
      continue;
    }
    size_t old = headerChunks_.size();
    headerChunks_.resize(old + 12 + length);
    file_.Seek(at);
    if (file_.Read(headerChunks_.data() + old, 12 + length) != 12 + length) return false;
    if (!CheckPngCrc(headerChunks_.data() + old + 4, 4 + length, LoadBE32(headerChunks_.data() + old + 8 + length)))
      return false;
  }
  uint32_t lastSequence = 0;
  bool dataSeen = false;
  for (;;) {
    // Each round begins with the chunk's head already read, so its start is 8 bytes back.
    int64_t at = file_.Tell() - 8;
    if (type == kFctl) {
      if (length != 26) return false;
      uint8_t c[38];
      StoreBE32(c, length);
      StoreBE32(c + 4, type);
      if (file_.Read(c + 8, 30) != 30 || !CheckPngCrc(c + 4, 30, LoadBE32(c + 34))) return false;
      const uint8_t* d = c + 8;
      if (!CheckRegion(d)) return false;
      uint32_t sequence = LoadBE32(d);
      LApngFrameInfo info;
      info.position = at;
      info.width = int32_t(LoadBE32(d + 4));
      info.height = int32_t(LoadBE32(d + 8));
      info.x = int32_t(LoadBE32(d + 12));
      info.y = int32_t(LoadBE32(d + 16));
      info.durationMs = ApngDelayMs((d[20] << 8) | d[21], (d[22] << 8) | d[23]);
      info.dispose = d[24];
      uint8_t blend = d[25];
      if (frames_.empty()) {
        if (sequence != 0) return false;
        // Nothing was drawn before frame 0, so going back to the previous canvas equals clearing
        // it.
        if (info.dispose == 2) info.dispose = 1;
        info.key = 1;
        frames_.reserve(64);
      } else {
        // fcTL and fdAT share one sequence that rises by 1, and a frame must have had data before
        // the next begins.
        if (!dataSeen || sequence != lastSequence + 1) return false;
        const LApngFrameInfo& prev = frames_.back();
        info.startMs = prev.startMs + prev.durationMs;
        // The offsets need no test: CheckRegion lets a frame of canvas size stand only at 0, 0.
        bool whole = blend == 0 && uint32_t(info.width) == canvasWidth_ && uint32_t(info.height) == canvasHeight_;
        info.key = (whole || frames_[0].dispose == 1) ? 1 : 0;
      }
      lastSequence = sequence;
      dataSeen = false;
      frames_.push_back(info);
    } else if (type == kIdat) {
      dataSeen = true;
      file_.Skip(int64_t(length) + 4);
    } else if (type == kFdat) {
      uint8_t s[4];
      if (length < 4 || file_.Read(s, 4) != 4 || LoadBE32(s) != lastSequence + 1) return false;
      lastSequence = LoadBE32(s);
      dataSeen = true;
      // The 4 sequence bytes are read already and the 4 CRC bytes are still ahead, so length is
      // just the distance left.
      file_.Skip(int64_t(length));
    } else if (type == kIend) {
      // The last frame needs data too, and acTL's count must match the frames found.
      return dataSeen && numFrames_ == frames_.size();
    } else {
      file_.Skip(int64_t(length) + 4);
    }
    if (!ReadChunkHeader(&length, &type)) return false;
  }
}

bool LApngReader::ReadFcTL(uint8_t chunk[38]) { return file_.Read(chunk, 38) == 38; }

// With starts 0, 100 and 200, keys at frames 0 and 1, and timeMs = 250, reading resumes at frame 1
// and largestStart_ is 200. Frame 1 then goes out with pts 100 and dts 200, frame 2 with both at
// 200.
bool LApngReader::Seek(int64_t timeMs) {
  if (!ready_) return false;
  current_ = 0;
  largestStart_ = 0;
  for (size_t i = 1; i < frames_.size() && frames_[i].startMs <= timeMs; ++i) {
    largestStart_ = frames_[i].startMs;
    if (frames_[i].key) current_ = i;
  }
  file_.Seek(uint64_t(frames_[current_].position));
  ended_ = false;
  return ReadFcTL(fctl_);
}

bool LApngReader::ReadPacket(LMediaPacket& packet) {
  if (!ready_ || ended_ || current_ >= frames_.size()) return false;
  std::vector<uint8_t> out;
  uint8_t fctl[38];
  std::memcpy(fctl, fctl_, 38);
  // The decoder sizes its canvas from the first packet's fcTL. Changing the size fields makes the
  // stored CRC stale, so it is computed again.
  if (current_ == 0) {
    std::memcpy(fctl + 12, ihdr_ + 8, 8);  // frame 0 spans the canvas
    StoreBE32(fctl + 34, PngCrc32(fctl + 4, 30));
  }
  Append(out, fctl, 38);
  std::vector<uint8_t> png;
  if (!BuildApngFramePng(file_, fileSize_, ihdr_, LoadBE32(fctl + 12), LoadBE32(fctl + 16), headerChunks_.data(),
                         headerChunks_.size(), png))
    return false;
  Append(out, png.data(), png.size());
  // The file stands at the next frame's fcTL or at IEND.
  bool atEnd = false;
  uint32_t length, type;
  if (!ReadChunkHeader(&length, &type)) return false;
  // The next frame's fcTL is taken now, which leaves the file at that frame's data, where the next
  // call's build must start.
  if (type == kFctl) {
    if (length != 26) return false;
    StoreBE32(fctl_, length);
    StoreBE32(fctl_ + 4, type);
    if (file_.Read(fctl_ + 8, 30) != 30) return false;
  } else {
    atEnd = true;
  }
  const LApngFrameInfo& frame = frames_[current_++];
  if (frame.startMs > largestStart_) largestStart_ = frame.startMs;
  uint8_t* buffer = packet.ReserveBuffer(int64_t(out.size()));
  if (!buffer) return false;
  std::memcpy(buffer, out.data(), out.size());
  packet.data = buffer;
  packet.size = int64_t(out.size());
  packet.pts = frame.startMs;
  // Never below pts; it exceeds pts only for frames between the key frame and the seek target.
  packet.dts = largestStart_;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 1000;
  packet.keyFrame = frame.key;
  if (atEnd) ended_ = true;
  return true;
}

// Leaves the outputs untouched when the reader is not ready, and skips null pointers. Pixels are
// reported as square.
void LApngReader::GetPictureSize(int32_t* width, int32_t* height, int32_t* aspectNum, int32_t* aspectDen) {
  if (!ready_) return;
  if (width) *width = int32_t(canvasWidth_);
  if (height) *height = int32_t(canvasHeight_);
  if (aspectNum) *aspectNum = 1;
  if (aspectDen) *aspectDen = 1;
}

int64_t LApngReader::GetDurationMs() {
  if (!ready_ || frames_.empty()) return 0;
  return frames_.back().startMs + frames_.back().durationMs;
}

// The average rate, such as 10.0 for 3 frames in 300 ms, or 0 when there is no duration to divide
// by.
double LApngReader::GetFrameRate() {
  int64_t duration = GetDurationMs();
  return duration > 0 ? double(frames_.size()) * 1000.0 / double(duration) : 0.0;
}

/*
 * Plays a cache file back as a frame source, even while the file is still growing. The constructor
 * opens it and picks the decoders from its header; Seek reads the header again, loads new index
 * entries and sets the position; ReadFrame decodes the record there and moves on. The size of the
 * index file tells how many frames exist, while the loaded entries may lag behind it. A position
 * of -1 marks a failed read or seek, and reading then fails until a Seek succeeds.
 */
#include "render/VideoCacheReader.h"

#include <algorithm>
#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "render/JpegFrameCodecs.h"
#include "render/LayerBlend.h"
#include "render/VideoCache.h"

namespace {

// A frame of the format in place, BGRA32 after the call.
bool MakeBgra(LVideoFrame& frame) {
  if (frame.buffer.format == kPixelBgra32) return frame.buffer.EnsureCpuMemory();
  LImageBuffer bgra;
  if (!ConvertLayer(bgra, frame.buffer, kPixelBgra32)) return false;
  // The converted picture replaces the frame's own only after the conversion has succeeded.
  frame.buffer.MoveFrom(bgra);
  return frame.buffer.EnsureCpuMemory();
}

// The buffer must be BGRA32 in CPU memory: the loop steps 4 bytes a pixel and writes alpha to byte
// 3.
void SetAlpha(LImageBuffer& buffer, uint8_t value, bool clearColour) {
  uint8_t* bits = buffer.GetBits();
  for (int32_t y = 0; y < buffer.height; ++y) {
    uint8_t* p = bits + y * buffer.stride0;
    for (int32_t x = 0; x < buffer.width; ++x, p += 4) {
      if (clearColour) p[0] = p[1] = p[2] = 0;
      p[3] = value;
    }
  }
}

}  // namespace

// Finds the last entry at or before the time by binary search, so the times must not decrease.
// With times 0, 40, 80 and a wanted 50, entry 1 is remembered, entry 2 is too late, and 1 is
// returned.
int64_t FindVideoCacheIndexEntry(const LVideoCacheIndexEntry* entries, int64_t count, int64_t timeMs, bool endKnown) {
  if (count <= 0) return -1;
  // While the end is unknown, a frame nearer to the time may still be written, so the last entry
  // is not offered. For times 0, 40, 80 and a wanted 100 the result is -1 now, and 2 once the end
  // is known.
  if (!endKnown && timeMs > entries[count - 1].time) return -1;
  int64_t lo = 0, hi = count - 1, found = -1;
  while (lo <= hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (entries[mid].time == timeMs) return mid;
    if (entries[mid].time < timeMs) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // A time before the first entry gets the first frame.
  return found < 0 ? 0 : found;
}

LVideoCacheReader::LVideoCacheReader(int32_t cacheId, const char16_t* folder) : id(cacheId) {
  LVideoCache* manager = LVideoCache::Get();
  char16_t cachePath[kMaxPath];
  bool named = folder ? GetVideoCacheFileNamesIn(folder, id, indexPath_, cachePath)
                      : GetVideoCacheFileNames(id, indexPath_, cachePath);
  // A file left on disk is not opened unless its id carries the requested bit in the manager.
  if (named && manager && (manager->State(id) & kCacheIdRequested)) cache_ = OpenVideoCacheFileForRead(cachePath);
  uint8_t bytes[kCacheHeaderSize];
  if (cache_ != kInvalidFileHandle && ReadVideoCacheBytes(cache_, bytes, kCacheHeaderSize, 0) &&
      DecodeVideoCacheHeader(bytes, &header_)) {
    // The alpha decoder is made first because the colour decoder's output format depends on
    // whether there is one.
    if (header_.alphaCodec == kCacheAlphaParts) alpha_ = CheckedNew<LJpegAlphaDecoder>();
    // Kind 2 (MJPEG) is not read here: such a file counts as not cached.
    if (header_.colourCodec == kCacheColourJpeg)
      colour_ = CheckedNew<LJpegFrameDecoder>(alpha_ ? kPixelBgra32 : kPixelNone);
  }
  // A missing colour decoder stands for every way to fail: no name, no open file, a bad header,
  // another codec or no memory.
  if (!colour_) {
    if (cache_ != kInvalidFileHandle) PlatformCloseFile(cache_);
    cache_ = kInvalidFileHandle;
    nullKind = kFrameNullUnusable;
    return;
  }
  format.image.Set(alpha_ ? kPixelBgra32 : kPixelNone, header_.width, header_.height);
  format.frameRate = kDefaultFrameRate;
  length = header_.endTime >= 0 ? header_.endTime : kFrameLengthUnknown;
  position = 0;
}

LVideoCacheReader::~LVideoCacheReader() {
  delete colour_;
  delete alpha_;
  CheckedFree(entries_);
  if (cache_ != kInvalidFileHandle) PlatformCloseFile(cache_);
  if (index_ != kInvalidFileHandle) PlatformCloseFile(index_);
}

bool LVideoCacheReader::RefreshEntries() {
  if (index_ == kInvalidFileHandle) index_ = OpenVideoCacheFileForRead(indexPath_);
  uint64_t size = 0;
  if (index_ == kInvalidFileHandle || !PlatformGetFileSizeOf(index_, &size)) return false;
  // The division drops an entry that is only partly written: 40 bytes count as 2 entries. The
  // maximum keeps the count from ever going down.
  knownEntries = std::max<int64_t>(knownEntries, static_cast<int64_t>(size / kCacheIndexEntrySize));
  return true;
}

bool LVideoCacheReader::LoadIndex() {
  if (!RefreshEntries()) return false;
  int64_t count = knownEntries;
  // Bounds the allocation below, since the count comes from a file size. At 25 frames a second the
  // limit would be 150 million entries.
  if (count <= 0 || static_cast<double>(count) > format.frameRate * 6000000.0) return false;
  if (count <= loadedEntries_) return true;
  uint64_t cacheSize = 0;
  // The size is taken after the count, so records appended in between can only widen the limit the
  // offsets are checked against.
  if (!PlatformGetFileSizeOf(cache_, &cacheSize)) return false;
  if (count > entryCapacity_) {
    // Doubling keeps a growing file from forcing a copy on each load: going from 100 entries to
    // 101 reserves 200.
    int64_t capacity = std::max<int64_t>(count, entryCapacity_ * 2);
    auto* grown = static_cast<LVideoCacheIndexEntry*>(CheckedMalloc(capacity * sizeof(LVideoCacheIndexEntry)));
    if (!grown) return false;
    if (entries_) memcpy(grown, entries_, loadedEntries_ * sizeof(LVideoCacheIndexEntry));
    CheckedFree(entries_);
    entries_ = grown;
    entryCapacity_ = capacity;
  }
  // Only the entries added since the last load are read and checked.
  uint8_t block[kCacheIndexEntrySize * 256];
  int64_t loaded = loadedEntries_;
  while (loaded < count) {
    // Reads go in blocks of up to 256 entries; 600 new ones take 256, 256 and 88.
    int64_t n = std::min<int64_t>(256, count - loaded);
    if (!ReadVideoCacheBytes(index_, block, n * kCacheIndexEntrySize, loaded * kCacheIndexEntrySize)) return false;
    for (int64_t i = 0; i < n; ++i) {
      LVideoCacheIndexEntry entry;
      // Each entry must point to a record head that fits in the cache file, and its time may equal
      // but not precede the one before, which the binary search relies on. The previous entry may
      // come from an earlier block or load.
      if (!DecodeVideoCacheIndexEntry(block + i * kCacheIndexEntrySize, &entry) ||
          static_cast<uint64_t>(entry.offset) + kCacheRecordHeaderSize > cacheSize ||
          (loaded + i > 0 && entry.time < entries_[loaded + i - 1].time))
        return false;
      entries_[loaded + i] = entry;
    }
    loaded += n;
    // Counted block by block, so after a failure the checked blocks stay usable and the next load
    // resumes behind them.
    loadedEntries_ = loaded;
  }
  return true;
}

// The picture data of a 48-byte head at offset: its size must be above 0,
// within the bytes-per-pixel limit of the header's size and inside the file.
bool LVideoCacheReader::ReadPicture(uint64_t offset, uint64_t cacheSize, const uint8_t head[kCacheRecordHeaderSize],
                                    LCodecPacket& packet) {
  LVideoCacheRecordHead record;
  // Widened to 64 bits before multiplying, because the largest picture, 16384 by 16384, allows
  // 5368709120 bytes. The data size is tested against this limit before it is added to the offset,
  // which keeps it from wrapping the sum.
  uint64_t limit = kCacheMaxBytesPerPixel * static_cast<uint64_t>(header_.width) * header_.height;
  if (!DecodeVideoCacheRecordHead(head, &record) || record.dataSize == 0 || record.dataSize > limit ||
      offset + kCacheRecordHeaderSize + record.dataSize > cacheSize)
    return false;
  packet.Free();
  packet.data = static_cast<uint8_t*>(CheckedMalloc(record.dataSize));
  if (!packet.data) return false;
  packet.size = record.dataSize;
  packet.pts = record.time;
  return ReadVideoCacheBytes(cache_, packet.data, packet.size, offset + kCacheRecordHeaderSize);
}

bool LVideoCacheReader::ReadAlpha(LVideoFrame& frame, uint64_t offset, uint64_t cacheSize) {
  uint8_t head[kCacheRecordHeaderSize];
  // Only the magic is read at first, because the two kinds differ in length: a constant alpha has
  // 20 bytes, and reading 48 could run past the end of the file.
  if (!ReadVideoCacheBytes(cache_, head, 8, offset)) return false;
  uint64_t magic = LoadLE64(head);
  if (magic == kCacheRecordMagic) {
    LCodecPacket packet;
    if (!ReadVideoCacheBytes(cache_, head + 8, kCacheRecordHeaderSize - 8, offset + 8) ||
        !ReadPicture(offset, cacheSize, head, packet))
      return false;
    // The copy below runs over the colour frame's size, so the decoder is told to expect an alpha
    // picture of that size.
    alpha_->SetExpectedSize(frame.buffer.width, frame.buffer.height);
    if (!alpha_->PutPacket(packet) || !alpha_->GetFrame(alphaFrame_) || !MakeBgra(frame)) return false;
    const LImageBuffer& a = alphaFrame_.buffer;
    LImageBuffer& b = frame.buffer;
    uint8_t* bits = b.GetBits();
    for (int32_t y = 0; y < b.height; ++y) {
      // Both pointers start at the alpha byte and step 4, so the colours stay as they are.
      const uint8_t* s = ImagePlane(a, 0) + y * a.stride0 + 3;
      uint8_t* d = bits + y * b.stride0 + 3;
      for (int32_t x = 0; x < b.width; ++x) d[4 * x] = s[4 * x];
    }
    nextOffset_ = offset + kCacheRecordHeaderSize + packet.size;
    return true;
  }
  if (magic != kCacheConstantAlphaMagic || !ReadVideoCacheBytes(cache_, head + 8, 12, offset + 8)) return false;
  if (static_cast<int32_t>(LoadLE32(head + 8)) != frame.buffer.width ||
      static_cast<int32_t>(LoadLE32(head + 12)) != frame.buffer.height)
    return false;
  uint8_t value = head[16];
  nextOffset_ = offset + kCacheConstantAlphaSize;
  // Full opacity leaves the frame as decoded, without a conversion.
  if (value == 255) return true;
  // At alpha 0 the colours are cleared anyway, so a frame of another format gets a fresh buffer
  // rather than a conversion. A failed allocation is caught by the validity test that follows.
  if (value == 0) {
    if (frame.buffer.format != kPixelBgra32) {
      LImageFormat f = frame.buffer.Format();
      f.Set(kPixelBgra32, f.width, f.height);
      frame.buffer.Reset();
      frame.buffer.Allocate(f);
    }
    if (!frame.buffer.IsValid() || !frame.buffer.EnsureCpuMemory()) return false;
    SetAlpha(frame.buffer, 0, true);
    return true;
  }
  if (!MakeBgra(frame)) return false;
  SetAlpha(frame.buffer, value, false);
  return true;
}

bool LVideoCacheReader::ReadRecord(LVideoFrame& frame) {
  // Past the loaded entries, the end of the previous record is the start of this one, so playing
  // in order needs no index reload.
  uint64_t offset = position < loadedEntries_ ? static_cast<uint64_t>(entries_[position].offset) : nextOffset_;
  uint64_t cacheSize = 0;
  uint8_t head[kCacheRecordHeaderSize];
  LCodecPacket packet;
  if (!PlatformGetFileSizeOf(cache_, &cacheSize) || !ReadVideoCacheBytes(cache_, head, sizeof head, offset) ||
      !ReadPicture(offset, cacheSize, head, packet))
    return false;
  if (!colour_->PutPacket(packet) || !colour_->GetFrame(frame)) return false;
  frame.time = packet.pts;
  frame.flags = 0;
  // ReadAlpha starts here and moves the offset on past the alpha part. A record at 32 with 1000
  // bytes of colour data ends at 1080, and a constant alpha after it moves that to 1100.
  nextOffset_ = offset + kCacheRecordHeaderSize + packet.size;
  return !alpha_ || ReadAlpha(frame, nextOffset_, cacheSize);
}

bool LVideoCacheReader::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (cache_ == kInvalidFileHandle || !colour_ || position < 0) return false;
  if (position >= knownEntries) RefreshEntries();
  if (position >= knownEntries) return false;  // not written yet: the position is kept
  if (!ReadRecord(frame)) {
    // A broken record ends reading until the next Seek, unlike a frame not yet written, which can
    // simply be asked for again.
    position = -1;
    return false;
  }
  ++position;
  return true;
}

bool LVideoCacheReader::Seek(int64_t timeMs) {
  // Cleared first, so that each early return leaves the reader without a position.
  position = -1;
  if (cache_ == kInvalidFileHandle || !colour_) return false;
  uint8_t bytes[kCacheHeaderSize];
  LVideoCacheHeader header;
  // The header is read again because its end time changes when the render completes. The size must
  // be the same as at opening, as the format and the picture limit were derived from it.
  if (!ReadVideoCacheBytes(cache_, bytes, kCacheHeaderSize, 0) || !DecodeVideoCacheHeader(bytes, &header) ||
      header.width != header_.width || header.height != header_.height)
    return false;
  header_.endTime = header.endTime;
  if (header.endTime >= 0) length = header.endTime;
  if (!LoadIndex()) return false;
  int64_t found = FindVideoCacheIndexEntry(entries_, loadedEntries_, timeMs, header.endTime >= 0);
  if (found < 0) return false;
  position = found;
  nextOffset_ = static_cast<uint64_t>(entries_[found].offset);
  return true;
}

bool LVideoCacheReader::Query(uint32_t code, void* data, uint64_t extra) {
  if (code != kQueryNextFrameTime || !data || position < 0) return false;
  if (!LoadIndex()) return false;
  auto* query = static_cast<LFrameQuery*>(data);
  // Behind the last loaded entry the source length is given, which is still the unknown value
  // while the file is incomplete.
  query->nextTime = position < loadedEntries_ ? entries_[position].time : length;
  return true;
}

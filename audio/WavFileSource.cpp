/*
 * Presents the sample bytes of one or more "data" chunks as one continuous run. A list of ranges
 * ties each chunk's file offset to its data offset; ReadData looks up the range for each piece of
 * a request and joins the pieces. A negative length marks a file still growing: ReadData and
 * GetLength then look for further chunks, and GetLength rebuilds the list once the first size
 * field changes.
 */
#include "audio/WavFileSource.h"

#include <algorithm>
#include <cstring>

#include "base/bytes/ByteOrder.h"

LWavFileSource::LWavFileSource(LFileHandle* fileIn, int32_t rate, uint8_t channelCount, float peak,
                               LSampleType type, uint64_t dataSize)
    : LRawSampleSource(fileIn, rate, channelCount, peak, type, dataSize) {
  if (file != kInvalidFileHandle) BuildRanges(dataSize);
}

bool LWavFileSource::AddRange(uint64_t fileStart, uint64_t size, bool open) {
  if (ranges.used >= kMaxWavDataChunks) return false;
  if (ranges.used == ranges.capacity) {
    // Grown into a new array, so that a failed allocation keeps the chunks found.
    LArray<LDataRange> bigger;
    bigger.SetCapacity(ranges.capacity ? 2 * ranges.capacity : 4);
    if (bigger.capacity == 0) return false;
    for (uint64_t i = 0; i < ranges.used; ++i) bigger[i] = ranges[i];
    bigger.used = ranges.used;
    ranges = std::move(bigger);
  }
  // Bound only after the growth above, which replaces the array that r refers into.
  LDataRange& r = ranges[ranges.used];
  r.fileStart = fileStart;
  r.size = size;
  r.open = open;
  r.dataStart = 0;
  if (ranges.used > 0) {
    const LDataRange& before = ranges[ranges.used - 1];
    r.dataStart = before.dataStart + before.size;
  }
  ++ranges.used;
  return true;
}

void LWavFileSource::BuildRanges(uint64_t firstSize) {
  ranges.used = 0;
  current = 0;
  sizeField = firstSize;
  bool live = firstSize == kWavPlaceholderDataSize;
  // The writer's placeholder: its first chunk never holds more than the
  // limit, so audio beyond it comes in further chunks, found as they appear.
  uint64_t size = firstSize == kWavPlaceholderDataSize ? kWavFirstChunkLimit : firstSize;
  AddRange(dataStart, size, false);
  while (ExtendRanges()) {
    if (ranges[ranges.used - 1].open) live = true;
  }
  // A lone chunk with a size of that order is another writer's placeholder;
  // the writer's own full first chunk is the exception.
  if (ranges.used == 1 && firstSize >= kRawDataSizeOpen && firstSize != kWavFirstChunkLimit) live = true;
  if (live) {
    length = -1;
    return;
  }
  const LDataRange& last = ranges[ranges.used - 1];
  // The division drops a partial last frame: 10 bytes at 4 per frame make 2 frames.
  length = static_cast<int64_t>((last.dataStart + last.size) / bytesPerFrame);
}

bool LWavFileSource::ExtendRanges() {
  if (ranges.used == 0) return false;
  const LDataRange& last = ranges[ranges.used - 1];
  // An open range runs to the end of the file, so no header is looked for behind it.
  if (last.open) return false;
  // A chunk of odd size is followed by a pad byte: 5 bytes from offset 46 end at 51, and the next
  // header is read at 52.
  uint64_t at = last.fileStart + last.size + (last.size & 1);
  uint8_t header[8];
  uint64_t got = 0;
  if (!PlatformReadFileAt(file, header, 8, at, &got) || got < 8) return false;
  if (std::memcmp(header, "data", 4) != 0) return false;
  uint32_t size = LoadLE32(header + 4);
  return AddRange(at + 8, size, size == 0);
}

// Tries the chunk of the last hit first, which suits reads that run on, then searches from the
// start. Adding a range can replace the array and leave the returned pointer stale, so ReadData
// looks it up again on each round.
const LWavFileSource::LDataRange* LWavFileSource::FindRange(uint64_t offset) {
  if (current < ranges.used) {
    const LDataRange& r = ranges[current];
    if (offset >= r.dataStart && (r.open || offset < r.dataStart + r.size)) return &r;
  }
  for (uint64_t i = 0; i < ranges.used; ++i) {
    const LDataRange& r = ranges[i];
    if (offset >= r.dataStart && (r.open || offset < r.dataStart + r.size)) {
      current = i;
      return &r;
    }
  }
  return nullptr;
}

uint64_t LWavFileSource::ReadData(uint64_t offset, uint8_t* into, uint64_t n) {
  uint64_t copied = 0;
  while (copied < n) {
    uint64_t at = offset + copied;
    const LDataRange* r = FindRange(at);
    if (!r) {
      // A file still being written may have begun a further chunk.
      if (length < 0 && ExtendRanges()) continue;
      break;
    }
    uint64_t inside = at - r->dataStart;
    uint64_t want = n - copied;
    // With a first chunk of 10 bytes, a request for 6 at offset 8 takes 2 here and 4 from the next
    // chunk on the following round. An open range has no known end, so there a short read marks
    // it.
    if (!r->open) want = std::min(want, r->size - inside);
    uint64_t got = 0;
    if (!PlatformReadFileAt(file, into + copied, want, r->fileStart + inside, &got)) break;
    copied += got;
    if (got < want) break;
  }
  return copied;
}

int64_t LWavFileSource::GetLength() {
  if (length >= 0 || file == kInvalidFileHandle) return length < 0 ? 0 : length;
  uint8_t field[4];
  uint64_t got = 0;
  // The first chunk's size field is the 4 bytes just before its data.
  if (dataStart >= 4 && PlatformReadFileAt(file, field, 4, dataStart - 4, &got) && got == 4 &&
      LoadLE32(field) != sizeField) {
    // The writer has written its sizes: the chunks are walked again.
    BuildRanges(LoadLE32(field));
    if (length >= 0) return length;
  }
  while (ExtendRanges()) {
  }
  uint64_t fileSize = 0;
  if (!PlatformGetFileSizeOf(file, &fileSize)) return 0;
  uint64_t available = 0;
  for (uint64_t i = 0; i < ranges.used; ++i) {
    const LDataRange& r = ranges[i];
    if (fileSize <= r.fileStart) break;
    uint64_t inFile = fileSize - r.fileStart;
    // A closed range may promise more than the file holds so far: with data from offset 46 and a
    // file of 1046 bytes, 1000 count, which is 250 frames of 4 bytes.
    available += r.open ? inFile : std::min(inFile, r.size);
  }
  return static_cast<int64_t>(available / bytesPerFrame);
}

/*
 * Reserves a zeroed header, streams chunks after it and patches the sizes and indexes in at the
 * end, because none of them are known earlier. The owner sets formats and fields, then calls
 * Begin, WriteSample repeatedly and Finish, in that order. A sample goes through WriteVideo or
 * WriteAudio to WriteChunk, which enters it in the indexes before PutChunk writes it, since the
 * entries are computed from the current position. Full standard indexes are flushed between the
 * data chunks and recorded in the super index held in memory. Finish flushes what is left, then
 * seeks back to write the header and the part sizes.
 */
#include "base/formats/AviWriter.h"

#include <cstring>
#include <numeric>

#include "base/bytes/ByteAppend.h"
#include "base/bytes/ByteOrder.h"
#include "base/bytes/ByteStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/math/Rational.h"

namespace {

// Chunk ids name the stream number and the kind of data; they must agree with the stream order in
// BuildHeader, video as stream 0 and audio as stream 1.
constexpr uint32_t kVideoChunkId = FourCC("00dc");
constexpr uint32_t kAudioChunkId = FourCC("01wb");
constexpr uint32_t kMainHeaderFlags = 0x10810;  // has index, trust chunk types, was capture file
constexpr uint32_t kKeyFrameFlag = 0x10;
// In a standard index, bit 31 of the size field marks a chunk that is not a key frame.
constexpr uint32_t kNotKeyBit = 0x80000000u;
constexpr uint32_t kIdx1EntrySize = 16;
constexpr uint32_t kSuperIndexChunkSize = 24 + 16 * LAviStreamIndex::kSuperEntries;  // 16024
// The "strl" type 4, strh 8 + 56, the strf chunk header 8, and indx 8 + 16024: together 16108.
constexpr int64_t kStreamListFixed = 16108;  // strl list size without the format
// A chunk's size field is 32 bits and index entries keep bit 31 for the key flag.
constexpr int64_t kMaxSampleSize = 0x7FFFFFF0;

// RIFF chunks start at even offsets, so an odd size takes one pad byte: 41 becomes 42, 40 stays.
uint32_t Even(uint32_t n) { return n + (n & 1); }

uint32_t Cap32(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value); }

// The standard index header {wLongsPerEntry, bIndexSubType, bIndexType,
// nEntriesInUse, dwChunkId} shared by super and standard index chunks.
void StoreIndexHeader(uint8_t* p, uint16_t longsPerEntry, uint8_t type, uint32_t entries, uint32_t chunkId) {
  // longsPerEntry counts 32-bit words: 4 for the 16-byte super index entries, 2 for the 8-byte
  // standard ones. Type 0 is an index of indexes, type 1 an index of data chunks.
  StoreLE16(p, longsPerEntry);
  p[2] = 0;
  p[3] = type;
  StoreLE32(p + 4, entries);
  StoreLE32(p + 8, chunkId);
}

}  // namespace

LAviWriter::LAviWriter(LByteStream* output) : output_(output) {
  if (output_) output_->AddRef();
  // Until the owner gives one, the video format is an empty bitmap header.
  uint8_t empty[kBitmapInfoHeaderSize] = {};
  StoreLE32(empty, kBitmapInfoHeaderSize);
  // A failed append needs no check here: Begin refuses a video format shorter than strfSize_.
  AppendBytes(&videoFormat_, empty, sizeof empty);
}

LAviWriter::~LAviWriter() {
  // Must come before the frees, as Finish still reads both index buffers. It does nothing if the
  // owner has already finished the file.
  Finish();
  // Still held only when Finish gave up early because the file was never begun or ready was not
  // set.
  if (output_) output_->Release();
  for (LAviStreamIndex* index : {&video, &audio}) {
    CheckedFree(index->superIndex);
    CheckedFree(index->stdIndex);
  }
}

// Replaces the whole format, codec data included, so SetCodecData has to come after it.
bool LAviWriter::SetVideoFormat(const LBitmapInfoHeader& h) {
  if (started_) return false;
  uint8_t b[kBitmapInfoHeaderSize];
  StoreLE32(b, kBitmapInfoHeaderSize);
  StoreLE32(b + 4, static_cast<uint32_t>(h.biWidth));
  StoreLE32(b + 8, static_cast<uint32_t>(h.biHeight));
  StoreLE16(b + 12, h.biPlanes);
  StoreLE16(b + 14, h.biBitCount);
  StoreLE32(b + 16, h.biCompression);
  StoreLE32(b + 20, h.biSizeImage);
  StoreLE32(b + 24, static_cast<uint32_t>(h.biXPelsPerMeter));
  StoreLE32(b + 28, static_cast<uint32_t>(h.biYPelsPerMeter));
  StoreLE32(b + 32, h.biClrUsed);
  StoreLE32(b + 36, h.biClrImportant);
  videoFormat_.Clear();
  strfSize_ = kBitmapInfoHeaderSize;
  return AppendBytes(&videoFormat_, b, sizeof b);
}

bool LAviWriter::SetAudioFormat(const LWaveFormatEx& f, const void* extra) {
  if (started_) return false;
  uint8_t b[kWaveFormatExSize];
  StoreLE16(b, f.wFormatTag);
  StoreLE16(b + 2, f.nChannels);
  StoreLE32(b + 4, f.nSamplesPerSec);
  StoreLE32(b + 8, f.nAvgBytesPerSec);
  StoreLE16(b + 12, f.nBlockAlign);
  StoreLE16(b + 14, f.wBitsPerSample);
  // Without format data cbSize is stored as 0, whatever the caller's structure says, so the size
  // field matches the bytes that follow.
  StoreLE16(b + 16, extra ? f.cbSize : 0);
  audioFormat_.Clear();
  audioCbSize_ = extra ? f.cbSize : 0;
  if (AppendBytes(&audioFormat_, b, sizeof b) && AppendBytes(&audioFormat_, extra, audioCbSize_)) return true;
  // A half-built format is dropped, so that Begin fails for a file with audio instead of writing
  // it.
  audioFormat_.Clear();
  return false;
}

void LAviWriter::SetCodecData(const void* data, uint32_t n) {
  if (!data || n == 0 || started_ || videoFormat_.length < kBitmapInfoHeaderSize) return;
  // Keeps header plus codec data within a positive 32-bit size.
  if (n > 0x7FFFFFFF - kBitmapInfoHeaderSize) return;
  LStringA block;
  // Built from the bitmap header alone, so a second call replaces the earlier codec data. Working
  // in a separate block leaves the old format intact when memory runs out.
  if (!AppendBytes(&block, videoFormat_.data, kBitmapInfoHeaderSize) || !AppendBytes(&block, data, n)) return;
  // biSize covers the codec data too: 30 bytes after the 40-byte header give 70.
  StoreLE32(reinterpret_cast<uint8_t*>(block.data), kBitmapInfoHeaderSize + n);
  videoFormat_ = static_cast<LStringA&&>(block);
  strfSize_ = kBitmapInfoHeaderSize + n;
}

// Reads a field of the stored wave format by its byte offset: 4 is the sample rate, 8 the bytes
// per second, 12 the block alignment, the only 16-bit one of the three. Gives 0 when no format is
// set, so callers must check before dividing.
uint32_t LAviWriter::AudioField(int offset) const {
  if (audioFormat_.length < kWaveFormatExSize) return 0;
  const auto* p = reinterpret_cast<const uint8_t*>(audioFormat_.data) + offset;
  return offset == 12 ? LoadLE16(p) : LoadLE32(p);
}

// Everything before the first chunk: 24 bytes of RIFF and hdrl headers, 64 of avih, 16116 plus the
// format per stream, and the 12-byte movi list header. A plain 40-byte bitmap header without audio
// gives 16256. The result must not change between Begin and Finish, or the final header would not
// fit the reserved space.
int64_t LAviWriter::HeaderSize() const {
  int64_t size = Even(strfSize_) + 16216;
  if (hasAudio) size += Even(kWaveFormatExSize + audioCbSize_) - kWaveFormatExSize + 16134;
  return size;
}

bool LAviWriter::Put(const void* bytes, uint64_t n) {
  // Lets empty chunks pass a null pointer.
  if (n == 0) return true;
  uint64_t done = 0;
  output_->Write(bytes, n, &done);
  // Counts the bytes that really went out, so position follows the output even after a short
  // write.
  position += static_cast<int64_t>(done);
  if (done != n) {
    // Stays set for good: WriteSample refuses further samples and Finish reports failure.
    writeFailed_ = true;
    return false;
  }
  return true;
}

bool LAviWriter::PutChunk(uint32_t fourcc, const void* data, uint32_t n) {
  uint8_t header[8];
  StoreLE32(header, fourcc);
  StoreLE32(header + 4, n);
  static const uint8_t kPad = 0;
  // The size field holds n without the pad byte, as RIFF requires.
  return Put(header, 8) && Put(data, n) && ((n & 1) == 0 || Put(&kPad, 1));
}

// Judges success by the offset the output reports. It leaves position alone, although a Put
// afterwards advances it, so Finish has to restore it.
bool LAviWriter::SeekTo(int64_t offset) {
  uint64_t at = 0;
  output_->Seek(offset, kStreamSeekSet, &at);
  return at == static_cast<uint64_t>(offset);
}

bool LAviWriter::Begin() {
  // A Begin that failed on the way has moved the output: the file is lost.
  if (started_ || !ready || !output_ || position != 0) return false;
  if (videoFormat_.length < strfSize_ || (hasAudio && audioFormat_.length < kWaveFormatExSize + audioCbSize_)) {
    return false;
  }
  for (LAviStreamIndex* index : {&video, &audio}) {
    // A file without audio never touches the audio index buffers.
    if (index == &audio && !hasAudio) break;
    constexpr uint64_t kSuperBytes = 16 * LAviStreamIndex::kSuperEntries;
    constexpr uint64_t kStdBytes = 8 * LAviStreamIndex::kStdEntries;
    // Buffers from an earlier Begin that ran out of memory are reused; such a Begin may be
    // repeated, as nothing was written yet.
    if (!index->superIndex) index->superIndex = static_cast<uint8_t*>(CheckedMalloc(kSuperBytes));
    if (!index->stdIndex) index->stdIndex = static_cast<uint8_t*>(CheckedMalloc(kStdBytes));
    if (!index->superIndex || !index->stdIndex) return false;
    std::memset(index->superIndex, 0, kSuperBytes);
    std::memset(index->stdIndex, 0, kStdBytes);
  }
  static const uint8_t kZeros[4096] = {};
  // Writes HeaderSize() zero bytes in blocks of up to 4096, so the first chunk starts right behind
  // the space the header will fill.
  for (int64_t left = HeaderSize(); left > 0; left -= static_cast<int64_t>(sizeof kZeros)) {
    if (!Put(kZeros, left < static_cast<int64_t>(sizeof kZeros) ? static_cast<uint64_t>(left) : sizeof kZeros)) {
      return false;
    }
  }
  started_ = true;
  return true;
}

bool LAviWriter::StartPart() {
  uint8_t record[12];
  // Records the part that ends here: where its RIFF size field lies, and its size without the 8
  // bytes of id and size. The first record is always the first part, which BuildHeader relies on.
  StoreLE64(record, static_cast<uint64_t>(riffStart_ + 4));
  StoreLE32(record + 8, static_cast<uint32_t>(position - riffStart_ - 8));
  if (!AppendBytes(&parts_, record, sizeof record)) {
    writeFailed_ = true;
    return false;
  }
  riffStart_ = position;
  uint8_t head[24];
  StoreLE32(head, FourCC("RIFF"));
  // This size and the list size at offset 16 stay 0 until Finish fills them in from parts_.
  StoreLE32(head + 4, 0);
  StoreLE32(head + 8, FourCC("AVIX"));
  StoreLE32(head + 12, FourCC("LIST"));
  StoreLE32(head + 16, 0);
  StoreLE32(head + 20, FourCC("movi"));
  return Put(head, sizeof head);
}

bool LAviWriter::WriteIdx1() {
  // Kept for Finish, which subtracts it to find the end of the first movi list. Entries are 16
  // bytes, so the chunk needs no pad byte.
  idx1Size_ = 8 + static_cast<int64_t>(idx1_.length);
  bool written = PutChunk(FourCC("idx1"), idx1_.data, static_cast<uint32_t>(idx1_.length));
  idx1_.Clear();
  return written;
}

// Writes the collected entries of one stream as an index chunk at the current position and adds
// that chunk to the super index. The caller makes sure superCount is below kSuperEntries.
bool LAviWriter::FlushIndex(int stream) {
  LAviStreamIndex& index = stream == 0 ? video : audio;
  if (index.stdCount == 0) return true;
  int64_t at = position;
  // 24 bytes of index header after the chunk header, then 8 per entry; a full index of 15000
  // entries gives 120024.
  uint32_t cb = 8 * index.stdCount + 24;
  uint8_t head[32];
  StoreLE32(head, FourCC(stream == 0 ? "ix00" : "ix01"));
  StoreLE32(head + 4, cb);
  StoreIndexHeader(head + 8, 2, 1, index.stdCount, stream == 0 ? kVideoChunkId : kAudioChunkId);
  StoreLE64(head + 20, static_cast<uint64_t>(index.stdBase));
  StoreLE32(head + 28, 0);
  bool written = Put(head, sizeof head) && Put(index.stdIndex, 8ull * index.stdCount);
  uint8_t offset[8];
  StoreLE64(offset, static_cast<uint64_t>(at));
  // Remembered because Finish renames these chunks when the file stays in legacy form.
  bool recorded = AppendBytes(&indexChunks_, offset, 8);

  // The duration is in the stream's own ticks: frames for video, blocks for fixed-rate audio,
  // chunks for other audio.
  uint32_t duration = index.stdCount;
  if (stream == 1) {
    if (audioFixedRate) {
      uint32_t blockAlign = AudioField(12);
      duration = blockAlign ? Cap32(index.stdBytes / blockAlign) : Cap32(audioLength_);
    }
    totalAudioBytes += static_cast<int64_t>(index.stdBytes);
    audioLength_ = 0;
  }
  uint8_t* entry = index.superIndex + 16 * index.superCount;
  StoreLE64(entry, static_cast<uint64_t>(at));
  // The super index counts the whole chunk, its 8-byte header included.
  StoreLE32(entry + 8, cb + 8);
  StoreLE32(entry + 12, duration);
  index.superCount++;
  index.stdCount = 0;
  index.stdBytes = 0;
  return written && recorded;
}

// Flushes both streams together. When either super index reaches its 1000 entries the file becomes
// full and the result is false, even though the index chunks were written; this keeps FlushIndex
// from storing past the end of the super index.
bool LAviWriter::FlushIndexes() {
  if (full) return false;
  bool written = FlushIndex(0);
  if (hasAudio) written = FlushIndex(1) && written;
  if (video.superCount >= LAviStreamIndex::kSuperEntries || audio.superCount >= LAviStreamIndex::kSuperEntries) {
    full = true;
  }
  return written && !full;
}

bool LAviWriter::AddIndexEntry(int stream, uint32_t n, bool key) {
  LAviStreamIndex& index = stream == 0 ? video : audio;
  // A flush writes chunks and so moves position; the base and the offset are therefore taken only
  // afterwards.
  if (index.stdCount == LAviStreamIndex::kStdEntries && !FlushIndexes()) return false;
  if (index.stdCount == 0) index.stdBase = position;
  // Offsets point at the chunk's data, 8 bytes past its header; the first entry of an index thus
  // has offset 8.
  int64_t offset = position - index.stdBase + 8;
  // Offsets are 32 bits, so an index cannot reach further than 4 GB from its base. A new one then
  // starts at this chunk.
  if (offset > 0xFFFFFFFF) {
    if (!FlushIndexes()) return false;
    index.stdBase = position;
    offset = 8;
  }
  uint8_t* entry = index.stdIndex + 8 * index.stdCount;
  StoreLE32(entry, static_cast<uint32_t>(offset));
  StoreLE32(entry + 4, stream == 0 && !key ? n | kNotKeyBit : n);
  index.stdCount++;
  index.stdBytes += n;
  if (legacy) {
    uint8_t record[kIdx1EntrySize];
    StoreLE32(record, stream == 0 ? kVideoChunkId : kAudioChunkId);
    StoreLE32(record + 4, key || stream == 1 ? kKeyFrameFlag : 0);
    // idx1 points at the chunk header, counted from the start of the file, unlike the standard
    // index, which points at the data.
    StoreLE32(record + 8, static_cast<uint32_t>(position));
    StoreLE32(record + 12, n);
    if (!AppendBytes(&idx1_, record, sizeof record)) {
      writeFailed_ = true;
      return false;
    }
  }
  if (stream == 0) frameCount++;
  else audioChunkCount++;
  return true;
}

bool LAviWriter::WriteChunk(int stream, const void* data, uint32_t n, bool key) {
  // Must precede PutChunk: the entry is made from position, which still has to be the start of
  // this chunk.
  if (!AddIndexEntry(stream, n, key)) return false;
  if (!PutChunk(stream == 0 ? kVideoChunkId : kAudioChunkId, data, n)) return false;
  LAviStreamIndex& index = stream == 0 ? video : audio;
  // The padded size with header: 5 bytes of data count as 14. The largest becomes the suggested
  // buffer size in the stream header.
  uint32_t size = Even(n) + 8;
  if (size > index.maxChunk) index.maxChunk = size;
  return true;
}

bool LAviWriter::WriteVideo(const LContainerSample* s) {
  int64_t frame = s->time;
  // When the sample's time base equals the stream's, its time already is the frame number.
  // Otherwise it is converted: time 100 in units of 1/1000 s at 30 frames per second gives frame
  // 3.
  if (static_cast<int64_t>(s->num) != timeScale || static_cast<int64_t>(s->den) != timeRate) {
    frame = RescaleRounded(s->time, static_cast<int64_t>(s->num) * timeRate,
                           static_cast<int64_t>(timeScale) * s->den, kRoundNearest);
  }
  // Empty frames fill gaps in the time stamps, so every frame keeps its time.
  while (frameCount < frame) {
    if (!WriteChunk(0, nullptr, 0, false)) return false;
  }
  // A frame number already passed adds no fillers; the sample simply takes the next place.
  return WriteChunk(0, s->data, static_cast<uint32_t>(s->size), (s->flags & kContainerSampleKey) != 0);
}

bool LAviWriter::WriteAudio(const LContainerSample* s) {
  int64_t samples = RescaleRounded(s->time, static_cast<int64_t>(s->num) * AudioField(4), s->den, kRoundTowardZero);
  audioLength_ = samples > 0 ? static_cast<uint64_t>(samples) : 0;
  const auto* data = static_cast<const uint8_t*>(s->data);
  uint64_t left = static_cast<uint64_t>(s->size);
  uint32_t m = audioBlockSize;
  // Without a block size the sample stays whole, as compressed audio written frame by frame needs.
  if (m == 0) return WriteChunk(1, data, static_cast<uint32_t>(left), true);
  if (!pendingAudio_.Reserve(m + 1)) return false;
  // Completes the block left by earlier samples first, to keep the bytes in order. With blocks of
  // 1000, 300 bytes pending and a sample of 2500, 700 complete the block, one whole block follows
  // and 800 wait.
  if (pendingAudio_.length > 0) {
    uint64_t take = m - pendingAudio_.length < left ? m - pendingAudio_.length : left;
    std::memcpy(pendingAudio_.data + pendingAudio_.length, data, take);
    pendingAudio_.length += take;
    data += take;
    left -= take;
    if (pendingAudio_.length < m) return true;
    pendingAudio_.length = 0;
    if (!WriteChunk(1, pendingAudio_.data, m, true)) return false;
  }
  for (; left >= m; data += m, left -= m) {
    if (!WriteChunk(1, data, m, true)) return false;
  }
  // Fewer than m bytes are left here, so they fit the reserved buffer; they wait for the next
  // sample or for Finish.
  std::memcpy(pendingAudio_.data, data, left);
  pendingAudio_.length = left;
  return true;
}

bool LAviWriter::WriteSample(const LContainerSample* sample, int stream) {
  if (!sample || !output_ || !ready || !started_) return false;
  if (stream != 0 && !(stream == 1 && hasAudio)) return false;
  if (sample->size == 0) return true;
  if (sample->size < 0 || sample->size > kMaxSampleSize || !sample->data) return false;
  std::unique_lock<std::mutex> hold(lock_, std::defer_lock);
  // Two streams may be fed from different threads while sharing position and the indexes. A file
  // with video alone takes no lock, so its samples must come from one thread at a time.
  if (hasAudio) hold.lock();
  if (full || writeFailed_) return false;
  if (legacy) {
    // Checks whether the idx1 chunk, with its 8-byte header, would still end within the limit if
    // written now.
    if (position + static_cast<int64_t>(idx1_.length) + 8 > kLegacyLimit) {
      if (!WriteIdx1()) return false;
      // The change is final: later chunks get no idx1 entries, and the super index becomes the
      // file's index. Entries not yet flushed carry over into the next part, as their base is an
      // absolute file offset.
      legacy = false;
      if (!StartPart()) return false;
    }
  } else if (position - riffStart_ >= kPartLimit) {
    if (!StartPart()) return false;
  }
  return stream == 0 ? WriteVideo(sample) : WriteAudio(sample);
}

// Fills a buffer of HeaderSize() bytes that the caller has zeroed; fields not stored here stay 0.
// The last 12 bytes, the movi list header, are left to Finish.
void LAviWriter::BuildHeader(uint8_t* h) const {
  const int64_t size = HeaderSize();
  const uint32_t videoStrf = Even(strfSize_);
  const auto* bitmap = reinterpret_cast<const uint8_t*>(videoFormat_.data);
  const int32_t width = static_cast<int32_t>(LoadLE32(bitmap + 4));
  const int32_t height = static_cast<int32_t>(LoadLE32(bitmap + 8));
  const uint32_t firstPart = LoadLE32(reinterpret_cast<const uint8_t*>(parts_.data) + 8);

  StoreLE32(h, FourCC("RIFF"));
  StoreLE32(h + 4, firstPart);
  StoreLE32(h + 8, FourCC("AVI "));
  StoreLE32(h + 12, FourCC("LIST"));
  // The hdrl list runs from offset 20 to the movi list header: the size less 20 bytes in front and
  // 12 behind.
  StoreLE32(h + 16, static_cast<uint32_t>(size - 32));
  StoreLE32(h + 20, FourCC("hdrl"));

  uint8_t* avih = h + 24;
  StoreLE32(avih, FourCC("avih"));
  StoreLE32(avih + 4, 56);
  // From 100-ns units to microseconds: 333333 gives 33333.
  StoreLE32(avih + 8, static_cast<uint32_t>(frameDuration / 10));
  StoreLE32(avih + 16, 2);  // padding granularity
  StoreLE32(avih + 20, kMainHeaderFlags);
  StoreLE32(avih + 32, hasAudio ? 2 : 1);
  StoreLE32(avih + 36, 1048576);
  StoreLE32(avih + 40, width < 0 ? 0 : static_cast<uint32_t>(width));
  // A negative height marks a top-down picture; the main header takes its absolute value. The
  // 64-bit step avoids overflow for the lowest 32-bit value.
  StoreLE32(avih + 44, static_cast<uint32_t>(height < 0 ? -static_cast<int64_t>(height) : height));

  // In a legacy file the space of the super index is declared as filler, so the layout stays the
  // same in both forms.
  const uint32_t indexId = FourCC(legacy ? "JUNK" : "indx");
  uint8_t* strl = h + 88;
  StoreLE32(strl, FourCC("LIST"));
  StoreLE32(strl + 4, static_cast<uint32_t>(kStreamListFixed + videoStrf));
  StoreLE32(strl + 8, FourCC("strl"));
  uint8_t* strh = strl + 12;
  StoreLE32(strh, FourCC("strh"));
  StoreLE32(strh + 4, 56);
  StoreLE32(strh + 8, FourCC("vids"));
  StoreLE32(strh + 12, LoadLE32(bitmap + 16));  // the codec's four-character code
  StoreLE32(strh + 28, timeScale);
  StoreLE32(strh + 32, timeRate);
  StoreLE32(strh + 40, Cap32(static_cast<uint64_t>(frameCount)));
  StoreLE32(strh + 44, video.maxChunk);
  uint8_t* strf = strh + 64;
  StoreLE32(strf, FourCC("strf"));
  // The true size is stored, while the positions that follow use the padded one.
  StoreLE32(strf + 4, strfSize_);
  std::memcpy(strf + 8, bitmap, strfSize_);
  uint8_t* indx = strf + 8 + videoStrf;
  StoreLE32(indx, indexId);
  StoreLE32(indx + 4, kSuperIndexChunkSize);
  StoreIndexHeader(indx + 8, 4, 0, video.superCount, kVideoChunkId);
  // Entries begin 32 bytes into the chunk: 8 of chunk header, 12 of index header and 12 reserved.
  std::memcpy(indx + 32, video.superIndex, 16 * LAviStreamIndex::kSuperEntries);
  if (!hasAudio) return;

  const uint32_t audioStrf = Even(kWaveFormatExSize + audioCbSize_);
  strl = indx + 8 + kSuperIndexChunkSize;
  StoreLE32(strl, FourCC("LIST"));
  StoreLE32(strl + 4, static_cast<uint32_t>(kStreamListFixed + audioStrf));
  StoreLE32(strl + 8, FourCC("strl"));
  strh = strl + 12;
  StoreLE32(strh, FourCC("strh"));
  StoreLE32(strh + 4, 56);
  StoreLE32(strh + 8, FourCC("auds"));
  const uint32_t blockAlign = AudioField(12);
  if (audioFixedRate) {
    // Rate divided by scale gives blocks per second: 16-bit stereo at 48000 Hz stores 4 and
    // 192000, so 48000.
    StoreLE32(strh + 28, blockAlign);
    StoreLE32(strh + 32, AudioField(8));
    // totalAudioBytes grows only when an index is flushed, so the last flush must come before
    // this.
    StoreLE32(strh + 40, blockAlign ? Cap32(static_cast<uint64_t>(totalAudioBytes) / blockAlign) : 0);
    StoreLE32(strh + 52, blockAlign);
  } else {
    int64_t rate = compressedSampleRate > 0 ? compressedSampleRate : 0;
    int64_t frameSamples = rate < 32000 ? 576 : 1152;
    // One chunk counts as one frame of 576 or 1152 samples, reduced to lowest terms: at 48000 Hz
    // the divisor is 384, giving 3 / 125, or 24 ms per chunk.
    int64_t g = rate ? std::gcd(frameSamples, rate) : 0;
    StoreLE32(strh + 28, g ? static_cast<uint32_t>(frameSamples / g) : 1);
    StoreLE32(strh + 32, g ? static_cast<uint32_t>(rate / g) : 15);
    StoreLE32(strh + 40, Cap32(static_cast<uint64_t>(audioChunkCount)));
    StoreLE32(strh + 48, 0xFFFFFFFFu);  // quality unknown
  }
  StoreLE32(strh + 44, audio.maxChunk);
  strf = strh + 64;
  StoreLE32(strf, FourCC("strf"));
  StoreLE32(strf + 4, kWaveFormatExSize + audioCbSize_);
  std::memcpy(strf + 8, audioFormat_.data, kWaveFormatExSize + audioCbSize_);
  // Changes the block alignment in the header's copy only; audioFormat_ keeps the owner's value.
  if (!audioFixedRate) StoreLE16(strf + 8 + 12, 1152);
  indx = strf + 8 + audioStrf;
  StoreLE32(indx, indexId);
  StoreLE32(indx + 4, kSuperIndexChunkSize);
  StoreIndexHeader(indx + 8, 4, 0, audio.superCount, kAudioChunkId);
  std::memcpy(indx + 32, audio.superIndex, 16 * LAviStreamIndex::kSuperEntries);
}

// Completes the file and gives up the output, after which further calls return true at once.
// Before a successful Begin it returns false and keeps the output.
bool LAviWriter::Finish() {
  if (!output_) return true;
  if (!started_ || !ready) return false;
  {
    std::unique_lock<std::mutex> hold(lock_, std::defer_lock);
    if (hasAudio) hold.lock();
    // The last partial audio block is audio too.
    if (pendingAudio_.length > 0 && !full) {
      uint32_t n = static_cast<uint32_t>(pendingAudio_.length);
      // Only the length is reset; the bytes remain in the buffer for the write that follows.
      pendingAudio_.length = 0;
      WriteChunk(1, pendingAudio_.data, n, true);
    }
    // Comes before idx1, because the index chunks belong inside the movi list and idx1 follows it.
    FlushIndexes();
    if (legacy) WriteIdx1();
  }
  int64_t end = position;
  uint8_t record[12];
  StoreLE64(record, static_cast<uint64_t>(riffStart_ + 4));
  StoreLE32(record + 8, static_cast<uint32_t>(end - riffStart_ - 8));
  bool failed = !AppendBytes(&parts_, record, sizeof record);

  // A single-part file is read as AVI 1.0: its standard index chunks become filler.
  if (legacy) {
    uint8_t junk[4];
    StoreLE32(junk, FourCC("JUNK"));
    for (uint64_t i = 0; i + 8 <= indexChunks_.length; i += 8) {
      int64_t at = static_cast<int64_t>(LoadLE64(reinterpret_cast<const uint8_t*>(indexChunks_.data) + i));
      if (!SeekTo(at) || !Put(junk, 4)) failed = true;
    }
  }

  int64_t size = HeaderSize();
  auto* header = static_cast<uint8_t*>(CheckedMalloc(static_cast<uint64_t>(size)));
  // BuildHeader reads the first record of parts_, so it must not run when appending a record
  // failed.
  if (header && !failed) {
    std::memset(header, 0, static_cast<size_t>(size));
    BuildHeader(header);
    // With a 16256-byte header, a first part ending at 100000 and an idx1 chunk of 1608 bytes, the
    // RIFF size is 99992 and the list size 82140: from offset 16252 it reaches 98392, where idx1
    // starts.
    uint32_t firstPart = LoadLE32(header + 4);
    // The first part's movi list ends where its idx1 chunk begins.
    StoreLE32(header + size - 8, static_cast<uint32_t>(firstPart - size + 12 - idx1Size_));
    StoreLE32(header + size - 12, FourCC("LIST"));
    StoreLE32(header + size - 4, FourCC("movi"));
    if (!SeekTo(0) || !Put(header, static_cast<uint64_t>(size))) failed = true;
  } else {
    failed = true;
  }
  CheckedFree(header);
  // Starts at the second record, as the first part's sizes are in the header just written.
  for (uint64_t i = 12; i + 12 <= parts_.length; i += 12) {
    const auto* part = reinterpret_cast<const uint8_t*>(parts_.data) + i;
    int64_t at = static_cast<int64_t>(LoadLE64(part));
    uint32_t riffSize = LoadLE32(part + 8);
    uint8_t value[4];
    StoreLE32(value, riffSize);
    if (!SeekTo(at) || !Put(value, 4)) failed = true;
    // The movi list lacks the 12 bytes of "AVIX", "LIST" and its own size field; that field lies
    // 12 bytes after the RIFF size.
    StoreLE32(value, riffSize - 12);
    if (!SeekTo(at + 12) || !Put(value, 4)) failed = true;
  }
  SeekTo(end);
  // The patches above advanced position through Put, so it is set back to the file's length.
  position = end;
  output_->Release();
  output_ = nullptr;
  return !failed && !writeFailed_;
}

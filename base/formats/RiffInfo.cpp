/*
 * Keeps tags as a linked list between the file and a map of names and texts. Reading walks each
 * RIFF part and fills the list. Writing first builds every new chunk in memory, with one record
 * per chunk telling whether it is already in the file, and only then changes the file in passes:
 * blank, merge, place, append. The passes must run in that order, since each works on the filler
 * the one before it left, and the size field of the last RIFF part is corrected after the file has
 * its final length.
 */
#include "base/formats/RiffInfo.h"

#include <cstring>
#include <new>

#include "base/bytes/ByteAppend.h"
#include "base/bytes/ByteOrder.h"
#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "platform/CodePage.h"

namespace {

constexpr uint32_t kJunk = FourCC("JUNK");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kInfo = FourCC("INFO");
constexpr uint32_t kCset = FourCC("CSET");
// The largest even value a 32-bit size field can hold.
constexpr uint32_t kMaxRiffSize = 0xFFFFFFFE;

uint64_t Even(uint64_t n) { return n + (n & 1); }

// The text in the code page; false when a character had to be replaced.
bool ToCodePage(uint32_t codePage, const char16_t* text, LStringA* out) {
  out->Clear();
  int needed = PlatformWideToMultiByte(codePage, text, -1, nullptr, 0, nullptr);
  // The length of -1 makes the count include the terminator, so 1 means an empty text, which
  // succeeds with an empty result, and 0 or less means the conversion failed.
  if (needed <= 1) return needed == 1;
  if (!out->Reserve(static_cast<uint64_t>(needed))) return false;
  bool replaced = false;
  int written = PlatformWideToMultiByte(codePage, text, -1, out->data, needed, &replaced);
  if (written <= 0) return false;
  out->length = std::strlen(out->data);
  return !replaced;
}

}  // namespace

LRiffInfoTags::LRiffInfoTags(LFileHandle file, uint32_t formType) : file(file), walker(file, formType) {}

LRiffInfoTags::~LRiffInfoTags() { FreeTags(); }

void LRiffInfoTags::FreeTags() {
  while (tags) {
    LRiffInfoTag* next = tags->next;
    // The tag was built with placement new in a CheckedMalloc block, so its destructor has to be
    // called by hand to release the text before the block is freed.
    tags->~LRiffInfoTag();
    CheckedFree(tags);
    tags = next;
  }
  infoSize = 4;
}

void LRiffInfoTags::TagNameForChunkId(uint32_t id, char16_t name[260]) const {
  // The first character is the lowest byte of the id, matching the little-endian load of the
  // header.
  for (int i = 0; i < 4; i++) name[i] = static_cast<char16_t>((id >> (8 * i)) & 0xFF);
  name[4] = 0;
}

bool LRiffInfoTags::AllWritten() const {
  for (int i = 0; i < chunkCount_; i++) {
    if (!chunks_[i].written) return false;
  }
  return csetWritten && infoWritten;
}

void LRiffInfoTags::AddTag(const char16_t* name, const LStringA& text) {
  if (!name || ChunkIdForTag(name) == kRiffNotATag) return;
  void* block = CheckedMalloc(sizeof(LRiffInfoTag));
  if (!block) return;
  auto* tag = new (block) LRiffInfoTag;
  uint64_t n = 0;
  // Stopping at 259 leaves the last element of the zero-filled array as the terminator; a longer
  // name is cut.
  for (; name[n] && n < 259; n++) tag->name[n] = name[n];
  tag->text.Assign(text.c_str());
  // Tags go in at the head, so the list, and with it the written INFO list, runs in the reverse of
  // the order in which they were added.
  tag->next = tags;
  tags = tag;
  // The stored size counts the terminator and the pad byte: a text of 4 bytes takes 8 + Even(5) =
  // 14.
  infoSize += static_cast<int64_t>(8 + Even(tag->text.length + 1));
}

bool LRiffInfoTags::GetTagText(const char16_t* name, LStringW* out) const {
  for (const LRiffInfoTag* tag = tags; tag; tag = tag->next) {
    uint64_t i = 0;
    while (name[i] && tag->name[i] == name[i]) i++;
    // The names match only if both ended at the same place; a name that is merely the beginning of
    // the other is passed over.
    if (name[i] || tag->name[i]) continue;
    uint32_t codePage = hasCset ? csetCodePage
                        : IsValidUtf8(tag->text.c_str()) ? kRiffCodePageUtf8
                                                         : kRiffCodePageLatin1;
    out->SetFromCodePage(codePage, tag->text);
    return true;
  }
  return false;
}

bool LRiffInfoTags::ReadInfoList(uint32_t listSize) {
  uint8_t type[4];
  uint64_t done = 0;
  // A list of another type is not damage, so it counts as success and the caller steps over it.
  if (listSize < 4 || !PlatformReadFile(file, type, 4, &done) || done != 4 || LoadLE32(type) != kInfo) return true;
  uint64_t left = listSize - 4;
  while (left >= 8) {
    uint8_t header[8];
    if (!PlatformReadFile(file, header, 8, &done) || done != 8) return false;
    left -= 8;
    uint32_t size = LoadLE32(header + 4);
    // A tag that claims more than the list has left makes every later boundary unreliable, so
    // reading of this list ends here.
    if (size > left) return false;
    LStringA text;
    if (size > 0) {
      if (!text.Reserve(size + 1ull) || !PlatformReadFile(file, text.data, size, &done) || done != size) return false;
      // The size includes the terminator, so the last byte is forced to NUL and strlen cannot run
      // past the buffer. Anything after an earlier NUL is ignored: "Title" stored in 6 bytes gives
      // length 5.
      text.data[size - 1] = 0;
      text.length = std::strlen(text.data);
    }
    // The pad byte may be absent after the last tag, so the step is cut to what the list has left
    // and the subtraction below cannot wrap.
    uint64_t step = Even(size) < left ? Even(size) : left;
    if (step > size) PlatformSeekFile(file, static_cast<int64_t>(step - size), kSeekCurrent, nullptr);
    left -= step;

    char16_t name[260] = {};
    TagNameForChunkId(LoadLE32(header), name);
    // Whole arrays can be compared because both start zero-filled, which makes the unused tails
    // equal too.
    LRiffInfoTag* found = tags;
    while (found && std::memcmp(found->name, name, sizeof name) != 0) found = found->next;
    if (found) {
      // A repeated id keeps one tag whose text is the one read last, also across lists and RIFF
      // parts.
      found->text = static_cast<LStringA&&>(text);
    } else {
      void* block = CheckedMalloc(sizeof(LRiffInfoTag));
      if (!block) return false;
      auto* tag = new (block) LRiffInfoTag;
      std::memcpy(tag->name, name, sizeof name);
      tag->text = static_cast<LStringA&&>(text);
      tag->next = tags;
      tags = tag;
    }
  }
  return true;
}

bool LRiffInfoTags::ReadAll() {
  bool sound = true;
  walker.RefreshSize();
  if (!walker.Seek(0)) return false;
  while (walker.NextRiff()) {
    // The first chunk follows the 12 bytes of "RIFF", size and form type. Each round seeks to its
    // own computed offset, so the readers called below may leave the file pointer anywhere.
    for (int64_t at = walker.partStart + 12; at + 8 <= walker.partEnd;) {
      uint8_t header[8];
      if (!walker.Seek(at) || !walker.ReadHeader(header)) break;
      uint32_t id = LoadLE32(header);
      uint32_t size = walker.ClampSize(header);
      if (id == kCset && size == 8) {
        uint8_t data[8];
        uint64_t done = 0;
        if (PlatformReadFile(file, data, 8, &done) && done == 8) {
          csetCodePage = LoadLE16(data);
          hasCset = true;
        }
      } else if (id == kList) {
        // A damaged list only changes the result; the walk goes on, and later chunks are still
        // read.
        if (!ReadInfoList(size)) sound = false;
      } else if (ManagesChunk(id)) {
        ReadManagedChunk(id, size);
      }
      at += 8 + static_cast<int64_t>(Even(size));
    }
    if (!walker.Seek(walker.partEnd)) break;
  }
  return sound;
}

// Makes two walks over the map because the code page applies to all tags together and must be
// settled before the first text is converted for storing.
void LRiffInfoTags::PrepareTags(const LParamMapW& map) {
  FreeTags();
  writeCodePage = kRiffCodePageLatin1;
  auto wanted = [&](const LParamMapW::Node* node) {
    const char16_t* name = node->key.c_str();
    return *name && node->value && !node->value->IsEmpty() && WritesTag(name);
  };
  // One text that ISO-8859-1 cannot hold makes every tag UTF-8.
  LStringA text;
  for (const LParamMapW::Node* node = map.FirstNode(); node; node = LParamMapW::NextNode(node)) {
    if (wanted(node) && !ToCodePage(kRiffCodePageLatin1, node->value->c_str(), &text)) {
      writeCodePage = kRiffCodePageUtf8;
      break;
    }
  }
  for (const LParamMapW::Node* node = map.FirstNode(); node; node = LParamMapW::NextNode(node)) {
    if (!wanted(node)) continue;
    ToCodePage(writeCodePage, node->value->c_str(), &text);
    AddTag(node->key.c_str(), text);
    // The hook sees every wanted entry, including one whose name AddTag ignored for having no
    // chunk id, so a format can store such a text in a chunk of its own.
    OnTagPrepared(node->key.c_str(), text);
  }
  EndPreparation();
}

bool LRiffInfoTags::AddOwnChunk(uint32_t id, const void* data, uint32_t size) {
  return AppendRiffChunk(&own_, id, data, size);
}

bool LRiffInfoTags::AddChunk(uint8_t kind, uint32_t id, const void* data, uint32_t size) {
  if (chunkCount_ == kMaxChunks) return false;
  // The start must be taken before the append below moves the end of bytes_. The recorded size
  // covers header, data and pad, so 5 bytes of data give 14.
  chunks_[chunkCount_++] = {bytes_.length, static_cast<uint32_t>(8 + Even(size)), kind, false};
  return AppendRiffChunk(&bytes_, id, data, size);
}

bool LRiffInfoTags::BuildChunks() {
  bytes_.Clear();
  chunkCount_ = 0;
  bool built = true;
  // The list goes before CSET: some readers stop at the first chunk they
  // do not know after the index.
  infoWritten = !HasInfoToWrite();
  if (!infoWritten) {
    LStringA list;
    uint8_t type[4];
    StoreLE32(type, kInfo);
    bool failed = !AppendBytes(&list, type, 4);
    for (const LRiffInfoTag* tag = tags; tag; tag = tag->next) {
      uint32_t n = static_cast<uint32_t>(tag->text.length + 1);
      // The append stands before the "||" so that it runs for each tag even after a failure, while
      // the failure is still remembered.
      failed = !AppendRiffChunk(&list, ChunkIdForTag(tag->name), tag->text.c_str(), n) || failed;
    }
    built = !failed && AddChunk(1, kList, list.data, static_cast<uint32_t>(list.length)) && built;
  }
  // ISO-8859-1 text gets no CSET chunk, and the flag then counts as done at once.
  csetWritten = writeCodePage != kRiffCodePageUtf8;
  if (!csetWritten) {
    std::memset(csetData, 0, sizeof csetData);
    StoreLE16(csetData, static_cast<uint16_t>(writeCodePage));
    built = AddChunk(0, kCset, csetData, sizeof csetData) && built;
  }
  // Splits the format's chunks again at their padded sizes, giving each its own record so that
  // they can be placed in different fillers.
  for (uint64_t at = 0; at + 8 <= own_.length;) {
    const auto* p = reinterpret_cast<const uint8_t*>(own_.data) + at;
    uint32_t size = LoadLE32(p + 4);
    built = AddChunk(2, LoadLE32(p), p + 8, size) && built;
    at += 8 + Even(size);
  }
  return built;
}

void LRiffInfoTags::MarkWritten(Chunk* chunk) {
  chunk->written = true;
  if (chunk->kind == 0) csetWritten = true;
  if (chunk->kind == 1) infoWritten = true;
}

bool LRiffInfoTags::WriteAt(int64_t at, const void* bytes, uint64_t n) {
  uint64_t done = 0;
  if (PlatformWriteFileAt(file, bytes, n, static_cast<uint64_t>(at), &done) && done == n) return true;
  PlatformSeekFile(file, 0, kSeekEnd, nullptr);
  return false;
}

// Only a LIST whose type is INFO may be blanked. Other lists can hold the media data itself, so
// the type is read from the file before deciding.
bool LRiffInfoTags::IsManaged(int64_t at, uint32_t id, uint32_t size) {
  if (id == kCset) return true;
  if (id == kList) {
    uint8_t type[4];
    uint64_t done = 0;
    return size >= 4 && PlatformReadFileAt(file, type, 4, static_cast<uint64_t>(at + 8), &done) && done == 4 &&
           LoadLE32(type) == kInfo;
  }
  return ManagesChunk(id);
}

bool LRiffInfoTags::BlankPass() {
  static const uint8_t kZeros[1024] = {};
  bool found = false;
  lastPart_ = -1;
  if (!walker.Seek(0)) return false;
  while (walker.NextRiff()) {
    found = true;
    lastPart_ = walker.partStart;
    for (int64_t at = walker.partStart + 12; at + 8 <= walker.partEnd;) {
      uint8_t header[8];
      if (!walker.Seek(at) || !walker.ReadHeader(header)) break;
      uint32_t size = walker.ClampSize(header);
      uint64_t padded = Even(size);
      if (IsManaged(at, LoadLE32(header), size)) {
        // An odd-sized last chunk may lack its pad byte, and zeroing must not lengthen the file:
        // with 5 bytes left after the header, padded is 6 but span stays 5.
        uint64_t room = walker.fileSize - static_cast<uint64_t>(at) - 8;
        uint64_t span = padded < room ? padded : room;
        uint8_t junk[8];
        StoreLE32(junk, kJunk);
        StoreLE32(junk + 4, static_cast<uint32_t>(span));
        // The header changes before the data is zeroed, so if writing stops midway the chunk is
        // already valid filler of the right length.
        if (!WriteAt(at, junk, 8)) return false;
        for (uint64_t done = 0; done < span; done += sizeof kZeros) {
          uint64_t piece = span - done < sizeof kZeros ? span - done : sizeof kZeros;
          if (!WriteAt(at + 8 + static_cast<int64_t>(done), kZeros, piece)) return false;
        }
      }
      at += 8 + static_cast<int64_t>(padded);
    }
    if (!walker.Seek(walker.partEnd)) break;
  }
  return found;
}

bool LRiffInfoTags::MergePass() {
  if (!walker.Seek(0)) return false;
  while (walker.NextRiff()) {
    int64_t junk = -1;
    uint64_t junkSize = 0;
    for (int64_t at = walker.partStart + 12; at + 8 <= walker.partEnd;) {
      uint8_t header[8];
      if (!walker.Seek(at) || !walker.ReadHeader(header)) break;
      uint64_t padded = Even(walker.ClampSize(header));
      if (LoadLE32(header) != kJunk) {
        // Any other chunk ends the run, since only fillers that touch can become one.
        junk = -1;
      } else if (junk < 0) {
        junk = at;
        junkSize = padded;
      } else if (junkSize + 8 + padded <= 0xFFFFFFFFu) {
        // The swallowed filler's 8-byte header becomes data of the first: fillers of 10 and 20
        // bytes merge into 10 + 8 + 20 = 38. Only the first one's size field is rewritten, and the
        // walk still steps by the old headers.
        junkSize += 8 + padded;
        uint8_t size[4];
        StoreLE32(size, static_cast<uint32_t>(junkSize));
        if (!WriteAt(junk + 4, size, 4)) return false;
      }
      at += 8 + static_cast<int64_t>(padded);
    }
    if (!walker.Seek(walker.partEnd)) break;
  }
  return true;
}

// Fills the filler at `at` (space bytes after its header) with the chunk.
// The rest of the filler gets its header first and the chunk's header comes
// last, so the file stays walkable whenever the writing stops.
bool LRiffInfoTags::PlaceInto(int64_t at, uint32_t space, Chunk* chunk) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(bytes_.data) + chunk->start;
  uint32_t data = chunk->bytes - 8;
  // The caller guarantees that the data fills the space exactly or that at least 8 bytes remain
  // for another header. A 30-byte chunk (22 of data) in a space of 100 leaves filler of 100 - 22 -
  // 8 = 70.
  if (data != space) {
    uint8_t junk[8];
    StoreLE32(junk, kJunk);
    StoreLE32(junk + 4, space - data - 8);
    if (!WriteAt(at + chunk->bytes, junk, 8)) return false;
  }
  if (!WriteAt(at + 8, bytes + 8, data) || !WriteAt(at, bytes, 8)) return false;
  MarkWritten(chunk);
  return true;
}

// 1 when everything was placed, 0 when chunks are left to append, -1 on a
// failed write.
int LRiffInfoTags::PlacementPass() {
  trailingJunk_ = -1;
  if (!walker.Seek(0)) return -1;
  while (walker.NextRiff()) {
    for (int64_t at = walker.partStart + 12; at + 8 <= walker.partEnd;) {
      uint8_t header[8];
      if (!walker.Seek(at) || !walker.ReadHeader(header)) break;
      uint64_t padded = Even(walker.ClampSize(header));
      bool reachesEnd = static_cast<uint64_t>(at) + 8 + padded >= walker.fileSize;
      if (LoadLE32(header) != kJunk) {
        at += 8 + static_cast<int64_t>(padded);
        continue;
      }
      // Once nothing is waiting, filler inside the file is left alone, but filler that reaches the
      // end is cut off to shorten the file.
      if (AllWritten()) {
        if (!reachesEnd) {
          at += 8 + static_cast<int64_t>(padded);
          continue;
        }
        if (!PlatformSetFileSize(file, static_cast<uint64_t>(at))) return -1;
        // CorrectRiffSize computes from the walker's file size, so that must be read again after
        // the cut.
        walker.RefreshSize();
        return CorrectRiffSize(walker.partStart) ? 1 : -1;
      }
      // An exact fit is preferred because it leaves no filler behind. Otherwise the whole chunk,
      // header included, must fit into the filler's data: a space of 100 takes 100 bytes of data
      // or at most 92, because 94 would leave no room for the next header.
      Chunk* fit = nullptr;
      for (int i = 0; i < chunkCount_ && !fit; i++) {
        if (!chunks_[i].written && chunks_[i].bytes - 8 == padded) fit = &chunks_[i];
      }
      for (int i = 0; i < chunkCount_ && !fit; i++) {
        if (!chunks_[i].written && chunks_[i].bytes <= padded) fit = &chunks_[i];
      }
      if (fit) {
        if (!PlaceInto(at, static_cast<uint32_t>(padded), fit)) return -1;
        at += fit->bytes;  // the rest of the filler, if any, is walked next
        continue;
      }
      if (reachesEnd) {
        // Remembered so that Append can start at this offset instead of leaving unusable filler in
        // front of the new chunks.
        trailingJunk_ = at;
        return 0;
      }
      at += 8 + static_cast<int64_t>(padded);
    }
    if (!walker.Seek(walker.partEnd)) break;
  }
  // Reached when no filler ends the file, so its length stands and only the size field of the last
  // part needs setting.
  if (AllWritten()) return CorrectRiffSize(lastPart_) ? 1 : -1;
  return 0;
}

bool LRiffInfoTags::Append() {
  // Filler at the very end that nothing fitted into is given up for the appended chunks.
  if (trailingJunk_ >= 0) {
    if (!PlatformSetFileSize(file, static_cast<uint64_t>(trailingJunk_))) return false;
    walker.RefreshSize();
  }
  int64_t at = static_cast<int64_t>(walker.fileSize);
  for (int i = 0; i < chunkCount_; i++) {
    Chunk& chunk = chunks_[i];
    // Chunks that found filler are skipped; the others follow one another in the order they were
    // built.
    if (chunk.written) continue;
    if (!WriteAt(at, bytes_.data + chunk.start, chunk.bytes)) return false;
    at += chunk.bytes;
    MarkWritten(&chunk);
  }
  // The appended bytes must show in the file size before the RIFF size is corrected from it.
  walker.RefreshSize();
  return true;
}

bool LRiffInfoTags::CorrectRiffSize(int64_t partStart) {
  if (partStart < 0) return false;
  uint8_t header[12];
  uint64_t done = 0;
  if (!PlatformReadFileAt(file, header, 12, static_cast<uint64_t>(partStart), &done) || done != 12) return false;
  if (LoadLE32(header) != walker.outerId || LoadLE32(header + 8) != walker.formType) return false;
  // Everything from the part to the end of the file is counted as its content, which takes in
  // appended chunks: a part at 0 in a 1000-byte file gets 992. This is right only for the last
  // part.
  uint64_t size = walker.fileSize - static_cast<uint64_t>(partStart) - 8;
  StoreLE32(header + 4, static_cast<uint32_t>(size < kMaxRiffSize ? size : kMaxRiffSize));
  return WriteAt(partStart, header, 12);
}

bool LRiffInfoTags::WriteAll(const LParamMapW& map) {
  walker.RefreshSize();
  PrepareTags(map);
  // Chunks are complete in memory before the first write, so running out of memory or of chunk
  // records leaves the file as it was.
  if (!BuildChunks()) return false;
  // Nothing is written to a file that holds no RIFF part of the form.
  if (!BlankPass() || !MergePass()) return false;
  int placed = PlacementPass();
  if (placed < 0) return false;
  // A result of 0 means chunks are still waiting. They are appended first and the size corrected
  // afterwards, whereas a result of 1 means the placement pass has already corrected it.
  if (placed == 0 && (!Append() || !CorrectRiffSize(lastPart_))) return false;
  PlatformFlushFile(file);
  return AllWritten();
}

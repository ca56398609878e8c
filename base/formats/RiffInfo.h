// LRiffInfoTags: reads the INFO tags (title, artist, ...) of RIFF files
// such as AVI and WAV, and rewrites them in place in a finished file: old
// tag chunks become "JUNK" filler, neighbouring filler is merged, the new
// chunks go into filler where they fit and the rest is appended. A format
// subclass says which tag names map to which chunk ids.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/formats/RiffChunkWalker.h"
#include "base/text/Strings.h"

// The chunk id of a name that is no tag of the format (four spaces).
inline constexpr uint32_t kRiffNotATag = 0x20202020;
inline constexpr uint32_t kRiffCodePageLatin1 = 28591;
inline constexpr uint32_t kRiffCodePageUtf8 = 65001;

struct LRiffInfoTag {
  LRiffInfoTag* next = nullptr;
  char16_t name[260] = {};
  LStringA text;  // bytes in the file's code page
};

class LRiffInfoTags {
 public:
  // The handle needs read access for ReadAll and write access for WriteAll;
  // the caller keeps it.
  LRiffInfoTags(LFileHandle file, uint32_t formType);
  virtual ~LRiffInfoTags();
  LRiffInfoTags(const LRiffInfoTags&) = delete;
  LRiffInfoTags& operator=(const LRiffInfoTags&) = delete;

  // Reads the tags and the code page of every RIFF part. False when an
  // INFO list is damaged (what was read before stays).
  bool ReadAll();
  // The tag's text converted from the file's code page: the one a "CSET"
  // chunk names, else UTF-8 when the bytes are UTF-8, else ISO-8859-1.
  bool GetTagText(const char16_t* name, LStringW* out) const;
  // Adds a tag with text in the write code page; ignored for names that
  // are no tag of the format.
  void AddTag(const char16_t* name, const LStringA& text);
  // Replaces the file's tags by those of the map (tag name -> text) in
  // place; true when every chunk was written.
  bool WriteAll(const LParamMapW& tags);

  LFileHandle file;
  LRiffChunkWalker walker;
  int64_t infoSize = 4;  // the INFO list's size field: "INFO" and the tags
  bool hasCset = false;
  uint16_t csetCodePage = 0;
  LRiffInfoTag* tags = nullptr;
  uint8_t csetData[8] = {};
  uint32_t writeCodePage = kRiffCodePageLatin1;
  bool csetWritten = false;
  bool infoWritten = false;

 protected:
  // The format's chunk id for a tag name, or kRiffNotATag.
  virtual uint32_t ChunkIdForTag(const char16_t* name) const = 0;
  // The tag name stored for an INFO chunk id; by default its four characters.
  virtual void TagNameForChunkId(uint32_t id, char16_t name[260]) const;
  // Whether a tag of the map is to be written at all.
  virtual bool WritesTag(const char16_t* name) const { return true; }
  // Each prepared tag, converted to the write code page.
  virtual void OnTagPrepared(const char16_t* name, const LStringA& text) {}
  // Top-level chunks the format manages besides CSET and the INFO list:
  // read by ReadManagedChunk (positioned at the data) and replaced on
  // writing by what the format adds with AddOwnChunk in EndPreparation.
  virtual bool ManagesChunk(uint32_t id) const { return false; }
  virtual void ReadManagedChunk(uint32_t id, uint32_t size) {}
  virtual void EndPreparation() {}
  // Whether there is an INFO list to write.
  virtual bool HasInfoToWrite() const { return tags != nullptr; }
  // Whether every chunk to write has been written.
  virtual bool AllWritten() const;

  bool AddOwnChunk(uint32_t id, const void* data, uint32_t size);

 private:
  // A whole chunk still to write (id, size, data, pad) inside bytes_.
  struct Chunk {
    uint64_t start;
    uint32_t bytes;
    uint8_t kind;  // 0 CSET, 1 INFO list, 2 the format's own
    bool written;
  };
  static constexpr int kMaxChunks = 16;

  void FreeTags();
  void PrepareTags(const LParamMapW& map);
  bool ReadInfoList(uint32_t listSize);
  bool BuildChunks();
  bool BlankPass();
  bool MergePass();
  int PlacementPass();
  bool PlaceInto(int64_t at, uint32_t space, Chunk* chunk);
  bool Append();
  bool CorrectRiffSize(int64_t partStart);
  bool WriteAt(int64_t at, const void* bytes, uint64_t n);
  bool IsManaged(int64_t at, uint32_t id, uint32_t size);
  void MarkWritten(Chunk* chunk);
  bool AddChunk(uint8_t kind, uint32_t id, const void* data, uint32_t size);

  LStringA own_;    // chunks the format added: id, size, data, pad
  LStringA bytes_;  // the chunks to write, whole, one after another
  Chunk chunks_[kMaxChunks] = {};
  int chunkCount_ = 0;
  int64_t lastPart_ = -1;      // start of the last RIFF part walked
  int64_t trailingJunk_ = -1;  // filler at the end of the file that nothing fitted
};

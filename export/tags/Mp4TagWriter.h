// LMp4TagWriter: puts the metadata boxes ("meta"/"ilst", "chpl", "Xtra")
// into the "moov"/"udta" of an existing MP4, M4V or MOV file. A box goes
// over its old copy and the "free" space next to it when that suffices, so
// only the movie box headers change; otherwise the file is rebuilt around
// the new box into a new file that replaces the old one, the chunk offsets
// following the moved media data.
#pragma once

#include <cstdint>
#include <string>

#include "export/tags/Mp4BoxWalk.h"
#include "export/tags/Mp4TagBoxes.h"

class LMp4SerialBox;
class LTagFile;
class LTagSet;

enum class LMp4TagMode { kItems, kChapters, kXtra };

class LMp4TagWriter {
 public:
  LMp4TagWriter(const char16_t* path, const LTagSet& set);

  // Items, then chapters when the marker count is not 0, then Xtra when
  // the set has Xtra entries. True when the items (or the chapters) went in.
  bool Write();

  int32_t markerCount = 0;
  LMp4TagMode mode = LMp4TagMode::kItems;

  // Reads the boxes of the current mode: false when "ftyp", "mdat" or
  // "moov" is missing at the top level.
  bool Scan();
  // The start or end of the box of the kind, else of the nearest enclosing
  // box of the mode's chain; 0 when none.
  uint64_t BoxStart(Mp4BoxKind kind) const;
  uint64_t BoxEnd(Mp4BoxKind kind) const;
  bool Has(Mp4BoxKind kind) const { return found_[kind].size != 0; }
  const LMp4BoxHeader& Found(Mp4BoxKind kind) const { return found_[kind]; }

  // Over the old box of the kind and free space next to it; false when the
  // box does not fit there (nothing written then).
  bool WriteInPlace(const LMp4SerialBox& box, Mp4BoxKind kind);
  // Instead of the old box (or at the end of "udta" for InsertBox, of
  // "moov" for a new "udta").
  bool ReplaceBox(const LMp4SerialBox& box, Mp4BoxKind kind);
  bool InsertBox(const LMp4SerialBox& box);
  bool WriteNewUdta();

 private:
  bool Splice(uint64_t start, uint64_t end, const std::string& bytes, uint64_t padding, Mp4BoxKind growFrom);
  bool HasDataAfter(const LTagFile& file, uint64_t offset) const;
  // Writes the grown sizes of the chain's boxes from `from` up to "moov";
  // shift moves them (a movie box copied elsewhere).
  bool GrowAncestors(LTagFile& file, int64_t delta, Mp4BoxKind from, int64_t shift = 0) const;
  // The movie box with the spliced bytes goes to the end of a replacement
  // file and its old place becomes "free", so no chunk offset moves.
  bool SpliceIntoMovedMovie(uint64_t start, uint64_t end, const std::string& bytes, uint64_t padding,
                            Mp4BoxKind growFrom);
  bool WriteTagBox(const LMp4SerialBox& box, Mp4BoxKind kind);

  std::u16string path_;
  const LTagSet& set_;
  LMp4BoxHeader found_[11] = {};
  uint64_t fileSize_ = 0;
};

// Reads the "ilst" items of an MP4 file into the set.
bool ReadMp4Tags(LTagSet& set, const char16_t* path);
// Writes the set with an LMp4TagWriter (items, chapters, Xtra).
bool WriteMp4Tags(const LTagSet& set, const char16_t* path);
// Adds delta to every chunk offset of the movie box at moovStart; false
// (nothing written) when an entry count does not fit its box or an offset
// would leave the range of its table.
bool PatchChunkOffsets(LTagFile& file, uint64_t moovStart, int64_t delta);
// Whether every "stco" entry stays within 32 bits after adding delta.
bool ChunkOffsetsFit(const LTagFile& file, uint64_t moovStart, int64_t delta);
// A "free" box of exactly n bytes at `at` (n >= 8; 64-bit size above 4 GiB).
bool WriteFreeBox(LTagFile& file, uint64_t at, uint64_t n);

/*
 * Puts rebuilt metadata boxes into an existing movie file, rewriting as little as it can. Write
 * makes one pass per mode, and each pass starts with Scan, which fills found_ with the positions
 * the other methods work from. A box that already exists is first tried with WriteInPlace. Failing
 * that, Splice changes the end of the file, builds a replacement file with patched chunk offsets,
 * or hands over to SpliceIntoMovedMovie when 32-bit offsets would overflow. Whenever the length of
 * the content changes, GrowAncestors corrects the sizes of the enclosing boxes.
 */
#include "export/tags/Mp4TagWriter.h"

#include <cstring>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

// Free space left after a rebuilt movie box at the end of the file, so the
// next tag change fits in place.
constexpr uint64_t kRewritePadding = 2048;

// Each chain runs from the tag box outwards to "moov". BoxStart, BoxEnd and GrowAncestors walk it
// in that order, so a box has to stand before the ones that enclose it.
const Mp4BoxKind kItemChain[] = {kMp4BoxIlst, kMp4BoxMeta, kMp4BoxUdta, kMp4BoxMoov};
const Mp4BoxKind kChapterChain[] = {kMp4BoxChpl, kMp4BoxUdta, kMp4BoxMoov};
const Mp4BoxKind kXtraChain[] = {kMp4BoxXtra, kMp4BoxUdta, kMp4BoxMoov};

struct Chain {
  const Mp4BoxKind* kinds;
  int count;
};

Chain ChainOf(LMp4TagMode mode) {
  switch (mode) {
    case LMp4TagMode::kChapters: return {kChapterChain, 3};
    case LMp4TagMode::kXtra: return {kXtraChain, 3};
    default: return {kItemChain, 4};
  }
}

// The innermost box whose size changes along with a box of this kind. For an ilst that is "meta",
// and GrowAncestors goes on from there up to "moov".
Mp4BoxKind AncestorOf(Mp4BoxKind kind) {
  switch (kind) {
    case kMp4BoxMeta:
    case kMp4BoxChpl:
    case kMp4BoxXtra: return kMp4BoxUdta;
    case kMp4BoxIlst: return kMp4BoxMeta;
    case kMp4BoxUdta: return kMp4BoxMoov;
    default: return kMp4BoxMoov;
  }
}

// What is left over must be nothing at all or enough for the 8-byte header of a free box. In a
// space of 120 bytes, 120 and 112 fit, but 115 does not: no box can describe the 5 bytes left.
bool Fits(uint64_t n, uint64_t space) { return n == space || space >= n + 8; }

}  // namespace

// The set is held by reference, so it has to outlive the writer.
LMp4TagWriter::LMp4TagWriter(const char16_t* path, const LTagSet& set) : path_(path ? path : u""), set_(set) {}

bool LMp4TagWriter::Scan() {
  // Positions from an earlier pass are dropped: a write may have moved the boxes, and a mode does
  // not search for every kind.
  for (auto& box : found_) box = LMp4BoxHeader{};
  LTagFile file;
  if (!file.OpenRead(path_.c_str())) return false;
  fileSize_ = file.Size();
  LMp4BoxHeader box;
  if (!FindMp4Box(file, 0, fileSize_, "ftyp", &found_[kMp4BoxFtyp]) ||
      !FindMp4Box(file, 0, fileSize_, "mdat", &found_[kMp4BoxMdat]) ||
      !FindMp4Box(file, 0, fileSize_, "moov", &found_[kMp4BoxMoov]))
    return false;
  const LMp4BoxHeader& moov = found_[kMp4BoxMoov];
  auto inside = [&](const LMp4BoxHeader& parent, uint64_t skip, const char* type, Mp4BoxKind kind) {
    LMp4BoxHeader& out = found_[kind];
    // A failed search resets the entry, so that size 0 means absent, which is what Has tests.
    if (!FindMp4Box(file, parent.start + parent.headerBytes + skip, parent.End(), type, &out)) out = LMp4BoxHeader{};
    return out.size != 0;
  };
  if (inside(moov, 0, "udta", kMp4BoxUdta)) {
    const LMp4BoxHeader& udta = found_[kMp4BoxUdta];
    const LMp4BoxHeader* parent = &udta;
    Mp4BoxKind tag = kMp4BoxOther;
    if (mode == LMp4TagMode::kXtra) {
      if (inside(udta, 0, "Xtra", kMp4BoxXtra)) tag = kMp4BoxXtra;
    } else if (mode == LMp4TagMode::kChapters) {
      if (inside(udta, 0, "chpl", kMp4BoxChpl)) tag = kMp4BoxChpl;
    } else if (inside(udta, 0, "meta", kMp4BoxMeta)) {
      parent = &found_[kMp4BoxMeta];
      if (inside(*parent, 4, "ilst", kMp4BoxIlst)) tag = kMp4BoxIlst;
    }
    // This finds the first free box in the same parent as the tag box, wherever it lies;
    // WriteInPlace checks that the two adjoin. The 4 skips the version and flags of "meta".
    if (tag != kMp4BoxOther) inside(*parent, parent == &udta ? 0 : 4, "free", kMp4BoxInnerFree);
  }
  if (!FindMp4Box(file, moov.End(), fileSize_, "free", &found_[kMp4BoxTopFree])) found_[kMp4BoxTopFree] = {};
  return true;
}

uint64_t LMp4TagWriter::BoxStart(Mp4BoxKind kind) const {
  if (kind == kMp4BoxMdat || kind == kMp4BoxMoov || kind == kMp4BoxTopFree || kind == kMp4BoxOther)
    return found_[kind].start;
  Chain chain = ChainOf(mode);
  int i = 0;
  while (i < chain.count && chain.kinds[i] != kind) ++i;
  // The walk goes outwards to the first box that is present. A kind outside the mode's chain runs
  // off the end and gives 0, which ReplaceBox takes as failure.
  for (; i < chain.count; ++i)
    if (Has(chain.kinds[i])) return found_[chain.kinds[i]].start;
  return 0;
}

uint64_t LMp4TagWriter::BoxEnd(Mp4BoxKind kind) const {
  if (kind == kMp4BoxMdat || kind == kMp4BoxMoov || kind == kMp4BoxTopFree || kind == kMp4BoxOther)
    return found_[kind].End();
  Chain chain = ChainOf(mode);
  int i = 0;
  while (i < chain.count && chain.kinds[i] != kind) ++i;
  for (; i < chain.count; ++i)
    if (Has(chain.kinds[i])) return found_[chain.kinds[i]].End();
  return 0;
}

bool WriteFreeBox(LTagFile& file, uint64_t at, uint64_t n) {
  if (n < 8) return false;
  uint8_t header[16] = {};
  uint32_t headerBytes = 8;
  // A size beyond 32 bits is stored as 1 in the normal field, with the real size in 8 bytes after
  // the type.
  if (n > 0xFFFFFFFFull) {
    if (n < 16) return false;
    StoreBE32(header, 1);
    StoreBE64(header + 8, n);
    headerBytes = 16;
  } else {
    StoreBE32(header, static_cast<uint32_t>(n));
  }
  std::memcpy(header + 4, "free", 4);
  if (!file.Write(at, header, headerBytes)) return false;
  // The content of a free box is never read; zeros keep old tags from
  // lingering in the file.
  std::string zeros(n - headerBytes < (1u << 20) ? n - headerBytes : (1u << 20), '\0');
  for (uint64_t done = headerBytes; done < n;) {
    uint64_t step = n - done < zeros.size() ? n - done : zeros.size();
    if (!file.Write(at + done, zeros.data(), step)) return false;
    done += step;
  }
  return true;
}

bool LMp4TagWriter::GrowAncestors(LTagFile& file, int64_t delta, Mp4BoxKind from, int64_t shift) const {
  Chain chain = ChainOf(mode);
  int i = 0;
  while (i < chain.count && chain.kinds[i] != from) ++i;
  if (i == chain.count) i = chain.count - 1;  // only "moov" grows
  // Check every header first, so a size that cannot be stored changes nothing.
  for (int j = i; j < chain.count; ++j) {
    const LMp4BoxHeader& box = found_[chain.kinds[j]];
    if (!box.size) continue;
    // delta may be negative. The unsigned sum wraps round to the right result: 500 with a delta of
    // -100 gives 400.
    uint64_t size = box.size + delta;
    if (box.headerBytes == 8 && size > 0xFFFFFFFFull) return false;
  }
  for (int j = i; j < chain.count; ++j) {
    const LMp4BoxHeader& box = found_[chain.kinds[j]];
    if (!box.size) continue;
    uint8_t field[8];
    uint64_t size = box.size + delta;
    if (box.headerBytes == 16) {
      StoreBE64(field, size);
      if (!file.Write(box.start + shift + 8, field, 8)) return false;
    } else {
      StoreBE32(field, static_cast<uint32_t>(size));
      if (!file.Write(box.start + shift, field, 4)) return false;
    }
  }
  return true;
}

bool LMp4TagWriter::HasDataAfter(const LTagFile& file, uint64_t offset) const {
  LMp4BoxHeader box;
  for (uint64_t at = offset; ReadMp4BoxHeader(file, at, fileSize_, &box); at = box.End())
    if (std::memcmp(box.type, "free", 4) != 0) return true;
  // Bytes that are no box count as data: they are kept.
  LMp4BoxHeader dummy;
  // The second walk finds where the boxes stop. A stop short of the file's end means trailing
  // bytes that no header describes.
  uint64_t at = offset;
  while (ReadMp4BoxHeader(file, at, fileSize_, &dummy)) at = dummy.End();
  return at < fileSize_;
}

bool LMp4TagWriter::WriteInPlace(const LMp4SerialBox& box, Mp4BoxKind kind) {
  if (!Has(kind)) return false;
  const LMp4BoxHeader& tag = found_[kind];
  const LMp4BoxHeader& innerFree = found_[kMp4BoxInnerFree];
  const LMp4BoxHeader& topFree = found_[kMp4BoxTopFree];
  const LMp4BoxHeader& moov = found_[kMp4BoxMoov];
  uint64_t n = box.Size();
  uint64_t space = tag.size + (innerFree.size && innerFree.start == tag.End() ? innerFree.size : 0);
  int64_t growth = 0;
  uint64_t used = space;
  if (!Fits(n, space)) {
    // The space can be widened only when the tag box, with its free box, ends the movie box and
    // the top-level free box starts right there. Otherwise the bytes behind it belong to something
    // else.
    if (!(tag.start + space == moov.End() && topFree.size && topFree.start == moov.End())) return false;
    uint64_t wider = space + topFree.size;
    if (!Fits(n, wider)) return false;
    used = wider;
    // A box larger than the space grows the movie by the excess only, and the rest of the free
    // space stays outside: space 120, top free box 2048 and n 200 give a growth of 80 and leave
    // 1968 bytes free. A box less than 8 bytes short of the space leaves a free box that starts
    // inside the movie, so the movie takes in the whole top-level one: n 115 gives a growth of
    // 2048 and a free box of 2053.
    growth = n > space ? static_cast<int64_t>(n - space) : static_cast<int64_t>(wider - space);
  }
  LTagFile file;
  if (!file.OpenWrite(path_.c_str())) return false;
  // The sizes come first because GrowAncestors checks them all before writing: if one cannot be
  // stored, the file is still untouched.
  if (growth && !GrowAncestors(file, growth, AncestorOf(kind))) return false;
  bool ok = file.Write(tag.start, box.Bytes().data(), n);
  if (ok && used > n) ok = WriteFreeBox(file, tag.start + n, used - n);
  return file.Flush() && ok;
}

bool LMp4TagWriter::Splice(uint64_t start, uint64_t end, const std::string& bytes, uint64_t padding,
                           Mp4BoxKind growFrom) {
  LTagFile old;
  if (!old.OpenRead(path_.c_str())) return false;
  fileSize_ = old.Size();
  // The net change in length, padding included: replacing bytes 900 to 1000 by 150 bytes and 2048
  // of padding gives 2098.
  int64_t delta = static_cast<int64_t>(bytes.size() + padding) - static_cast<int64_t>(end - start);
  bool moovFirst = found_[kMp4BoxMoov].start < found_[kMp4BoxMdat].start;
  if (found_[kMp4BoxMoov].End() == end && !HasDataAfter(old, end)) {
    // The movie box ends here and nothing but free space follows: the file
    // grows or shrinks at its end, and no media data moves.
    old.Close();
    LTagFile file;
    if (!file.OpenWrite(path_.c_str())) return false;
    if (delta && !GrowAncestors(file, delta, growFrom)) return false;
    bool ok = file.Write(start, bytes.data(), bytes.size());
    if (ok && padding) ok = WriteFreeBox(file, start + bytes.size(), padding);
    // Cuts off the free boxes that followed the movie, or the tail of the old box when the new one
    // is shorter.
    ok = ok && file.SetSize(start + bytes.size() + padding);
    return file.Flush() && ok;
  }
  // Offsets that would pass 4 GiB cannot move: the movie box moves instead.
  if (moovFirst && delta > 0 && !ChunkOffsetsFit(old, found_[kMp4BoxMoov].start, delta)) {
    old.Close();
    return SpliceIntoMovedMovie(start, end, bytes, padding, growFrom);
  }
  // A new file beside the old one, renamed over it only when complete.
  LTagReplacement replacement;
  if (!replacement.Begin(path_.c_str())) return false;
  LTagFile& target = replacement.file();
  bool ok = CopyFileRange(old, 0, target, 0, start) && target.Write(start, bytes.data(), bytes.size());
  if (ok && padding) ok = WriteFreeBox(target, start + bytes.size(), padding);
  ok = ok && CopyFileRange(old, end, target, start + bytes.size() + padding, fileSize_ - end);
  // The sizes have to be right before PatchChunkOffsets runs: it reads the "moov" header from the
  // target to bound its walk, and after growth an old size would end that walk too early.
  if (ok && delta) ok = GrowAncestors(target, delta, growFrom);
  if (ok && moovFirst && delta) ok = PatchChunkOffsets(target, found_[kMp4BoxMoov].start, delta);
  old.Close();
  return replacement.Finish(ok);
}

bool LMp4TagWriter::SpliceIntoMovedMovie(uint64_t start, uint64_t end, const std::string& bytes, uint64_t padding,
                                         Mp4BoxKind growFrom) {
  const LMp4BoxHeader& moov = found_[kMp4BoxMoov];
  LTagFile old;
  if (!old.OpenRead(path_.c_str())) return false;
  uint64_t size = old.Size();
  // The distance from each old position in the movie box to its copy. With "moov" at 32 in a file
  // of 5000 bytes it is 4968, so the header of a "udta" found at 1000 is corrected at 5968.
  int64_t shift = static_cast<int64_t>(size - moov.start);
  LTagReplacement replacement;
  if (!replacement.Begin(path_.c_str())) return false;
  LTagFile& target = replacement.file();
  uint64_t at = size;
  // Only the type, 4 bytes into the header, is overwritten. The size stays, so the old movie box
  // turns into a free box of the same length and all that follows keeps its offset.
  bool ok = CopyFileRange(old, 0, target, 0, size) && target.Write(moov.start + 4, "free", 4) &&
            CopyFileRange(old, moov.start, target, at, start - moov.start);
  at += start - moov.start;
  ok = ok && target.Write(at, bytes.data(), bytes.size());
  at += bytes.size();
  if (ok && padding) ok = WriteFreeBox(target, at, padding);
  at += padding;
  ok = ok && CopyFileRange(old, end, target, at, moov.End() - end);
  int64_t delta = static_cast<int64_t>(bytes.size() + padding) - static_cast<int64_t>(end - start);
  if (ok && delta) ok = GrowAncestors(target, delta, growFrom, shift);
  old.Close();
  return replacement.Finish(ok);
}

bool LMp4TagWriter::ReplaceBox(const LMp4SerialBox& box, Mp4BoxKind kind) {
  uint64_t start = BoxStart(kind), end = BoxEnd(kind);
  if (!start || !end) return false;
  bool moovLast = found_[kMp4BoxMoov].start >= found_[kMp4BoxMdat].start;
  // Padding is added only where it displaces no media data, with the movie box behind it, and only
  // when no free box was found beside the tag box.
  uint64_t padding = moovLast && !Has(kMp4BoxInnerFree) ? kRewritePadding : 0;
  return Splice(start, end, box.Bytes(), padding, AncestorOf(kind));
}

bool LMp4TagWriter::InsertBox(const LMp4SerialBox& box) {
  if (!Has(kMp4BoxUdta)) return false;
  uint64_t at = found_[kMp4BoxUdta].End();
  return Splice(at, at, box.Bytes(), 0, kMp4BoxUdta);
}

bool LMp4TagWriter::WriteNewUdta() {
  LMp4SerialBox udta("udta");
  udta.AppendBox(BuildMp4Meta(BuildMp4Ilst(set_)));
  if (markerCount) udta.AppendBox(BuildMp4Chapters(set_));
  LMp4SerialBox xtra = BuildMp4Xtra(set_);
  // 8 bytes are a bare header, so only a larger box has entries worth writing.
  if (xtra.Size() > 8) udta.AppendBox(xtra);
  uint64_t at = found_[kMp4BoxMoov].End();
  LMp4TagMode saved = mode;
  mode = LMp4TagMode::kItems;
  bool ok = Splice(at, at, udta.Bytes(), 0, kMp4BoxMoov);
  mode = saved;
  return ok;
}

bool LMp4TagWriter::WriteTagBox(const LMp4SerialBox& box, Mp4BoxKind kind) {
  if (!Has(kind)) return InsertBox(box);
  return WriteInPlace(box, kind) || ReplaceBox(box, kind);
}

bool LMp4TagWriter::Write() {
  mode = LMp4TagMode::kItems;
  if (!Scan()) return false;
  if (!Has(kMp4BoxUdta)) return WriteNewUdta();
  bool result;
  LMp4SerialBox ilst = BuildMp4Ilst(set_);
  if (Has(kMp4BoxIlst)) {
    result = WriteInPlace(ilst, kMp4BoxIlst) || ReplaceBox(ilst, kMp4BoxIlst);
  } else if (Has(kMp4BoxMeta)) {
    // A "meta" without items: a whole new one takes its place.
    LMp4SerialBox meta = BuildMp4Meta(ilst);
    result = WriteInPlace(meta, kMp4BoxMeta) || ReplaceBox(meta, kMp4BoxMeta);
  } else {
    result = InsertBox(BuildMp4Meta(ilst));
  }
  if (markerCount) {
    mode = LMp4TagMode::kChapters;
    // The chapters need a new Scan: the items just written may have moved the boxes, and the
    // search depends on the mode.
    if (Scan() && WriteTagBox(BuildMp4Chapters(set_), kMp4BoxChpl)) result = true;
  }
  LMp4SerialBox xtra = BuildMp4Xtra(set_);
  if (xtra.Size() > 8) {
    mode = LMp4TagMode::kXtra;
    if (Scan()) WriteTagBox(xtra, kMp4BoxXtra);
  }
  mode = LMp4TagMode::kItems;
  return result;
}

bool PatchChunkOffsets(LTagFile& file, uint64_t moovStart, int64_t delta) {
  uint64_t size = file.Size();
  LMp4BoxHeader moov;
  if (!ReadMp4BoxHeader(file, moovStart, size, &moov)) return false;
  struct Table {
    uint64_t at;
    bool wide;
    std::vector<uint8_t> bytes;
  };
  std::vector<Table> tables;
  // Every table is read and checked before the first one is written.
  LMp4BoxHeader trak, mdia, minf, stbl, box;
  for (uint64_t t = moov.start + moov.headerBytes; FindMp4Box(file, t, moov.End(), "trak", &trak); t = trak.End()) {
    if (!FindMp4Box(file, trak.start + trak.headerBytes, trak.End(), "mdia", &mdia) ||
        !FindMp4Box(file, mdia.start + mdia.headerBytes, mdia.End(), "minf", &minf) ||
        !FindMp4Box(file, minf.start + minf.headerBytes, minf.End(), "stbl", &stbl))
      continue;
    for (uint64_t at = stbl.start + stbl.headerBytes; ReadMp4BoxHeader(file, at, stbl.End(), &box); at = box.End()) {
      bool wide = std::memcmp(box.type, "co64", 4) == 0;
      if (!wide && std::memcmp(box.type, "stco", 4) != 0) continue;
      uint8_t head[8];
      uint64_t body = box.start + box.headerBytes;
      if (box.size < box.headerBytes + 8 || !file.Read(body, head, 8)) return false;
      uint64_t count = LoadBE32(head + 4), entry = wide ? 8 : 4;
      // The count is checked against the box before a buffer of that size is allocated. It comes
      // from 32 bits, so the product with 8 cannot overflow 64 bits.
      if (count * entry > box.size - box.headerBytes - 8) return false;
      Table table{body + 8, wide, std::vector<uint8_t>(count * entry)};
      if (!file.Read(table.at, table.bytes.data(), table.bytes.size())) return false;
      for (uint64_t i = 0; i < count; ++i) {
        uint8_t* p = table.bytes.data() + i * entry;
        int64_t v = static_cast<int64_t>(wide ? LoadBE64(p) : LoadBE32(p)) + delta;
        // With a delta of 100, a 32-bit entry of 4294967290 would pass 4294967295, so the whole
        // patch is refused.
        if (v < 0 || (!wide && v > 0xFFFFFFFFll)) return false;
        if (wide) StoreBE64(p, static_cast<uint64_t>(v));
        else StoreBE32(p, static_cast<uint32_t>(v));
      }
      tables.push_back(std::move(table));
    }
  }
  for (const Table& table : tables)
    if (!file.Write(table.at, table.bytes.data(), table.bytes.size())) return false;
  return true;
}

bool ChunkOffsetsFit(const LTagFile& file, uint64_t moovStart, int64_t delta) {
  uint64_t size = file.Size();
  LMp4BoxHeader moov, trak, mdia, minf, stbl, box;
  if (!ReadMp4BoxHeader(file, moovStart, size, &moov)) return false;
  // Only "stco" tables are examined, since "co64" entries have 64 bits. A track without an "stco"
  // is passed over and does not count as a misfit.
  for (uint64_t t = moov.start + moov.headerBytes; FindMp4Box(file, t, moov.End(), "trak", &trak); t = trak.End()) {
    if (!FindMp4Box(file, trak.start + trak.headerBytes, trak.End(), "mdia", &mdia) ||
        !FindMp4Box(file, mdia.start + mdia.headerBytes, mdia.End(), "minf", &minf) ||
        !FindMp4Box(file, minf.start + minf.headerBytes, minf.End(), "stbl", &stbl) ||
        !FindMp4Box(file, stbl.start + stbl.headerBytes, stbl.End(), "stco", &box))
      continue;
    uint8_t head[8];
    uint64_t body = box.start + box.headerBytes;
    if (box.size < box.headerBytes + 8 || !file.Read(body, head, 8)) return false;
    uint64_t count = LoadBE32(head + 4);
    if (count * 4 > box.size - box.headerBytes - 8) return false;
    std::vector<uint8_t> entries(count * 4);
    if (!file.Read(body + 8, entries.data(), entries.size())) return false;
    for (uint64_t i = 0; i < count; ++i)
      if (static_cast<int64_t>(LoadBE32(entries.data() + 4 * i)) + delta > 0xFFFFFFFFll) return false;
  }
  return true;
}

bool WriteMp4Tags(const LTagSet& set, const char16_t* path) {
  LMp4TagWriter writer(path, set);
  int64_t markers = set.GetMarkerCount();
  // The writer uses this count only to decide whether chapters are written; BuildMp4Chapters asks
  // the set for its own count and applies the same limit of 255.
  writer.markerCount = static_cast<int32_t>(markers < 0 ? 0 : markers > 255 ? 255 : markers);
  return writer.Write();
}

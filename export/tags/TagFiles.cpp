/*
 * Chooses the tag reader or writer for a media file by its extension and reads DVD chapters
 * itself. Container code registers a pair of functions per format in one global table;
 * WriteTagsToFile and LTagSet::ReadFromFile look up the slot and call it, and an empty slot gives
 * false. ReadFromFile tries DVD paths first, because their extensions have no format. For a title
 * file the chapters come from the title set's IFO file, whose cell durations are summed into
 * marker positions.
 */
#include "export/tags/TagFiles.h"

#include <string>

#include "base/bytes/ByteOrder.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"
#include "export/tags/TagSet.h"
#include "platform/File.h"
#include "platform/FileSystem.h"

namespace {

// Indexed by format, so kNone (-1) must be ruled out before every access. Nothing locks the table:
// register before other threads read or write tags.
LTagFormatHandlers gHandlers[static_cast<int>(LTagFormat::kCount)];

LTagFormat FormatOfPath(const char16_t* path) {
  char16_t extension[260];
  GetFileExtension(extension, path);
  return TagFormatOfExtension(extension);
}

// Packed decimal, one digit per half byte: 0x59 gives 5 * 10 + 9 = 59.
int Bcd(uint8_t v) { return (v >> 4) * 10 + (v & 15); }

// Reads exactly n bytes at the offset.
bool ReadAt(LFileHandle file, void* buffer, uint64_t n, uint64_t offset) {
  uint64_t done = 0;
  return PlatformReadFileAt(file, buffer, n, offset, &done) && done == n;
}

}  // namespace

LTagFormat TagFormatOfExtension(const char16_t* extension) {
  static const struct {
    const char16_t* extension;
    LTagFormat format;
  } kTable[] = {
      {u".asf", LTagFormat::kWindowsMedia}, {u".wmv", LTagFormat::kWindowsMedia}, {u".wma", LTagFormat::kWindowsMedia},
      {u".avi", LTagFormat::kRiff},         {u".wav", LTagFormat::kRiff},         {u".xvid", LTagFormat::kRiff},
      {u".divx", LTagFormat::kRiff},        {u".mp4", LTagFormat::kMp4},          {u".m4v", LTagFormat::kMp4},
      {u".mov", LTagFormat::kMp4},          {u".ogv", LTagFormat::kOgg},          {u".mkv", LTagFormat::kMatroska},
      {u".webm", LTagFormat::kMatroska},
  };
  if (!extension) return LTagFormat::kNone;
  for (const auto& row : kTable)
    if (TextEqualsNoCase(extension, row.extension)) return row.format;
  return LTagFormat::kNone;
}

bool IsTagFileExtension(const char16_t* extension) { return TagFormatOfExtension(extension) != LTagFormat::kNone; }

void SetTagFormatHandlers(LTagFormat format, const LTagFormatHandlers* handlers) {
  if (format <= LTagFormat::kNone || format >= LTagFormat::kCount) return;
  // The handlers are copied, so the caller's struct need not stay alive.
  gHandlers[static_cast<int>(format)] = handlers ? *handlers : LTagFormatHandlers{};
}

// Looks at the file and its extension, not at the registrations, so true does not promise that a
// writer exists.
bool CanWriteTags(const char16_t* path) {
  LFileInfo info;
  if (!path || !path[0] || !PlatformGetFileInfoFollow(path, &info)) return false;
  return info.kind == kFileKindFile && !info.readOnly && FormatOfPath(path) != LTagFormat::kNone;
}

bool WriteTagsToFile(const LTagSet& set, const char16_t* path) {
  if (!CanWriteTags(path)) return false;
  // CanWriteTags has ruled out kNone, which would index before the table.
  const LTagFormatHandlers& h = gHandlers[static_cast<int>(FormatOfPath(path))];
  return h.write && h.write(set, path);
}

bool LTagSet::ReadFromFile(const char16_t* path) {
  if (DvdPathKind(path) != -1) return ReadDvdChapters(path, *this);
  LFileInfo info;
  if (!path || !PlatformGetFileInfoFollow(path, &info) || info.kind != kFileKindFile) return false;
  LTagFormat format = FormatOfPath(path);
  if (format == LTagFormat::kNone) return false;
  const LTagFormatHandlers& h = gHandlers[static_cast<int>(format)];
  return h.read && h.read(*this, path);
}

int32_t DvdTitleSetNumber(const char16_t* path) {
  uint64_t n = path ? std::char_traits<char16_t>::length(path) : 0;
  if (n < 8) return -1;
  // Counted from the end, these are the two digits of the fixed twelve-character name:
  // "VTS_07_1.VOB" gives 7. Title set 00 is refused below.
  char16_t a = path[n - 8], b = path[n - 7];
  if (a < u'0' || a > u'9' || b < u'0' || b > u'9') return -1;
  int32_t number = (a - u'0') * 10 + (b - u'0');
  return number >= 1 && number <= 99 ? number : -1;
}

int32_t DvdPathKind(const char16_t* path) {
  if (!path) return -1;
  char16_t extension[260];
  GetFileExtension(extension, path);
  if (TextEqualsNoCase(extension, u".iso")) return 1;
  // "VTS_nn_m.VOB" as the last component.
  uint64_t n = std::char_traits<char16_t>::length(path);
  if (n < 12 || !TextEqualsNoCase(extension, u".vob")) return -1;
  const char16_t* name = path + n - 12;
  // The twelve characters must be the whole file name, so "MYVTS_01_1.VOB" is refused.
  if (n > 12 && !IsPathSeparator(name[-1])) return -1;
  if (LowerAscii(name[0]) != u'v' || LowerAscii(name[1]) != u't' || LowerAscii(name[2]) != u's' || name[3] != u'_' ||
      name[6] != u'_')
    return -1;
  return DvdTitleSetNumber(path) > 0 ? 0 : -1;
}

int64_t DvdTimeToMs(const uint8_t time[4]) {
  int64_t ms = ((static_cast<int64_t>(Bcd(time[0])) * 60 + Bcd(time[1])) * 60 + Bcd(time[2])) * 1000;
  // The frame count is BCD too; the top bits give the rate (01: 25 fps,
  // else 30 fps), so a frame lasts 40 ms or a thirtieth of a second.
  int64_t frames = Bcd(time[3] & 0x3F);
  int64_t rate = (time[3] >> 6) == 1 ? 25 : 30;
  // Adding half the rate rounds to the nearest ms. The bytes 00 01 02 52 (hex) mean 62 s plus 12
  // frames at 25 fps: 62000 + 480 = 62480.
  return ms + (frames * 1000 + rate / 2) / rate;
}

bool ReadDvdChapters(const char16_t* path, LTagSet& set) {
  if (DvdPathKind(path) == -1) return false;
  set.Clear();
  set.SetValue(u"marker_postype", u"0");
  char16_t folder[260];
  GetFolderOfPath(folder, path);
  int32_t titleSet = DvdTitleSetNumber(path);
  if (titleSet < 0) return false;
  // The parts of a title set share one IFO, numbered 0: "VTS_07_1.VOB" leads to "VTS_07_0.IFO".
  char16_t name[16] = u"VTS_00_0.IFO";
  name[4] = static_cast<char16_t>(u'0' + titleSet / 10);
  name[5] = static_cast<char16_t>(u'0' + titleSet % 10);
  char16_t ifo[260];
  if (!CombinePath(ifo, folder, name)) return false;
  LFileHandle file = PlatformCreateFile(ifo, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  LFileInfo info;
  bool ok = PlatformGetFileInfoOf(file, &info);
  uint64_t size = ok ? info.size : 0;
  // The chain and its cell table must lie inside the file; a damaged IFO
  // must not make us read or allocate on its say-so.
  uint8_t header[984];
  ok = ok && ReadAt(file, header, sizeof header, 0);
  // The field counts 2048-byte sectors, so 3 gives 6144; widening to 64 bits before multiplying
  // keeps a large value from wrapping past the size check.
  uint64_t table = ok ? static_cast<uint64_t>(LoadBE32(header + 0xCC)) * 2048 : 0;
  uint8_t word[4];
  ok = ok && table + 16 <= size && ReadAt(file, word, 4, table + 12);
  uint64_t chain = ok ? table + LoadBE32(word) : 0;
  uint8_t pgc[236];
  ok = ok && chain + sizeof pgc <= size && ReadAt(file, pgc, sizeof pgc, chain);
  if (ok) {
    uint32_t cells = pgc[3];
    uint64_t cellTable = chain + (static_cast<uint32_t>(pgc[0xE8]) << 8 | pgc[0xE9]);
    // With a single cell no marker is added, and the call still succeeds.
    if (cells > 1) {
      ok = cellTable + 24ull * cells <= size;
      LMarker first;
      CopyMaxPathW(first.name, u"Chapter1");
      if (ok) set.AddMarker(first);
      // Each cell entry holds the cell's own duration; the markers are put
      // at the running sum, so each stands where its cell ends (the next
      // one's start), counted in ms from the title's start.
      int64_t at = 0;
      // Cells of 10 s and 20 s give Chapter2 at 10000 and Chapter3 at 30000, after the Chapter1
      // added above; n cells make n + 1 markers.
      for (uint32_t j = 0; ok && j < cells; ++j) {
        uint8_t entry[24];
        ok = ReadAt(file, entry, sizeof entry, cellTable + 24ull * j);
        if (!ok) break;
        LMarker m;
        m.id = static_cast<int32_t>(j + 2);
        LFixedStringW label(m.name, 260);
        uint64_t n = FormatString(&label, u"Chapter%d", FormatArgs(static_cast<int32_t>(j + 2)).data());
        m.name[n < 259 ? n : 259] = 0;
        at += DvdTimeToMs(entry + 4);
        m.position = m.endPosition = at;
        set.AddMarker(m);
      }
    }
  }
  PlatformCloseFile(file);
  // A failure part way through may have added markers already, so the set is emptied rather than
  // left half filled.
  if (!ok) set.Clear();
  return ok;
}

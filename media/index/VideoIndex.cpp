/*
 * Stores, finds and searches the packet index of a video. A media file's path and facts give the
 * index file's name; writing puts a count, a duration and one raw block of entries there, and
 * reading accepts that layout as well as an older one with a chunk per entry. Reading depends on
 * the count coming before the entries. Once loaded, the entries are searched by time stamp or byte
 * position to find where decoding can start.
 */
#include "media/index/VideoIndex.h"

#include <cstring>

#include "app/CacheFolder.h"
#include "base/files/BufferedFile.h"
#include "base/formats/SdfNewFile.h"
#include "base/formats/SdfReader.h"
#include "base/threads/ProgressSink.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint16_t kTagCount = 0;
constexpr uint16_t kTagDuration = 1;
constexpr uint16_t kTagEntries = 5;
constexpr uint16_t kTagOldEntry = 6;
constexpr uint16_t kTagOldPts = 7;
constexpr uint16_t kTagOldDts = 8;
constexpr uint16_t kTagOldKey = 9;

bool FileExists(const std::u16string& path) {
  LFileInfo info;
  return PlatformGetFileInfo(path.c_str(), &info) && info.kind != kFileKindNone;
}

size_t LastSeparator(const std::u16string& path) { return path.find_last_of(u"/\\"); }

// The first format's entry: a chunk of pts, dts and key children.
bool ReadOldEntry(LSdfReader& reader, const LSdfChunk& chunk, LVideoIndexEntry& entry) {
  LSdfChildIterator it(&reader, chunk);
  for (; SdfChildValid(&it); reader.NextChild(&it)) {
    if (it.child.tag == kTagOldPts) {
      int64_t pts = 0;  // the packed record's fields take no pointers
      if (!SdfReadInt64(&it, &pts)) return false;
      entry.pts = pts;
    } else if (it.child.tag == kTagOldDts) {
      int64_t dts = 0;
      if (!SdfReadInt64(&it, &dts)) return false;
      entry.dts = dts;
    } else if (it.child.tag == kTagOldKey) {
      uint8_t key = 0;
      if (!SdfReadByte(&it, &key)) return false;
      entry.key = key != 0;
    } else {
      SdfSkipItem(&it);
    }
  }
  // This layout has no byte position to read, so searches with kFindByPosition have nothing to go
  // by in such an index.
  entry.position = -1;
  return reader.ok;
}

}  // namespace

int WriteVideoIndexFile(const LVideoIndex& index, LProgressSink& sink, const char16_t* path) {
  // The count is stored as an int32, hence the upper limit.
  if (!path || !path[0] || index.entries.empty() || index.entries.size() > INT32_MAX) return 2;
  LSdfNewFile file;
  if (!file.Begin(path, kSdfKindVideoIndex)) return 2;
  sink.SetIndeterminate();
  LSdfWriter& w = file.writer;
  // Must precede the entries: the reader refuses an entry chunk while its count is still 0.
  SdfWriteInt(&w, kTagCount, static_cast<int32_t>(index.entries.size()));
  SdfWriteInt(&w, kTagDuration, index.durationMs);
  w.BeginChunk(kTagEntries, kSdfRaw, -1);
  // Entries go out as one block because the packed struct is the file layout. Changing
  // LVideoIndexEntry therefore changes the format.
  w.WriteRaw(index.entries.data(), index.entries.size() * sizeof(LVideoIndexEntry));
  w.EndChunk();
  return file.Commit(1000) ? 0 : 2;
}

int ReadVideoIndexFile(LVideoIndex& index, LProgressSink& sink, const char16_t* path) {
  index.entries.clear();
  index.durationMs = 0;
  if (!path || !path[0]) return 2;
  LBufferedFile file;
  if (!file.Open(path, 1000)) return 2;
  LSdfReader reader(&file);
  if (!reader.Open(kSdfKindVideoIndex)) {
    // The first attempt has consumed the header and may have cleared ok, so both are reset before
    // the older kind is tried.
    file.Seek(0);
    reader.ok = true;
    if (!reader.Open(kSdfKindVideoIndexOld)) return 2;
  }
  uint16_t formatVersion = reader.headerField;
  // Version 0 keeps a chunk per entry, version 1 one raw block; a higher number is refused, not
  // guessed at.
  if (formatVersion > 1) return 2;
  sink.SetIndeterminate();
  int64_t count = 0;
  bool haveEntries = false;
  LSdfChildIterator it(&reader, reader.root);
  for (; SdfChildValid(&it); reader.NextChild(&it)) {
    // Asked once per top-level chunk, so the raw block of version 1 is read without a cancel test
    // inside it.
    if (sink.IsCancelled()) {
      index.entries.clear();
      return 1;
    }
    const LSdfChunk& c = it.child;
    if (c.tag == kTagCount) {
      int32_t n = 0;
      if (!SdfReadInt32Value(&it, &n) || n < 0) return 2;
      count = n;
    } else if (c.tag == kTagDuration) {
      if (!SdfReadInt32Value(&it, &index.durationMs)) return 2;
    } else if (c.tag == kTagEntries && formatVersion == 1) {
      // The count is only a claim: the chunk's own length bounds what is
      // allocated, and a chunk longer than the count is refused.
      if (count <= 0 || c.length % 25 != 0 || c.length / 25 != count) return 2;
      // The length has been matched by now: a count of 4 needs a chunk of exactly 100 bytes, so 99
      // or 125 never get here.
      index.entries.resize(static_cast<size_t>(count));
      if (file.Read(index.entries.data(), static_cast<uint64_t>(c.length)) != static_cast<uint64_t>(c.length)) {
        index.entries.clear();
        return 2;
      }
      haveEntries = true;
    } else if (c.tag == kTagEntries && formatVersion == 0) {
      if (count <= 0) return 2;
      LSdfChildIterator entryIt(&reader, c);
      for (; SdfChildValid(&entryIt); reader.NextChild(&entryIt)) {
        // Entries beyond the count are skipped, while fewer than the count are accepted. The
        // vector grows by what is really read, so a huge count allocates nothing by itself.
        if (entryIt.child.tag != kTagOldEntry || static_cast<int64_t>(index.entries.size()) >= count) {
          SdfSkipItem(&entryIt);
          continue;
        }
        LVideoIndexEntry entry;
        if (!ReadOldEntry(reader, entryIt.child, entry)) return 2;
        index.entries.push_back(entry);
      }
      haveEntries = true;
    } else {
      SdfSkipItem(&it);
    }
  }
  if (!reader.ok || !haveEntries || index.entries.empty()) {
    index.entries.clear();
    return 2;
  }
  return 0;
}

std::u16string VideoIndexFileNameIn(const char16_t* folder, const char16_t* mediaPath) {
  if (!folder || !mediaPath || !mediaPath[0]) return {};
  LFileInfo info;
  if (!PlatformGetFileInfoFollow(mediaPath, &info) || info.kind != kFileKindFile) return {};
  std::u16string media(mediaPath);
  size_t sep = LastSeparator(media);
  std::u16string name = sep == std::u16string::npos ? media : media.substr(sep + 1);
  size_t dot = name.rfind(u'.');
  // Only the last extension goes, and a leading dot is no extension: "a.b.mkv" gives "a.b", ".mkv"
  // stays whole.
  if (dot != std::u16string::npos && dot != 0) name.resize(dot);
  // For "a.b.mkv" of 5000 bytes written at second 1700000000 the name becomes
  // "a.b-1700000000-5000.vidx". An edited media file gets another name, and its old index is
  // simply no longer found.
  std::string numbers = "-" + std::to_string(FileTimeToUnixSeconds(info.writeTime)) + "-" + std::to_string(info.size);
  std::u16string result(folder);
  if (!result.empty() && result.back() != u'/') result += u'/';
  result += name;
  for (char ch : numbers) result += static_cast<char16_t>(ch);
  result += u".vidx";
  // The limit covers folder and name together; a longer path yields no name, which callers treat
  // as failure.
  if (result.size() > 259) return {};
  return result;
}

std::u16string GetVideoIndexFileName(const char16_t* mediaPath) {
  char16_t folder[260] = {};
  if (!GetCacheFolder(folder)) return {};
  return VideoIndexFileNameIn(folder, mediaPath);
}

void MakeNumberedFileName(std::u16string& path) {
  if (!FileExists(path)) return;
  size_t sep = LastSeparator(path);
  std::u16string folder = sep == std::u16string::npos ? std::u16string() : path.substr(0, sep + 1);
  if (folder.size() > 258) folder.resize(258);
  std::u16string name = sep == std::u16string::npos ? path : path.substr(sep + 1);
  std::u16string extension;
  // Searched in the name alone, so a dot in a folder is not taken for an extension.
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) {
    extension = name.substr(dot);
    name.resize(dot);
  }
  // The number goes before the extension: with "clip.avi" and "clip 1.avi" taken, the result is
  // "clip 2.avi". The file is not created, so the name is free only at the moment of the test.
  for (int n = 1; n < 1000000; ++n) {
    std::string number = " " + std::to_string(n);
    std::u16string candidate = folder + name;
    for (char ch : number) candidate += static_cast<char16_t>(ch);
    candidate += extension;
    if (!FileExists(candidate)) {
      path = candidate;
      return;
    }
  }
}

int64_t FindIndexEntry(const std::vector<LVideoIndexEntry>& entries, int64_t value, uint32_t flags) {
  int64_t count = static_cast<int64_t>(entries.size());
  if (count == 0) return 0;
  auto key = [&](int64_t i) { return (flags & kFindByPosition) ? entries[i].position : entries[i].pts; };
  // Bisection relies on keys that do not fall as i grows. With pts 0, 40, 80, 120 and value 90,
  // mid 2 moves lo to 2, mid 3 moves hi to 3, and the answer is entry 2.
  int64_t lo = 0, hi = count;  // the answer is the last i in [0, count) with key(i) <= value
  while (hi - lo > 1) {
    int64_t mid = lo + (hi - lo) / 2;
    if (key(mid) <= value) lo = mid;
    else hi = mid;
  }
  int64_t i = lo;
  if (key(0) > value) i = 0;
  // Wins when both key flags are set. Without a key frame at or before i the result is 0, so the
  // caller may get an entry that is not a key frame.
  if (flags & kFindKeyBefore) {
    while (i > 0 && !entries[i].key) --i;
    if (!entries[i].key) i = 0;
  } else if (flags & kFindKeyAfter) {
    // Starts past i even if i is a key frame itself. With i at the last entry, j equals count and
    // the result is clamped back to that entry.
    int64_t j = i + 1;
    while (j < count - 1 && !entries[j].key) ++j;
    i = j < count ? j : count - 1;
  }
  return i;
}

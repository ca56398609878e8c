/*
 * Writes a tag set into an existing Matroska or WebM file without rebuilding it. WriteMatroskaTags
 * first reads the layout, then reopens the file for writing and replaces the cover, chapters, tags
 * and Segment Info in turn. An element is written over its old place when it fits there and
 * otherwise moves, with leftover bytes covered by Void elements. Sizes are computed before
 * anything is written, so the size functions and the writing functions must agree byte for byte.
 * The SeekHead comes last, once the elements have their final positions.
 */
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "export/tags/MatroskaTags.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

constexpr uint32_t kTag = 0x7373, kSimpleTag = 0x67C8, kTagName = 0x45A3, kTagString = 0x4487,
                   kDateUtc = 0x4461, kMuxingApp = 0x4D80, kWritingApp = 0x5741, kTitle = 0x7BA9;

// The entries that become SimpleTags: every key with a value but the
// cover's local path.
std::vector<std::pair<std::string, std::string>> TagEntries(const LTagSet& set) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto* node = set.Map().FirstNode(); node; node = LStringMap::NextNode(node)) {
    if (std::u16string_view(node->key.c_str()) == u"IMAGE" || !node->value || node->value->IsEmpty()) continue;
    out.emplace_back(TagUtf8(node->key.c_str()), TagUtf8(node->value->c_str()));
  }
  return out;
}

// The 4 covers the two-byte ids of the name and the string. "TITLE" with "Song" takes 4 + 1 + 5 +
// 1 + 4 = 15 bytes, with one-byte size fields.
uint64_t SimpleTagDataSize(const std::pair<std::string, std::string>& e) {
  return 4 + SizeFieldLength(e.first.size()) + e.first.size() + SizeFieldLength(e.second.size()) + e.second.size();
}

uint64_t TagEntriesSize(const LTagSet& set) {
  uint64_t e = 0;
  for (const auto& entry : TagEntries(set)) {
    uint64_t s = SimpleTagDataSize(entry);
    // Each entry adds its own two-byte id and size field: the 15 bytes above become 2 + 1 + 15 =
    // 18.
    e += 2 + SizeFieldLength(s) + s;
  }
  return e;
}

bool WriteTagsElement(LEbmlFile& file, const LTagSet& set) {
  uint64_t e = TagEntriesSize(set);
  // The extra 3 bytes are the empty Targets element, a two-byte id and a one-byte size. With e =
  // 18 the Tag holds 21 bytes and takes 2 + 1 + 21 = 24 in all.
  uint64_t tagTotal = 2 + SizeFieldLength(e + 3) + e + 3;
  // An empty Targets element makes the tags apply to the whole Segment.
  bool ok = WriteElementHeader(file, kMkvTags, tagTotal) && WriteElementHeader(file, kTag, e + 3) &&
            WriteElementHeader(file, kMkvTargets, 0);
  for (const auto& entry : TagEntries(set)) {
    ok = ok && WriteElementHeader(file, kSimpleTag, SimpleTagDataSize(entry)) &&
         WriteElement(file, kTagName, entry.first.data(), entry.first.size()) &&
         WriteElement(file, kTagString, entry.second.data(), entry.second.size());
  }
  return ok;
}

// A child of the old Info held in memory, because its place in the file may be overwritten before
// it is written again.
struct KeptChild {
  uint32_t id;
  std::string data;
};

}  // namespace

// Must match what WriteTagsElement puts out, since RewriteTags decides by this number whether the
// old place is large enough. For a tagTotal of 24 it gives 4 + 1 + 24 = 29.
uint64_t TagsElementSize(const LTagSet& set) {
  uint64_t e = TagEntriesSize(set);
  uint64_t tagTotal = 2 + SizeFieldLength(e + 3) + e + 3;
  return 4 + SizeFieldLength(tagTotal) + tagTotal;
}

// Reuses the old Tags together with a Void directly behind it, or appends a new element at the end
// of the file. After an append the caller has to run FixSize, so that the Segment covers the new
// end.
bool RewriteTags(LEbmlFile& file, LMatroskaSegment& segment, const LTagSet& set) {
  int64_t old = 0;
  LEbmlElement tags = ElementAtPosition(file, segment.FindTopLevel(kMkvTags, file));
  bool hasOld = tags.id == kMkvTags && !IsNullElement(tags) && tags.End() <= file.Size();
  if (hasOld) {
    old = tags.TotalSize();
    if (tags.End() < file.Size()) {
      LEbmlElement after = ElementAtPosition(file, tags.End());
      if (after.id == kMkvVoid && !IsNullElement(after) && after.End() <= file.Size()) old += after.TotalSize();
    }
  }
  int64_t n = static_cast<int64_t>(TagsElementSize(set));
  // A Void needs at least two bytes, an id and a size, so a gap of one cannot be filled. With 100
  // old bytes, 100 or 98 new ones fit, while 99 or 101 go to the end. Without old Tags, old is 0
  // and the append is taken too.
  if (old - n < 0 || old - n == 1) {
    if (hasOld) VoidOutElement(file, tags);
    file.Seek(file.Size());
    return WriteTagsElement(file, set);
  }
  file.Seek(tags.headerPosition);
  if (!WriteTagsElement(file, set)) return false;
  if (old > n) WriteVoidElement(file, static_cast<uint64_t>(old - n));
  return true;
}

// Counts exactly the fields WriteFields emits: the application names even when empty, title and
// date only when present. The date takes 11 bytes: a two-byte id, a one-byte size and 8 bytes of
// data.
uint64_t LSegmentInfo::DataSize() const {
  uint64_t m = TagUtf8(muxingApp).size(), w = TagUtf8(writingApp).size(), t = TagUtf8(title).size();
  uint64_t size = 4 + SizeFieldLength(m) + m + SizeFieldLength(w) + w;
  if (t) size += 2 + SizeFieldLength(t) + t;
  if (date) size += 11;
  return size;
}

bool LSegmentInfo::WriteFields(LEbmlFile& file) const {
  std::string m = TagUtf8(muxingApp), w = TagUtf8(writingApp), t = TagUtf8(title);
  bool ok = WriteElement(file, kMuxingApp, m.data(), m.size());
  if (date) {
    int64_t ns = (date - kMatroskaEpoch) * 1000000000;
    uint8_t b[8];
    // EBML stores the date big-endian, so the highest byte goes first. The unsigned cast keeps the
    // two's complement bits of a date before 2001.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(ns) >> (8 * (7 - i)));
    ok = ok && WriteElement(file, kDateUtc, b, 8);
  }
  ok = ok && WriteElement(file, kWritingApp, w.data(), w.size());
  if (!t.empty()) ok = ok && WriteElement(file, kTitle, t.data(), t.size());
  return ok;
}

// Tries three places in turn: the old one with the Void behind it, the Void space in front of it,
// and free space before the first Cluster. If none fits, the old Info is left as it was and the
// result is false.
bool RewriteSegmentInfo(const LSegmentInfo& info, LEbmlFile& file, LMatroskaSegment& segment) {
  LSegmentInfo old;
  old.Read(file, segment);
  if (IsNullElement(old.element)) return false;
  std::vector<KeptChild> kept;
  uint64_t keptSize = 0;
  for (LEbmlCursor c(file, old.element, true); c.Valid(); c.Next()) {
    LEbmlElement child = c.current;
    int64_t resume = file.position;
    // The four fields are written anew from info. The old checksum would not match the new content
    // and padding is not worth keeping, so both are dropped; other children are carried over
    // unchanged.
    if (child.id != kDateUtc && child.id != kMuxingApp && child.id != kWritingApp && child.id != kTitle &&
        child.id != kMkvCrc32 && child.id != kMkvVoid) {
      KeptChild k{child.id, {}};
      if (!ReadElementData(child, &k.data, file)) return false;
      keptSize += ElementHeaderBytes(k.id, k.data.size()) + k.data.size();
      kept.push_back(std::move(k));
    }
    file.Seek(resume);
  }
  const LEbmlElement& e = old.element;
  int64_t v = VoidBytesAfter(file, e.End(), segment.segment.End());
  uint64_t d = info.DataSize() + keptSize;
  int64_t oldWidth = e.dataPosition - e.headerPosition - 4;
  // The bytes missing at the old place; the four-byte id cancels out. Going from 1 + 50 to 1 + 60
  // bytes with 10 bytes of Void behind gives 0, an exact fit. With 12 it gives -2, and a two-byte
  // Void fills the rest; -1 cannot be filled.
  int64_t g = static_cast<int64_t>(SizeFieldLength(d) + d) - (oldWidth + e.dataSize) - v;
  auto writeInfo = [&](int64_t at) {
    file.Seek(at);
    bool ok = WriteElementHeader(file, kMkvInfo, d);
    for (const KeptChild& k : kept) ok = ok && WriteElement(file, k.id, k.data.data(), k.data.size());
    return ok && info.WriteFields(file);
  };
  if (g <= 0 && g != -1) {
    if (!writeInfo(e.headerPosition)) return false;
    if (g <= -2) WriteVoidElement(file, static_cast<uint64_t>(-g));
    return true;
  }
  // Grow backwards into Void space right before the Info.
  int64_t runStart = IsNullElement(segment.seekHead) ? segment.segment.dataPosition : segment.seekHead.End();
  int64_t r = 0;
  for (int64_t at = runStart; at < e.headerPosition;) {
    LEbmlElement x = ElementAtPosition(file, at);
    if ((x.id != kMkvVoid && x.id != kMkvCrc32) || x.End() <= at) break;
    at = x.End();
    // The run counts only if it reaches the Info without a gap; any other element in between
    // leaves r at 0.
    if (at == e.headerPosition) r = e.headerPosition - runStart;
  }
  if (g > 0 && r >= g && r - g != 1) {
    if (r - g >= 2) {
      file.Seek(runStart);
      WriteVoidElement(file, static_cast<uint64_t>(r - g));
    }
    // Starting g bytes earlier makes the new Info end exactly where the old one and the Void
    // behind it ended. With r = 30 and g = 10, a Void of 20 stays in front.
    return writeInfo(e.headerPosition - g);
  }
  int64_t slack = 0;
  if (!FindFreeSpace(file, segment.segment.headerPosition, d, &slack)) return false;
  // The position is saved first because voiding the old Info moves the file. That happens only
  // after free space was found, so a failed search loses nothing.
  int64_t place = file.position;
  VoidOutElement(file, e);
  if (!writeInfo(place)) return false;
  if (-slack >= 2) WriteVoidElement(file, static_cast<uint64_t>(-slack));
  return true;
}

int64_t ParseTagDateTime(const char16_t* date, const char16_t* time) {
  if (!date || !date[0]) return 0;
  std::string d = TagUtf8(date), t = TagUtf8(time ? time : u"");
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (sscanf(d.c_str(), "%d-%d-%d", &year, &month, &day) < 1) return 0;
  sscanf(t.c_str(), "%d:%d:%d", &hour, &minute, &second);
  // Short years are completed: 24 becomes 2024 and 95 becomes 1995.
  if (year < 70) year += 2000;
  else if (year < 1900) year += 1900;
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // the system decides about daylight saving
  time_t seconds = mktime(&local);
  return seconds == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(seconds);
}

bool WriteMatroskaTags(const LTagSet& set, const char16_t* path) {
  LEbmlDocHeader header;
  LMatroskaSegment segment;
  bool hadAttachments = false, hadChapters = false;
  {
    // This reading pass has its own scope, so the file is closed before it is opened again for
    // writing. Its SeekHead entries tell later whether attachments and chapters were already
    // listed.
    LEbmlFile file;
    if (!file.file.OpenRead(path) || !OpenMatroska(file, &header, &segment)) return false;
    for (const auto& e : segment.seeks) {
      hadAttachments = hadAttachments || e.first == kMkvAttachments;
      hadChapters = hadChapters || e.first == kMkvChapters;
    }
  }
  bool result = true;
  LEbmlFile file;
  if (!file.file.OpenWrite(path)) return false;
  if (segment.isMatroska) {
    // The call stands before the && so that it runs whatever happened earlier; a failed step does
    // not stop the following ones. FixSize follows because the step may have changed where the
    // Segment ends.
    result = RewriteCoverAttachment(file, segment, set) && result;
    segment.FixSize(file);
  }
  if (set.GetMarkerCount() > 0) {
    result = WriteChapters(file, segment, set) && result;
    segment.FixSize(file);
  }
  result = RewriteTags(file, segment, set) && result;
  segment.FixSize(file);

  LSegmentInfo info;
  info.date = ParseTagDateTime(set.FindValue(u"DATE"), set.FindValue(u"TIME"));
  // Cuts to 259 units to leave room for the terminator in the 260-unit fields; a missing value
  // becomes an empty string.
  auto copy = [](char16_t* out, const char16_t* text) {
    std::u16string_view v = text ? text : u"";
    v = v.substr(0, 259);
    v.copy(out, 259);
    out[v.size()] = 0;
  };
  copy(info.title, set.FindValue(u"TITLE"));
  copy(info.muxingApp, set.FindValue(u"ENCODEDBY"));
  copy(info.writingApp, set.FindValue(u"ENCODER") ? set.FindValue(u"ENCODER") : set.FindValue(u"ENCODEDBY"));
  RewriteSegmentInfo(info, file, segment);
  file.file.Flush();
  const char16_t* image = set.FindValue(u"IMAGE");
  bool addAttachments = !hadAttachments && image && image[0];
  bool addChapters = !hadChapters && set.GetMarkerCount() > 0;
  RewriteSeekHead(file, segment, addAttachments, addChapters);
  file.file.Flush();
  return result;
}

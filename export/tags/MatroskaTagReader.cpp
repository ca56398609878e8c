/*
 * Fills a tag set from a Matroska or WebM file. ReadMatroskaTags has OpenMatroska locate the
 * Segment, then runs one step per source: the Tags element, the Segment Info, the cover attachment
 * and the chapters. The steps share one open file whose position the look-ups can move, so the
 * loops put it back before their cursor goes on. The results of the steps are not checked: a
 * damaged part costs its own values, not those of the other parts.
 */
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "base/files/Paths.h"
#include "export/tags/MatroskaTags.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

constexpr uint32_t kTag = 0x7373, kSimpleTag = 0x67C8, kTagName = 0x45A3, kTagString = 0x4487,
                   kTagBinary = 0x4485, kDateUtc = 0x4461, kMuxingApp = 0x4D80, kWritingApp = 0x5741,
                   kTitle = 0x7BA9, kAttachedFile = 0x61A7, kFileName = 0x466E, kFileMimeType = 0x4660,
                   kFileData = 0x465C, kEditionEntry = 0x45B9, kEditionFlagDefault = 0x45DB,
                   kEditionFlagHidden = 0x45BD, kChapterAtom = 0xB6, kChapterUid = 0x73C4,
                   kChapterTimeStart = 0x91, kChapterFlagEnabled = 0x4598, kChapterFlagHidden = 0x98,
                   kChapterDisplay = 0x80, kChapString = 0x85;

// Names are compared exactly, case included. Some rows change more than the underscores, as
// DATE_ENCODED to ENCODINGTIME. The tag writer does not use this table: it writes keys as they
// are, and since no key stands in the name column, they come back unchanged.
const struct {
  const char16_t* name;
  const char16_t* key;
} kNames[] = {
    {u"ALBUM_ARTIST", u"ALBUMARTIST"},
    {u"EDITED_BY", u"EDITEDBY"},
    {u"ENCODED_BY", u"ENCODEDBY"},
    {u"ARCHIVAL_LOCATION", u"ARCHIVALLOCATION"},
    {u"ART_DIRECTOR", u"ARTDIRECTOR"},
    {u"ASSISTANT_DIRECTOR", u"ASSISTANTDIRECTOR"},
    {u"COSTUMES_DESIGNER", u"COSTUMESDESIGNER"},
    {u"DATE_RELEASED", u"DATE"},
    {u"DISK_NUMBER", u"DISKNUMBER"},
    {u"DISTRIBUTED_BY", u"DISTRIBUTEDBY"},
    {u"DATE_ENCODED", u"ENCODINGTIME"},
    {u"EXECUTIVE_PRODUCER", u"EXECUTIVEPRODUCER"},
    {u"LAW_RATING", u"LAWRATING"},
    {u"LEAD_PERFORMER", u"LEADPERFORMER"},
    {u"MASTERED_BY", u"MASTEREDBY"},
    {u"MIXED_BY", u"MIXEDBY"},
    {u"PRODUCTION_DESIGNER", u"PRODUCTIONDESIGNER"},
    {u"PRODUCTION_STUDIO", u"PRODUCTIONSTUDIO"},
    {u"PRODUCTION_PUBLISHER", u"PUBLISHER"},
    {u"RECORDING_LOCATION", u"RECORDINGLOCATION"},
    {u"REMIXED_BY", u"REMIXEDBY"},
    {u"SCREENPLAY_BY", u"SCREENPLAYBY"},
    {u"SOUND_ENGINEER", u"SOUNDENGINEER"},
    {u"SOURCE_FROM", u"SOURCEFROM"},
    {u"TRACK_NUMBER", u"TRACKNUMBER"},
    {u"TV_EPISODE_NUMBER", u"TVEPISODENUMBER"},
    {u"TV_NETWORK_NAME", u"TVNETWORKNAME"},
    {u"TV_SHOW_NAME", u"TVSHOWNAME"},
    {u"WRITTEN_BY", u"WRITTENBY"},
};

// Callers test the result with IsNullElement to learn whether the child is there.
LEbmlElement Child(LEbmlFile& file, LEbmlElement& parent, uint32_t id) {
  return ElementAtPosition(file, FindChildElement(parent, id, file));
}

// A name with the element that holds its value. The caller sets element before Read; the value's
// bytes stay in the file until ReadTagsElement fetches them.
struct SimpleTag {
  LEbmlElement element;
  LEbmlElement value;
  char16_t name[260] = {};

  bool IsValid() const { return !IsNullElement(element) && !IsNullElement(value) && name[0]; }

  bool Read(LEbmlFile& file, int depth = 0) {
    LEbmlElement nameElement = Child(file, element, kTagName);
    if (IsNullElement(nameElement) || !ReadElementString(nameElement, name, file)) return false;
    LEbmlElement nested = Child(file, element, kSimpleTag);
    // A tag that contains another SimpleTag is replaced by the inner one, name and value included,
    // so the innermost level supplies the result. The depth limit bounds the recursion on deeply
    // nested input; at depth 16 the nested tag is ignored and the tag's own value is used.
    if (!IsNullElement(nested) && depth < 16) {
      SimpleTag inner;
      inner.element = nested;
      if (!inner.Read(file, depth + 1)) return false;
      *this = inner;
      return true;
    }
    std::u16string_view key = MatroskaNameToKey(name);
    key.copy(name, 259);
    name[key.size() < 259 ? key.size() : 259] = 0;
    value = Child(file, element, kTagString);
    // Accepting a binary value keeps the tag valid. ReadTagsElement stores text only, but it would
    // give up at an invalid tag, so without this one binary entry would end the reading of those
    // after it.
    if (IsNullElement(value)) value = Child(file, element, kTagBinary);
    return IsValid();
  }
};

// A file without Tags counts as success. Values stored before a malformed entry stay in the set
// even though the result is then false.
bool ReadTagsElement(LTagSet& set, LEbmlFile& file, LMatroskaSegment& segment) {
  int64_t at = segment.FindTopLevel(kMkvTags, file);
  if (!at) return true;
  LEbmlElement tags = ElementAtPosition(file, at);
  if (tags.id != kMkvTags || IsNullElement(tags)) return false;
  for (LEbmlCursor c(file, tags, segment.isMatroska); c.Valid(); c.Next()) {
    if (c.current.id != kTag) continue;
    LEbmlElement tag = c.current;
    int64_t first = FindChildElement(tag, kSimpleTag, file);
    // The walk starts at the first SimpleTag, which passes over a Targets element in front of it,
    // and then steps from sibling to sibling. A Tag without any SimpleTag gives position 0 and
    // skips the loop.
    for (int64_t pos = first; pos && pos < tag.End();) {
      SimpleTag simple;
      simple.element = ElementAtPosition(file, pos);
      if (simple.element.id != kSimpleTag || !simple.Read(file)) return false;
      // The first value of a key wins, also across several Tag elements, because a key already in
      // the set is left alone.
      if (simple.value.id == kTagString && !set.FindValue(simple.name)) {
        std::string bytes;
        LEbmlElement head = simple.value;
        // At most 259 bytes of the value are read. Only the copied header is shortened, so the
        // step to the next sibling still uses the full size.
        if (head.dataSize > 259) head.dataSize = 259;
        if (ReadElementData(head, &bytes, file)) SetTagFromUtf8(set, simple.name, bytes.data(), bytes.size());
      }
      pos = ElementAtPosition(file, pos).End();
    }
    file.Seek(c.current.End());
  }
  return true;
}

// Cuts at the last slash of either kind, so "a\b/cover.jpg" gives "cover.jpg". A bare drive such
// as "C:" gives an empty name.
std::u16string BaseName(const char16_t* name) {
  std::u16string_view n = name;
  uint64_t cut = n.find_last_of(u"/\\");
  std::u16string base(cut == std::u16string_view::npos ? n : n.substr(cut + 1));
  if (base.size() == 2 && base[1] == u':') base.clear();
  return base;
}

}  // namespace

bool IsMatroskaCover(const char16_t* fileName, const char16_t* mime) {
  std::u16string base = BaseName(fileName);
  uint64_t dot = base.rfind(u'.');
  // A name without a dot, or with its only dot in front, has no stem to compare. The last dot
  // decides: "cover.jpg" passes, while "cover.old.jpg" has the stem "cover.old" and fails.
  if (dot == std::u16string::npos || dot == 0) return false;
  std::u16string_view m = mime;
  return base.substr(0, dot) == u"cover" && (m == u"image/jpeg" || m == u"image/png");
}

// The result points either into the static table or at the argument itself, so it lives no longer
// than the caller's buffer when the name is not listed.
const char16_t* MatroskaNameToKey(const char16_t* name) {
  for (const auto& row : kNames)
    if (std::u16string_view(row.name) == name) return row.key;
  return name;
}

// Starts from an empty state, so a reused object keeps nothing of an earlier file. When no Info is
// found, element stays null, which RewriteSegmentInfo uses as its test.
void LSegmentInfo::Read(LEbmlFile& file, LMatroskaSegment& segment) {
  *this = LSegmentInfo{};
  LEbmlElement info = ElementAtPosition(file, segment.FindTopLevel(kMkvInfo, file));
  if (info.id != kMkvInfo || IsNullElement(info)) return;
  element = info;
  for (LEbmlCursor c(file, element, false); c.Valid(); c.Next()) {
    LEbmlElement child = c.current;
    int64_t resume = file.position;
    if (child.id == kMkvCrc32) {
      crc = child;
    } else if (child.id == kDateUtc && child.dataSize >= 8) {
      LEbmlElement head = child;
      head.dataSize = 8;
      uint64_t ns = 0;
      if (ReadElementUInt(head, file, &ns)) {
        // The file counts signed nanoseconds from 2001, the field seconds from 1970: 5000000000 ns
        // is 5 s, giving 978307205. Results before 1970 become 0, which means no date.
        int64_t seconds = kMatroskaEpoch + static_cast<int64_t>(ns) / 1000000000;
        date = seconds > 0 ? seconds : 0;
      }
    } else if (child.id == kMuxingApp) {
      ReadElementString(child, muxingApp, file);
    } else if (child.id == kWritingApp) {
      ReadElementString(child, writingApp, file);
    } else if (child.id == kTitle) {
      ReadElementString(child, title, file);
    }
    // Reading a child's data moves the file, so the position the cursor left is restored before it
    // advances.
    file.Seek(resume);
  }
}

namespace {

// Stops at the first attachment that qualifies as a cover; others are passed over. An attachment
// lacking its name, mime type or data ends the search with false.
bool ReadCoverAttachment(LTagSet& set, LEbmlFile& file, LMatroskaSegment& segment) {
  if (!segment.isMatroska) return false;
  int64_t at = segment.FindTopLevel(kMkvAttachments, file);
  if (!at) return true;
  LEbmlElement attachments = ElementAtPosition(file, at);
  if (attachments.id != kMkvAttachments || IsNullElement(attachments)) return false;
  for (LEbmlCursor c(file, attachments, true); c.Valid(); c.Next()) {
    if (c.current.id != kAttachedFile) continue;
    LEbmlElement attached = c.current;
    LEbmlElement name = Child(file, attached, kFileName), mime = Child(file, attached, kFileMimeType),
                 data = Child(file, attached, kFileData);
    if (IsNullElement(name) || IsNullElement(mime) || IsNullElement(data)) return false;
    char16_t fileName[260], mimeType[260];
    ReadElementString(name, fileName, file);
    ReadElementString(mime, mimeType, file);
    if (IsMatroskaCover(fileName, mimeType)) {
      std::u16string base = BaseName(fileName);
      // IsMatroskaCover has already made sure that there is a dot, so rfind finds one here. The
      // extension keeps it, as in ".jpg".
      std::u16string extension = base.substr(base.rfind(u'.'));
      std::string bytes;
      // The size limit keeps a huge attachment from being loaded into memory.
      if (!ReadElementData(data, &bytes, file, kMaxCoverBytes)) return false;
      return SetCoverFromBytes(set, bytes.data(), bytes.size(), extension.c_str());
    }
    file.Seek(c.current.End());
  }
  return true;
}

// Turns the atoms directly below one edition into markers; atoms nested inside other atoms are not
// visited.
bool ReadChapterAtoms(LTagSet& set, LEbmlFile& file, const LEbmlElement& edition) {
  set.SetValue(u"marker_postype", u"0");
  for (LEbmlCursor c(file, edition, true); c.Valid(); c.Next()) {
    if (c.current.id != kChapterAtom) continue;
    LEbmlElement atom = c.current;
    uint64_t uid = 0, start = 0;
    // These are the Matroska defaults for absent flags, so an atom that has neither flag is an
    // ordinary chapter and yields no marker.
    bool enabled = true, hidden = false;
    LMarker marker;
    for (LEbmlCursor a(file, atom, true); a.Valid(); a.Next()) {
      LEbmlElement child = a.current;
      int64_t resume = file.position;
      uint64_t v = 0;
      if (child.id == kChapterDisplay) {
        LEbmlElement display = child;
        LEbmlElement text = Child(file, display, kChapString);
        if (!IsNullElement(text)) ReadElementString(text, marker.name, file);
      } else if (child.id == kChapterTimeStart && ReadElementUInt(child, file, &v)) {
        // Chapter times are nanoseconds and markers use milliseconds: 1500000000 becomes 1500, and
        // a fraction of a millisecond is dropped.
        start = v / 1000000;
      } else if (child.id == kChapterFlagEnabled && ReadElementUInt(child, file, &v)) {
        enabled = (v >> (8 * (child.dataSize - 1))) != 0;
      } else if (child.id == kChapterFlagHidden && ReadElementUInt(child, file, &v)) {
        hidden = (v >> (8 * (child.dataSize - 1))) != 0;
      } else if (child.id == kChapterUid && ReadElementUInt(child, file, &v)) {
        uid = v;
      }
      file.Seek(resume);
    }
    // Only atoms both disabled and hidden are taken as markers, which leaves the chapters meant
    // for a player's menu out of the set.
    if (!enabled && hidden) {
      // Marker ids are 32-bit signed, while a chapter UID can have 64 bits. A UID up to 2147483647
      // is kept; a larger one would not fit, so the set hands out a new id.
      marker.id = uid >= (uint64_t{1} << 31) ? static_cast<int32_t>(set.NextMarkerId()) : static_cast<int32_t>(uid);
      marker.position = marker.endPosition = static_cast<int64_t>(start);
      set.AddMarker(marker);
    }
    file.Seek(c.current.End());
  }
  return true;
}

// Uses the first edition that carries both flag elements and is not hidden; later editions are not
// merged in. A Chapters element without such an edition gives false, a file without Chapters gives
// true.
bool ReadChapters(LTagSet& set, LEbmlFile& file, LMatroskaSegment& segment) {
  int64_t at = segment.FindTopLevel(kMkvChapters, file);
  if (!at) return true;
  LEbmlElement chapters = ElementAtPosition(file, at);
  if (chapters.id != kMkvChapters || IsNullElement(chapters)) return false;
  for (LEbmlCursor c(file, chapters, segment.isMatroska); c.Valid(); c.Next()) {
    if (c.current.id != kEditionEntry) continue;
    LEbmlElement edition = c.current;
    LEbmlElement hiddenFlag = Child(file, edition, kEditionFlagHidden);
    LEbmlElement defaultFlag = Child(file, edition, kEditionFlagDefault);
    std::string hidden;
    if (IsNullElement(hiddenFlag) || IsNullElement(defaultFlag) || !ReadElementData(hiddenFlag, &hidden, file) ||
        hidden[0] != 0) {
      file.Seek(c.current.End());
      continue;
    }
    return ReadChapterAtoms(set, file, edition);
  }
  return false;
}

// Splits the time into local date and time, the same zone ParseTagDateTime assumes when the two
// texts are turned back into seconds. The struct counts years from 1900 and months from 0, hence
// the additions.
void SetDateAndTime(LTagSet& set, int64_t date) {
  time_t t = static_cast<time_t>(date);
  struct tm local;
  if (!localtime_r(&t, &local)) return;
  char text[32];
  snprintf(text, sizeof text, "%.4d-%.2d-%.2d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  SetTagFromUtf8(set, u"DATE", text, std::char_traits<char>::length(text));
  snprintf(text, sizeof text, "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
  SetTagFromUtf8(set, u"TIME", text, std::char_traits<char>::length(text));
}

}  // namespace

// False means that the file could not be opened or is not Matroska or WebM; an accepted file
// without any tags gives true.
bool ReadMatroskaTags(LTagSet& set, const char16_t* path) {
  LEbmlFile file;
  if (!file.file.OpenRead(path)) return false;
  LEbmlDocHeader header;
  LMatroskaSegment segment;
  if (!OpenMatroska(file, &header, &segment)) return false;
  ReadTagsElement(set, file, segment);
  LSegmentInfo info;
  info.Read(file, segment);
  // The Info values follow the Tags element on purpose of order: for DATE, TITLE, ENCODEDBY and
  // ENCODER they are set last, and empty ones are skipped so that they do not disturb a value from
  // the tags.
  if (info.date > 0) SetDateAndTime(set, info.date);
  if (info.title[0]) set.SetValue(u"TITLE", info.title);
  if (info.muxingApp[0]) set.SetValue(u"ENCODEDBY", info.muxingApp);
  if (info.writingApp[0]) set.SetValue(u"ENCODER", info.writingApp);
  if (segment.isMatroska) ReadCoverAttachment(set, file, segment);
  ReadChapters(set, file, segment);
  return true;
}

/*
 * Puts the cover picture and the markers of a tag set into a Matroska file as an attachment and as
 * chapters. Both look for room in place first, counting old elements and Void padding, and
 * otherwise append at the file's end. Element headers are written before their contents, so the
 * size functions must match the writers byte for byte: a child added to one has to be counted in
 * the other. Appended elements lie beyond the Segment's recorded size until that size is updated.
 */
#include <random>
#include <string>
#include <string_view>

#include "export/tags/MatroskaTags.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"
#include "platform/FileSystem.h"

namespace {

// Ids include their length bits, so the size formulas below count two bytes for a four-digit id
// and one for a two-digit id.
constexpr uint32_t kAttachedFile = 0x61A7, kFileName = 0x466E, kFileMimeType = 0x4660, kFileData = 0x465C,
                   kFileUid = 0x46AE, kEditionEntry = 0x45B9, kEditionFlagDefault = 0x45DB,
                   kEditionFlagHidden = 0x45BD, kChapterAtom = 0xB6, kChapterUid = 0x73C4,
                   kChapterTimeStart = 0x91, kChapterFlagEnabled = 0x4598, kChapterFlagHidden = 0x98,
                   kChapterDisplay = 0x80, kChapString = 0x85, kChapLanguage = 0x437C;

// Null stands for no usable picture, which RewriteCoverAttachment takes as a request to remove the
// cover.
const char16_t* ExistingImage(const LTagSet& set) {
  const char16_t* image = set.FindValue(u"IMAGE");
  LFileInfo info;
  if (!image || !image[0] || !PlatformGetFileInfoFollow(image, &info) || info.kind != kFileKindFile) return nullptr;
  return image;
}

bool IsPng(const char16_t* image) { return LowerPathExtension(image) == u".png"; }

bool WriteCoverAttachment(LEbmlFile& file, const char16_t* image) {
  std::string bytes;
  // The picture is read before anything is written, so an unreadable one leaves the file unchanged
  // here. Its length must equal the size CoverAttachmentDataSize takes from the file system, since
  // that goes into the header.
  if (!ReadTagPictureFile(image, &bytes)) return false;
  bool png = IsPng(image);
  std::string_view name = png ? "cover.png" : "cover.jpg", mime = png ? "image/png" : "image/jpeg";
  // Any non-zero number names the attachment; it need not be secret.
  std::random_device seed;
  uint32_t uid = std::mt19937(seed())() | 1u;
  // Four bytes are written even when the leading ones are zero, because the size formula counts a
  // fixed seven bytes for this element.
  uint8_t uidBytes[4] = {static_cast<uint8_t>(uid >> 24), static_cast<uint8_t>(uid >> 16),
                         static_cast<uint8_t>(uid >> 8), static_cast<uint8_t>(uid)};
  return WriteElementHeader(file, kAttachedFile, CoverAttachmentDataSize(image)) &&
         WriteElement(file, kFileName, name.data(), name.size()) &&
         WriteElement(file, kFileMimeType, mime.data(), mime.size()) &&
         WriteElement(file, kFileData, bytes.data(), bytes.size()) && WriteElement(file, kFileUid, uidBytes, 4);
}

// The attached files of the Attachments element but the skipped one,
// whole, for a new Attachments element.
bool OtherAttachments(LEbmlFile& file, const LEbmlElement& attachments, int64_t skip, std::string* out) {
  out->clear();
  for (LEbmlCursor c(file, attachments, true); c.Valid(); c.Next()) {
    LEbmlElement child = c.current;
    // Padding and the checksum stay behind: the new element has other contents, so the old
    // checksum would not match it.
    if (child.headerPosition == skip || child.id == kMkvVoid || child.id == kMkvCrc32) continue;
    std::string bytes(static_cast<uint64_t>(child.TotalSize()), '\0');
    if (!file.file.Read(child.headerPosition, bytes.data(), bytes.size())) return false;
    *out += bytes;
    file.Seek(child.End());
  }
  return true;
}

// Either part may be absent: a null image writes only the others, and empty others write only the
// cover. The others must have been copied out before the old element is voided.
bool AppendAttachments(LEbmlFile& file, const char16_t* image, const std::string& others) {
  uint64_t cover = 0;
  if (image) {
    uint64_t a = CoverAttachmentDataSize(image);
    cover = 2 + SizeFieldLength(a) + a;
  }
  file.Seek(file.Size());
  if (!WriteElementHeader(file, kMkvAttachments, cover + others.size())) return false;
  if (image && !WriteCoverAttachment(file, image)) return false;
  return others.empty() || file.Write(others.data(), others.size());
}

struct MarkerAtom {
  uint64_t id;
  uint64_t startNs;
  std::string name;
  // Data size of one ChapterAtom. The 3 and 4 are the hidden and enabled flags with one data byte
  // each, and the 7 in g is the string's id byte plus six bytes for the language. With id 5, start
  // 0 and the name "Intro", g is 13 and the sum is 4 + 3 + 3 + 4 + 15 = 29.
  uint64_t Size() const {
    uint64_t u = UIntByteCount(id), d = UIntByteCount(startNs), l = name.size();
    uint64_t g = 7 + SizeFieldLength(l) + l;
    return (2 + SizeFieldLength(u) + u) + (1 + SizeFieldLength(d) + d) + 3 + 4 + (1 + SizeFieldLength(g) + g);
  }
};

std::vector<MarkerAtom> Atoms(const LTagSet& set) {
  std::vector<MarkerAtom> atoms;
  int64_t count = set.GetMarkerCount();
  for (uint32_t i = 0; i < count && i < 65536; ++i) {
    char16_t name[260];
    set.GetMarkerName(i, name);
    int64_t position = set.GetMarkerValue(i, u"marker_%u_pos");
    int64_t id = set.GetMarkerValue(i, u"marker_%u_id");
    // Negative ids and positions become 0 before the unsigned cast. The factor turns milliseconds
    // into nanoseconds: 1500 becomes 1,500,000,000.
    atoms.push_back({static_cast<uint64_t>(id < 0 ? 0 : id),
                     static_cast<uint64_t>(position < 0 ? 0 : position) * 1000000, TagUtf8(name)});
  }
  return atoms;
}

uint64_t EditionDataSize(const std::vector<MarkerAtom>& atoms) {
  if (atoms.empty()) return 0;
  // The two edition flags take four bytes each. One atom of 29 bytes adds 31 with its header, 39
  // in all.
  uint64_t size = 8;
  for (const MarkerAtom& a : atoms) size += 1 + SizeFieldLength(a.Size()) + a.Size();
  return size;
}

bool WriteChaptersElement(LEbmlFile& file, const LTagSet& set) {
  std::vector<MarkerAtom> atoms = Atoms(set);
  if (atoms.empty()) return true;
  uint64_t edition = EditionDataSize(atoms);
  bool ok = WriteElementHeader(file, kMkvChapters, ChaptersDataSize(set)) &&
            WriteElementHeader(file, kEditionEntry, edition) && WriteUIntElement(file, kEditionFlagDefault, 1) &&
            WriteUIntElement(file, kEditionFlagHidden, 0);
  for (const MarkerAtom& a : atoms) {
    // Must stay the same formula as g in MarkerAtom::Size(), or the display header and the atom
    // header disagree.
    uint64_t l = a.name.size(), g = 7 + SizeFieldLength(l) + l;
    ok = ok && WriteElementHeader(file, kChapterAtom, a.Size()) && WriteUIntElement(file, kChapterUid, a.id) &&
         WriteUIntElement(file, kChapterTimeStart, a.startNs) && WriteUIntElement(file, kChapterFlagEnabled, 0) &&
         WriteUIntElement(file, kChapterFlagHidden, 1) && WriteElementHeader(file, kChapterDisplay, g) &&
         WriteElement(file, kChapString, a.name.data(), l) && WriteElement(file, kChapLanguage, "und", 3);
    if (!ok) return false;
  }
  return ok;
}

}  // namespace

uint64_t CoverAttachmentDataSize(const char16_t* image) {
  LFileInfo info;
  uint64_t f = image && PlatformGetFileInfoFollow(image, &info) ? info.size : 0;
  // The 34 is 12 bytes for the name, 13 for the MIME type, 2 for the data's id and 7 for the uid;
  // "image/png" is one character shorter than "image/jpeg". A JPEG of 1000 bytes gives 1000 + 2 +
  // 34 = 1036.
  return f + SizeFieldLength(f) + 34 - (IsPng(image) ? 1 : 0);
}

bool RewriteCoverAttachment(LEbmlFile& file, LMatroskaSegment& segment, const LTagSet& set) {
  if (!file.file.IsOpen() || !segment.isMatroska) return false;
  const char16_t* image = ExistingImage(set);
  if (image) {
    LFileInfo info;
    // From here on a picture over the limit is treated like no picture at all.
    if (!PlatformGetFileInfoFollow(image, &info) || info.size > kMaxCoverBytes) image = nullptr;
  }
  int64_t at = segment.FindTopLevel(kMkvAttachments, file);
  if (!at) {
    if (!image) return true;
    file.Seek(segment.segment.End());
    uint64_t a = CoverAttachmentDataSize(image);
    return WriteElementHeader(file, kMkvAttachments, 2 + SizeFieldLength(a) + a) && WriteCoverAttachment(file, image);
  }
  LEbmlElement attachments = ElementAtPosition(file, at);
  if (attachments.id != kMkvAttachments || IsNullElement(attachments) || attachments.End() > file.Size()) return false;
  // A checksum would no longer match what is changed below.
  LEbmlElement first = ElementAtPosition(file, attachments.dataPosition);
  // The Void is as long as the checksum was, so the attachments behind it keep their positions.
  if (first.id == kMkvCrc32) VoidOutElement(file, first);
  LEbmlElement cover;
  bool holdsFiles = false;
  for (LEbmlCursor c(file, attachments, true); c.Valid(); c.Next()) {
    if (c.current.id != kAttachedFile) continue;
    holdsFiles = true;
    LEbmlElement attached = c.current;
    int64_t nameAt = FindChildElement(attached, kFileName, file), mimeAt = FindChildElement(attached, kFileMimeType, file);
    if (nameAt && mimeAt) {
      char16_t name[260], mime[260];
      LEbmlElement n = ElementAtPosition(file, nameAt), m = ElementAtPosition(file, mimeAt);
      ReadElementString(n, name, file);
      ReadElementString(m, mime, file);
      if (IsMatroskaCover(name, mime)) {
        cover = attached;
        break;
      }
    }
    file.Seek(c.current.End());
  }
  if (!IsNullElement(cover)) {
    if (!image) return VoidOutElement(file, cover);
    uint64_t a = CoverAttachmentDataSize(image);
    // Bytes left over when the new cover takes the place of the old one and the Voids behind it.
    // An old cover of 5000 bytes with 200 of padding and a new JPEG of 4000 gives 5200 - 4040 =
    // 1160, which becomes a Void. Exactly one byte over cannot be filled, so that case moves the
    // element too.
    int64_t s = cover.TotalSize() + VoidBytesAfter(file, cover.End(), attachments.End()) -
                static_cast<int64_t>(2 + SizeFieldLength(a) + a);
    if (s >= 0 && s != 1) {
      file.Seek(cover.headerPosition);
      if (!WriteCoverAttachment(file, image)) return false;
      if (s >= 2) WriteVoidElement(file, static_cast<uint64_t>(s));
      return true;
    }
    std::string others;
    // The order matters: copy the other files, append the new element, and void the old one last,
    // so a failed append still leaves the old attachments in place.
    if (!OtherAttachments(file, attachments, cover.headerPosition, &others)) return false;
    if (!AppendAttachments(file, image, others)) return false;
    return VoidOutElement(file, attachments);
  }
  if (!image && !holdsFiles) return true;
  std::string others;
  // No header lies at -1, so no attached file is left out.
  if (!OtherAttachments(file, attachments, -1, &others)) return false;
  if ((image || !others.empty()) && !AppendAttachments(file, image, others)) return false;
  return VoidOutElement(file, attachments);
}

uint64_t ChaptersDataSize(const LTagSet& set) {
  uint64_t edition = EditionDataSize(Atoms(set));
  return edition ? 2 + SizeFieldLength(edition) + edition : 0;
}

bool WriteChapters(LEbmlFile& file, LMatroskaSegment& segment, const LTagSet& set) {
  uint64_t c = ChaptersDataSize(set);
  // Without markers nothing is written, and chapters already in the file stay as they are.
  if (!c) return true;
  // The whole element with its four-byte id: the 39-byte edition above gives c = 42 and t = 47.
  int64_t t = static_cast<int64_t>(4 + SizeFieldLength(c) + c);
  LEbmlElement info = ElementAtPosition(file, segment.FindTopLevel(kMkvInfo, file));
  int64_t place = file.Size(), rest = 0;
  // Chapters written before give way to the new ones: in their place when
  // it is large enough, else they become a Void.
  LEbmlElement old = ElementAtPosition(file, segment.FindTopLevel(kMkvChapters, file));
  if (old.id == kMkvChapters && !IsNullElement(old) && old.End() <= file.Size()) {
    int64_t space = old.TotalSize() + VoidBytesAfter(file, old.End(), segment.segment.End());
    if (space >= t && space - t != 1) {
      file.Seek(old.headerPosition);
      if (!WriteChaptersElement(file, set)) return false;
      if (space - t >= 2) WriteVoidElement(file, static_cast<uint64_t>(space - t));
      return true;
    }
    VoidOutElement(file, old);
  }
  // Looks between Info and the first Tracks or Cluster for one Void that is large enough by
  // itself; neighbouring Voids are not added up. If none fits, or there is no Info, the chapters
  // go to the file's end.
  for (int64_t at = IsNullElement(info) ? 0 : info.End(); at && at < file.Size();) {
    LEbmlElement e = ElementAtPosition(file, at);
    if (IsNullElement(e) || e.id == kMkvTracks || e.id == kMkvCluster || e.End() <= at) break;
    int64_t v = e.TotalSize();
    if (e.id == kMkvVoid && v >= t && v - t != 1) {
      place = e.headerPosition;
      rest = v - t;
      break;
    }
    at = e.End();
  }
  file.Seek(place);
  if (!WriteChaptersElement(file, set)) return false;
  if (rest >= 2) WriteVoidElement(file, static_cast<uint64_t>(rest));
  return true;
}

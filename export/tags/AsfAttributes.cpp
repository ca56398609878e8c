/*
 * Reads and rewrites the metadata in the header of an ASF (Windows Media) file and maps it to and
 * from the tag set. Open loads the whole header into memory and lists the attributes of its two
 * description objects; the setters change just that list; Flush builds a new header from the list
 * and the other objects and writes it. ReadWmTags and WriteWmTags drive the editor from one table
 * of names. Open must succeed before Flush, and nothing reaches the disk until then.
 */
#include "export/tags/AsfAttributes.h"

#include <cstring>
#include <string_view>

#include "base/bytes/ByteOrder.h"
#include "export/tags/Mp4TagBoxes.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

// GUIDs as they are stored (little-endian first three fields).
const uint8_t kHeaderGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kContentGuid[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                  0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const uint8_t kExtendedGuid[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                   0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const uint8_t kFilePropertiesGuid[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const uint8_t kPaddingGuid[16] = {0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45,
                                  0xA4, 0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8};

// The five texts of the Content Description object, in their order.
const char16_t* const kContentNames[5] = {u"Title", u"Author", u"Copyright", u"Description", u"Rating"};

// The header is held in memory whole, so a size field claiming more than 64 MiB is refused before
// the allocation.
constexpr uint64_t kMaxHeaderBytes = 64ull << 20;

// Low byte first, with a two-byte terminator: "Hi" becomes 48 00 69 00 00 00.
std::string Utf16(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  out += std::string(2, '\0');
  return out;
}

// Stops at the first zero unit, so text with or without a terminator reads the same; an odd last
// byte is ignored.
std::u16string FromUtf16(const std::string& bytes) {
  std::u16string out;
  for (uint64_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    if (!c) break;
    out += c;
  }
  return out;
}

void Put16(std::string& out, uint16_t v) { out += std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
}

bool IsContentName(std::u16string_view name) {
  for (const char16_t* n : kContentNames)
    if (name == n) return true;
  return false;
}

// The stored size counts the object's own 24 bytes of GUID and size: a body of 10 bytes gives 34.
std::string ObjectBytes(const uint8_t guid[16], const std::string& body) {
  std::string out(reinterpret_cast<const char*>(guid), 16);
  Put64(out, 24 + body.size());
  return out + body;
}

}  // namespace

// Checks each object against the header's end before reading it, and Flush relies on those checks.
// A failure partway can leave some attributes in the list, so the result must be tested first.
bool LAsfAttributeEditor::Open(const char16_t* path) {
  path_ = path ? path : u"";
  attributes.clear();
  LTagFile file;
  if (!file.OpenRead(path_.c_str())) return false;
  // The fixed part of the header: GUID (16 bytes), size (8), object count (4) and two reserved
  // bytes. The objects follow at offset 30.
  uint8_t head[30];
  if (!file.Read(0, head, 30) || std::memcmp(head, kHeaderGuid, 16) != 0) return false;
  headerSize_ = LoadLE64(head + 16);
  if (headerSize_ < 30 || headerSize_ > file.Size() || headerSize_ > kMaxHeaderBytes) return false;
  header_.assign(headerSize_, '\0');
  if (!file.Read(0, header_.data(), headerSize_)) return false;
  const uint8_t* h = reinterpret_cast<const uint8_t*>(header_.data());
  for (uint64_t at = 30; at + 24 <= headerSize_;) {
    uint64_t size = LoadLE64(h + at + 16);
    // A size below 24 would stall the walk or make it overlap. Comparing with the bytes left,
    // instead of adding size to at, cannot overflow.
    if (size < 24 || size > headerSize_ - at) return false;
    uint64_t body = at + 24, end = at + size;
    if (std::memcmp(h + at, kContentGuid, 16) == 0 && size >= 34) {
      // Five 16-bit lengths come first and the texts follow in the same order, hence the 10 bytes
      // here and the minimum of 24 + 10 = 34.
      uint64_t p = body + 10;
      for (int i = 0; i < 5; ++i) {
        uint16_t n = LoadLE16(h + body + 2 * i);
        if (n > end - p) return false;
        // An empty text gives no attribute, so Find reports it as missing.
        if (n) attributes.push_back({kContentNames[i], 0, std::string(header_, p, n)});
        p += n;
      }
    } else if (std::memcmp(h + at, kExtendedGuid, 16) == 0 && size >= 26) {
      uint16_t count = LoadLE16(h + body);
      uint64_t p = body + 2;
      for (uint16_t i = 0; i < count; ++i) {
        if (end - p < 2) return false;
        uint16_t nameBytes = LoadLE16(h + p);
        // Besides the name there must be room for the 4 bytes of type and value length that are
        // read next.
        if (end - p - 2 < nameBytes + 4u) return false;
        std::u16string name = FromUtf16(std::string(header_, p + 2, nameBytes));
        p += 2 + nameBytes;
        uint16_t type = LoadLE16(h + p), valueBytes = LoadLE16(h + p + 2);
        p += 4;
        if (end - p < valueBytes) return false;
        attributes.push_back({name, type, std::string(header_, p, valueBytes)});
        p += valueBytes;
      }
    }
    at = end;
  }
  return true;
}

// Names are compared with case, and the first of several equal names wins. The pointer goes stale
// once the list changes.
const LAsfAttribute* LAsfAttributeEditor::Find(const char16_t* name) const {
  for (const LAsfAttribute& a : attributes)
    if (a.name == name) return &a;
  return nullptr;
}

// False means missing, empty or of a type that is not text or number, so callers can try another
// name.
bool LAsfAttributeEditor::GetString(const char16_t* name, std::u16string* out) const {
  const LAsfAttribute* a = Find(name);
  if (!a) return false;
  if (a->type == 3 || a->type == 5 || a->type == 4 || a->type == 2) {
    // A number stored for a text tag (track numbers often are).
    uint64_t v = 0;
    // Numbers are little-endian and of varying width; a value of 05 00 00 00 comes out as the text
    // "5".
    for (uint64_t i = 0; i < a->value.size() && i < 8; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(a->value[i])) << (8 * i);
    out->clear();
    for (char c : std::to_string(v)) *out += static_cast<char16_t>(c);
    return true;
  }
  if (a->type != 0) return false;
  *out = FromUtf16(a->value);
  if (out->size() > 259) out->resize(259);
  return !out->empty();
}

// Null leaves the attribute alone, an empty text removes it, and other text replaces the value and
// turns the type into 0 (text). Just the first attribute of that name is touched.
void LAsfAttributeEditor::SetString(const char16_t* name, const char16_t* value) {
  if (!value) return;
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    if (it->name != name) continue;
    if (!value[0]) {
      attributes.erase(it);
      return;
    }
    it->type = 0;
    it->value = Utf16(value);
    return;
  }
  // Reached when the name is not in the list yet, so clearing a missing attribute does nothing.
  if (value[0]) {
    std::u16string_view v = value;
    attributes.push_back({name, 0, Utf16(v.substr(0, 259))});
  }
}

void LAsfAttributeEditor::SetDword(const char16_t* name, uint32_t value) {
  std::string bytes;
  Put32(bytes, value);
  for (LAsfAttribute& a : attributes)
    if (a.name == name) {
      // The type changes with the value: an attribute that held text before becomes a 32-bit
      // number.
      a.type = 3;
      a.value = bytes;
      return;
    }
  attributes.push_back({name, 3, bytes});
}

void LAsfAttributeEditor::RemovePicture() {
  for (auto it = attributes.begin(); it != attributes.end(); ++it)
    if (it->name == u"WM/Picture") {
      // Erasing invalidates the iterator, so the loop ends here.
      attributes.erase(it);
      return;
    }
}

// Replaces the first picture in the list, or adds one when there is none.
void LAsfAttributeEditor::SetPicture(const std::string& mime, const std::string& picture) {
  RemovePicture();
  // Picture type 3 (front cover), data length, MIME type, empty description, data.
  std::string value(1, '\x03');
  Put32(value, static_cast<uint32_t>(picture.size()));
  // Widening character by character suits the plain ASCII of MIME names. With "image/png" the
  // picture data starts at 1 + 4 + 20 + 2 = 27.
  std::u16string wideMime(mime.begin(), mime.end());
  value += Utf16(wideMime) + Utf16(u"") + picture;
  attributes.push_back({u"WM/Picture", 1, value});
}

// Puts the new header together in memory first and then picks the way to write it: over the old
// header when it fits, otherwise through a replacement file.
bool LAsfAttributeEditor::Flush() {
  // The two description objects anew; every other object stays.
  std::string content(10, '\0'), texts;
  for (int i = 0; i < 5; ++i) {
    const LAsfAttribute* a = Find(kContentNames[i]);
    // The cut at 0xFFFE fits the 16-bit length and is even, so no UTF-16 unit is split. A missing
    // or non-text attribute is written with length 0.
    std::string v = a && a->type == 0 ? a->value.substr(0, 0xFFFE) : "";
    content[2 * i] = static_cast<char>(v.size());
    content[2 * i + 1] = static_cast<char>(v.size() >> 8);
    texts += v;
  }
  content += texts;
  std::string extended;
  uint16_t count = 0;
  std::string descriptors;
  for (const LAsfAttribute& a : attributes) {
    // The five content names already went into the other object. A value above 65535 bytes does
    // not fit its 16-bit length and is left out, as is anything beyond 65535 entries.
    if (IsContentName(a.name) || a.value.size() > 0xFFFF || count == 0xFFFF) continue;
    std::string name = Utf16(a.name);
    Put16(descriptors, static_cast<uint16_t>(name.size()));
    descriptors += name;
    Put16(descriptors, a.type);
    Put16(descriptors, static_cast<uint16_t>(a.value.size()));
    descriptors += a.value;
    ++count;
  }
  Put16(extended, count);
  extended += descriptors;

  const uint8_t* h = reinterpret_cast<const uint8_t*>(header_.data());
  std::string children;
  uint32_t objects = 0;
  uint64_t padding = 0;
  int64_t filePropertiesAt = -1;
  for (uint64_t at = 30; at + 24 <= headerSize_;) {
    // Used unchecked: Open has already verified the sizes of this same header.
    uint64_t size = LoadLE64(h + at + 16);
    // Old padding is not copied; its space counts as free, and one new padding object takes up
    // what remains.
    if (std::memcmp(h + at, kPaddingGuid, 16) == 0) {
      padding += size;
    } else if (std::memcmp(h + at, kContentGuid, 16) != 0 && std::memcmp(h + at, kExtendedGuid, 16) != 0) {
      // The position is taken in the new header, since objects dropped earlier may have moved this
      // one forward.
      if (std::memcmp(h + at, kFilePropertiesGuid, 16) == 0) filePropertiesAt = static_cast<int64_t>(30 + children.size());
      children.append(header_, at, size);
      ++objects;
    }
    at += size;
  }
  children += ObjectBytes(kContentGuid, content) + ObjectBytes(kExtendedGuid, extended);
  objects += 2;
  uint64_t used = 30 + children.size();
  uint64_t newSize = used;
  // In place when the old padding takes the change (a padding object needs
  // 24 bytes), else a new file without padding.
  bool inPlace = used == headerSize_ || (used + 24 <= headerSize_);
  // With an old header of 5000 bytes, 4000 used bytes get a padding object of 1000, 976 of them
  // zeros. At 4980 the 20 bytes left cannot hold a padding object, so the file is rewritten.
  if (inPlace && used < headerSize_) {
    children += ObjectBytes(kPaddingGuid, std::string(headerSize_ - used - 24, '\0'));
    ++objects;
    newSize = headerSize_;
  }
  (void)padding;
  std::string header(header_.data(), 30);
  // The fixed part is kept but for two fields: the header size at 16 and the object count at 24.
  StoreLE64(reinterpret_cast<uint8_t*>(header.data()) + 16, newSize);
  StoreLE32(reinterpret_cast<uint8_t*>(header.data()) + 24, objects);
  header += children;

  LTagFile old;
  if (!old.OpenRead(path_.c_str())) return false;
  uint64_t fileSize = old.Size();
  // How far the media data moves; zero when the header keeps its size.
  int64_t delta = static_cast<int64_t>(newSize) - static_cast<int64_t>(headerSize_);
  if (filePropertiesAt >= 0 && filePropertiesAt + 48 <= static_cast<int64_t>(header.size())) {
    // The file size follows the object's 24-byte start and a 16-byte file ID. It is adjusted by
    // the difference, not set anew.
    uint8_t* fileSizeField = reinterpret_cast<uint8_t*>(header.data()) + filePropertiesAt + 40;
    StoreLE64(fileSizeField, static_cast<uint64_t>(static_cast<int64_t>(LoadLE64(fileSizeField)) + delta));
  }
  if (inPlace) {
    // The reading handle is closed before the same path is opened for writing.
    old.Close();
    LTagFile file;
    if (!file.OpenWrite(path_.c_str())) return false;
    return file.Write(0, header.data(), header.size()) && file.Flush();
  }
  LTagReplacement replacement;
  if (!replacement.Begin(path_.c_str())) return false;
  LTagFile& target = replacement.file();
  // The new header first, then everything behind the old one, so the media data is copied
  // unchanged.
  bool ok = target.Write(0, header.data(), header.size()) &&
            CopyFileRange(old, headerSize_, target, header.size(), fileSize - headerSize_);
  old.Close();
  return replacement.Finish(ok);
}

// Maps the 0..99 rating scale to the tag set's 0..255. The usual steps have fixed values; others
// are scaled and truncated, so 10 gives 25.
uint32_t AsfRatingToTag(uint32_t shared) {
  switch (shared) {
    case 0: return 0;
    case 1: return 1;
    case 25: return 64;
    case 50: return 128;
    case 75: return 196;
    case 99: return 255;
    default: return static_cast<uint8_t>(static_cast<uint32_t>(shared * 2.55));
  }
}

// Looks at the low byte alone and sorts it into bands: 196 gives 75, 197 gives 99. The values 0,
// 1, 25, 50, 75 and 99 survive a trip through AsfRatingToTag and back.
uint32_t TagRatingToAsf(int64_t rating) {
  uint32_t r = static_cast<uint8_t>(rating);
  return r == 0 ? 0 : r == 1 ? 1 : r <= 64 ? 25 : r <= 128 ? 50 : r <= 196 ? 75 : 99;
}

namespace {

// Key, attribute read, attributes written.
const struct {
  const char16_t* key;
  const char16_t* read;
  // A row with one name leaves the second slot null, and WriteWmTags skips it.
  const char16_t* write[2];
} kRows[] = {
    {u"TITLE", u"Title", {u"Title"}},
    {u"ARTIST", u"Author", {u"WM/OriginalAlbumArtist", u"Author"}},
    {u"ALBUMARTIST", u"WM/AlbumArtist", {u"WM/AlbumArtist"}},
    {u"DATE", u"WM/Year", {u"WM/Year"}},
    {u"ALBUM", u"WM/AlbumTitle", {u"WM/AlbumTitle", u"WM/OriginalAlbumTitle"}},
    {u"GENRE", u"WM/Genre", {u"WM/Genre"}},
    {u"TRACKNUMBER", u"WM/TrackNumber", {u"WM/TrackNumber"}},
    {u"DESCRIPTION", u"Description", {u"Description"}},
    {u"CATEGORY", u"WM/Category", {u"WM/Category"}},
    {u"COPYRIGHT", u"Copyright", {u"Copyright"}},
    {u"PRODUCER", u"WM/Producer", {u"WM/Producer"}},
    {u"COMPOSER", u"WM/Composer", {u"WM/Composer"}},
    {u"DISKNUMBER", u"WM/PartOfSet", {u"WM/PartOfSet"}},
    {u"ENCODEDBY", u"WM/EncodedBy", {u"WM/EncodedBy"}},
    {u"ENCODER", u"WM/ToolName", {u"WM/ToolName"}},
    {u"CONDUCTOR", u"WM/Conductor", {u"WM/Conductor"}},
    {u"DISTRIBUTEDBY", u"WM/ContentDistributor", {u"WM/ContentDistributor"}},
    {u"KEYWORDS", u"WM/InitialKey", {u"WM/InitialKey"}},
    {u"SOURCE", u"WM/ISRC", {u"WM/ISRC"}},
    {u"MOOD", u"WM/Mood", {u"WM/Mood"}},
    {u"PUBLISHER", u"WM/Publisher", {u"WM/Publisher"}},
    {u"WRITTENBY", u"WM/Writer", {u"WM/Writer"}},
    {u"DIRECTOR", u"WM/Director", {u"WM/Director"}},
    {u"TIME", u"WM/OriginalReleaseTime", {u"WM/OriginalReleaseTime"}},
};

}  // namespace

// Tags the file lacks are not touched in the set, except RATING, which becomes "0" when the file
// has no shared rating.
bool ReadWmTags(LTagSet& set, const char16_t* path) {
  LAsfAttributeEditor editor;
  if (!editor.Open(path)) return false;
  std::u16string text;
  for (const auto& row : kRows) {
    bool found = editor.GetString(row.read, &text);
    // Some files keep the track number under this other name, so it is tried when the first gives
    // nothing.
    if (!found && std::u16string_view(row.key) == u"TRACKNUMBER") found = editor.GetString(u"WM/Track", &text);
    if (found) set.SetValue(row.key, text.c_str());
  }
  if (editor.GetString(u"WM/Is_Protected", &text)) set.SetPrefixed(u"WM/Is_Protected", text.c_str(), u"WMF");
  uint32_t shared = 0;
  if (const LAsfAttribute* a = editor.Find(u"WM/SharedUserRating"); a && a->value.size() >= 4)
    shared = LoadLE32(reinterpret_cast<const uint8_t*>(a->value.data()));
  std::u16string rating;
  for (char c : std::to_string(AsfRatingToTag(shared))) rating += static_cast<char16_t>(c);
  set.SetValue(u"RATING", rating.c_str());
  // More than 5 bytes means the picture type and the 32-bit length can be read.
  if (const LAsfAttribute* a = editor.Find(u"WM/Picture"); a && a->type == 1 && a->value.size() > 5) {
    // Picture type, data length, MIME type and description (terminated
    // UTF-16), then the data, which must lie inside the attribute.
    const std::string& v = a->value;
    uint32_t n = LoadLE32(reinterpret_cast<const uint8_t*>(v.data()) + 1);
    uint64_t p = 5;
    // Steps over two terminated texts, two bytes at a time. Without a terminator p may end up past
    // the value.
    for (int text = 0; text < 2; ++text) {
      while (p + 1 < v.size() && (v[p] || v[p + 1])) p += 2;
      p += 2;
    }
    // p is tested first because the unsigned subtraction would wrap if it lay past the end.
    if (p <= v.size() && n <= v.size() - p && n <= kMaxCoverBytes) SetCoverFromBytes(set, v.data() + p, n, u".jpg");
  }
  return true;
}

// Works on top of the attributes already in the file, so those that no row or key names are
// written back.
bool WriteWmTags(const LTagSet& set, const char16_t* path) {
  LAsfAttributeEditor editor;
  if (!editor.Open(path)) return false;
  for (const auto& row : kRows)
    for (const char16_t* name : row.write)
      if (name) editor.SetString(name, set.FindValue(row.key));
  // The same number goes out twice, as the Rating text and as the shared rating: a RATING of 200
  // gives 99 in both.
  uint32_t rating = TagRatingToAsf(TagInteger(set.FindValue(u"RATING")));
  std::u16string ratingText;
  for (char c : std::to_string(rating)) ratingText += static_cast<char16_t>(c);
  editor.SetString(u"Rating", ratingText.c_str());
  editor.SetDword(u"WM/SharedUserRating", rating);
  // The picture follows the set: without a readable .jpg or .png here, the one in the file is
  // removed.
  const char16_t* image = set.FindValue(u"IMAGE");
  std::u16string extension = LowerPathExtension(image);
  std::string picture;
  if (image && image[0] && (extension == u".jpg" || extension == u".png") && ReadTagPictureFile(image, &picture))
    editor.SetPicture(extension == u".png" ? "image/png" : "image/jpeg", picture);
  else
    editor.RemovePicture();
  // Keys under "WMF/" name attributes directly: "WMF/WM/Mood" sets WM/Mood. They come after the
  // table and so override its values; a key without a value removes the attribute.
  for (const auto* node = set.Map().FirstNode(); node; node = LStringMap::NextNode(node)) {
    std::u16string_view key = node->key.c_str();
    if (key.substr(0, 4) == u"WMF/") {
      std::u16string name(key.substr(4));
      editor.SetString(name.c_str(), node->value ? node->value->c_str() : u"");
    }
  }
  return editor.Flush();
}

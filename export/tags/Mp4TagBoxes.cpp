#include "export/tags/Mp4TagBoxes.h"

#include <cstring>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

struct ItemRow {
  char type[4];
  const char16_t* key;
};

// The items in the order they are written; trkn, disk, rtng and covr have
// payloads of their own, the rest hold UTF-8 text.
constexpr ItemRow kItems[] = {
    {{'t', 'r', 'k', 'n'}, u"TRACKNUMBER"},     {{'d', 'i', 's', 'k'}, u"DISKNUMBER"},
    {{'\xA9', 'n', 'a', 'm'}, u"TITLE"},         {{'\xA9', 'a', 'l', 'b'}, u"ALBUM"},
    {{'\xA9', 'A', 'R', 'T'}, u"ARTIST"},        {{'a', 'A', 'R', 'T'}, u"ALBUMARTIST"},
    {{'\xA9', 'g', 'e', 'n'}, u"GENRE"},         {{'\xA9', 'w', 'r', 't'}, u"COMPOSER"},
    {{'c', 'a', 't', 'g'}, u"CATEGORY"},         {{'\xA9', 'd', 'a', 'y'}, u"DATE"},
    {{'r', 't', 'n', 'g'}, u"RATING"},           {{'\xA9', 'c', 'm', 't'}, u"COMMENT"},
    {{'c', 'p', 'r', 't'}, u"COPYRIGHT"},        {{'\xA9', 't', 'o', 'o'}, u"ENCODER"},
    {{'\xA9', 'e', 'n', 'c'}, u"ENCODEDBY"},     {{'d', 'e', 's', 'c'}, u"DESCRIPTION"},
    {{'\xA9', 'g', 'r', 'p'}, u"GROUPING"},      {{'k', 'e', 'y', 'w'}, u"KEYWORDS"},
    {{'t', 'v', 'e', 'n'}, u"TVEPISODENUMBER"}, {{'t', 'v', 'n', 'n'}, u"TVNETWORKNAME"},
    {{'t', 'v', 's', 'h'}, u"TVSHOWNAME"},
};

void PutBE32(std::string& out, uint32_t v) {
  uint8_t b[4];
  StoreBE32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

LMp4Box Item(const char type[4], uint32_t dataType, const std::string& payload) {
  LMp4Box data("data");
  std::string head;
  PutBE32(head, dataType);  // version 0 and the 24-bit type
  PutBE32(head, 0);         // locale
  data.Append(head.data(), head.size());
  data.Append(payload.data(), payload.size());
  LMp4Box item(type);
  item.AppendBox(data);
  return item;
}

bool Same(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == std::u16string_view(b); }

const char16_t* Value(const LTagSet& set, const char16_t* key) {
  const char16_t* v = set.FindValue(key);
  return v && v[0] ? v : nullptr;
}

}  // namespace

Mp4BoxKind ClassifyMp4Box(const char* name, bool topLevel) {
  static const struct {
    const char* name;
    Mp4BoxKind kind;
  } kKinds[] = {{"ftyp", kMp4BoxFtyp}, {"mdat", kMp4BoxMdat}, {"moov", kMp4BoxMoov}, {"udta", kMp4BoxUdta},
                {"meta", kMp4BoxMeta}, {"ilst", kMp4BoxIlst}, {"chpl", kMp4BoxChpl}, {"Xtra", kMp4BoxXtra}};
  if (!name) return kMp4BoxOther;
  if (std::strcmp(name, "free") == 0) return topLevel ? kMp4BoxTopFree : kMp4BoxInnerFree;
  for (const auto& row : kKinds)
    if (std::strcmp(name, row.name) == 0) return row.kind;
  return kMp4BoxOther;
}

bool MapExplorerTagName(const char16_t* tagName, char16_t* out) {
  out[0] = 0;
  static const struct {
    const char16_t* tag;
    const char16_t* attribute;
  } kNames[] = {{u"RATING", u"WM/SharedUserRating"}, {u"PRODUCER", u"WM/Producer"}, {u"ENCODEDBY", u"WM/Publisher"}};
  if (!tagName) return false;
  for (const auto& row : kNames) {
    if (!Same(tagName, row.tag)) continue;
    std::u16string_view a = row.attribute;
    a.copy(out, 259);
    out[a.size() < 259 ? a.size() : 259] = 0;
    return true;
  }
  return false;
}

const char16_t* Mp4AtomToTagKey(const uint8_t type[4]) {
  for (const ItemRow& row : kItems) {
    if (std::memcmp(row.type, type, 4) != 0) continue;
    // Items with payloads of their own are read by the caller.
    if (Same(row.key, u"TRACKNUMBER") || Same(row.key, u"DISKNUMBER") || Same(row.key, u"RATING")) return nullptr;
    return row.key;
  }
  return nullptr;
}

LMp4Box::LMp4Box(const char type[4]) {
  bytes_.assign(8, '\0');
  std::memcpy(bytes_.data() + 4, type, 4);
  StoreBE32(reinterpret_cast<uint8_t*>(bytes_.data()), 8);
}

void LMp4Box::Append(const void* data, uint64_t n) {
  bytes_.append(static_cast<const char*>(data), n);
  StoreBE32(reinterpret_cast<uint8_t*>(bytes_.data()), static_cast<uint32_t>(bytes_.size()));
}

int64_t TagInteger(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r') ++text;
  bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  int64_t v = 0;
  for (; *text >= u'0' && *text <= u'9' && v < (int64_t{1} << 56); ++text) v = v * 10 + (*text - u'0');
  return negative ? -v : v;
}

LMp4Box BuildMp4Ilst(const LTagSet& set) {
  LMp4Box ilst("ilst");
  for (const ItemRow& row : kItems) {
    const char16_t* value = Value(set, row.key);
    if (!value) continue;
    std::string payload;
    uint32_t dataType = 1;
    if (Same(row.key, u"TRACKNUMBER") || Same(row.key, u"DISKNUMBER")) {
      bool track = Same(row.key, u"TRACKNUMBER");
      uint8_t number = static_cast<uint8_t>(TagInteger(value));
      uint8_t total = static_cast<uint8_t>(TagInteger(set.FindValue(track ? u"M4A/TOTALTRACKS" : u"M4A/TOTALDISCS")));
      payload = std::string("\0\0\0", 3) + static_cast<char>(number) + '\0' + static_cast<char>(total);
      if (track) payload += std::string("\0\0", 2);
      dataType = 0;
    } else if (Same(row.key, u"RATING")) {
      payload = std::string(1, '\0') + static_cast<char>(static_cast<uint8_t>(TagInteger(value))) + std::string(2, '\0');
      dataType = 21;
    } else {
      payload = TagUtf8(value);
    }
    ilst.AppendBox(Item(row.type, dataType, payload));
  }
  const char16_t* image = Value(set, u"IMAGE");
  std::u16string extension = LowerExtension(image);
  uint32_t coverType = extension == u".jpg" || extension == u".jpeg" ? 13 : extension == u".png" ? 14 : 0;
  std::string picture;
  if (image && coverType && ReadTagPictureFile(image, &picture)) ilst.AppendBox(Item("covr", coverType, picture));
  return ilst;
}

LMp4Box BuildMp4Meta(const LMp4Box& ilst) {
  LMp4Box meta("meta");
  meta.Append("\0\0\0\0", 4);
  LMp4Box hdlr("hdlr");
  std::string body(4 + 4, '\0');  // version, flags, pre-defined
  body += "mdir";
  body.append(12 + 1, '\0');  // reserved, empty name
  hdlr.Append(body.data(), body.size());
  meta.AppendBox(hdlr);
  meta.AppendBox(ilst);
  return meta;
}

LMp4Box BuildMp4Chapters(const LTagSet& set) {
  LMp4Box chpl("chpl");
  int64_t count = set.GetMarkerCount();
  if (count < 0) count = 0;
  if (count > 255) count = 255;
  std::string body = std::string("\x01\0\0\0\0\0\0\0", 8) + static_cast<char>(count);
  int64_t postype = set.GetMarkerPosType();
  for (uint32_t i = 0; i < count; ++i) {
    char16_t name[260];
    set.GetMarkerName(i, name);
    name[255] = 0;
    std::string utf8 = TagUtf8(name, 254);
    int64_t at = set.GetMarkerValue(i, u"marker_%u_pos");
    if (postype) at = set.NormalizeMarkerPosition(at, static_cast<uint32_t>(postype));
    uint8_t time[8];
    StoreBE64(time, static_cast<uint64_t>(at) * 10000);
    body.append(reinterpret_cast<const char*>(time), 8);
    body += static_cast<char>(utf8.size());
    body += utf8;
  }
  chpl.Append(body.data(), body.size());
  return chpl;
}

uint8_t XtraRatingValue(int64_t rating) {
  switch (static_cast<uint8_t>(rating)) {
    case 0: return 0;
    case 1: return 1;
    case 64: return 25;
    case 128: return 50;
    case 196: return 75;
    case 255: return 99;
    default: return static_cast<uint8_t>(rating);
  }
}

LMp4Box BuildMp4Xtra(const LTagSet& set) {
  std::vector<std::string> entries;  // in ascending key order, written backwards
  for (const auto* node = set.Map().FirstNode(); node; node = LStringMap::NextNode(node)) {
    const char16_t* key = node->key.c_str();
    char16_t name[260];
    if (!MapExplorerTagName(key, name)) {
      if (std::u16string_view(key).substr(0, 7) != u"WinExp/") continue;
      std::u16string rest(key + 7);
      rest.resize(rest.size() < 259 ? rest.size() : 259);
      std::char_traits<char16_t>::copy(name, rest.c_str(), rest.size() + 1);
    }
    const char16_t* value = node->value ? node->value->c_str() : u"";
    std::string utf8Name = TagUtf8(name);
    bool rating = Same(name, u"WM/SharedUserRating");
    std::string data;
    uint16_t valueType = 8;
    if (rating) {
      data = std::string(1, static_cast<char>(XtraRatingValue(TagInteger(value)))) + std::string(7, '\0');
      valueType = 19;
    } else {
      for (const char16_t* c = value; *c; ++c) data += std::string{static_cast<char>(*c & 0xFF), static_cast<char>(*c >> 8)};
      data += std::string(2, '\0');
    }
    std::string entry;
    uint32_t valueSize = static_cast<uint32_t>(6 + data.size());
    PutBE32(entry, static_cast<uint32_t>(utf8Name.size() + valueSize + 12));
    PutBE32(entry, static_cast<uint32_t>(utf8Name.size()));
    entry += utf8Name;
    PutBE32(entry, 1);
    PutBE32(entry, valueSize);
    entry += static_cast<char>(valueType >> 8);
    entry += static_cast<char>(valueType & 0xFF);
    entry += data;
    entries.push_back(entry);
  }
  LMp4Box xtra("Xtra");
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) xtra.Append(it->data(), it->size());
  return xtra;
}

/*
 * Builds the bytes of the metadata boxes from a tag set and holds the name tables that go with
 * them. One table of item types and tag keys serves both directions: BuildMp4Ilst walks it to
 * write, Mp4AtomToTagKey searches it to read. The builders fill box objects, have SerialiseMp4Box
 * flatten them and return the result as an LMp4SerialBox, which carries its own header and can be
 * nested in another. BuildMp4Meta takes a finished ilst, so that one has to be built first.
 */
#include "export/tags/Mp4TagBoxes.h"

#include <cstring>
#include <memory>
#include <vector>

#include "audio/mp4tags/Mp4TagBoxes.h"

#include "base/bytes/ByteOrder.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

// type is four bytes without a terminator, so it is compared with memcmp and not as a string.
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

bool Same(const char16_t* a, const char16_t* b) { return std::u16string_view(a) == std::u16string_view(b); }

// An empty value counts as absent, so its item is left out rather than written empty.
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
  // "free" is the one name whose kind depends on the level, so it is settled before the table is
  // searched.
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
    // copy adds no terminator. At most 259 units are taken, which leaves the last of the 260 for
    // it.
    out[a.size() < 259 ? a.size() : 259] = 0;
    return true;
  }
  return false;
}

// Null means either a type outside the table or one whose payload is not text. ReadMp4Tags
// therefore tests for trkn, disk and rtng before it asks here.
const char16_t* Mp4AtomToTagKey(const uint8_t type[4]) {
  for (const ItemRow& row : kItems) {
    if (std::memcmp(row.type, type, 4) != 0) continue;
    // Items with payloads of their own are read by the caller.
    if (Same(row.key, u"TRACKNUMBER") || Same(row.key, u"DISKNUMBER") || Same(row.key, u"RATING")) return nullptr;
    return row.key;
  }
  return nullptr;
}

LMp4SerialBox::LMp4SerialBox(const char type[4]) {
  bytes_.assign(8, '\0');
  std::memcpy(bytes_.data() + 4, type, 4);
  StoreBE32(reinterpret_cast<uint8_t*>(bytes_.data()), 8);
}

void LMp4SerialBox::Append(const void* data, uint64_t n) {
  bytes_.append(static_cast<const char*>(data), n);
  // The size field counts the header too: a new box of 8 bytes given 100 bytes of content reads
  // 108.
  StoreBE32(reinterpret_cast<uint8_t*>(bytes_.data()), static_cast<uint32_t>(bytes_.size()));
}

int64_t TagInteger(const char16_t* text) {
  if (!text) return 0;
  while (*text == u' ' || *text == u'\t' || *text == u'\n' || *text == u'\r') ++text;
  bool negative = *text == u'-';
  if (*text == u'-' || *text == u'+') ++text;
  int64_t v = 0;
  // The bound is tested before each multiplication: a v below 2^56, times ten plus a digit, stays
  // under 2^63, so an overlong number stops early instead of overflowing. The first character that
  // is no digit ends the number: "7/12" gives 7.
  for (; *text >= u'0' && *text <= u'9' && v < (int64_t{1} << 56); ++text) v = v * 10 + (*text - u'0');
  return negative ? -v : v;
}

LMp4SerialBox BuildMp4Ilst(const LTagSet& set) {
  constexpr size_t kSlots = sizeof kItems / sizeof kItems[0] + 1;  // the items, then covr
  LMp4ItemList ilst(Mp4Type("ilst"), kSlots);
  // The box objects refer to one another by raw pointer, and these two vectors own them until
  // SerialiseMp4Box has run. A growing vector moves only the unique_ptrs, so addresses already
  // handed out stay valid.
  std::vector<std::unique_ptr<LMp4DataAtom>> atoms;
  std::vector<std::unique_ptr<LMp4OneChildBox>> items;
  auto add = [&](size_t slot, const char type[4], std::unique_ptr<LMp4DataAtom> atom) {
    uint32_t code = LoadBE32(reinterpret_cast<const uint8_t*>(type));
    items.push_back(std::make_unique<LMp4OneChildBox>(code, atom.get()));
    ilst.SetSlot(slot, items.back().get());
    atoms.push_back(std::move(atom));
  };
  // The slot is the row's index in the table, so the output order does not depend on the order of
  // the set. The last slot is kept for the cover.
  for (size_t slot = 0; slot + 1 < kSlots; ++slot) {
    const ItemRow& row = kItems[slot];
    const char16_t* value = Value(set, row.key);
    if (!value) continue;
    uint32_t code = LoadBE32(reinterpret_cast<const uint8_t*>(row.type));
    bool track = Same(row.key, u"TRACKNUMBER");
    std::unique_ptr<LMp4DataAtom> atom;
    if (track || Same(row.key, u"DISKNUMBER")) {
      atom = std::make_unique<LMp4DataAtom>(code, 0);
      uint8_t total = static_cast<uint8_t>(TagInteger(set.FindValue(track ? u"M4A/TOTALTRACKS" : u"M4A/TOTALDISCS")));
      atom->SetPair(static_cast<uint8_t>(TagInteger(value)), total);
    } else if (Same(row.key, u"RATING")) {
      atom = std::make_unique<LMp4DataAtom>(code, LMp4DataAtom::kInteger);
      atom->SetInteger(static_cast<uint8_t>(TagInteger(value)));
    } else {
      atom = std::make_unique<LMp4DataAtom>(code, LMp4DataAtom::kText);
      atom->SetText(TagUtf8(value));
    }
    add(slot, row.type, std::move(atom));
  }
  const char16_t* image = Value(set, u"IMAGE");
  std::u16string extension = LowerPathExtension(image);
  // The extension alone picks the cover's data type; any other extension gives 0 and no cover
  // item.
  uint32_t coverType = extension == u".jpg" || extension == u".jpeg" ? LMp4DataAtom::kJpeg
                       : extension == u".png"                        ? LMp4DataAtom::kPng
                                                                     : 0;
  if (image && coverType) {
    auto atom = std::make_unique<LMp4DataAtom>(Mp4Type("covr"), coverType);
    atom->SetPicture(image);
    if (!atom->picture.empty()) add(kSlots - 1, "covr", std::move(atom));
  }
  std::vector<uint8_t> bytes = SerialiseMp4Box(ilst);
  // The bytes already begin with a header, so the constructor for a whole box is used; the one
  // taking a type would start a second header.
  return LMp4SerialBox(std::string(bytes.begin(), bytes.end()));
}

namespace {

// Bytes already serialised, as a child of a box object.
class LMp4BytesBox : public LMp4TagBox {
 public:
  explicit LMp4BytesBox(const std::string& bytes) : LMp4TagBox(0), bytes(bytes) {}
  uint32_t GetSize() const override { return static_cast<uint32_t>(bytes.size()); }
  uint8_t* Write(uint8_t* buffer) const override {
    std::memcpy(buffer, bytes.data(), bytes.size());
    return buffer + bytes.size();
  }
  // A reference, not a copy: the string has to outlive this object. In BuildMp4Meta it belongs to
  // the ilst argument, which does.
  const std::string& bytes;
};

}  // namespace

LMp4SerialBox BuildMp4Meta(const LMp4SerialBox& ilst) {
  LMp4HandlerBox hdlr(Mp4Type("mdir"));
  LMp4BytesBox items(ilst.Bytes());
  LMp4TwoChildFullBox meta(Mp4Type("meta"), 0, &hdlr, &items);
  // 12 is the 8-byte header plus 4 bytes of version and flags.
  meta.size = 12 + hdlr.GetSize() + items.GetSize();
  std::vector<uint8_t> bytes = SerialiseMp4Box(meta);
  return LMp4SerialBox(std::string(bytes.begin(), bytes.end()));
}

LMp4SerialBox BuildMp4Chapters(const LTagSet& set) {
  LMp4ChapterList chpl;
  int64_t count = set.GetMarkerCount();
  int64_t postype = set.GetMarkerPosType();
  for (uint32_t i = 0; i < count && i < 255; ++i) {
    char16_t name[260];
    set.GetMarkerName(i, name);
    name[255] = 0;
    int64_t at = set.GetMarkerValue(i, u"marker_%u_pos");
    if (postype) at = set.NormalizeMarkerPosition(at, static_cast<uint32_t>(postype));
    AddMp4Chapter(&chpl, static_cast<uint64_t>(at) * 10000, TagUtf8(name, 254));
  }
  std::vector<uint8_t> bytes = SerialiseMp4Box(chpl);
  return LMp4SerialBox(std::string(bytes.begin(), bytes.end()));
}

LMp4SerialBox BuildMp4Xtra(const LTagSet& set) {
  LMp4XtraBox xtra;
  for (const auto* node = set.Map().FirstNode(); node; node = LStringMap::NextNode(node)) {
    const char16_t* key = node->key.c_str();
    char16_t name[260];
    // Two sorts of key get through: the mapped names, and "WinExp/" keys with that prefix cut off,
    // so "WinExp/Foo" is written as "Foo".
    if (!MapExplorerTagName(key, name)) {
      if (std::u16string_view(key).substr(0, 7) != u"WinExp/") continue;
      std::u16string rest(key + 7);
      rest.resize(rest.size() < 259 ? rest.size() : 259);
      // The extra unit is the terminator; after the cut to 259 the copy is at most 260 units, the
      // size of name.
      std::char_traits<char16_t>::copy(name, rest.c_str(), rest.size() + 1);
    }
    LXtraAttribute attribute;
    MakeXtraAttribute(&attribute, name, node->value ? node->value->c_str() : u"");
    // Each entry goes in front: the box lists them in descending key order.
    xtra.attributes.insert(xtra.attributes.begin(), attribute);
  }
  std::vector<uint8_t> bytes = SerialiseMp4Box(xtra);
  return LMp4SerialBox(std::string(bytes.begin(), bytes.end()));
}

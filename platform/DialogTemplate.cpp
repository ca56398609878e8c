/*
 * Translates dialog templates between three shapes: raw template bytes, a parsed description, and
 * the program's own tables. Parsing walks the bytes through a reader whose first failed read makes
 * all later ones fail, so validity is tested once at the end. Compiling goes the other way through
 * a writer, which in this file emits whole templates only in the extended form. Replacing a font
 * starts with a parse and uses the offsets it recorded to splice a new block between the header
 * and the items. Offsets and alignment count from the template's first byte, so each buffer has to
 * begin exactly there.
 */
#include "platform/DialogTemplate.h"

#include <cstring>

#include "platform/Resources.h"

namespace {

// A bounded reader over the template's bytes: every read past the end
// fails the walk rather than reading beyond the block.
class LTemplateReader {
 public:
  LTemplateReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Ok() const { return ok_; }
  size_t At() const { return at_; }

  uint8_t Byte() {
    if (!Need(1)) return 0;
    return data_[at_++];
  }
  uint16_t Word() {
    if (!Need(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    at_ += 2;
    return v;
  }
  // The low word is read in its own statement because C++ does not fix the order in which operands
  // of | are evaluated. Bytes 78 56 34 12 give 0x5678, then 0x1234, and so 0x12345678.
  uint32_t Dword() {
    uint32_t low = Word();
    return low | (static_cast<uint32_t>(Word()) << 16);
  }
  int16_t Short() { return static_cast<int16_t>(Word()); }
  // A zero-terminated UTF-16 string.
  std::u16string String() {
    std::u16string s;
    // Text that runs out before its zero word comes back partial, but by then Word has cleared ok_
    // and the whole walk counts as failed.
    while (ok_) {
      char16_t c = Word();
      if (!ok_ || c == 0) break;
      s.push_back(c);
    }
    return s;
  }
  // 0xFFFF and an ordinal, or a string.
  void OrdinalOrString(uint16_t* ordinal, std::u16string* text) {
    // Peeks at the first word without consuming it, since anything but 0xFFFF is already the
    // string's first character. A first word of 0 is an empty string and takes just those two
    // bytes. The output that is not chosen keeps its value.
    if (!Need(2)) return;
    uint16_t first = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
    if (first == 0xFFFF) {
      at_ += 2;
      *ordinal = Word();
    } else {
      *text = String();
    }
  }
  void Skip(size_t n) {
    if (Need(n)) at_ += n;
  }
  // At offset 18 this skips 2 bytes, at 20 none.
  void AlignDword() { Skip((4 - at_ % 4) % 4); }

 private:
  // Compares n with the bytes left rather than testing at_ + n, which could overflow. at_ moves
  // only after this check passes, so it stays at or below size_ and the subtraction cannot wrap.
  // ok_ is never set again once cleared.
  bool Need(size_t n) {
    if (!ok_ || n > size_ - at_) ok_ = false;
    return ok_;
  }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  bool ok_ = true;
};

class LTemplateWriter {
 public:
  void Word(uint16_t v) {
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  void Dword(uint32_t v) {
    Word(static_cast<uint16_t>(v & 0xFFFF));
    Word(static_cast<uint16_t>(v >> 16));
  }
  void Byte(uint8_t v) { bytes.push_back(v); }
  // A null string is written like an empty one, as a single zero word.
  void String(const char16_t* s) {
    for (; s && *s; ++s) Word(*s);
    Word(0);
  }
  void AlignDword() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  std::vector<uint8_t> bytes;
};

// The position is the meaning: entry k has ordinal 0x80 + k, both when parsing and when compiling,
// so the order must not change.
constexpr const char16_t* kOrdinalClasses[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};

// Folds only A to Z, so "EDIT" matches "Edit" while other letters must be identical. The loop ends
// when either string does, and the last comparison is true only if both ended together.
bool SameClassName(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    char16_t x = (*a >= 'A' && *a <= 'Z') ? static_cast<char16_t>(*a + 32) : *a;
    char16_t y = (*b >= 'A' && *b <= 'Z') ? static_cast<char16_t>(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

const char16_t* PlatformDialogOrdinalClass(uint16_t ordinal) {
  // An ordinal of 0, which the parser holds for a class given by name, also yields null, so the
  // name already read is kept.
  if (ordinal < 0x80 || ordinal > 0x85) return nullptr;
  return kOrdinalClasses[ordinal - 0x80];
}

bool PlatformParseDialogTemplate(const uint8_t* data, size_t size, LDialogTemplateInfo* out) {
  if (!data || !out) return false;
  // Everything is collected in a local description, so *out is untouched when the walk fails.
  LDialogTemplateInfo info;
  LTemplateReader in(data, size);
  // The words 1 and 0xFFFF mark the extended form; the size is tested first because these bytes
  // are read without the reader. The two forms also store style and extended style in opposite
  // order, here and in each item.
  if (size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF) {
    info.extended = true;
    in.Skip(4);
    info.helpId = in.Dword();
    info.exStyle = in.Dword();
    info.style = in.Dword();
  } else {
    info.style = in.Dword();
    info.exStyle = in.Dword();
  }
  uint16_t count = in.Word();
  info.x = in.Short();
  info.y = in.Short();
  info.cx = in.Short();
  info.cy = in.Short();
  in.OrdinalOrString(&info.menuOrdinal, &info.menuName);
  in.OrdinalOrString(&info.classOrdinal, &info.className);
  info.title = in.String();
  // Recorded even when there is no font block, as the place where PlatformSetDialogTemplateFont
  // would insert one.
  info.fontOffset = in.At();
  if (info.style & DS_SETFONT) {
    info.pointSize = in.Word();
    if (info.extended) {
      info.weight = in.Word();
      info.italic = in.Byte();
      info.charSet = in.Byte();
    }
    info.face = in.String();
  }
  // The Ok test keeps a large count over short data from appending thousands of empty items.
  for (uint16_t i = 0; i < count && in.Ok(); ++i) {
    in.AlignDword();
    LDialogItemTemplate item;
    if (info.extended) {
      item.helpId = in.Dword();
      item.exStyle = in.Dword();
      item.style = in.Dword();
    } else {
      item.style = in.Dword();
      item.exStyle = in.Dword();
    }
    item.x = in.Short();
    item.y = in.Short();
    item.cx = in.Short();
    item.cy = in.Short();
    item.id = info.extended ? in.Dword() : in.Word();
    in.OrdinalOrString(&item.classOrdinal, &item.className);
    if (const char16_t* name = PlatformDialogOrdinalClass(item.classOrdinal)) item.className = name;
    in.OrdinalOrString(&item.titleOrdinal, &item.title);
    // With 6 in this word, an extended item has 6 data bytes following and a standard one has 4.
    // In the standard form 0 and 1 both mean no data.
    uint16_t extra = in.Word();
    // The standard form's count includes its own word.
    size_t dataBytes = info.extended ? extra : (extra >= 2 ? extra - 2u : 0u);
    if (in.Ok() && dataBytes) {
      // The start is saved before skipping, and the copy is made only if the skip succeeded, which
      // proves the range lies inside the block.
      size_t at = in.At();
      in.Skip(dataBytes);
      if (in.Ok()) item.creationData.assign(data + at, data + at + dataBytes);
    }
    info.items.push_back(std::move(item));
  }
  if (!in.Ok()) return false;
  // Bytes after the last item are not counted, nor is any padding there.
  info.size = in.At();
  *out = std::move(info);
  return true;
}

std::vector<uint8_t> PlatformCompileDialogTable(const LDialogTable& table) {
  LTemplateWriter out;
  out.Word(1);
  out.Word(0xFFFF);
  out.Dword(0);  // help id
  out.Dword(table.exStyle);
  out.Dword(table.style | DS_SETFONT);
  // The count comes from the table but the items come from the placed list, so
  // PlatformPlaceMissingGeometry has to return exactly one item for each table item.
  out.Word(static_cast<uint16_t>(table.itemCount));
  out.Word(static_cast<uint16_t>(table.x));
  out.Word(static_cast<uint16_t>(table.y));
  out.Word(static_cast<uint16_t>(table.cx));
  out.Word(static_cast<uint16_t>(table.cy));
  if (table.menu) {
    out.Word(0xFFFF);
    out.Word(static_cast<uint16_t>(table.menu));
  } else {
    out.Word(0);
  }
  out.Word(0);  // the dialog class
  out.String(table.caption);
  out.Word(kDialogPointSize);
  out.Word(0);  // weight
  out.Byte(0);  // italic
  out.Byte(1);  // character set: the default
  out.String(kDialogFace);
  const std::vector<LDialogTableItem> placed = PlatformPlaceMissingGeometry(table);
  for (const LDialogTableItem& item : placed) {
    out.AlignDword();
    out.Dword(0);  // help id
    out.Dword(item.exStyle);
    out.Dword(item.style);
    out.Word(static_cast<uint16_t>(item.x));
    out.Word(static_cast<uint16_t>(item.y));
    out.Word(static_cast<uint16_t>(item.cx));
    out.Word(static_cast<uint16_t>(item.cy));
    out.Dword(static_cast<uint32_t>(item.id));
    uint16_t ordinal = 0;
    // A standard class is stored as its ordinal, for example "edit" as 0xFFFF, 0x0081. Other names
    // are written out, and a null name becomes an empty string.
    for (uint16_t k = 0; k < 6 && item.className; ++k) {
      if (SameClassName(item.className, kOrdinalClasses[k])) ordinal = static_cast<uint16_t>(0x80 + k);
    }
    if (ordinal) {
      out.Word(0xFFFF);
      out.Word(ordinal);
    } else {
      out.String(item.className);
    }
    out.String(item.text);
    out.Word(0);  // no creation data
  }
  return out.bytes;
}

bool PlatformSetDialogTemplateFont(std::vector<uint8_t>* bytes, uint16_t pointSize, const char16_t* face) {
  LDialogTemplateInfo info;
  if (!bytes || !PlatformParseDialogTemplate(bytes->data(), bytes->size(), &info)) return false;
  // Where the old font block ends and the first item starts.
  size_t fontEnd = info.fontOffset;
  // Recomputes the old block's length: 2 bytes of point size, 4 more of weight, italic and
  // character set if extended, then the face with its terminator. An extended block at offset 30
  // with "Tahoma" takes 6 + 14 bytes and ends at 50, so the items start at 52.
  if (info.style & DS_SETFONT) fontEnd += (info.extended ? 6 : 2) + 2 * (info.face.size() + 1);
  size_t itemsStart = info.items.empty() ? info.size : (fontEnd + 3) / 4 * 4;
  LTemplateWriter font;
  font.Word(pointSize);
  if (info.extended) {
    bool had = (info.style & DS_SETFONT) != 0;
    font.Word(had ? info.weight : 0);
    font.Byte(had ? info.italic : 0);
    font.Byte(had ? info.charSet : 1);
  }
  font.String(face);
  std::vector<uint8_t> out(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(info.fontOffset));
  out.insert(out.end(), font.bytes.begin(), font.bytes.end());
  // The items are copied verbatim. Their inner padding stays right because both the old and the
  // new start are multiples of 4.
  if (!info.items.empty()) {
    while (out.size() % 4) out.push_back(0);
    out.insert(out.end(), bytes->begin() + static_cast<std::ptrdiff_t>(itemsStart),
               bytes->begin() + static_cast<std::ptrdiff_t>(info.size));
  }
  // The extended style follows two words and two dwords, hence offset 12. DS_SETFONT lies in the
  // lowest byte, so changing that one little-endian byte is enough.
  size_t styleAt = info.extended ? 12 : 0;
  out[styleAt] = static_cast<uint8_t>(out[styleAt] | DS_SETFONT);
  *bytes = std::move(out);
  return true;
}

bool PlatformAddDialogTables(const LDialogTable* tables, int32_t count, int32_t* clash) {
  for (int32_t i = 0; i < count; ++i) {
    // Stops at the first refusal; tables added before it stay registered.
    if (!PlatformAddResource(RT_DIALOG, tables[i].id, PlatformCompileDialogTable(tables[i]))) {
      if (clash) *clash = tables[i].id;
      return false;
    }
  }
  return true;
}

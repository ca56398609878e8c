/*
 * Maps RIFF INFO chunk ids to tag keys and runs the base library's INFO list code with that
 * mapping. The subclass's overrides answer from one table in both directions. Reading loads the
 * list, then copies each named, non-empty text into the set; writing hands the set's map to the
 * base class, which gets the handle of the open file itself rather than of a replacement.
 */
#include "export/tags/RiffInfoTagKeys.h"

#include <string_view>

#include "base/bytes/ByteOrder.h"
#include "base/formats/RiffInfo.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

const struct {
  uint32_t id;
  const char16_t* key;
} kInfoKeys[] = {
    {FourCC("IART"), u"ARTIST"},   {FourCC("ICMT"), u"COMMENT"},     {FourCC("ICOP"), u"COPYRIGHT"},
    {FourCC("ICRD"), u"DATE"},     {FourCC("IENG"), u"ENGINEER"},    {FourCC("IGNR"), u"GENRE"},
    {FourCC("IKEY"), u"KEYWORDS"}, {FourCC("INAM"), u"TITLE"},       {FourCC("IPRD"), u"ALBUM"},
    {FourCC("ISBJ"), u"SUBJECT"},  {FourCC("ISFT"), u"ENCODER"},     {FourCC("ISRC"), u"SOURCE"},
    {FourCC("ISTR"), u"ALBUMARTIST"}, {FourCC("ITCH"), u"ENCODEDBY"}, {FourCC("ITRK"), u"TRACKNUMBER"},
};

class LRiffInfoTagKeys : public LRiffInfoTags {
 public:
  using LRiffInfoTags::LRiffInfoTags;

 protected:
  uint32_t ChunkIdForTag(const char16_t* name) const override { return KeyToRiffInfoCode(name); }
  // An id without a row leaves an empty name, which ReadRiffInfoTags skips. The terminator goes at
  // the key's own length, so the table's keys must stay under 260 characters.
  void TagNameForChunkId(uint32_t id, char16_t name[260]) const override {
    std::u16string_view key = RiffInfoCodeToKey(id);
    key.copy(name, 259);
    name[key.size()] = 0;
  }
  bool WritesTag(const char16_t* name) const override { return IsRiffInfoKey(name); }
};

// The form type of the file's first RIFF header ("AVI ", "WAVE"), 0 when
// it is no RIFF file.
uint32_t FormType(const LTagFile& file) {
  uint8_t head[12];
  // Twelve bytes hold the RIFF id, a size and the form type; a shorter file fails the read and
  // gives 0 as well.
  if (!file.Read(0, head, 12) || LoadLE32(head) != FourCC("RIFF")) return 0;
  return LoadLE32(head + 8);
}

}  // namespace

const char16_t* RiffInfoCodeToKey(uint32_t id) {
  for (const auto& row : kInfoKeys)
    if (row.id == id) return row.key;
  return u"";
}

uint32_t KeyToRiffInfoCode(const char16_t* key) {
  if (!key) return kRiffNotATag;
  for (const auto& row : kInfoKeys)
    if (std::u16string_view(row.key) == key) return row.id;
  return kRiffNotATag;
}

bool IsRiffInfoKey(const char16_t* key) { return KeyToRiffInfoCode(key) != kRiffNotATag; }

bool ReadRiffInfoTags(LTagSet& set, const char16_t* path) {
  LTagFile file;
  if (!file.OpenRead(path)) return false;
  uint32_t form = FormType(file);
  if (!form) return false;
  LRiffInfoTagKeys tags(file.handle(), form);
  tags.ReadAll();  // a damaged list still gives what came before the damage
  for (const LRiffInfoTag* tag = tags.tags; tag; tag = tag->next) {
    if (!tag->name[0]) continue;
    LStringW text;
    if (tags.GetTagText(tag->name, &text) && !text.IsEmpty()) set.SetValue(tag->name, text.c_str());
  }
  return true;
}

bool WriteRiffInfoTags(const LTagSet& set, const char16_t* path) {
  LTagFile file;
  if (!file.OpenWrite(path)) return false;
  uint32_t form = FormType(file);
  if (!form) return false;
  // Declared after the file, so it is destroyed before the file closes the handle it works on.
  LRiffInfoTagKeys tags(file.handle(), form);
  bool ok = tags.WriteAll(set.Map());
  // Flush comes first so that it runs even when WriteAll has failed.
  return file.Flush() && ok;
}

/*
 * Reads the comments of an Ogg Vorbis stream into a tag set and writes a set back as a rebuilt
 * comment page. Both directions walk the pages from the start of the file until one begins with
 * the comment header, then parse its payload with the bounded reader. Reading keeps whatever
 * parses before the data runs out. Writing keeps the vendor string, replaces the comment list, and
 * copies the bytes before and after the page unchanged into a replacement file. It handles only a
 * comment packet that ends on its first page and still fits there after the change.
 */
#include "export/tags/OggComments.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagSet.h"

namespace {

// Lookups compare exact case and take the first matching row, so both columns must stay upper
// case: the reader upper-cases a comment's name before it looks here.
const struct {
  const char16_t* key;
  const char16_t* name;
} kNames[] = {
    {u"ALBUMARTIST", u"ALBUM_ARTIST"},
    {u"EDITEDBY", u"EDITED_BY"},
    {u"ENCODEDBY", u"ENCODED_BY"},
    {u"ARCHIVALLOCATION", u"ARCHIVAL_LOCATION"},
    {u"ARTDIRECTOR", u"ART_DIRECTOR"},
    {u"ASSISTANTDIRECTOR", u"ASSISTANT_DIRECTOR"},
    {u"COSTUMESDESIGNER", u"COSTUMES_DESIGNER"},
    {u"DISKNUMBER", u"DISK_NUMBER"},
    {u"DISTRIBUTEDBY", u"DISTRIBUTED_BY"},
    {u"ENCODINGTIME", u"ENCODING_TIME"},
    {u"EXECUTIVEPRODUCER", u"EXECUTIVE_PRODUCER"},
    {u"LAWRATING", u"LAW_RATING"},
    {u"LEADPERFORMER", u"LEAD_PERFORMER"},
    {u"MASTEREDBY", u"MASTERED_BY"},
    {u"MIXEDBY", u"MIXED_BY"},
    {u"PRODUCTIONDESIGNER", u"PRODUCTION_DESIGNER"},
    {u"PRODUCTIONSTUDIO", u"PRODUCTION_STUDIO"},
    {u"RECORDINGLOCATION", u"RECORDING_LOCATION"},
    {u"REMIXEDBY", u"REMIXED_BY"},
    {u"SCREENPLAYBY", u"SCREENPLAY_BY"},
    {u"SOUNDENGINEER", u"SOUND_ENGINEER"},
    {u"SOURCEFROM", u"SOURCE_FROM"},
    {u"TRACKNUMBER", u"TRACK_NUMBER"},
    {u"TVEPISODENUMBER", u"TV_EPISODE_NUMBER"},
    {u"TVNETWORKNAME", u"TV_NETWORK_NAME"},
    {u"TVSHOWNAME", u"TV_SHOW_NAME"},
    {u"WRITTENBY", u"WRITTEN_BY"},
};

// One page as found in the file.
struct Page {
  uint64_t offset = 0;
  uint8_t header[27] = {};
  std::string table;    // lacing values
  std::string payload;
  uint64_t Size() const { return 27 + table.size() + payload.size(); }
};

// The 27 fixed bytes end with the number of lacing values, and the sum of those values is the
// payload length: 255, 255, 90 make 600 bytes. With at most 255 values a payload stays within
// 65025 bytes, whatever the file says. A page cut off by the end of the file counts as no page.
bool ReadPage(const LTagFile& file, uint64_t at, Page* page) {
  page->offset = at;
  if (!file.Read(at, page->header, 27) || std::memcmp(page->header, "OggS", 4) != 0) return false;
  page->table.assign(page->header[26], '\0');
  if (!file.Read(at + 27, page->table.data(), page->table.size())) return false;
  uint64_t n = 0;
  for (char c : page->table) n += static_cast<uint8_t>(c);
  page->payload.assign(n, '\0');
  return file.Read(at + 27 + page->table.size(), page->payload.data(), n);
}

// The page whose payload begins with the Vorbis comment header, and that
// packet's length when it ends on the page (0 when it goes on).
bool FindCommentPage(const LTagFile& file, Page* page, uint64_t* packetBytes) {
  uint64_t size = file.Size();
  for (uint64_t at = 0; at + 27 <= size && ReadPage(file, at, page); at += page->Size()) {
    bool continued = page->header[5] & 1;
    if (continued || page->payload.compare(0, 7, "\x03vorbis") != 0) continue;
    uint64_t n = 0;
    for (char c : page->table) {
      n += static_cast<uint8_t>(c);
      // A lacing value under 255 ends a packet, so the sum up to the first such value is the
      // length of the comment packet alone; later packets may share the page.
      if (static_cast<uint8_t>(c) < 255) {
        *packetBytes = n;
        return true;
      }
    }
    *packetBytes = 0;
    return true;
  }
  return false;
}

// A reader over one packet that refuses to pass its end.
struct PacketReader {
  // Views handed out by Text point into these bytes, so the page must outlive them.
  const std::string& bytes;
  uint64_t at;
  uint64_t end;
  bool U32(uint32_t* v) {
    if (end - at < 4) return false;
    *v = LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    at += 4;
    return true;
  }
  bool Text(uint32_t n, std::string_view* out) {
    if (end - at < n) return false;
    *out = std::string_view(bytes.data() + at, n);
    at += n;
    return true;
  }
};

bool IsMarkerKey(std::u16string_view key) { return key.substr(0, 7) == u"marker_"; }

void PutLE32(std::string& out, uint32_t v) {
  uint8_t b[4];
  StoreLE32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

}  // namespace

const char16_t* VorbisCommentName(const char16_t* key) {
  for (const auto& row : kNames)
    if (std::u16string_view(row.key) == key) return row.name;
  return key;
}

const char16_t* VorbisCommentKey(const char16_t* name) {
  for (const auto& row : kNames)
    if (std::u16string_view(row.name) == name) return row.key;
  return name;
}

uint32_t OggPageChecksum(const uint8_t* page, uint64_t n) {
  static uint32_t table[256];
  static bool made = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
      table[i] = r;
    }
    return true;
  }();
  (void)made;
  uint32_t crc = 0;
  for (uint64_t i = 0; i < n; ++i) {
    // The checksum field, bytes 22 to 25, counts as zero, so a page can be passed in with an old
    // checksum still in place.
    uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

// A length that is a multiple of 255 needs a closing 0, or the packet would seem to go on: 510
// gives 255, 255, 0 and 600 gives 255, 255, 90.
std::string OggLacing(uint64_t n) {
  std::string out(n / 255, static_cast<char>(255));
  out += static_cast<char>(n % 255);
  return out;
}

bool ReadOggComments(LTagSet& set, const char16_t* path) {
  LTagFile file;
  if (!file.OpenRead(path)) return false;
  Page page;
  uint64_t packetBytes = 0;
  if (!FindCommentPage(file, &page, &packetBytes)) return false;
  // A packet that goes on past its page is read as far as the page holds it.
  PacketReader r{page.payload, 7, packetBytes ? packetBytes : page.payload.size()};
  uint32_t n = 0, count = 0;
  std::string_view text;
  if (!r.U32(&n) || !r.Text(n, &text)) return false;
  SetTagFromUtf8(set, u"COMMENT", text.data(), text.size());
  // The vendor text is already in the set as COMMENT, so a missing count still ends in success.
  if (!r.U32(&count)) return true;
  for (uint32_t i = 0; i < count && r.U32(&n) && r.Text(n, &text); ++i) {
    uint64_t eq = text.find('=');
    std::string_view nameBytes = text.substr(0, eq == std::string_view::npos ? text.size() : eq);
    std::u16string name = TagWide(nameBytes.data(), nameBytes.size());
    if (name.empty()) continue;
    if (name.size() > 259) name.resize(259);
    for (char16_t& c : name)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    std::string_view value = eq == std::string_view::npos ? std::string_view() : text.substr(eq + 1);
    SetTagFromUtf8(set, VorbisCommentKey(name.c_str()), value.data(), value.size());
  }
  return true;
}

bool WriteOggComments(const LTagSet& set, const char16_t* path) {
  LTagFile file;
  if (!file.OpenRead(path) || !file.Size()) return false;
  Page page;
  uint64_t oldPacket = 0;
  // A length of 0 means the packet runs on to another page; rebuilding one page cannot replace it,
  // so the file is left alone.
  if (!FindCommentPage(file, &page, &oldPacket) || !oldPacket) return false;
  PacketReader r{page.payload, 7, oldPacket};
  uint32_t vendorBytes = 0;
  std::string_view vendor;
  if (!r.U32(&vendorBytes) || !r.Text(vendorBytes, &vendor)) return false;

  // The comments: every tag but the cover's local path and the markers.
  std::vector<std::string> comments;
  for (const auto* node = set.Map().FirstNode(); node; node = LStringMap::NextNode(node)) {
    std::u16string_view key = node->key.c_str();
    if (key == u"IMAGE" || IsMarkerKey(key)) continue;
    std::string name = TagUtf8(VorbisCommentName(node->key.c_str()));
    std::string value = TagUtf8(node->value ? node->value->c_str() : u"", 1u << 20);
    comments.push_back(name + "=" + value);
  }
  // Keeps the 7-byte packet start, the 4-byte vendor length and the vendor string, hence 11 plus
  // its length.
  std::string packet(page.payload.data(), 11 + vendorBytes);
  PutLE32(packet, static_cast<uint32_t>(comments.size()));
  for (const std::string& c : comments) {
    PutLE32(packet, static_cast<uint32_t>(c.size()));
    packet += c;
  }
  packet += '\x01';  // framing bit

  // The lacing values of the packets after the comments stay as they were.
  uint64_t oldValues = 0;
  // Skips the old packet's values through the first one under 255: of 255, 90, 40 the first two go
  // and the 40 stays.
  while (oldValues < page.table.size())
    if (static_cast<uint8_t>(page.table[oldValues++]) < 255) break;
  std::string table = OggLacing(packet.size()) + page.table.substr(oldValues);
  // The number of values is stored in one byte, so a page takes 255 at most; a comment packet
  // alone on its page can reach 65024 bytes.
  if (table.size() > 255) return false;

  std::string built(reinterpret_cast<const char*>(page.header), 26);
  built += static_cast<char>(table.size());
  built += table;
  built += packet;
  built.append(page.payload, oldPacket, std::string::npos);
  uint32_t crc = OggPageChecksum(reinterpret_cast<const uint8_t*>(built.data()), built.size());
  StoreLE32(reinterpret_cast<uint8_t*>(built.data()) + 22, crc);

  LTagReplacement replacement;
  if (!replacement.Begin(path)) return false;
  LTagFile& target = replacement.file();
  // The tail shifts by the change in page size: it is read from the old page's end and written at
  // the new one's.
  uint64_t after = page.offset + page.Size();
  bool ok = CopyFileRange(file, 0, target, 0, page.offset) && target.Write(page.offset, built.data(), built.size()) &&
            CopyFileRange(file, after, target, page.offset + built.size(), file.Size() - after);
  file.Close();
  return replacement.Finish(ok);
}

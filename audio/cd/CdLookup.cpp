/*
 * Turns a disc's table of contents into a query, sends it to the metadata service and copies the
 * texts of the JSON reply into the disc record. Both lookups count the leading audio tracks, build
 * a path, pass it to Exchange and walk the reply; one picks a medium by disc identifier, the other
 * by track offsets. ReadRelease fills the album texts before a medium is chosen, and NameTracks
 * comes last. Entries and table are walked with one shared index, so they must describe the same
 * disc.
 */
#include "audio/cd/CdLookup.h"

#include <cstdio>
#include <cstring>

#include "app/ProgramRun.h"
#include "audio/cd/CdDiscInfo.h"
#include "base/bytes/Base64.h"
#include "base/digests/Sha1.h"
#include "base/formats/JsonValue.h"
#include "base/net/TlsChannel.h"
#include "base/text/Format.h"

namespace {

constexpr char kContact[] = "support@qvxsoftware.example";
constexpr int kTextCut = kCdTextUnits - 1;

bool Cancelled(LProgressSink* sink) { return sink && sink->IsCancelled(); }

// Upper-case digits with leading zeros: 150 in 8 digits becomes 00000096. The case matters, as
// these characters are hashed for the disc identifier.
void AppendHex(LStringA* text, uint32_t value, int digits) {
  char buffer[16];
  snprintf(buffer, sizeof(buffer), "%0*X", digits, value);
  text->AppendN(buffer, strlen(buffer));
}

// Null and values of another type give null, so calls can be nested without a check at each level.
const LJsonValue* Member(const LJsonValue* value, const char16_t* name) {
  if (!value || value->type != kJsonObject) return nullptr;
  LJsonMember* member = value->FindMember(name);
  return member ? &member->value : nullptr;
}

const LJsonValue* Element(const LJsonValue* value, uint64_t n) {
  return value && value->type == kJsonArray && n < value->elementCount ? &value->elements[n] : nullptr;
}

// A member's text cut to 259 characters; empty when missing or not a
// string. Control characters are dropped: the texts become names on screen
// and, later, of files.
void CopyMemberText(const LJsonValue* value, const char16_t* name, char16_t* out) {
  const LJsonValue* member = Member(value, name);
  size_t n = 0;
  if (member && member->type == kJsonString && member->string.data) {
    for (uint64_t i = 0; i < member->string.length && n < static_cast<size_t>(kTextCut); ++i)
      if (member->string.data[i] >= 0x20) out[n++] = member->string.data[i];
  }
  out[n] = 0;
}

// out must already end in a zero; what goes beyond 259 characters is dropped.
void AppendCut(char16_t* out, const char16_t* text) {
  size_t n = 0;
  while (out[n]) ++n;
  for (size_t i = 0; text[i] && n < static_cast<size_t>(kTextCut); ++i) out[n++] = text[i];
  out[n] = 0;
}

bool EqualsIgnoringCase(const LJsonValue* value, const char* text) {
  if (!value || value->type != kJsonString || !value->string.data) return false;
  size_t n = strlen(text);
  if (value->string.length != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char16_t a = value->string.data[i];
    char b = text[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b + 32);
    if (a != static_cast<unsigned char>(b)) return false;
  }
  return true;
}

// Title, date, first artist and the joined artist credit: 0, or 2 without
// an artist credit or media.
int32_t ReadRelease(const LJsonValue* release, LCdDiscInfo* info) {
  CopyMemberText(release, u"date", info->date);
  CopyMemberText(release, u"title", info->title);
  const LJsonValue* credit = Member(release, u"artist-credit");
  // Also proves that the credit is a non-empty array, which the loop below relies on when it reads
  // elementCount.
  if (!credit || !Element(credit, 0)) return 2;
  CopyMemberText(Element(credit, 0), u"name", info->firstArtist);
  // Emptied first, since each part is appended: the names A and B with the join phrase " & " give
  // "A & B".
  info->artist[0] = 0;
  for (uint64_t i = 0; i < credit->elementCount; ++i) {
    char16_t part[kCdTextUnits];
    CopyMemberText(Element(credit, i), u"name", part);
    AppendCut(info->artist, part);
    CopyMemberText(Element(credit, i), u"joinphrase", part);
    AppendCut(info->artist, part);
  }
  return Member(release, u"media") ? 0 : 2;
}

int32_t NameTracks(const LJsonValue* medium, LCdDiscInfo* info, int32_t audioTracks, bool byToc) {
  const LJsonValue* tracks = Member(medium, u"tracks");
  if (!tracks) return 2;
  // Both forms of the test stop at the first data track; a medium that lists fewer tracks than
  // that ends with 2.
  for (size_t m = 0; byToc ? m < info->entries.size() && info->entries[m].audio : m < static_cast<size_t>(audioTracks);
       ++m) {
    const LJsonValue* track = Element(tracks, m);
    if (!track) return 2;
    LCdTrackEntry& entry = info->entries[m];
    entry.number = static_cast<int32_t>(m + 1);
    char16_t title[kCdTextUnits];
    CopyMemberText(track, u"title", title);
    if (entry.defaultName == 1) {
      memcpy(entry.name, title, sizeof(title));
      entry.defaultName = 0;
    } else {
      AppendCut(entry.name, title);
    }
  }
  info->lookupDone = 0;
  return 0;
}

// Sends the request and reads the reply's body into root: 0, or the code
// the lookup ends with.
int32_t Exchange(LProgressSink* sink, LCdDiscInfo* info, const LCdToc& toc, const LStringA& path, bool byToc,
                 LJsonValue* root) {
  LTlsChannel channel;
  int32_t result = channel.ConnectToHost(sink, kCdLookupHost, 30000);
  if (result != 0) return result;
  LStringA request;
  auto add = [&request](const char* text) { request.AppendN(text, strlen(text)); };
  add("GET ");
  request.AppendN(path.c_str(), path.length);
  // HTTP/1.0 keeps the reply free of chunked transfer coding, which the body reading below does
  // not decode.
  add(" HTTP/1.0\r\nHost: ");
  add(kCdLookupHost);
  add("\r\nUser-Agent:  Roduvido/");
  LStringA version;
  version.AssignWide(kProgramVersionText, 5);
  request.AppendN(version.c_str(), version.length);
  add(" ( ");
  add(kContact);
  add(" )\r\n\r\n");
  request.Terminate();
  result = channel.Send(sink, request.c_str(), request.length, 50000);
  if (result != 0) return result;
  // Reads past the status line and headers up to the empty line. The status is not examined; a
  // reply without a release list fails at the last check.
  for (;;) {
    LStringA line;
    result = channel.ReceiveLine(sink, &line, 30000, 65536);
    // Tested before result, so a cancel returns 1 whatever code the receive gave.
    if (Cancelled(sink)) return 1;
    if (result != 0) return result;
    if (line.length == 0) break;
  }
  LStringA body;
  result = channel.ReceiveLine(sink, &body, 60000);
  channel.Close();
  if (result != 0) return result;
  if (body.length == 0 || info->entries.size() != toc.count) return 2;
  if (byToc && Cancelled(sink)) return 1;
  LWaitResult parsed = root->ParseUtf8Text(nullptr, body.c_str());
  if (parsed != LWaitResult::kSignalled) return 2;
  return Member(root, u"releases") ? 0 : 2;
}

}  // namespace

// Counts from the front and stops at the first data track: audio, audio, data, audio gives 2, and
// a disc that begins with data gives 0.
int32_t CdAudioTrackCount(const LCdDiscInfo& info) {
  int32_t count = 0;
  while (static_cast<size_t>(count) < info.entries.size() && info.entries[count].audio != 0) ++count;
  return count;
}

// When another track follows the audio ones, the end of the last audio track serves as lead-out:
// start 200000 and length 15000 give 215150. Otherwise the table's entry just after the last track
// holds it. The first case needs at least one audio track, as it reads entry audioTracks - 1.
int32_t CdLookupLeadOut(const LCdDiscInfo& info, const LCdToc& toc, int32_t audioTracks) {
  if (static_cast<size_t>(audioTracks) < info.entries.size())
    return toc.entries[audioTracks - 1].firstSector + toc.entries[audioTracks - 1].length + 150;
  return toc.entries[audioTracks].firstSector + 150;
}

void MakeCdDiscIdText(const LCdDiscInfo& info, const LCdToc& toc, LStringA* text) {
  int32_t count = CdAudioTrackCount(info);
  text->AppendN("01", 2);
  AppendHex(text, static_cast<uint32_t>(count), 2);
  AppendHex(text, static_cast<uint32_t>(CdLookupLeadOut(info, toc, count)), 8);
  // The hashed text has a fixed 99 slots, zero where there is no audio track, so it is 2 + 2 + 8 +
  // 99 × 8 = 804 characters long.
  for (int32_t i = 0; i < 99; ++i)
    AppendHex(text, i < count ? static_cast<uint32_t>(toc.entries[i].firstSector + 150) : 0, 8);
  text->Terminate();
}

// The 20 digest bytes give 28 Base64 characters, the last one padding, which fill id together with
// the closing zero. The characters +, / and = have meanings of their own in a URL and are replaced
// by ., _ and -.
void MakeCdDiscId(const LStringA& text, char id[29]) {
  LSha1Context sha;
  sha.Input(text.c_str(), text.length);
  sha.Finish();
  uint8_t digest[20];
  sha.DigestBytes(digest);
  LStringA encoded;
  Base64EncodeAppend(digest, sizeof(digest), &encoded, kBase64NoLineBreaks);
  size_t n = 0;
  for (; n < encoded.length && n < 28; ++n) {
    char c = encoded.data[n];
    id[n] = c == '+' ? '.' : c == '/' ? '_' : c == '=' ? '-' : c;
  }
  id[n] = 0;
}

// Two audio tracks at sectors 0 and 20000 with the lead-out at 40150 give 1+2+40150+150+20150.
void MakeCdTocText(const LCdDiscInfo& info, const LCdToc& toc, LStringA* text) {
  int32_t count = CdAudioTrackCount(info);
  char buffer[32];
  snprintf(buffer, sizeof(buffer), "1+%d+%d", count, CdLookupLeadOut(info, toc, count));
  text->AppendN(buffer, strlen(buffer));
  for (int32_t i = 0; i < count; ++i) {
    snprintf(buffer, sizeof(buffer), "+%d", toc.entries[i].firstSector + 150);
    text->AppendN(buffer, strlen(buffer));
  }
  text->Terminate();
}

int32_t LookupCdByDiscId(LProgressSink* sink, LCdDiscInfo* info, const LCdToc& toc) {
  int32_t count = CdAudioTrackCount(*info);
  if (count == 0 || info->entries.size() >= 254) return 2;
  LStringA text;
  MakeCdDiscIdText(*info, toc, &text);
  char id[29];
  MakeCdDiscId(text, id);
  LStringA path;
  path.AppendN("/ws/2/discid/", 13);
  path.AppendN(id, strlen(id));
  const char kInclude[] = "?fmt=json&inc=recordings+artist-credits";
  path.AppendN(kInclude, strlen(kInclude));
  path.Terminate();
  LJsonValue root;
  int32_t result = Exchange(sink, info, toc, path, false, &root);
  if (result != 0) return result;
  const LJsonValue* release = Element(Member(&root, u"releases"), 0);
  if (!release) return 2;
  if ((result = ReadRelease(release, info)) != 0) return result;
  const LJsonValue* media = Member(release, u"media");
  const LJsonValue* taken = nullptr;
  // At most five media are compared. One without a disc list is taken at once, as there is nothing
  // to compare.
  for (uint64_t i = 0; i < 5 && !taken && Element(media, i); ++i) {
    if (Cancelled(sink)) return 1;
    const LJsonValue* medium = Element(media, i);
    const LJsonValue* discs = Member(medium, u"discs");
    if (!discs) {
      taken = medium;
      break;
    }
    for (uint64_t d = 0; d < 10 && Element(discs, d); ++d) {
      if (Cancelled(sink)) return 1;
      if (EqualsIgnoringCase(Member(Element(discs, d), u"id"), id)) {
        taken = medium;
        break;
      }
    }
  }
  // With no match in the first five, the sixth medium is taken without a comparison; a release
  // with fewer media ends with 2.
  if (!taken) taken = Element(media, 5);
  if (!taken) return 2;
  return NameTracks(taken, info, count, false);
}

int32_t LookupCdByToc(LProgressSink* sink, LCdDiscInfo* info, const LCdToc& toc) {
  int32_t count = CdAudioTrackCount(*info);
  if (count == 0 || info->entries.size() > 253) return 2;
  LStringA text;
  MakeCdTocText(*info, toc, &text);
  LStringA path;
  path.AppendN("/ws/2/discid/-?toc=", 19);
  path.AppendN(text.c_str(), text.length);
  const char kInclude[] = "&fmt=json&inc=recordings+artist-credits";
  path.AppendN(kInclude, strlen(kInclude));
  path.Terminate();
  LJsonValue root;
  int32_t result = Exchange(sink, info, toc, path, true, &root);
  if (result != 0) return result;
  const LJsonValue* releases = Member(&root, u"releases");
  // Each release read overwrites the album texts of the one before, so on a match the record holds
  // those of the matching release.
  for (uint64_t r = 0; Element(releases, r); ++r) {
    const LJsonValue* release = Element(releases, r);
    if ((result = ReadRelease(release, info)) != 0) return result;
    const LJsonValue* media = Member(release, u"media");
    for (uint64_t i = 0; Element(media, i); ++i) {
      if (Cancelled(sink)) return 1;
      const LJsonValue* medium = Element(media, i);
      const LJsonValue* discs = Member(medium, u"discs");
      if (!discs) break;
      // An empty disc list leaves nothing to compare, so the medium is accepted as it is.
      if (discs->ChildCount() == 0) return NameTracks(medium, info, count, true);
      const LJsonValue* offsets = Member(Element(discs, 0), u"offsets");
      if (!offsets) return 2;
      // Only the first disc's offsets are compared; it may list more tracks than the audio ones,
      // but not fewer.
      bool match = offsets->type == kJsonArray && offsets->elementCount >= static_cast<uint64_t>(count);
      for (int32_t t = 0; match && t < count; ++t) {
        if (Cancelled(sink)) return 1;
        match = offsets->elements[t].Integer() == toc.entries[t].firstSector + 150;
      }
      if (match) return NameTracks(medium, info, count, true);
    }
  }
  return 2;
}

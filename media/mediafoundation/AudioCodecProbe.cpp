/*
 * Asks the source reader for the type of the first audio stream and looks its subtype up in a
 * fixed table of codecs. The matching row supplies the list of fitting extensions, and the path's
 * own extension is then compared with that row. The contents choose the row; the name only decides
 * the answer.
 */
#include "media/mediafoundation/AudioCodecProbe.h"

#include "base/text/TextCompare.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfRole.h"
#include "media/mediafoundation/MfSourceReaderRole.h"

namespace {

struct LCodecExtensions {
  uint32_t subtypes[3];
  const char16_t* list;
  const char16_t* matches[2];
};
constexpr LCodecExtensions kTable[] = {
    {{kMfAudioMp3, 0, 0}, u".mp3", {u".mp3", nullptr}},
    {{kMfAudioAac, 0, 0}, u".aac, .m4a", {u".aac", u".m4a"}},
    {{kMfAudioWma2, kMfAudioWmaPro, kMfAudioWmaLossless}, u".wma", {u".wma", nullptr}},
    {{kMfAudioPcm, 0, 0}, u".wav", {u".wav", nullptr}},
    {{kMfAudioMpeg, 0, 0}, u".mp1, .mp2", {u".mp1", u".mp2"}},
};

// The extension from the last dot after the last separator, lower-cased.
void Extension(const char16_t* path, char16_t* out) {
  const char16_t* dot = nullptr;
  for (const char16_t* p = path; *p; ++p) {
    // A dot in a folder name does not count: "a.b/c" ends with no dot and yields an empty
    // extension.
    if (*p == u'/' || *p == u'\\') dot = nullptr;
    else if (*p == u'.') dot = p;
  }
  int n = 0;
  for (; dot && dot[n] && n < kMaxPath - 1; ++n) out[n] = dot[n] >= u'A' && dot[n] <= u'Z' ? dot[n] + 32 : dot[n];
  out[n] = 0;
}

}  // namespace

bool ProbeAudioCodecExtension(const char16_t* path, LStringW* list) {
  list->Clear();
  const LMfApi* api = GetMfApi();
  if (!api || !api->createSourceReader || !path) return false;
  int32_t result = 0;
  LMfSourceReaderRole* reader = api->createSourceReader(path, &result);
  if (!reader) return false;
  LMfMediaType type;
  bool typed = reader->GetCurrentMediaType(kMfFirstAudioStream, &type) == kMfOk && type.major == kMfMajorAudio;
  delete reader;
  if (!typed) return false;
  char16_t extension[kMaxPath];
  Extension(path, extension);
  for (const LCodecExtensions& row : kTable) {
    bool ours = false;
    // A zero fills an unused slot, so it must not match a subtype of zero.
    for (uint32_t s : row.subtypes) ours |= s != 0 && s == type.subtype;
    if (!ours) continue;
    // The list is set before the comparison, so the caller gets it on a mismatch too.
    list->Assign(row.list);
    for (const char16_t* m : row.matches) {
      if (m && TextEquals(extension, m)) return true;
    }
    return false;
  }
  return false;
}

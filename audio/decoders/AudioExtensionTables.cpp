/*
 * Answers by file extension whether a file counts as audio, which decoder component serves it and
 * which options section applies to headerless audio. The lookups are case-blind scans of constant
 * tables. The question to the user goes through a dialog hook, the one piece of shared mutable
 * state; AskRawAudioImportOptions finds the section and GetRawAudioOptionsAsking reads its options
 * and calls the hook.
 */
#include "audio/decoders/AudioExtensionTables.h"

#include <atomic>
#include <initializer_list>

#include "audio/files/AudioFileOpener.h"
#include "base/files/Paths.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"

namespace {

// Null until a dialog is registered; until then the stored options are used without a question.
std::atomic<LRawAudioOptionsDialog> g_dialog{nullptr};

// As the preview player and the import know audio files (duplicates kept
// as the list has always held them).
constexpr const char16_t* kAudioExtensions[] = {
    u".wav",  u".w64", u".rf64", u".mp3", u".flac", u".mp1", u".mp2",  u".mpga", u".aif", u".aiff", u".aifc",
    u".au",   u".aup", u".gsm",  u".vox", u".qcp",  u".raw", u".dct",  u".amr",  u".dart", u".mpg", u".mpeg",
    u".avi",  u".m4r", u".voc",  u".wma", u".ra",   u".ram", u".rm",   u".rmj",  u".caf", u".ds2",  u".act",
    u".rcd",  u".rec", u".shn",  u".mpc", u".wmv",  u".asf", u".ape",  u".spx",  u".cda", u".wv",   u".mid",
    u".midi", u".smf", u".moh",  u".dss", u".dvf",  u".msv", u".oga",  u".ogg",  u".aac", u".caf",  u".m4a",
    u".m4b",  u".dss", u".dvs",  u".act", u".rcd",  u".rec", u".shn",  u".amr",  u".mpc", u".ape",  u".spx",
    u".wv",   u".mov", u".3gp",  u".3ga", u".mod",  u".flv", u".mkv",  u".voc",  u".sd2", u".opus", u".mp4",
    u".qcp",  u".weba", u".aud"};
// Pins the list's size, duplicates included, so that an entry added or lost by accident stops the
// build.
static_assert(sizeof kAudioExtensions / sizeof kAudioExtensions[0] == 80);

struct LComponentRow {
  std::initializer_list<const char16_t*> extensions;
  const char16_t* component;
};

// First match wins.
const LComponentRow kComponentRows[] = {
    {{u".mp3"}, u"mp3el"},
    {{u".oga", u".ogg"}, u"oggdec"},
    {{u".aac", u".m4a", u".m4b", u".m4r", u".mp4"}, u"aacdec7"},
    {{u".amr"}, u"amrdec"},
    {{u".opus"}, u"opusdecoder"},
    {{u".spx"}, u"speexdec"},
    {{u".sd2"}, u"sd2dec"},
    {{u".mpc"}, u"mpcdec"},
    {{u".caf"}, u"alacconvert"},
    {{u".act", u".rcd", u".rec"}, u"actdec"},
    {{u".shn"}, u"shndec"},
    {{u".dss"}, u"dss322"},
    {{u".dvs"}, u"dvsdec2"},
    {{u".ape"}, u"mac"},
    {{u".voc"}, u"devoc"},
    {{u".wv"}, u"wavpackdec"},
    {{u".qcp"}, u"qcpdec"},
    {{u".3gp", u".3ga", u".flv", u".mkv", u".mod", u".mov"}, u"ffmpeg"},
};

}  // namespace

bool IsAudioFileExtension(const char16_t* extension) {
  if (!extension) return false;
  for (const char16_t* e : kAudioExtensions) {
    if (TextEqualsNoCase(extension, e)) return true;
  }
  return false;
}

// The table goes first and the sox test is only the fallback: ".OGG" matches the second row and
// yields "oggdec" without reaching it. The name is emptied at the start, so an extension that
// neither knows leaves an empty string.
void GetDecoderComponentName(char16_t* out, const char16_t* extension) {
  out[0] = 0;
  if (!extension) return;
  for (const LComponentRow& row : kComponentRows) {
    for (const char16_t* e : row.extensions) {
      if (TextEqualsNoCase(extension, e)) {
        CopyMaxPathW(out, row.component);
        return;
      }
    }
  }
  char16_t lower[kMaxPath];
  GetLowerFileExtension(lower, extension);
  if (IsSoxDecoderExtension(lower)) CopyMaxPathW(out, u"soxdec");
}

void SetRawAudioOptionsDialogHook(LRawAudioOptionsDialog dialog) { g_dialog.store(dialog); }
LRawAudioOptionsDialog GetRawAudioOptionsDialogHook() { return g_dialog.load(); }

const char16_t* RawAudioSectionOf(const char16_t* extension) {
  if (TextEqualsNoCase(extension, u".vox")) return kVoxAudioSection;
  if (TextEqualsNoCase(extension, u".raw") || TextEqualsNoCase(extension, u".snd")) return kRawAudioSection;
  return nullptr;
}

bool GetRawAudioOptionsAsking(LRawAudioOptions* options, const char16_t* section, bool mayAsk, void* parentWindow) {
  *options = ReadRawAudioOptions(section);
  // Loaded once, so that the pointer tested is the pointer called even if another thread replaces
  // the hook in between.
  LRawAudioOptionsDialog dialog = g_dialog.load();
  if (!mayAsk || !dialog) return true;
  return dialog(options, section, parentWindow);
}

int32_t AskRawAudioImportOptions(const char16_t* path, bool* ask, void* parentWindow) {
  char16_t extension[kMaxPath];
  GetLowerFileExtension(extension, path);
  const char16_t* section = RawAudioSectionOf(extension);
  // Other extensions return before *ask is touched, so an ".mp3" early in an import does not use
  // up the question for a later ".raw".
  if (!section || !*ask) return 0;
  *ask = false;
  // Only the user's answer is used from here; the chosen values reach the later decode through the
  // section the dialog saves.
  LRawAudioOptions options;
  return GetRawAudioOptionsAsking(&options, section, true, parentWindow) ? 0 : 1;
}

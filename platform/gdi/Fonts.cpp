/*
 * Answers questions about fonts through fontconfig: which families exist, what a face offers,
 * which face or file stands in for a name, and which face can show a given text. The queries go
 * through one configuration, built on first use from text held in the program and kept for the
 * process. Because it does not change, resolved names, fallback choices and metrics are cached
 * under mutexes. Names come in as UTF-16, go to fontconfig as UTF-8, and come back as the English
 * family name where there is one. For metrics, the matched file is opened with HarfBuzz.
 */
#include "platform/gdi/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "platform/Utf8Codec.h"
#include "platform/gdi/PangoText.h"

// Must end in a zero byte: the fontconfig parser is given no length.
extern const char kProjectFontConfig[];

namespace {

// Converts in two passes, the first with no buffer to learn the length. Null gives an empty
// string.
std::u16string Wide(const char* utf8) {
  std::u16string out;
  if (!utf8) return out;
  size_t n = std::char_traits<char>::length(utf8);
  out.resize(Utf8ToUtf16(utf8, n, nullptr, 0).written);
  Utf8ToUtf16(utf8, n, out.data(), out.size());
  return out;
}

std::string Narrow(const char16_t* text, int32_t length = -1) { return GdiUtf8(text, length); }

// The family name of a font pattern in English when it has one: WenQuanYi
// names itself in three languages.
std::u16string EnglishFamily(FcPattern* font) {
  FcChar8* name = nullptr;
  FcChar8* lang = nullptr;
  // Fontconfig keeps names and their languages as parallel lists, so index i in one belongs to
  // index i in the other. Without an English entry the first name is used.
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcPatternGetString(font, FC_FAMILYLANG, i, &lang) == FcResultMatch &&
        std::string(reinterpret_cast<char*>(lang)) == "en")
      return Wide(reinterpret_cast<char*>(name));
  }
  return FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch ? Wide(reinterpret_cast<char*>(name))
                                                                         : std::u16string();
}

// The best font for a pattern under the program's configuration.
FcPattern* MatchFont(FcPattern* pattern) {
  FcConfig* config = PlatformFontConfig();
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  return FcFontMatch(config, pattern, &result);
}

uint16_t BigEndian16(const char* p) {
  // Each byte goes through uint8_t first, since a plain char may be signed and a byte of 0x80 or
  // more would spread ones into the high half. Bytes 03 9A give 0x039A, which is 922.
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) << 8 | static_cast<uint8_t>(p[1]));
}

}  // namespace

const char* PlatformFontConfigText() { return kProjectFontConfig; }

_FcConfig* PlatformFontConfig() {
  // A function-local static, so the first caller builds it and threads arriving meanwhile wait. A
  // failure is kept as well: later calls get null without another try.
  static FcConfig* config = [] {
    FcInit();
    FcConfig* made = FcConfigCreate();
    if (!made) return static_cast<FcConfig*>(nullptr);
    if (!FcConfigParseAndLoadFromMemory(made, reinterpret_cast<const FcChar8*>(kProjectFontConfig), FcTrue) ||
        !FcConfigBuildFonts(made)) {
      // On failure the half-built configuration is still owned here; once it is returned it lives
      // as long as the process.
      FcConfigDestroy(made);
      return static_cast<FcConfig*>(nullptr);
    }
    // Anything in the process that asks fontconfig without naming a
    // configuration sees the same faces.
    FcConfigSetCurrent(made);
    return made;
  }();
  return config;
}

std::vector<std::u16string> PlatformListFontFamilies() {
  std::vector<std::u16string> out;
  FcPattern* pattern = FcPatternCreate();
  // Only the properties named here come back in the listing, and EnglishFamily needs both.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* fonts = FcFontList(PlatformFontConfig(), pattern, objects);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    std::u16string name = EnglishFamily(fonts->fonts[i]);
    if (name.empty() || name[0] == u'@' || name[0] == u'.') continue;
    out.push_back(name.substr(0, 259));
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // The fonts of a family can each yield its name, and std::unique drops only neighbours, so the
  // sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Gathers facts over every font of the family, so one bold file is enough for hasBold. FcFontList
// matches the name without substitution, so a family that is not there leaves exists false.
LFaceFacts PlatformFaceFacts(const char16_t* face) {
  LFaceFacts facts;
  if (!face || !*face) return facts;
  std::string name = Narrow(face);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // A property read in the loop below must be listed here, or its lookup would find nothing.
  FcObjectSet* objects = FcObjectSetBuild(FC_WEIGHT, FC_SLANT, FC_SPACING, FC_SYMBOL, nullptr);
  FcFontSet* fonts = FcFontList(PlatformFontConfig(), pattern, objects);
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcPattern* f = fonts->fonts[i];
    facts.exists = true;
    int value = 0;
    FcBool symbol = FcFalse;
    // The result is tested before value, so a property missing from this font does not reuse the
    // number left by the previous lookup.
    if (FcPatternGetInteger(f, FC_WEIGHT, 0, &value) == FcResultMatch && value >= FC_WEIGHT_BOLD)
      facts.hasBold = true;
    if (FcPatternGetInteger(f, FC_SLANT, 0, &value) == FcResultMatch && value != FC_SLANT_ROMAN)
      facts.hasItalic = true;
    if (FcPatternGetInteger(f, FC_SPACING, 0, &value) == FcResultMatch && value == FC_MONO) facts.monospace = true;
    if (FcPatternGetBool(f, FC_SYMBOL, 0, &symbol) == FcResultMatch && symbol) facts.hasSymbol = true;
  }
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  // Judged from the name alone: "Noto Serif" counts as serif, while a name holding both "Sans" and
  // "Serif" does not.
  facts.serif = name.find("Serif") != std::string::npos && name.find("Sans") == std::string::npos;
  return facts;
}

std::u16string PlatformResolveFace(const char16_t* face) {
  // The configuration is fixed for the process, so each answer is kept.
  static std::mutex lock;
  static std::map<std::u16string, std::u16string> resolved;
  const std::u16string key = face ? face : u"";
  {
    // The lock is not held during the slow match. Two threads may work out the same name at once,
    // but both store the same answer.
    std::lock_guard<std::mutex> hold(lock);
    auto found = resolved.find(key);
    if (found != resolved.end()) return found->second;
  }
  FcPattern* pattern = FcPatternCreate();
  std::string name = Narrow(face ? face : u"");
  // With no name the pattern stays open, and the configuration's default font is the answer.
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPattern* font = MatchFont(pattern);
  std::u16string out = font ? EnglishFamily(font) : std::u16string();
  if (font) FcPatternDestroy(font);
  FcPatternDestroy(pattern);
  std::lock_guard<std::mutex> hold(lock);
  resolved[key] = out;
  return out;
}

// Finds the file for a face and style. False leaves *out untouched; true may still mean a
// substitute font, as MatchFont takes the nearest.
bool PlatformFaceFile(const char16_t* face, bool bold, bool italic, LFaceFile* out) {
  std::string name = Narrow(face ? face : u"");
  FcPattern* pattern = FcPatternCreate();
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPattern* font = MatchFont(pattern);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  bool ok = false;
  if (font && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
    // The string belongs to the font pattern, so it is taken over before the pattern is destroyed.
    out->path = reinterpret_cast<const char*>(file);
    out->index = 0;
    // One file can hold several faces, and the index picks one. A failed lookup leaves the preset
    // 0, and the weight and slant below rely on presets in the same way.
    FcPatternGetInteger(font, FC_INDEX, 0, &out->index);
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    // Reports the style of the font found, not the one requested, so a caller can tell when a bold
    // or italic face was not available.
    out->bold = weight >= FC_WEIGHT_BOLD;
    out->italic = slant != FC_SLANT_ROMAN;
    ok = true;
  }
  if (font) FcPatternDestroy(font);
  return ok;
}

namespace {

// The metrics read so far, by face and style: reading them maps the font
// file, which every font creation would otherwise pay for (the font
// configuration is fixed for the process).
struct LWinMetricsCache {
  std::mutex lock;
  std::map<std::tuple<std::u16string, bool, bool>, std::pair<double, double>> known;
};

LWinMetricsCache& WinMetricsCache() {
  static LWinMetricsCache cache;
  return cache;
}

// Declared ahead because the cached function calls it; the body follows in the reopened unnamed
// namespace.
bool ReadFaceWinMetrics(const char16_t* face, bool bold, bool italic, double* ascentPerEm, double* descentPerEm);

}  // namespace

// Gives ascent and descent as fractions of the em, so one cached pair serves every font size. Only
// successful reads are cached; a failure is tried again on the next call.
bool PlatformFaceWinMetrics(const char16_t* face, bool bold, bool italic, double* ascentPerEm,
                            double* descentPerEm) {
  auto key = std::make_tuple(std::u16string(face ? face : u""), bold, italic);
  LWinMetricsCache& cache = WinMetricsCache();
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    auto found = cache.known.find(key);
    if (found != cache.known.end()) {
      *ascentPerEm = found->second.first;
      *descentPerEm = found->second.second;
      return true;
    }
  }
  if (!ReadFaceWinMetrics(face, bold, italic, ascentPerEm, descentPerEm)) return false;
  std::lock_guard<std::mutex> hold(cache.lock);
  cache.known[key] = {*ascentPerEm, *descentPerEm};
  return true;
}

namespace {

bool ReadFaceWinMetrics(const char16_t* face, bool bold, bool italic, double* ascentPerEm, double* descentPerEm) {
  LFaceFile found;
  if (!PlatformFaceFile(face, bold, italic, &found)) return false;
  bool ok = false;
  hb_blob_t* blob = hb_blob_create_from_file_or_fail(found.path.c_str());
  if (blob) {
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(found.index));
    hb_blob_t* os2 = hb_face_reference_table(hbFace, HB_TAG('O', 'S', '/', '2'));
    unsigned length = 0;
    const char* data = hb_blob_get_data(os2, &length);
    unsigned upem = hb_face_get_upem(hbFace);
    // The Windows ascent and descent are 16-bit fields at offsets 74 and 76 of the OS/2 table, so
    // 78 bytes must be present. A font without the table yields an empty blob and fails here. An
    // ascent of 1854 at 2048 units per em gives about 0.905.
    if (data && length >= 78 && upem > 0) {
      *ascentPerEm = BigEndian16(data + 74) / static_cast<double>(upem);
      *descentPerEm = BigEndian16(data + 76) / static_cast<double>(upem);
      ok = true;
    }
    // The data pointer lies inside this blob, so it is released after the values have been read.
    hb_blob_destroy(os2);
    hb_face_destroy(hbFace);
    hb_blob_destroy(blob);
  }
  return ok;
}

}  // namespace

// Picks a face able to show the text, preferring the order fontconfig gives for the requested
// face. Reading stops at length or at a zero character, and text with nothing above the space
// returns an empty name.
std::u16string PlatformFallbackFace(const char16_t* face, const char16_t* text, int32_t length) {
  // The run's characters above the space, sorted, as the cache key.
  std::vector<uint32_t> chars;
  for (int32_t i = 0; text && i < length && text[i]; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 becomes 0x1F600. A surrogate without
      // its partner is kept as it is.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (c > 32) chars.push_back(c);
  }
  if (chars.empty()) return {};
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
  std::u16string key = face ? face : u"";
  // The zero parts the face name from the characters, and each character takes two units, so
  // different requests cannot share a key. Sorting and removing repeats lets "ABBA" and "AB" share
  // one.
  key.push_back(0);
  for (uint32_t c : chars) {
    key.push_back(static_cast<char16_t>(c >> 16));
    key.push_back(static_cast<char16_t>(c));
  }
  static std::mutex lock;
  static std::map<std::u16string, std::u16string> cache;
  {
    std::lock_guard<std::mutex> hold(lock);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
  }
  FcConfig* config = PlatformFontConfig();
  FcPattern* pattern = FcPatternCreate();
  std::string name = Narrow(face ? face : u"");
  if (!name.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcCharSet* wanted = FcCharSetCreate();
  for (uint32_t c : chars) FcCharSetAddChar(wanted, c);
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  std::u16string chosen;
  // The first face that holds every character; else the first at all.
  for (int i = 0; sorted && i < sorted->nfont; ++i) {
    FcCharSet* has = nullptr;
    // The set read into has belongs to the font pattern and is not destroyed here, unlike wanted,
    // which this function created.
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetIsSubset(wanted, has)) {
      chosen = EnglishFamily(sorted->fonts[i]);
      break;
    }
  }
  if (chosen.empty() && sorted && sorted->nfont > 0) chosen = EnglishFamily(sorted->fonts[0]);
  if (sorted) FcFontSetDestroy(sorted);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  std::lock_guard<std::mutex> hold(lock);
  // An empty result is cached too. If another thread stored this key meanwhile, emplace keeps that
  // entry.
  cache.emplace(key, chosen);
  return chosen;
}

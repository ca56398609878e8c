// The program's fonts: one fontconfig configuration (platform/gdi/fonts.conf,
// compiled in) that lists only DejaVu, Liberation and WenQuanYi Micro Hei
// and maps the dialog faces to Liberation Sans; face lists, face facts and
// the fallback face for characters a face lacks. Text is laid out by pango
// over this configuration in every part of the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct _FcConfig;

// The configuration file's text, as the program reads it; tests write it
// to a file for the command-line tools.
const char* PlatformFontConfigText();
// The configuration, loaded once for the process (null when fontconfig
// cannot read it; text then falls back to the system's configuration).
_FcConfig* PlatformFontConfig();

// Every family, each once, sorted by UTF-16 units; vertical faces ("@...")
// and hidden ones (".") are left out.
std::vector<std::u16string> PlatformListFontFamilies();

struct LFaceFacts {
  bool exists = false;        // the family itself is installed (not an alias)
  bool hasBold = false;       // a variant of weight 700 or more
  bool hasItalic = false;
  bool hasSymbol = false;     // a variant with a symbol encoding
  bool monospace = false;
  bool serif = false;
};
LFaceFacts PlatformFaceFacts(const char16_t* face);

// The family fontconfig resolves the face to (aliases applied), empty when
// none.
std::u16string PlatformResolveFace(const char16_t* face);

// The font file fontconfig picks for the face and style: its path, its
// index in a collection, and whether that file is itself bold or italic
// (false when the style has to be made up by slanting or emboldening).
struct LFaceFile {
  std::string path;
  int index = 0;
  bool bold = false;
  bool italic = false;
};
bool PlatformFaceFile(const char16_t* face, bool bold, bool italic, LFaceFile* out);

// Vertical metrics of the face's OS/2 table per em: usWinAscent and
// usWinDescent over units per em. False when the face cannot be loaded.
bool PlatformFaceWinMetrics(const char16_t* face, bool bold, bool italic, double* ascentPerEm,
                            double* descentPerEm);

// The family that shows the run's characters best for the face: the first
// of fontconfig's sorted list for the face with the run's characters as the
// wanted character set. Cached by face and character set. Empty for a run
// without characters above the space.
std::u16string PlatformFallbackFace(const char16_t* face, const char16_t* text, int32_t length);

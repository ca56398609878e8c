// The project line of the export dialog record: one row per stored field, in
// the order the line is written, with its default and range.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/formats/ParamMap.h"
#include "base/formats/ParamMapTyped.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "base/text/Strings.h"
#include "base/text/TextCompare.h"
#include "project/ExportAccounts.h"
#include "project/ExportConfig.h"
#include "project/ExportPaths.h"

namespace {

// How a row is written and read, and so which member pointer of Row it uses. kText and kPath share
// a pointer type but differ on reading: a long text is cut to fit, a long path is refused.
// kKeywords, kCategory and kByte have no pointer; both switches name their fields directly.
enum class Kind : uint8_t { kText, kPath, kKeywords, kCategory, kDescription, kInt, kUint, kByte, kBool, kRate };

using R = LExportDialogRecord;

// At most one member pointer is set, the one the kind calls for. WriteParams and ReadParams
// dereference it without a null test, so rows should come from the helpers below, which pair kind
// and pointer.
struct Row {
  const char* key;
  Kind kind;
  char16_t (R::*text)[kExportTextArray] = nullptr;
  int32_t R::*number = nullptr;
  uint32_t R::*unsignedNumber = nullptr;
  bool R::*flag = nullptr;
  double R::*rate = nullptr;
  LStringW R::*description = nullptr;
  // Used only when the key is missing; a key present with an empty value leaves the text empty.
  const char16_t* defaultText = u"";
  int64_t defaultNumber = 0;
  int64_t low = 0;
  int64_t high = 0;
};

constexpr Row Text(const char* key, char16_t (R::*m)[kExportTextArray], const char16_t* d = u"") {
  Row r{key, Kind::kText};
  r.text = m;
  r.defaultText = d;
  return r;
}
// No default text here: a missing or refused path becomes empty, and SetDefaultOutputNames fills
// it at the end of ReadParams.
constexpr Row Path(const char* key, char16_t (R::*m)[kExportTextArray]) {
  Row r{key, Kind::kPath};
  r.text = m;
  return r;
}
constexpr Row Int(const char* key, int32_t R::*m, int64_t d, int64_t low, int64_t high) {
  Row r{key, Kind::kInt};
  r.number = m;
  r.defaultNumber = d;
  r.low = low;
  r.high = high;
  return r;
}
constexpr Row Uint(const char* key, uint32_t R::*m, int64_t d, int64_t high) {
  Row r{key, Kind::kUint};
  r.unsignedNumber = m;
  r.defaultNumber = d;
  r.high = high;
  return r;
}
constexpr Row Bool(const char* key, bool R::*m, bool d) {
  Row r{key, Kind::kBool};
  r.flag = m;
  r.defaultNumber = d;
  return r;
}
constexpr Row Rate(const char* key, double R::*m) {
  Row r{key, Kind::kRate};
  r.rate = m;
  return r;
}
constexpr Row Description(const char* key, LStringW R::*m) {
  Row r{key, Kind::kDescription};
  r.description = m;
  return r;
}
// For fields whose type or array size matches none of the pointers above: Disc_IDDrive is a
// uint8_t, and the keywords and category arrays hold 500 and 261 characters, not 260.
constexpr Row Special(const char* key, Kind kind) { return Row{key, kind}; }

// Kilobits per second that any disc bitrate can take.
constexpr int64_t kMaxDiscBitrate = 200000;
constexpr int64_t kMaxImageSide = 16384;

// The order fixes only the written line; reading looks each row up by key. A renamed key therefore
// finds nothing in lines already stored and falls back to its default. Keys need not be C++ names:
// 360_Preset starts with a digit, so its field is Video360_Preset.
const Row kRows[] = {
    Int("Type", &R::Type, 2, 0, 18),
    Int("SubtitlesExport", &R::SubtitlesExport, 1, 0, 2),
    Text("Computer_Preset", &R::Computer_Preset, u"Default"),
    Path("Computer_FilePath", &R::Computer_FilePath),
    Text("Portable_Preset", &R::Portable_Preset, u"AppleiPhone6S_6SP"),
    Path("Portable_FilePath", &R::Portable_FilePath),
    Text("360_Preset", &R::Video360_Preset, u"Default"),
    Path("360_FilePath", &R::Video360_FilePath),
    Text("Disc_Name", &R::Disc_Name),
    Path("Disc_ImagePath", &R::Disc_ImagePath),
    Special("Disc_IDDrive", Kind::kByte),
    Bool("Disc_DVD_NTSC", &R::Disc_DVD_NTSC, false),  // default: the region
    Bool("Disc_DVD_Widescreen", &R::Disc_DVD_Widescreen, true),
    Bool("Disc_DVD_AutoBitrate", &R::Disc_DVD_AutoBitrate, true),
    Uint("Disc_DVD_AverageBitrate", &R::Disc_DVD_AverageBitrate, 4000, kMaxDiscBitrate),
    Uint("Disc_DVD_MaximumBitrate", &R::Disc_DVD_MaximumBitrate, 9000, kMaxDiscBitrate),
    Uint("Disc_DVD_AudioBitrate", &R::Disc_DVD_AudioBitrate, 96, kMaxDiscBitrate),
    Bool("Disc_Bluray_NTSC", &R::Disc_Bluray_NTSC, false),
    Bool("Disc_Bluray_Widescreen", &R::Disc_Bluray_Widescreen, true),
    Bool("Disc_Bluray_AutoBitrate", &R::Disc_Bluray_AutoBitrate, true),
    Uint("Disc_Bluray_AverageBitrate", &R::Disc_Bluray_AverageBitrate, 4000, kMaxDiscBitrate),
    Uint("Disc_Bluray_MaximumBitrate", &R::Disc_Bluray_MaximumBitrate, 9000, kMaxDiscBitrate),
    Uint("Disc_Bluray_AudioBitrate", &R::Disc_Bluray_AudioBitrate, 96, kMaxDiscBitrate),
    Text("Disc_DVD_Data_Preset", &R::Disc_DVD_Data_Preset, u"Widescreen TV"),
    Text("Disc_Bluray_Data_Preset", &R::Disc_Bluray_Data_Preset, u"Widescreen TV"),
    Path("ImageSequence_FilePath", &R::ImageSequence_FilePath),
    Int("ImageSequence_Format", &R::ImageSequence_Format, 0, 0, 5),
    Int("ImageSequence_JPG_Quality", &R::ImageSequence_JPG_Quality, 85, 0, 100),
    Int("ImageSequence_Width", &R::ImageSequence_Width, 1024, 1, kMaxImageSide),
    Int("ImageSequence_Height", &R::ImageSequence_Height, 576, 1, kMaxImageSide),
    Path("Upload_FilePath", &R::Upload_FilePath),
    Bool("Upload_DeleteFile", &R::Upload_DeleteFile, true),
    Text("YouTube_Preset", &R::YouTube_Preset, u"YouTube 720p"),
    Rate("YouTube_FrameRate", &R::YouTube_FrameRate),
    Bool("YouTube_ForceFixedFrameRate", &R::YouTube_ForceFixedFrameRate, false),
    Text("Youtube_Title", &R::Youtube_Title),
    Description("Youtube_Description", &R::Youtube_Description),
    Special("Youtube_CategoryID", Kind::kCategory),
    Special("Youtube_Keywords", Kind::kKeywords),
    Int("Youtube_Privacy", &R::Youtube_Privacy, 0, 0, 2),
    Text("Flickr_Title", &R::Flickr_Title),
    Text("Flickr_Description", &R::Flickr_Description),
    Text("Flickr_Tags", &R::Flickr_Tags),
    Int("Flickr_Safety", &R::Flickr_Safety, 1, 0, 3),
    Bool("Flickr_Public", &R::Flickr_Public, true),
    Bool("Flickr_Friend", &R::Flickr_Friend, true),
    Bool("Flickr_Family", &R::Flickr_Family, true),
    Bool("Flickr_Hidden", &R::Flickr_Hidden, false),
    Text("Vimeo_Title", &R::Vimeo_Title),
    Text("Vimeo_Resolution", &R::Vimeo_Resolution),
    Description("Vimeo_Description", &R::Vimeo_Description),
    Rate("Vimeo_FrameRate", &R::Vimeo_FrameRate),
    Bool("Vimeo_IsAutoDetectedFrameRate", &R::Vimeo_IsAutoDetectedFrameRate, true),
    Int("Vimeo_Privacy", &R::Vimeo_Privacy, 0, 0, 9),
    Text("Dropbox_Preset", &R::Dropbox_Preset, u"720p"),
    Path("Dropbox_FilePath", &R::Dropbox_FilePath),
    Text("GoogleDrive_Preset", &R::GoogleDrive_Preset, u"720p"),
    Path("GoogleDrive_FilePath", &R::GoogleDrive_FilePath),
    Text("OneDrive_Preset", &R::OneDrive_Preset, u"720p"),
    Path("OneDrive_FilePath", &R::OneDrive_FilePath),
    Text("Stereoscopic_Preset", &R::Stereoscopic_Preset, u"Widescreen TV"),
    Path("Stereoscopic_FilePath", &R::Stereoscopic_FilePath),
    Int("Stereoscopic_StereoFormat", &R::Stereoscopic_StereoFormat, 7, 2, 7),
    Bool("Stereoscopic_ConvertTo3D", &R::Stereoscopic_ConvertTo3D, true),
};

// Frame rates outside this range are refused as damaged.
constexpr double kLowestRate = 0.1;
constexpr double kHighestRate = 1000.0;
// Rate rows carry no default of their own, so this one serves both directions: ReadParams uses it
// for missing or refused rates, WriteParams for a rate that cannot be written.
constexpr double kDefaultRate = 30.0;

// Digits come out lowest first and are appended in reverse: -120 fills the buffer with 0, 2, 1,
// then gives the sign and 1, 2, 0. An int64_t has at most 19 digits, so 24 places are enough.
void AppendInt(LStringA* out, int64_t value) {
  char digits[24];
  int n = 0;
  // Negated as unsigned, because negating the lowest int64_t as signed would overflow.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) out->AppendChar('-');
  while (n) out->AppendChar(digits[--n]);
}

// The leading decimal integer of the value, saturated to 64 bits; 0 when it
// has no digits (a malformed number).
int64_t LeadingInteger(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint64_t value = 0;
  constexpr uint64_t kLimit = 9223372036854775807ull;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    if (value > kLimit) value = kLimit;  // saturates; the clamp follows
  }
  return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int64_t Clamp(int64_t v, int64_t low, int64_t high) { return v < low ? low : v > high ? high : v; }

// A present value of a number key: missing and empty give none.
const char* NumberValue(const LParamMap& map, const char* key) {
  const char* value = map.Get(key, nullptr);
  return value && value[0] ? value : nullptr;
}

// The UTF-8 value as wide text into an array of size; false when it does
// not fit (the caller decides whether to cut or refuse).
bool WideValue(const char* utf8, char16_t* array, uint64_t size, bool cut) {
  LStringW wide;
  wide.SetUtf8(utf8);
  uint64_t n = wide.length;
  // The NUL needs a place too, so an array of 260 takes 259 characters. With cut, 300 characters
  // become 259, or 258 when the last one kept would be the first half of a pair. Without cut, a
  // text that is too long leaves the array untouched.
  if (n >= size) {
    if (!cut) return false;
    n = size - 1;
    // Never end inside a surrogate pair.
    if (n && wide.data[n - 1] >= 0xD800 && wide.data[n - 1] < 0xDC00) --n;
  }
  for (uint64_t i = 0; i < n; ++i) array[i] = wide.data[i];
  array[n] = 0;
  return true;
}

}  // namespace

void LExportConfig::WriteParams(LStringA* text) const {
  text->Clear();
  LStringA& out = *text;
  for (const Row& row : kRows) {
    if (&row != &kRows[0]) out.AppendChar('&');
    out.AppendText(row.key);
    out.AppendChar('=');
    switch (row.kind) {
      case Kind::kText:
      case Kind::kPath: AppendUrlEncoded(&out, this->*row.text); break;
      case Kind::kKeywords: AppendUrlEncoded(&out, Youtube_Keywords); break;
      case Kind::kCategory: AppendUrlEncoded(&out, Youtube_CategoryID); break;
      case Kind::kDescription: AppendUrlEncoded(&out, (this->*row.description).c_str()); break;
      case Kind::kInt: AppendInt(&out, this->*row.number); break;
      case Kind::kUint: AppendInt(&out, this->*row.unsignedNumber); break;
      case Kind::kByte: AppendInt(&out, Disc_IDDrive); break;
      case Kind::kBool: out.AppendChar(this->*row.flag ? '1' : '0'); break;
      case Kind::kRate: {
        char number[64];
        double rate = this->*row.rate;
        // A rate that is not finite, or that DoubleToFixedA refuses, is written as 30 so that the
        // line still carries a usable number.
        if (!std::isfinite(rate) || !DoubleToFixedA(number, rate, 6)) DoubleToFixedA(number, kDefaultRate, 6);
        out.AppendText(number);
        break;
      }
    }
  }
  out.AppendChar('\n');
  out.Terminate();
  // No row holds the Flickr token, secret or user id, so they stay out of the project line and go
  // to the settings here; ReadParams loads them back. Though const, this method thus has an effect
  // outside the record.
  SaveFlickrAccount(*this);
}

void LExportConfig::ReadParams(const char* line) {
  LParamMap map;
  map.Parse(line ? line : "");
  bool regionNtsc = IsNtscRegion();
  for (const Row& row : kRows) {
    const char* value = map.Get(row.key, nullptr);
    switch (row.kind) {
      case Kind::kText:
        WideValue(value ? value : "", this->*row.text, kExportTextArray, true);
        if (!value) CopyMaxPathW(this->*row.text, row.defaultText);
        break;
      case Kind::kPath:
        // A path cut to fit could name another file: refuse it, and let
        // the default name take its place.
        if (!value || !WideValue(value, this->*row.text, kExportTextArray, false)) (this->*row.text)[0] = 0;
        break;
      case Kind::kKeywords: WideValue(value ? value : "", Youtube_Keywords, sizeof Youtube_Keywords / 2, true); break;
      case Kind::kCategory:
        WideValue(value ? value : "", Youtube_CategoryID, sizeof Youtube_CategoryID / 2, true);
        break;
      case Kind::kDescription: {
        LStringW& description = this->*row.description;
        description.Clear();
        if (value) description.SetUtf8(value);
        // The length is shortened together with the NUL so that the two agree: 5000 units are
        // kept, or 4999 when the cut would split a surrogate pair.
        if (description.length > kExportDescriptionMax) {
          uint64_t n = kExportDescriptionMax;
          if (description.data[n - 1] >= 0xD800 && description.data[n - 1] < 0xDC00) --n;
          description.data[n] = 0;
          description.length = n;
        }
        break;
      }
      case Kind::kInt: {
        const char* v = NumberValue(map, row.key);
        // A value without digits counts as 0 and is then clamped, not replaced by the default:
        // ImageSequence_Width=abc gives 1, whereas a missing or empty value gives 1024.
        this->*row.number = static_cast<int32_t>(v ? Clamp(LeadingInteger(v), row.low, row.high) : row.defaultNumber);
        break;
      }
      case Kind::kUint: {
        const char* v = NumberValue(map, row.key);
        this->*row.unsignedNumber = static_cast<uint32_t>(v ? Clamp(LeadingInteger(v), 0, row.high) : row.defaultNumber);
        break;
      }
      case Kind::kByte: {
        const char* v = NumberValue(map, row.key);
        Disc_IDDrive = static_cast<uint8_t>(v ? Clamp(LeadingInteger(v), 0, 255) : 255);
        break;
      }
      case Kind::kBool: {
        const char* v = NumberValue(map, row.key);
        // The two NTSC rows ignore the false in the table: their default follows the user's
        // country. They are recognised by their member pointer, so another row that depends on the
        // region has to be added to this test.
        bool d = row.flag == &R::Disc_DVD_NTSC || row.flag == &R::Disc_Bluray_NTSC ? regionNtsc : row.defaultNumber != 0;
        // Only a leading 1 means true; a word such as "true" reads as false.
        this->*row.flag = v ? v[0] == '1' : d;
        break;
      }
      case Kind::kRate: {
        const char* v = NumberValue(map, row.key);
        double rate = kDefaultRate;
        // A rate must pass every test to stay: 0, for instance, is below 0.1 and becomes 30. The
        // else branch also overwrites whatever a failed parse may have left in rate.
        if (v && ParseDoubleA(v, &rate) && std::isfinite(rate) && rate >= kLowestRate && rate <= kHighestRate) {
        } else {
          rate = kDefaultRate;
        }
        this->*row.rate = rate;
        break;
      }
    }
  }
  // A type outside the destinations, or the retired 8, is the video file.
  if (NumberValue(map, "Type")) {
    // The raw number is read again because the clamp above hid the error: 25 was already stored as
    // 18, a valid destination, and must become 2.
    int64_t stored = LeadingInteger(NumberValue(map, "Type"));
    if (stored < 0 || stored > 18 || stored == 8) Type = 2;
  }
  if (NumberValue(map, "Stereoscopic_StereoFormat")) {
    int64_t stored = LeadingInteger(NumberValue(map, "Stereoscopic_StereoFormat"));
    // The clamp turned 1 into 2 and 9 into 7; here both end at 7, the default.
    if (stored < 2 || stored > 7) Stereoscopic_StereoFormat = 7;
  }
  // Custom is accepted without asking the check; any other name the check does not know falls back
  // to the row's default.
  if (!TextEquals(Portable_Preset, u"Custom") && !IsKnownPortablePreset(Portable_Preset))
    CopyMaxPathW(Portable_Preset, u"AppleiPhone6S_6SP");
  // These fields have no row, so they are reset here; otherwise values from an earlier use of this
  // configuration would survive the read.
  imageSequenceFolderExisted = false;
  youTube360 = youTube3D = false;
  // Has to follow the loop, which leaves missing and refused paths empty. The empty name fills
  // only those and renames none of the paths just read.
  SetDefaultOutputNames(u"");
  LoadFlickrAccount(this);
}

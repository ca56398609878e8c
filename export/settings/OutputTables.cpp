/*
 * Maps output types to file extensions and back, and serves fixed rows of DivX, Xvid and DV
 * values. The two extension directions are separate lists, a switch and a table, so a new type has
 * to be entered in both to survive a round trip. Returned texts and rows are static data that
 * callers must not free.
 */
#include "export/settings/OutputTables.h"

#include <string_view>

#include "export/settings/ExportSettings.h"

namespace {

// Callers select rows by index, so the order is part of the interface: inserting a row would
// change what an existing index means.
const LEncoderProfile kDivxProfiles[4] = {
    {u"DivxMobile", u"Divx Mobile", 320, 240, 30.0, 600, 12500},
    {u"DivxHomeTheater", u"Divx Home Theater", 720, 576, 25.0, 4000, 8000},
    {u"DivxHD720p", u"Divx HD 720p", 1280, 720, 30.0, 8000, 32000},
    {u"DivxHD1080p", u"Divx HD 1080p", 1920, 1080, 30.0, 20000, 36000},
};

const LEncoderProfile kXvidProfiles[4] = {
    {u"XvidMobile", u"Xvid Mobile", 352, 240, 30.0, 1334, 8000},
    {u"XvidHome", u"Xvid Home", 720, 576, 25.0, 4854, 8000},
    {u"XvidHD720", u"Xvid HD 720", 1280, 720, 30.0, 9708, 16000},
    {u"XvidHD1080", u"Xvid HD 1080", 1920, 1080, 30.0, 20480, 36000},
};

const LDvPreset kDvPresets[kDvPresetCount] = {
    {720, 480, u"NTSC - DV", 29.97},
    {720, 576, u"PAL - DV", 25.0},
};

struct LExtensionType {
  const char16_t* extension;
  LOutputType type;
};

// Searched in this order.
const LExtensionType kExtensionTypes[] = {
    {u".avi", kOutputAvi},  {u".divx", kOutputDivx}, {u".xvid", kOutputXvid}, {u".wmv", kOutputWindowsMedia},
    {u".asf", kOutputWindowsMedia}, {u".mpg", kOutputMpeg}, {u".3gp", kOutput3gp}, {u".mp4", kOutputMp4},
    {u".m4v", kOutputM4v},  {u".mov", kOutputMov},   {u".flv", kOutputFlv},   {u".swf", kOutputSwf},
    {u".rm", kOutputRealMedia}, {u".gif", kOutputGif}, {u".dv", kOutputDv},   {u".mkv", kOutputMkv},
    {u".webm", kOutputWebm}, {u".amv", kOutputAmv},  {u".ogv", kOutputOgg},
};

}  // namespace

// The mapping loses detail: ".asf" and ".wmv" both lead back to Windows Media without wmFormat,
// and the ".avi" given for DVD leads back to plain AVI.
const char16_t* OutputTypeExtension(LOutputType type, int32_t wmFormat) {
  switch (type) {
    case kOutputNone: return u"";
    case kOutputWindowsMedia: return wmFormat == 1 ? u".asf" : u".wmv";
    case kOutputMpeg: return u".mpg";
    case kOutput3gp: return u".3gp";
    case kOutputMp4: return u".mp4";
    case kOutputMov: return u".mov";
    case kOutputFlv: return u".flv";
    case kOutputSwf: return u".swf";
    case kOutputRealMedia: return u".rm";
    case kOutputGif: return u".gif";
    case kOutputDv: return u".dv";
    case kOutputBluRay: return u".m2ts";
    case kOutputMkv: return u".mkv";
    case kOutputOgg: return u".ogv";
    case kOutputWebm: return u".webm";
    case kOutputM4v: return u".m4v";
    case kOutputDivx: return u".divx";
    case kOutputXvid: return u".xvid";
    case kOutputAmv: return u".amv";
    case kOutputApng: return u".apng";
    default: return u".avi";
  }
}

const char16_t* LExportSettings::GetExtension() const { return OutputTypeExtension(outputType, wmFormat); }

LOutputType OutputTypeFromExtension(const char16_t* extension) {
  if (!extension) return kOutputNone;
  char16_t lower[260];
  int n = 0;
  for (; extension[n] && n < 259; ++n) {
    char16_t c = extension[n];
    // Lowers ASCII letters only, independent of locale: 'M' (77) becomes 'm' (109). So ".MP4"
    // matches ".mp4", while "mp4" without its dot finds nothing.
    lower[n] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  }
  lower[n] = 0;
  for (const LExtensionType& e : kExtensionTypes)
    if (std::u16string_view(lower) == e.extension) return e.type;
  return kOutputNone;
}

// The range check makes a negative or too large index return null, so callers have to test the
// result.
const LEncoderProfile* DivxProfile(int32_t index) { return index >= 0 && index < 4 ? &kDivxProfiles[index] : nullptr; }
const LEncoderProfile* XvidProfile(int32_t index) { return index >= 0 && index < 4 ? &kXvidProfiles[index] : nullptr; }
const LDvPreset* DvPresets() { return kDvPresets; }

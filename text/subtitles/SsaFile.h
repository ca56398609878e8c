// SubStation Alpha (".ssa", script type v4.00) files: the script's styles
// become a table of named text styles and every "Dialogue:" line a cue; a
// track is written back as a script whose consecutive cues of equal style
// share one "Style:" line, each cue keeping its "Dialogue:" line for the
// sequence's subtitle export.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text/Strings.h"
#include "platform/File.h"

class LSubtitleTrack;
struct LTextStyle;

// New cues go to the front of the track; *count (when given) is the number
// added. False when the file cannot be read, or when a line begins with "!"
// (the cues before it stay).
bool ReadSsaFile(LSubtitleTrack* track, const char16_t* path, int32_t* count);
// The same over decoded text; *count as above, *styles the styles added.
bool ReadSsaText(LSubtitleTrack* track, std::u16string_view text, const LTextStyle& defaults, int32_t* count,
                 int32_t* styles = nullptr);
// Appends the script head (through the "[Events]" format line) and the
// dialogue lines; sets every cue's export line. Title and author lose their
// line breaks. False when the style table could not be built.
bool BuildSsaText(const LSubtitleTrack& track, std::u16string* header, std::u16string* events, int32_t playResX,
                  int32_t playResY, std::u16string_view title, std::u16string_view author);
// Head and events as UTF-8 without a byte-order mark; true when every byte
// was written.
bool WriteSsaFile(const LSubtitleTrack& track, LFileHandle file, int32_t playResX, int32_t playResY,
                  std::u16string_view title, std::u16string_view author);
// The sequence export's script head, for SetSsaHeaderWriter.
void WriteSsaExportHeader(const LSubtitleTrack& track, int32_t mode, int32_t playHeight, int32_t a, int32_t b,
                          LStringA* header);

// Fontsize and TextHeightPercent against the script height.
int32_t SsaHeightFromFontSize(int64_t fontSize, int32_t playResY);
int32_t SsaFontSizeFromHeight(int32_t height, int32_t playResY);

// What the subtitle file readers and writers share: reading a subtitle file
// as text (bounded, any of its encodings), splitting it into lines, the
// time stamp printers, strict number fields, the sorted view of a track's
// cues, and writing a whole text to an open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/File.h"

class LSubtitleClip;
class LSubtitleTrack;
struct LTextStyle;

// Loads are bounded: a file above this size is refused, and one load adds
// at most this many cues (an SSA load at most kMaxSsaStyles styles).
inline constexpr uint64_t kMaxSubtitleFileBytes = 64ull << 20;
inline constexpr int32_t kMaxSubtitleCues = 200000;
inline constexpr int32_t kMaxSsaStyles = 10000;
// Cue starts read from files lie in 0..kMaxSubtitleTime ms.
inline constexpr int64_t kMaxSubtitleTime = 100000000000LL;

// The bytes as text: FE FF or FF FE start UTF-16 (an odd last byte is
// dropped), EF BB BF starts UTF-8 (a malformed sequence becomes U+FFFD);
// otherwise strict UTF-8 when the bytes are that, else Windows-1252.
// U+0000 characters are left out, so BOM-less UTF-16 of Latin text reads.
void DecodeSubtitleBytes(const unsigned char* bytes, size_t n, std::u16string* out);
// A regular file of at most kMaxSubtitleFileBytes, decoded as above; false
// when it cannot be opened or read or is too large.
bool ReadSubtitleTextFile(const char16_t* path, std::u16string* out);
// UTF-8 of UTF-16 text (an unpaired surrogate becomes U+FFFD).
std::string SubtitleTextToUtf8(std::u16string_view text);

// Lines end at CR, LF or the end of the text; CR LF and LF CR count as one
// line end. Every call advances, so a scan always ends.
class LSubtitleLines {
 public:
  explicit LSubtitleLines(std::u16string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The next line without its end; false at the end of the text.
  bool Next(std::u16string_view* line);
  size_t Position() const { return pos_; }
  void SetPosition(size_t pos) { pos_ = pos < text_.size() ? pos : text_.size(); }
  std::u16string_view Text() const { return text_; }

 private:
  std::u16string_view text_;
  size_t pos_ = 0;
};

// "%02d:%02d:%02d,%03d" (SRT) and the same with a full stop (WebVTT); hours
// above 99 take more digits. A negative time prints as 0.
void FormatSrtTime(int64_t ms, char16_t* buffer, size_t size);
void FormatVttTime(int64_t ms, char16_t* buffer, size_t size);
// "%d:%02d:%02d.%02d", rounded to the nearest centisecond.
void FormatSsaTime(int64_t ms, char16_t* buffer, size_t size);

// Reads 1 to 9 decimal digits at *pos (no sign); false when none.
bool ReadDigitField(std::u16string_view text, size_t* pos, int64_t* value);
// Like C's wcstol over the leading blanks, sign and digits of the text, held
// to the 32-bit range; 0 without digits.
int64_t LeadingInteger(std::u16string_view text);
bool IsDigit16(char16_t c);

// The track's cues sorted by offset (stable); false when the list cannot
// be had, so a writer fails instead of leaving cues out.
bool SortedCueView(const LSubtitleTrack& track, std::unique_ptr<const LSubtitleClip*[]>* cues, size_t* count);
// Holds the start to 0..kMaxSubtitleTime and gives the cue's length, at most
// kMaxSubtitleTime; 0 or less drops the cue.
int64_t CueLengthFromStamps(int64_t* start, int64_t end);
// A new cue with its own handle and the given style, copied from a
// prototype made once a load: a fresh cue reads the clip settings, a copy
// does not. Null when it cannot be allocated.
LSubtitleClip* NewCueFrom(const LSubtitleClip& prototype, const LTextStyle& style);
// A cue's end on the time line: offset + (out - in).
int64_t CueEnd(const LSubtitleClip& cue);

// Writes all the bytes, going on after short writes; false on any failure.
bool WriteWholeText(LFileHandle file, const std::string& bytes);

// Appends a line of the text (no line end) in the cue's "\r\n" form.
void AppendCueLine(std::u16string* text, std::u16string_view line);

// Subtitle file text: bounded reading, decoding, lines, time stamps,
// number fields, the sorted cue view and whole writes.
#include "text/subtitles/SubtitleText.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "project/Handles.h"
#include "project/subtitles/SubtitleClip.h"
#include "project/subtitles/SubtitleTrack.h"

namespace {

// Windows-1252 at 0x80..0x9F; the five holes keep their C1 code points,
// as the system's own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Leaves out U+0000 and splits code points above U+FFFF into a surrogate pair: 0x1F600 less
// 0x10000 is 0xF600, giving D83D and DE00. Surrogate values must be kept out before the call, as
// DecodeUtf8At does.
void PushCodePoint(uint32_t cp, std::u16string* out) {
  if (cp == 0) return;
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

// One UTF-8 sequence at b[i]: its code point and length, or false for an
// overlong form, a surrogate, a value above 0x10FFFF or a cut sequence.
bool DecodeUtf8At(const unsigned char* b, size_t n, size_t i, uint32_t* cp, size_t* len) {
  const unsigned lead = b[i];
  if (lead < 0x80) {
    *cp = lead;
    *len = 1;
    return true;
  }
  size_t follow;
  uint32_t value, minimum;
  // C0 and C1 could only start overlong forms, and leads above F4 would pass 0x10FFFF, so both are
  // refused. E2 82 AC takes the second branch and builds 2, then 0x82, then 0x20AC.
  if (lead >= 0xC2 && lead <= 0xDF) {
    follow = 1, value = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    follow = 2, value = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    follow = 3, value = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  // Checked before the follow bytes are read, so the loop below stays inside the buffer.
  if (n - i <= follow) return false;
  for (size_t k = 1; k <= follow; ++k) {
    if ((b[i + k] & 0xC0) != 0x80) return false;
    value = (value << 6) | (b[i + k] & 0x3F);
  }
  // Catches what the lead byte alone cannot tell: E0 80 80 is below 0x800, ED A0 80 is a surrogate
  // and F4 90 80 80 is above 0x10FFFF.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  *cp = value;
  *len = follow + 1;
  return true;
}

bool IsStrictUtf8(const unsigned char* b, size_t n) {
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len;
    if (!DecodeUtf8At(b, n, i, &cp, &len)) return false;
    i += len;
  }
  return true;
}

void DecodeUtf8(const unsigned char* b, size_t n, std::u16string* out) {
  for (size_t i = 0; i < n;) {
    uint32_t cp;
    size_t len;
    if (DecodeUtf8At(b, n, i, &cp, &len)) {
      PushCodePoint(cp, out);
      i += len;
    } else {
      // Only one byte is passed over, so decoding picks up at the next possible lead: E2 82 41
      // gives two U+FFFD and then "A".
      out->push_back(0xFFFD);
      ++i;
    }
  }
}

// Each field is what the larger units leave over: 3723004 ms gives 01:02:03 and 004. A short
// buffer cuts the text but still gets its closing 0.
void FormatClock(int64_t ms, char separator, char16_t* buffer, size_t size) {
  if (!buffer || size == 0) return;
  if (ms < 0) ms = 0;
  const long long hours = ms / 3600000, minutes = ms / 60000 - hours * 60, seconds = ms / 1000 - (ms / 60000) * 60,
                  millis = ms % 1000;
  char narrow[96];
  std::snprintf(narrow, sizeof narrow, "%02lld:%02lld:%02lld%c%03lld", hours, minutes, seconds, separator, millis);
  size_t i = 0;
  for (; narrow[i] && i + 1 < size; ++i) buffer[i] = static_cast<char16_t>(narrow[i]);
  buffer[i] = 0;
}

}  // namespace

void DecodeSubtitleBytes(const unsigned char* b, size_t n, std::u16string* out) {
  out->clear();
  if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    const bool bigEndian = b[0] == 0xFE;
    const size_t units = (n - 2) / 2;  // an odd last byte is dropped
    out->reserve(units);
    for (size_t k = 0; k < units; ++k) {
      const unsigned first = b[2 + 2 * k], second = b[3 + 2 * k];
      const char16_t unit = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
      if (unit) out->push_back(unit);
    }
    return;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    out->reserve(n - 3);
    DecodeUtf8(b + 3, n - 3, out);
    return;
  }
  out->reserve(n);
  // The whole input must pass before any of it is decoded: a single lone E9 sends all of it to the
  // Windows-1252 loop. Plain ASCII reads the same either way.
  if (IsStrictUtf8(b, n)) {
    DecodeUtf8(b, n, out);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const unsigned c = b[i];
    if (c == 0) continue;
    // Only 80..9F needs the table; A0..FF equal their Unicode code points, so E9 becomes U+00E9.
    out->push_back(c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : static_cast<char16_t>(c));
  }
}

bool ReadSubtitleTextFile(const char16_t* path, std::u16string* out) {
  out->clear();
  if (!path) return false;
  // Only regular files: pipes, devices and folders are refused by the open.
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) return false;
  uint64_t size = 0;
  // The limit is tested before the allocation, which also keeps size + 1 from overflowing.
  bool ok = PlatformGetFileSizeOf(file, &size) && size <= kMaxSubtitleFileBytes;
  std::unique_ptr<unsigned char[]> bytes;
  uint64_t got = 0;
  if (ok) {
    // One byte more than the size tells a file that grew past the limit.
    bytes.reset(new (std::nothrow) unsigned char[size + 1]);
    ok = bytes != nullptr;
    while (ok && got < size + 1) {
      uint64_t done = 0;
      if (!PlatformReadFile(file, bytes.get() + got, size + 1 - got, &done)) ok = false;
      // No bytes means the end of the file; a file that shrank after its size was taken is decoded
      // as far as it reached.
      if (done == 0) break;
      got += done;
    }
    if (got > size) ok = false;
  }
  PlatformCloseFile(file);
  if (!ok) return false;
  DecodeSubtitleBytes(bytes.get(), static_cast<size_t>(got), out);
  return true;
}

std::string SubtitleTextToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // Makes sure a next unit exists before joining a pair: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

bool LSubtitleLines::Next(std::u16string_view* line) {
  if (pos_ >= text_.size()) return false;
  size_t end = pos_;
  while (end < text_.size() && text_[end] != u'\r' && text_[end] != u'\n') ++end;
  *line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) {
    const char16_t first = text_[pos_++];
    // Takes a second line-end character only if it differs from the first, so "\n\n" still gives
    // an empty line in between.
    if (pos_ < text_.size() && (text_[pos_] == u'\r' || text_[pos_] == u'\n') && text_[pos_] != first) ++pos_;
  }
  return true;
}

void FormatSrtTime(int64_t ms, char16_t* buffer, size_t size) { FormatClock(ms, ',', buffer, size); }

void FormatVttTime(int64_t ms, char16_t* buffer, size_t size) { FormatClock(ms, '.', buffer, size); }

void FormatSsaTime(int64_t ms, char16_t* buffer, size_t size) {
  if (!buffer || size == 0) return;
  if (ms < 0) ms = 0;
  // Rounding comes before the split into fields, so it carries upwards: 59995 ms is 6000
  // centiseconds and prints as 0:01:00.00.
  const int64_t cs = (ms + 5) / 10;
  char narrow[96];
  std::snprintf(narrow, sizeof narrow, "%lld:%.2lld:%.2lld.%.2lld", static_cast<long long>(cs / 360000),
                static_cast<long long>(cs / 6000 % 60), static_cast<long long>(cs / 100 % 60),
                static_cast<long long>(cs % 100));
  size_t i = 0;
  for (; narrow[i] && i + 1 < size; ++i) buffer[i] = static_cast<char16_t>(narrow[i]);
  buffer[i] = 0;
}

bool IsDigit16(char16_t c) { return c >= u'0' && c <= u'9'; }

// The position moves only on success. The cap of nine digits keeps the value below 10^9, so the
// sums in ParseVttStamp fit 64 bits; a tenth digit is left unread at *pos.
bool ReadDigitField(std::u16string_view text, size_t* pos, int64_t* value) {
  size_t i = *pos;
  int64_t v = 0;
  int digits = 0;
  while (i < text.size() && IsDigit16(text[i]) && digits < 9) {
    v = v * 10 + (text[i] - u'0');
    ++i;
    ++digits;
  }
  if (digits == 0) return false;
  *pos = i;
  *value = v;
  return true;
}

int64_t LeadingInteger(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t v = 0;
  for (; i < text.size() && IsDigit16(text[i]); ++i) {
    v = v * 10 + (text[i] - u'0');
    // Holding at 2147483648 keeps long digit runs from overflowing and still lets "-2147483648"
    // through; the clamp below takes the positive side down by one.
    if (v > 2147483648LL) v = 2147483648LL;  // held, as wcstol saturates
  }
  v = negative ? -v : v;
  return std::clamp<int64_t>(v, -2147483648LL, 2147483647LL);
}

// The array only borrows the cues, so it is good for as long as the track keeps them. The count is
// set even when the allocation fails; an empty track gives one unused slot and a count of 0.
bool SortedCueView(const LSubtitleTrack& track, std::unique_ptr<const LSubtitleClip*[]>* cues, size_t* count) {
  size_t n = 0;
  for (const LClip* c = track.clips; c; c = c->next) ++n;
  *count = n;
  cues->reset(new (std::nothrow) const LSubtitleClip*[n ? n : 1]);
  if (!*cues) return false;
  size_t i = 0;
  for (const LClip* c = track.clips; c; c = c->next) (*cues)[i++] = static_cast<const LSubtitleClip*>(c);
  std::stable_sort(cues->get(), cues->get() + n,
                   [](const LSubtitleClip* a, const LSubtitleClip* b) { return a->offset < b->offset; });
  return true;
}

// The start is held before the length is taken: start -500 and end 1000 give 0 and 1000, not 1500.
// An end before the start gives a negative length.
int64_t CueLengthFromStamps(int64_t* start, int64_t end) {
  *start = std::clamp<int64_t>(*start, 0, kMaxSubtitleTime);
  return std::min<int64_t>(end - *start, kMaxSubtitleTime);
}

LSubtitleClip* NewCueFrom(const LSubtitleClip& prototype, const LTextStyle& style) {
  auto* cue = CheckedNew<LSubtitleClip>(prototype);
  if (!cue) return nullptr;
  cue->handle = NewHandle();
  cue->style = style;
  return cue;
}

// Goes by the in and out points, not by the length field: offset 5000, in 1000 and out 3000 end at
// 7000.
int64_t CueEnd(const LSubtitleClip& cue) { return cue.offset + (cue.GetOut() - cue.GetIn()); }

bool WriteWholeText(LFileHandle file, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    uint64_t done = 0;
    // A write that reports success with no bytes counts as a failure, as repeating it might not
    // end. What was written before stays in the file.
    if (!PlatformWriteFile(file, bytes.data() + written, bytes.size() - written, &done) || done == 0) return false;
    written += static_cast<size_t>(done);
  }
  return true;
}

void AppendCueLine(std::u16string* text, std::u16string_view line) {
  // The line end goes in front of a line once there is text, so empty lines before the first text
  // add nothing.
  if (!text->empty()) text->append(u"\r\n");
  text->append(line);
}

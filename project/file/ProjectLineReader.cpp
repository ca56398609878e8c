/*
 * Cuts a project text into lines and parses the numbers in them. The reader keeps a position in a
 * text that it does not copy and a single line buffer, so the text must outlive it and a returned
 * line lasts only until the next read. The free functions take counts, flags and handles out of a
 * line or a whole text; a missing key gives zero, and a number that is too large is held at a
 * maximum instead of wrapping.
 */
#include "project/file/ProjectLineReader.h"

#include <cstring>

LProjectLineReader::LProjectLineReader(const char* text, uint64_t length) : text_(text ? text : ""), length_(0) {
  // A NUL ends the text as it ends every line.
  const void* nul = text ? std::memchr(text, 0, length) : nullptr;
  length_ = text ? (nul ? static_cast<uint64_t>(static_cast<const char*>(nul) - text) : length) : 0;
  position_ = ByteOrderMarkLength(text_, length_);
}

uint64_t ByteOrderMarkLength(const char* text, uint64_t length) {
  return text && length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
                 static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF
             ? 3
             : 0;
}

void LProjectLineReader::Take(uint64_t end) {
  line_.Clear();
  line_.Append(text_ + position_, end - position_);
  line_.Terminate();
}

// CR, LF, CR LF and LF CR each count as one break, while LF LF is two and gives an empty line. At
// the end of the text it returns an empty line.
const LStringA& LProjectLineReader::ReadLine() {
  uint64_t end = position_;
  while (end < length_ && text_[end] != '\r' && text_[end] != '\n') ++end;
  Take(end);
  position_ = end;
  if (position_ < length_) {
    const char first = text_[position_++];
    if (position_ < length_) {
      const char second = text_[position_];
      if ((first == '\r' && second == '\n') || (first == '\n' && second == '\r')) ++position_;
    }
  }
  return line_;
}

// Only LF ends a clip line, so a lone CR in the middle stays part of it.
const LStringA& LProjectLineReader::ReadClipLine() {
  uint64_t end = position_;
  const void* lf = position_ < length_ ? std::memchr(text_ + position_, '\n', length_ - position_) : nullptr;
  end = lf ? static_cast<uint64_t>(static_cast<const char*>(lf) - text_) : length_;
  // A CR before the line end is the CR LF break of a file edited elsewhere,
  // never part of a value (values carry an encoded CR).
  const uint64_t next = end < length_ ? end + 1 : end;
  if (end > position_ && text_[end - 1] == '\r') --end;
  Take(end);
  position_ = next;
  return line_;
}

const LStringA& LProjectLineReader::ReadLinePastSecurityBookmarks() {
  ReadLine();
  if (!std::strstr(line_.c_str(), "securitybookmarks=")) return line_;
  // After "securitybookmarks=3" three lines are passed over and the one behind them is returned.
  SkipLines(ParseCountLine(line_.c_str(), "securitybookmarks="));
  return ReadLine();
}

void LProjectLineReader::SkipLines(uint64_t count) {
  // The end test stops a count larger than the text from looping on.
  for (uint64_t i = 0; i < count && !AtEnd(); ++i) ReadLine();
}

bool ParseSaturatedDecimal(const char* text, uint64_t max, uint64_t* value, const char** end) {
  *value = 0;
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') {
    if (end) *end = text;
    return false;
  }
  uint64_t v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    const uint64_t digit = static_cast<uint64_t>(*text - '0');
    // Tests before multiplying, so v cannot wrap. With a max of 4294967295, "4294967296" reaches v
    // = 429496729 and digit 6, where the bound is 429496728, and becomes max. Further digits leave
    // it there. max must be at least 9.
    v = v > (max - digit) / 10 ? max : v * 10 + digit;
  }
  *value = v;
  if (end) *end = text;
  return true;
}

uint32_t ParseCountLine(const char* line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (!line || std::strncmp(line, prefix, n) != 0) return 0;
  uint64_t value = 0;
  ParseSaturatedDecimal(line + n, UINT32_MAX, &value, nullptr);
  return static_cast<uint32_t>(value);
}

int64_t ParseCount64Line(const char* line, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (!line || std::strncmp(line, prefix, n) != 0) return 0;
  uint64_t value = 0;
  ParseSaturatedDecimal(line + n, INT64_MAX, &value, nullptr);
  return static_cast<int64_t>(value);
}

int64_t FindNumberAfter(const char* line, const char* key) {
  // The first match anywhere in the line counts, so "h=" would also be found inside "width="; a
  // key needs its separator to be exact.
  const char* at = line ? std::strstr(line, key) : nullptr;
  if (!at) return 0;
  uint64_t value = 0;
  ParseSaturatedDecimal(at + std::strlen(key), INT64_MAX, &value, nullptr);
  return static_cast<int64_t>(value);
}

void ParseClipsLine(const char* line, uint32_t* count, bool* relativePaths) {
  *count = 0;
  *relativePaths = false;
  if (!line || std::strncmp(line, "clips=", 6) != 0) return;
  uint64_t value = 0;
  const char* end = line + 6;
  ParseSaturatedDecimal(line + 6, UINT32_MAX, &value, &end);
  *count = static_cast<uint32_t>(value);
  if (std::strncmp(end, "&relativepaths=", 15) != 0) return;
  const char* flag = end + 15;
  if (*flag == '-' || *flag == '+') ++flag;
  // The parse resets value first, so a flag without digits reads as false and not as the clip
  // count.
  ParseSaturatedDecimal(flag, UINT32_MAX, &value, nullptr);
  *relativePaths = value != 0;
}

int64_t HighestRecordHandle(const char* text, uint64_t length, int64_t max) {
  int64_t highest = 0;
  for (uint64_t i = 0; i + 2 < length; ++i) {
    if (text[i] != 'h' || text[i + 1] != '=') continue;
    // Accepts "h=" only as a whole key, at the start of the text, of a line or after "&".
    if (i > 0 && text[i - 1] != '&' && text[i - 1] != '\n' && text[i - 1] != '\r') continue;
    uint64_t value = 0;
    uint64_t k = i + 2;
    const auto limit = static_cast<uint64_t>(max);
    for (; k < length && text[k] >= '0' && text[k] <= '9'; ++k)
      value = value > (limit - 9) / 10 ? limit : value * 10 + static_cast<uint64_t>(text[k] - '0');
    if (static_cast<int64_t>(value) > highest) highest = static_cast<int64_t>(value);
    // Resumes right behind the digits, where the next separator may stand.
    i = k - 1;
  }
  return highest;
}


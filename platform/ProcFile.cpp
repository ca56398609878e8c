/*
 * Reads text files through plain descriptors into stack or caller buffers, retrying calls that a
 * signal interrupts. PlatformForEachFileLine joins the pieces it reads into lines and hands them
 * to a visitor, which can stop the walk. PlatformReadProcFields runs on top of it, with
 * VisitFieldLine matching names and storing the numbers.
 */
#include "platform/ProcFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr size_t kLineRoom = 4096;

int OpenForReading(const char* path) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t ReadSome(int fd, char* buffer, size_t n) {
  ssize_t got;
  do {
    got = read(fd, buffer, n);
  } while (got < 0 && errno == EINTR);
  return got;
}

// The colon must follow the name directly, so "Mem" does not match "MemFree: 5".
bool StartsWithField(const char* line, size_t length, const char* name, size_t* after) {
  size_t i = 0;
  for (; name[i]; ++i) {
    if (i >= length || line[i] != name[i]) return false;
  }
  if (i >= length || line[i] != ':') return false;
  *after = i + 1;
  return true;
}

struct LFieldsVisit {
  LProcField* fields;
  int count;
};

bool VisitFieldLine(const char* line, size_t length, void* context) {
  auto* visit = static_cast<LFieldsVisit*>(context);
  for (int i = 0; i < visit->count; ++i) {
    size_t at = 0;
    if (!StartsWithField(line, length, visit->fields[i].name, &at)) continue;
    const char* end = nullptr;
    uint64_t value = PlatformParseDecimal(line + at, &end);
    // Without digits the field keeps its value and its found flag.
    if (end == line + at) continue;
    while (end < line + length && *end == ' ') ++end;
    // Both letters must lie within the line; "12 kB" gives 12288.
    if (end + 1 < line + length && end[0] == 'k' && end[1] == 'B') value *= 1024;
    *visit->fields[i].value = value;
    visit->fields[i].found = true;
  }
  return true;
}

}  // namespace

int64_t PlatformReadSmallFile(const char* path, char* buffer, size_t n) {
  if (!buffer || n == 0) return -1;
  buffer[0] = 0;
  int fd = OpenForReading(path);
  if (fd < 0) return -1;
  size_t total = 0;
  // One read may return less than the whole file, so reading goes on until the end, an error or a
  // full buffer; the last byte is kept for the terminator.
  while (total + 1 < n) {
    ssize_t got = ReadSome(fd, buffer + total, n - 1 - total);
    if (got <= 0) break;
    total += static_cast<size_t>(got);
  }
  close(fd);
  buffer[total] = 0;
  return static_cast<int64_t>(total);
}

bool PlatformForEachFileLine(const char* path, PlatformLineVisitor onLine, void* context) {
  int fd = OpenForReading(path);
  if (fd < 0) return false;
  char buffer[kLineRoom];
  size_t held = 0;       // bytes of the current line in buffer
  bool skipping = false;  // the rest of a line that was cut
  bool going = true;
  char piece[512];
  ssize_t got;
  while (going && (got = ReadSome(fd, piece, sizeof piece)) > 0) {
    for (ssize_t i = 0; i < got && going; ++i) {
      char c = piece[i];
      if (c == '\n') {
        buffer[held] = 0;
        if (!skipping) going = onLine(buffer, held, context);
        held = 0;
        skipping = false;
      } else if (!skipping) {
        if (held + 1 < kLineRoom) {
          buffer[held++] = c;
        } else {
          // A line of 5000 bytes is handed over here once, as its first 4095, when byte 4096
          // arrives; the rest is dropped up to the '\n'.
          buffer[held] = 0;
          going = onLine(buffer, held, context);
          skipping = true;
        }
      }
    }
  }
  // A last line without '\n' is still delivered, unless it was already handed over cut.
  if (going && held > 0 && !skipping) {
    buffer[held] = 0;
    onLine(buffer, held, context);
  }
  close(fd);
  return true;
}

// True only means the file was opened. found is set but never cleared here, so the caller must
// start it as false.
bool PlatformReadProcFields(const char* path, LProcField* fields, int count) {
  LFieldsVisit visit{fields, count};
  return PlatformForEachFileLine(path, VisitFieldLine, &visit);
}

uint64_t PlatformParseDecimal(const char* text, const char** end) {
  while (*text == ' ' || *text == '\t') ++text;
  uint64_t value = 0;
  while (*text >= '0' && *text <= '9') {
    uint64_t digit = static_cast<uint64_t>(*text - '0');
    // The test comes before multiplying, so nothing wraps: after 1844674407370955161 a digit 5
    // still gives exactly UINT64_MAX, while a 6 saturates.
    value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
    ++text;
  }
  if (end) *end = text;
  return value;
}

// Skips neither blanks nor a "0x" prefix: "7f-" gives 127 with *end at the '-', but "0x1f" stops
// at the 'x' with 0.
uint64_t PlatformParseHex(const char* text, const char** end) {
  uint64_t value = 0;
  for (;; ++text) {
    char c = *text;
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  if (end) *end = text;
  return value;
}

/*
 * Writes masked, time-stamped lines to a file chosen by the local date. A line passes the enabled
 * test, then a date comparison that closes the previous day's file, then an attempt to open a file
 * if none is open, and after masking and formatting it is written under the lock. One shared state
 * object holds the folder, handle and date, and InitLogFile has to fill it before the first line
 * counts. The helpers for joined texts and numbers build one string and take the same path.
 */
#include "app/LogFile.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "app/TextCompare.h"
#include "base/files/DataFolders.h"
#include "base/files/DirectoryTree.h"
#include "base/files/FileOps.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t kOpenBudgetMs = 500;

struct LLogState {
  std::atomic<bool> enabled{false};
  char16_t folder[kMaxPath] = {};
  LFileHandle file = kInvalidFileHandle;
  std::mutex lock;
  // The date of the open file, year * 10000 + month * 100 + day; 0 before
  // the first line. The whole date, so a month later on the same day of the
  // month still starts a new file.
  std::atomic<int32_t> date{0};
};

LLogState& State() {
  // Built at the first call, so code that logs early does not depend on the order in which globals
  // are initialised.
  static LLogState state;
  return state;
}

std::atomic<LLogClock> g_clock{nullptr};

int64_t Now() {
  LLogClock clock = g_clock.load();
  return clock ? clock() : static_cast<int64_t>(std::time(nullptr));
}

// The secret-bearing names; a value after "name=", "name:" or "\"name\":" is masked.
struct LSecretName {
  const char16_t* name;
  bool wholeLine;  // a header: the rest of the line is the value
};
constexpr LSecretName kSecretNames[] = {
    {u"authorization", true}, {u"token", false},  {u"password", false}, {u"passwd", false},
    {u"secret", false},       {u"api_key", false}, {u"api-key", false}, {u"apikey", false},
};

bool IsNameChar(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
         c == u'-';
}

// A text shorter than the prefix stops the comparison at its NUL, which equals no prefix
// character, so nothing behind the end is read.
bool StartsWithNoCase(const char16_t* text, const char16_t* prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (LowerAsciiW(*text) != LowerAsciiW(*prefix)) return false;
  }
  return true;
}

// When a secret name ends at text[at + length], the index where its value
// starts (after the separator, blanks and an opening quote); -1 otherwise.
int64_t ValueStart(const char16_t* text, uint64_t end, bool* quoted) {
  // No length is needed, because each step stops at the NUL. For "\"password\": \"pw\"" the name
  // ends at its closing quote; the quote, colon, blank and opening quote are passed and the index
  // of "p" is returned.
  uint64_t at = end;
  if (text[at] == u'"' || text[at] == u'\'') ++at;
  while (text[at] == u' ') ++at;
  if (text[at] != u'=' && text[at] != u':') return -1;
  ++at;
  while (text[at] == u' ') ++at;
  *quoted = text[at] == u'"' || text[at] == u'\'';
  if (*quoted) ++at;
  return static_cast<int64_t>(at);
}

void OpenTodaysFile(LLogState& state, const std::tm& local) {
  char16_t name[kMaxPath];
  LFixedStringW nameText(name, kMaxPath);
  // 7 March 2024 gives "2024-03-07 Roduvido Log.txt"; the padding makes names sort by date.
  FormatString(&nameText, u"%.4d-%.2d-%.2d Roduvido%s Log.txt",
               FormatArgs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, u"").data());
  nameText.Terminate();
  char16_t path[kMaxPath];
  if (!CombinePath(path, state.folder, name)) return;
  LFileInfo info;
  // Looked at for each opening, so a folder deleted while the program runs is made again.
  if (!PlatformGetFileInfo(state.folder, &info)) {
    CreateDirectoryTree(state.folder);
  }
  std::lock_guard<std::mutex> hold(state.lock);
  // Another thread may have opened the file since the caller looked. Its handle is closed here, as
  // overwriting it would leak it.
  if (state.file != kInvalidFileHandle) {
    PlatformCloseFile(state.file);
    state.file = kInvalidFileHandle;
  }
  LFileHandle file = kInvalidFileHandle;
  // The lock stays held during the retries, so lines from other threads wait as well.
  RunWithFileRetries(kOpenBudgetMs, [&] {
    file = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareRead, kFileOpenAlways,
                              kFileOpenPrivate | kFileOpenNoFollow);
    return file != kInvalidFileHandle;
  });
  if (file == kInvalidFileHandle) return;
  // The file may already hold lines from an earlier run of the same day; without the seek they
  // would be overwritten.
  PlatformSeekFile(file, 0, kSeekEnd, nullptr);
  state.file = file;
}

}  // namespace

void InitLogFile() {
  LLogState& state = State();
  if (state.enabled.load()) return;
  std::lock_guard<std::mutex> hold(state.lock);
  state.file = kInvalidFileHandle;
  state.date.store(0);
  char16_t data[kMaxPath];
  if (GetUserDataFolder(data) && CombinePath(state.folder, data, u"Logs")) {
    PlatformCreateFolder(state.folder, true);  // an existing folder is fine
  }
  // Set last, so a thread that sees the log enabled also sees the folder filled in.
  state.enabled.store(true);
}

// Scans once from left to right. Each pass copies one character, or copies a name that has no
// separator after it, or copies the name with its separator and skips the value. The output is
// terminated on both ways out, and a null text gives an empty one.
void MaskLogSecrets(const char16_t* text, LStringW* out) {
  out->Clear();
  if (!text) {
    out->Terminate();
    return;
  }
  uint64_t length = StrLenW(text);
  uint64_t at = 0;
  while (at < length) {
    const LSecretName* hit = nullptr;
    uint64_t nameLength = 0;
    // A name may end a longer one after '_' or '-': "access_token", "x-api-key".
    if (at == 0 || !IsNameChar(text[at - 1]) || text[at - 1] == u'_' || text[at - 1] == u'-') {
      for (const LSecretName& secret : kSecretNames) {
        uint64_t n = StrLenW(secret.name);
        // The name must end here: "token=5" is a hit, while in "tokens=5" the "s" continues the
        // word and the text is copied unchanged.
        if (StartsWithNoCase(text + at, secret.name) && !IsNameChar(text[at + n])) {
          hit = &secret;
          nameLength = n;
          break;
        }
      }
    }
    if (!hit) {
      out->AppendChar(text[at++]);
      continue;
    }
    bool quoted = false;
    int64_t value = ValueStart(text, at + nameLength, &quoted);
    // A name in plain prose, as in "token expired", is copied whole and the scan goes on behind
    // it.
    if (value < 0) {
      out->AppendN(text + at, nameLength);
      at += nameLength;
      continue;
    }
    uint64_t start = static_cast<uint64_t>(value);
    uint64_t end = start;
    if (hit->wholeLine) {
      while (end < length && text[end] != u'\r' && text[end] != u'\n') ++end;
    } else if (quoted) {
      // The value ends at the same kind of quote that opened it. That closing quote is not
      // skipped; the next pass copies it.
      char16_t quote = text[start - 1];
      while (end < length && text[end] != quote) ++end;
    } else {
      while (end < length && text[end] != u'&' && text[end] != u',' && text[end] != u';' && text[end] != u' ' &&
             text[end] != u'}' && text[end] != u'\r' && text[end] != u'\n') {
        ++end;
      }
    }
    out->AppendN(text + at, start - at);
    // An empty value gets no stars, so "token=" stays as it is and the log still shows that
    // nothing was sent.
    if (end > start) out->AppendText(u"***");
    at = end;
  }
  out->Terminate();
}

void LogLine(const char16_t* message) {
  LLogState& state = State();
  if (!state.enabled.load() || !message || !message[0]) return;
  time_t now = static_cast<time_t>(Now());
  std::tm local{};
  if (!localtime_r(&now, &local)) return;
  // 7 March 2024 gives 2024 * 10000 + 3 * 100 + 7 = 20240307.
  int32_t date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
  if (date != state.date.load()) {
    std::lock_guard<std::mutex> hold(state.lock);
    if (state.file != kInvalidFileHandle) PlatformCloseFile(state.file);
    state.file = kInvalidFileHandle;
    // The date is stored before the new file is open. If opening fails, the next line tries again
    // because the handle is still invalid, not because of the date.
    state.date.store(date);
  }
  bool open;
  {
    std::lock_guard<std::mutex> hold(state.lock);
    open = state.file != kInvalidFileHandle;
  }
  // Called with the lock released, since OpenTodaysFile takes the same mutex and std::mutex cannot
  // be locked twice by one thread.
  if (!open) OpenTodaysFile(state, local);

  LStringW masked;
  // Masking and formatting happen before the lock is taken, so it covers only the write.
  MaskLogSecrets(message, &masked);
  LStringW line;
  AppendFormatString(&line, u"%.2d:%.2d:%.2d %s\r\n",
                     FormatArgs(local.tm_hour, local.tm_min, local.tm_sec, masked).data());
  line.Terminate();
  std::lock_guard<std::mutex> hold(state.lock);
  // Tested again, because the opening may have failed or another thread may have closed the file
  // meanwhile.
  if (state.file != kInvalidFileHandle) WriteUtf8Text(state.file, line.c_str());
}

void LogMessage(const char16_t* message) {
  if (State().enabled.load()) LogLine(message);
}

void LogTwoTexts(const char16_t* first, const char16_t* second) {
  LStringW joined = LStringW::WithCapacity(kMaxPath);
  // Joining comes before masking, so a name in one text and its value in the other are still
  // recognised: "token=" and "abc" are logged as "token=***".
  joined.AppendText(first ? first : u"");
  joined.AppendText(second ? second : u"");
  joined.Terminate();
  LogMessage(joined.c_str());
}

void LogTextInt(const char16_t* text, int32_t value) {
  char16_t line[kMaxPath];
  LFixedStringW target(line, kMaxPath);
  FormatString(&target, u"%s%d", FormatArgs(text ? text : u"", value).data());
  target.Terminate();
  LogMessage(line);
}

void SetLogClockForTesting(LLogClock clock) { g_clock.store(clock); }

// Closes the file and clears the folder, so InitLogFile can run again; a clock set for a test
// stays in place.
void ResetLogFileForTesting() {
  LLogState& state = State();
  std::lock_guard<std::mutex> hold(state.lock);
  if (state.file != kInvalidFileHandle) PlatformCloseFile(state.file);
  state.file = kInvalidFileHandle;
  state.date.store(0);
  state.folder[0] = 0;
  state.enabled.store(false);
}

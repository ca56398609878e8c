/*
 * Converts text between UTF-16 and byte code pages in both directions. Each entry point checks its
 * arguments, turns a negative length into the length of terminated text, then sends UTF-8 to the
 * codec and other code pages through an iconv loop. Both paths report how much was written and
 * whether everything fitted, so one tail handles truncation and the int range. Capacity 0 becomes
 * a null target, which makes the iconv path run the full conversion into scratch space and only
 * count. The iconv descriptor is opened per call, so no shift state passes between calls.
 */
#include "platform/CodePage.h"

#include <errno.h>
#include <iconv.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/Utf8Codec.h"

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Naming the byte order keeps iconv from writing or expecting a byte order mark. It has to match
// how char16_t lies in memory, since the buffers are passed as raw bytes.
const char kUtf16Native[] = "UTF-16LE";
#else
const char kUtf16Native[] = "UTF-16BE";
#endif

bool IsUtf8(uint32_t codePage) {
  // The ANSI, OEM, Macintosh and thread code pages are UTF-8 on Linux.
  return codePage == kCodePageUtf8 || codePage <= 3;
}

// The iconv name of a Windows code page number.
void IconvName(uint32_t codePage, char* name, size_t n) {
  struct Named {
    uint32_t codePage;
    const char* name;
  };
  static const Named kNames[] = {
      {20127, "ASCII"},       {10000, "MACINTOSH"},   {20866, "KOI8-R"},      {21866, "KOI8-U"},
      {20932, "EUC-JP"},      {51932, "EUC-JP"},      {51949, "EUC-KR"},      {50220, "ISO-2022-JP"},
      {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"}, {50225, "ISO-2022-KR"}, {20936, "GB2312"},
      {52936, "HZ"},          {54936, "GB18030"},     {65000, "UTF-7"},       {28603, "ISO-8859-13"},
      {28605, "ISO-8859-15"},
  };
  // Irregular names come from the table; 28591 to 28599 map by subtraction (28592 gives
  // ISO-8859-2) and the rest become CP plus the number (1252 gives CP1252). An unknown number
  // still gets a name here, and it is iconv_open that rejects it.
  for (const Named& entry : kNames)
    if (entry.codePage == codePage) {
      std::snprintf(name, n, "%s", entry.name);
      return;
    }
  if (codePage >= 28591 && codePage <= 28599)
    std::snprintf(name, n, "ISO-8859-%u", codePage - 28590);
  else
    std::snprintf(name, n, "CP%u", codePage);
}

// Owns one conversion descriptor and closes it at the end of the scope. Copying is deleted because
// two owners would close it twice; ok() has to be tested before get() is used.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Where iconv writes: straight into the caller's target (so iconv itself
// stops at a whole character when it fills), or into scratch space when the
// caller only measures.
class IconvOutput {
 public:
  IconvOutput(char* target, size_t capacity) : target_(target), capacity_(capacity) {}

  // Runs one iconv step; returns its result and keeps errno.
  size_t Step(iconv_t cd, char** in, size_t* inLeft) {
    // When measuring, each step starts again at the front of the scratch space, because only the
    // byte count matters; with a target, writing resumes after the bytes already produced.
    char* cursor = target_ ? target_ + produced_ : scratch_;
    size_t left = target_ ? capacity_ - produced_ : sizeof scratch_;
    char* start = cursor;
    size_t result = iconv(cd, in, inLeft, &cursor, &left);
    int saved = errno;
    produced_ += static_cast<size_t>(cursor - start);
    errno = saved;
    return result;
  }
  // Appends bytes that we produce ourselves; false when they do not fit.
  bool Put(const void* bytes, size_t n) {
    if (target_) {
      // With a target, produced_ never passes capacity_, so the subtraction cannot wrap.
      if (capacity_ - produced_ < n) return false;
      std::memcpy(target_ + produced_, bytes, n);
    }
    produced_ += n;
    return true;
  }
  bool measuring() const { return !target_; }
  size_t produced() const { return produced_; }

 private:
  char* target_;
  size_t capacity_;
  size_t produced_ = 0;
  char scratch_[1024];
};

enum class Pump { kDone, kFull, kFailed };

Pump DecodeWithIconv(const char* name, const char* source, size_t n, IconvOutput* out) {
  Iconv cd(kUtf16Native, name);
  if (!cd.ok()) return Pump::kFailed;
  const char16_t replacement = 0xFFFD;
  char* in = const_cast<char*>(source);
  size_t inLeft = n;
  while (inLeft > 0) {
    if (out->Step(cd.get(), &in, &inLeft) != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      // While measuring, E2BIG only means that the 1024 scratch bytes are full. iconv has already
      // advanced the input, so the next step carries on from there.
      if (out->measuring()) continue;
      return Pump::kFull;
    }
    // The output is UTF-16 already, so U+FFFD goes in directly without iconv. An illegal byte is
    // then skipped alone, and decoding tries again at the next one.
    if (!out->Put(&replacement, sizeof replacement)) return Pump::kFull;
    if (errno == EILSEQ) {
      ++in;
      --inLeft;
    } else {
      inLeft = 0;  // EINVAL: the text ends inside a character
    }
  }
  return Pump::kDone;
}

Pump EncodeWithIconv(const char* name, const char16_t* source, size_t n, IconvOutput* out,
                     bool* usedDefault) {
  Iconv cd(name, kUtf16Native);
  if (!cd.ok()) return Pump::kFailed;
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(source));
  size_t inLeft = n * sizeof(char16_t);
  while (inLeft > 0) {
    if (out->Step(cd.get(), &in, &inLeft) != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      if (out->measuring()) continue;
      return Pump::kFull;
    }
    // A character the code page lacks (or an unpaired surrogate): the
    // default character, converted so that stateful code pages stay right.
    *usedDefault = true;
    // Counted in bytes: one unit by default, four bytes for a whole surrogate pair so that it
    // yields one '?' and not two (D83D DE00 in CP1252), and everything left when the input ends
    // inside a pair. errno is read here because the '?' step below can change it.
    size_t skip = sizeof(char16_t);
    const auto* unit = reinterpret_cast<const char16_t*>(in);
    if (errno != EILSEQ)
      skip = inLeft;
    else if (inLeft >= 4 && unit[0] >= 0xD800 && unit[0] <= 0xDBFF && unit[1] >= 0xDC00 && unit[1] <= 0xDFFF)
      skip = 2 * sizeof(char16_t);
    char16_t question[1] = {u'?'};
    char* q = reinterpret_cast<char*>(question);
    size_t qLeft = sizeof question;
    if (out->Step(cd.get(), &q, &qLeft) == static_cast<size_t>(-1) && errno == E2BIG &&
        !out->measuring())
      return Pump::kFull;
    in += skip;
    inLeft -= skip;
  }
  // Return a stateful code page to its initial state.
  if (out->Step(cd.get(), nullptr, nullptr) == static_cast<size_t>(-1) && errno == E2BIG &&
      !out->measuring())
    return Pump::kFull;
  return Pump::kDone;
}

size_t WideLength(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// A count above INT_MAX does not fit the return type, so it becomes the failure value 0.
int ClampResult(size_t n) { return n > INT_MAX ? 0 : static_cast<int>(n); }

}  // namespace

int PlatformMultiByteToWide(uint32_t codePage, const char* source, int sourceLength,
                            char16_t* target, int capacity) {
  if (!source || sourceLength == 0 || capacity < 0 || (capacity > 0 && !target)) return 0;
  size_t n = sourceLength < 0 ? std::strlen(source) + 1 : static_cast<size_t>(sourceLength);
  if (capacity == 0) target = nullptr;

  size_t written;
  bool complete;
  if (IsUtf8(codePage)) {
    LCodecResult r = Utf8ToUtf16(source, n, target, static_cast<size_t>(capacity));
    written = r.written;
    complete = r.complete;
  } else {
    char name[32];
    IconvName(codePage, name, sizeof name);
    IconvOutput out(reinterpret_cast<char*>(target), static_cast<size_t>(capacity) * sizeof(char16_t));
    Pump result = DecodeWithIconv(name, source, n, &out);
    if (result == Pump::kFailed) return 0;
    written = out.produced() / sizeof(char16_t);
    complete = result == Pump::kDone;
  }
  if (!complete) {
    // Never leave half a surrogate pair at the cut.
    if (written > 0 && target[written - 1] >= 0xD800 && target[written - 1] <= 0xDBFF) --written;
    // With capacity 8 and 5 units kept, this clears the last 3.
    std::memset(target + written, 0, (static_cast<size_t>(capacity) - written) * sizeof(char16_t));
    return 0;
  }
  return ClampResult(written);
}

int PlatformWideToMultiByte(uint32_t codePage, const char16_t* source, int sourceLength, char* target,
                            int capacity, bool* usedDefault) {
  bool replaced = false;
  // Cleared before the checks so that every early return reports false. The UTF-8 path leaves it
  // false even when an unpaired surrogate was replaced.
  if (usedDefault) *usedDefault = false;
  if (!source || sourceLength == 0 || capacity < 0 || (capacity > 0 && !target)) return 0;
  size_t n = sourceLength < 0 ? WideLength(source) + 1 : static_cast<size_t>(sourceLength);
  if (capacity == 0) target = nullptr;

  size_t written;
  bool complete;
  if (IsUtf8(codePage)) {
    LCodecResult r = Utf16ToUtf8(source, n, target, static_cast<size_t>(capacity));
    written = r.written;
    complete = r.complete;
  } else {
    char name[32];
    IconvName(codePage, name, sizeof name);
    IconvOutput out(target, static_cast<size_t>(capacity));
    Pump result = EncodeWithIconv(name, source, n, &out, &replaced);
    if (result == Pump::kFailed) return 0;
    written = out.produced();
    complete = result == Pump::kDone;
  }
  if (usedDefault) *usedDefault = replaced;
  if (!complete) {
    std::memset(target + written, 0, static_cast<size_t>(capacity) - written);
    return 0;
  }
  return ClampResult(written);
}

/*
 * Answers feature switches from one stored text, "SVar", which grows as new switches are asked. A
 * question reads the whole text and searches it; only when no entry is found does it draw a bit
 * from a shared pool, append the matching entry and write the whole text back. The cached class
 * sits on top and keeps one answer for the life of the process.
 */
#include "app/SplitTests.h"

#include <ctime>

#include "app/InstallServices.h"
#include "app/RegistryAccess.h"
#include "app/Settings.h"
#include "base/digests/Random.h"
#include "platform/Clock.h"

namespace {

// Asked from the user-interface thread; like the read-modify-write of "SVar"
// this is not locked.
int64_t g_pool = -1;
int32_t g_draws = 0;
std::atomic<LSplitTestSeedSource> g_seedSource{nullptr};

bool IsUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }

bool StartsWith(const char16_t* text, const char16_t* prefix, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    if (text[i] != prefix[i] || !text[i]) return false;
  }
  return true;
}

void WriteSplitTestText(const LStringW& text) { WriteSettingString(u"Software", u"SVar", text.c_str()); }

void Append(LStringW* text, const char16_t* entry) {
  uint64_t n = StrLenW(entry), need = text->length + n + 1;
  // Grow to at least 260, or to the old capacity plus what the entry needs.
  if (text->capacity < need) {
    uint64_t grown = text->capacity + n + 1 > 260 ? text->capacity + n + 1 : 260;
    if (!text->Reserve(grown)) return;  // the entry is left out
  }
  // The loop includes index n, so the entry's terminator is copied too; need already counted room
  // for it.
  for (uint64_t i = 0; i <= n; ++i) text->data[text->length + i] = entry[i];
  text->length += n;
}

const char16_t* FindText(const char16_t* text, const char16_t* find) {
  uint64_t n = StrLenW(find);
  if (n == 0) return text;
  for (; *text; ++text) {
    if (StartsWith(text, find, n)) return text;
  }
  return nullptr;
}

}  // namespace

uint32_t MakeSplitTestSeed() {
  uint32_t mix = static_cast<uint32_t>(std::time(nullptr)) ^ (PlatformTickCount() << 7) ^ HashComputerName();
  for (int i = 0; i < 3; ++i) mix = mix * 2654435761u ^ static_cast<uint32_t>(RandomForThread()) << (i * 10);
  mix ^= mix >> 15;
  return mix & 0x7FFFFFFF;
}

void SetSplitTestSeedSourceForTesting(LSplitTestSeedSource source) {
  g_seedSource.store(source);
  g_pool = -1;
  g_draws = 0;
}

bool DrawSplitTestBit() {
  // A refill is masked to 31 bits and is never negative, which leaves -1 free to mean empty. The
  // draws must be counted separately, because a pool shifted down to 0 may still hold unused zero
  // bits.
  if (g_pool < 0 || g_draws >= 31) {
    LSplitTestSeedSource source = g_seedSource.load();
    g_pool = (source ? source() : MakeSplitTestSeed()) & 0x7FFFFFFF;
    g_draws = 0;
  }
  bool bit = g_pool & 1;
  g_pool >>= 1;
  ++g_draws;
  return bit;
}

int32_t FindSplitTestCode(const char16_t* code, const char16_t* text) {
  if (!code || !text) return -1;
  uint64_t codeLength = StrLenW(code);
  for (const char16_t* token = text; *token;) {
    // A token runs up to the next upper-case letter that follows another
    // character.
    const char16_t* end = token + 1;
    while (*end && !(IsUpper(*end) && !IsUpper(end[-1]))) ++end;
    uint64_t n = static_cast<uint64_t>(end - token);
    // "IscdGIUr" splits into "Iscd" and "GIUr", as capitals in a row do not start a new token.
    // Asked for "GIUf", the second matches in three characters, and 'r' is 'f' + 12, so the answer
    // is 0.
    if (n == 4 && codeLength == 4 && StartsWith(token, code, 3)) {
      if (token[3] == code[3]) return 1;
      if (token[3] == code[3] + 12) return 0;
    } else if (n >= 5 && token[n - 2] == u'o' && token[n - 1] == u'n') {
      if (codeLength >= n - 2 && StartsWith(code, token, n - 2)) return 1;
    } else if (n >= 5 && token[n - 2] == u'f' && token[n - 1] == u'f') {
      if (codeLength >= n - 3 && StartsWith(code, token, n - 3)) return 0;
    }
    token = end;
  }
  return -1;
}

// The text passed in must be the one just read, since it replaces the stored value whole.
bool AssignSplitTestCode(const char16_t* code, LStringW* text) {
  bool bit = DrawSplitTestBit();
  char16_t entry[260];
  if (StrLenW(code) == 4) {
    for (int i = 0; i < 4; ++i) entry[i] = code[i];
    if (!bit) entry[3] = static_cast<char16_t>(entry[3] + 12);
    entry[4] = 0;
  } else {
    LFixedStringW target(entry, 260);
    target.Append(code);
    target.Append(bit ? u"on" : u"off");
    target.Terminate();
  }
  Append(text, entry);
  WriteSplitTestText(*text);
  return bit;
}

void ReadSplitTestText(LStringW* target) {
  char16_t path[260];
  GetSettingsKeyPath(u"Software", path);
  // Read at any length: a reader limited to 259 characters would report a longer text as missing,
  // and the next write would then drop the earlier decisions.
  ReadRegistryStringAlloc(kKeyRootCurrentUser, path, u"SVar", u"", target);
}

bool IsSplitTestOn(const char16_t* code) {
  LStringW text;
  ReadSplitTestText(&text);
  int32_t found = FindSplitTestCode(code, text.c_str());
  if (found >= 0) return found == 1;
  return AssignSplitTestCode(code, &text);
}

bool PickSplitTestVariant(const char16_t* onName, const char16_t* offName) {
  LStringW text;
  ReadSplitTestText(&text);
  // The search ignores entry borders, so neither name may occur inside another entry. With both
  // present, on wins.
  if (FindText(text.c_str(), onName)) return true;
  if (FindText(text.c_str(), offName)) return false;
  bool bit = DrawSplitTestBit();
  Append(&text, bit ? onName : offName);
  WriteSplitTestText(text);
  return bit;
}

bool LCachedSplitTest::Get() {
  int8_t answer = answer_.load(std::memory_order_relaxed);
  if (answer < 0) {
    answer = (offName_ ? PickSplitTestVariant(code_, offName_) : IsSplitTestOn(code_)) ? 1 : 0;
    answer_.store(answer, std::memory_order_relaxed);
  }
  return answer == 1;
}

bool ReadAutoCutCloseGaps() {
  static LCachedSplitTest closeGaps{u"N8jc"};
  // The default is worked out before the setting is read, so the switch is decided and stored even
  // when the setting exists.
  return ReadSettingBool(u"Settings", u"AutoCutCloseGaps", closeGaps.Get());
}

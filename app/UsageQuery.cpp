/*
 * Builds pieces of a web query from settings, system facts and registered callbacks, and appends
 * them to the caller's bounded text. A random value is picked in two passes over a settings
 * section: the first counts the named values, the second walks to a drawn position. The callbacks
 * come from one registered table, and a missing table or entry gives a default. AppendProductQuery
 * writes the question mark, so it goes before the pieces that start with an ampersand.
 */
#include "app/UsageQuery.h"

#include <atomic>

#include "app/InstallationId.h"
#include "app/IntegerText.h"
#include "app/ProgramRun.h"
#include "app/Settings.h"
#include "app/SplitTests.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/digests/Random.h"
#include "base/system/SystemVersion.h"
#include "platform/CodePage.h"
#include "platform/ComputerName.h"
#include "platform/HostAddress.h"

namespace {

// Holds the caller's table by address without copying it.
std::atomic<const LUsageQuerySources*> g_sources{nullptr};

// The maker's web domain without its suffix (a build setting).
constexpr char16_t kMakerDomainName[] = u"qvxsoftware";

// One value of a section, by its position among the values with a name.
struct LValueAt {
  // The zero-based position to stop at; seen counts the named values passed so far.
  uint64_t wanted;
  uint64_t seen = 0;
  bool found = false;
  char16_t name[260] = {};
  int32_t value = 0;
};

// Must skip the same values as FindNamed, namely those without a name. If the two differed, a
// drawn position could lie past the last value or leave some values out of the draw.
void CountNamed(void* context, const char* name, int, const char*, size_t, uint32_t) {
  if (name && name[0]) ++*static_cast<uint64_t*>(context);
}

void FindNamed(void* context, const char* name, int type, const char* text, size_t length, uint32_t number) {
  auto* at = static_cast<LValueAt*>(context);
  // The order of the tests matters: seen grows only for named values and only until the match.
  // With wanted 2, the third named value is taken.
  if (!name || !name[0] || at->found || at->seen++ != at->wanted) return;
  at->found = true;
  Utf8ToWideMaxPath(at->name, name);
  if (type == kKeyValueNumber) {
    at->value = static_cast<int32_t>(number);
    return;
  }
  // The data as the registry would hand it over: at most 259 characters.
  char16_t data[260] = {};
  if (text && length > 0) {
    // A character takes at most four bytes in UTF-8, so 1036 bytes cover 259 characters of any
    // kind; longer data is cut before conversion.
    int n = length < 1036 ? static_cast<int>(length) : 1036;
    // The limit of 259 leaves the last element of the zeroed array untouched, so the text stays
    // terminated.
    PlatformMultiByteToWide(kCodePageUtf8, text, n, data, 259);
  }
  at->value = ParseIntegerText(data);
}

// Walks the list up to its closing null; a null list excludes nothing.
bool IsExcluded(const char16_t* name, const char16_t* const* excluded) {
  for (; excluded && *excluded; ++excluded) {
    if (StrCompareW(name, *excluded) == 0) return true;
  }
  return false;
}

// "<prefix><name>%28<value>%29" of a random value of the section, cut at 259
// characters; nothing when none can be picked.
void AppendPickedValue(LFixedStringW* target, const char16_t* format, const char16_t* section,
                       const char16_t* const* excluded) {
  char16_t name[260];
  int32_t value = 0;
  if (!PickRandomUsageValue(name, &value, section, excluded)) return;
  char16_t piece[260];
  // The doubled percent signs in the formats come out as single ones, so the value stands between
  // %28 and %29, the encoded parentheses: a counter "cmd801" of 3 becomes "cmd801%283%29".
  FormatToArrayArgs(piece, 260, format, FormatArgs(name, value).data());
  target->Append(piece);
}

bool IsVirtualMachine() {
  // The pointer is loaded once into a local, so the table tested is also the table called, even if
  // another thread replaces it meanwhile.
  const LUsageQuerySources* sources = g_sources.load();
  return sources && sources->isVirtualMachine && sources->isVirtualMachine();
}

uint32_t ProductType() {
  const LUsageQuerySources* sources = g_sources.load();
  return sources && sources->productType ? sources->productType() : 0;
}

void Append(LFixedStringW* target, const char16_t* format, const LFormatArg* args) {
  FormatString(target, format, args);
}

}  // namespace

// On false the name is empty and the value 0, as both are reset before anything can fail.
bool PickRandomUsageValue(char16_t* nameTarget, int32_t* value, const char16_t* section,
                          const char16_t* const* excluded) {
  nameTarget[0] = 0;
  *value = 0;
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  LUtf8Buf keyPath(path);
  uint64_t count = 0;
  // An empty section must end here, since the draw below divides by count.
  if (KeyStoreListValues(kKeyRootCurrentUser, keyPath.text, CountNamed, &count) != kKeyStoreOk || count == 0) {
    return false;
  }
  // Excluded names still take part in the draw, so a hit on one costs a try. With one allowed
  // value among three, five draws all miss in about 13 percent of calls, (2/3)^5, and the piece is
  // then left out.
  for (int draw = 0; draw < 5; ++draw) {
    LValueAt at{static_cast<uint64_t>(RandomForThread()) % count};
    // The section may change between the passes. If it shrank, the position may not be found and
    // the next draw tries again; a failed listing ends the search at once.
    if (KeyStoreListValues(kKeyRootCurrentUser, keyPath.text, FindNamed, &at) != kKeyStoreOk) return false;
    if (at.found && !IsExcluded(at.name, excluded)) {
      CopyMaxPathW(nameTarget, at.name);
      *value = at.value;
      return true;
    }
  }
  return false;
}

void AppendUsageQuery(LFixedStringW* target) {
  const LUsageQuerySources* sources = g_sources.load();
  if (sources && sources->appendCommandSample) sources->appendCommandSample(target);
  // The closing null is what stops IsExcluded, so new names go before it.
  static const char16_t* const kFailureValues[] = {u"LastFailed", u"LastFailedReason", nullptr};
  AppendPickedValue(target, u"&usagestats=%s%%28%d%%29", u"UsageStats", kFailureValues);
  AppendPickedValue(target, u"&usechoice=%s%%28%d%%29", u"UsageStatsChoice", nullptr);
}

// The same text buffer serves several values in turn, so each one is appended before the next is
// read.
void AppendProductQuery(LFixedStringW* target) {
  target->Append(u"?software=Roduvido");
  Append(target, u"&appname=%s", FormatArgs(u"Roduvido").data());
  Append(target, u"&version=%s", FormatArgs(kProgramVersionText).data());
  if (IsRunningUnderWine()) target->Append(u"&wine=1");
  if (IsVirtualMachine()) target->Append(u"&vm=1");
  target->Append(u"&appbits=64");
  target->Append(u"&base=roduvido");
  Append(target, u"&domain=%s", FormatArgs(kMakerDomainName).data());
  char16_t text[260];
  // The referrer is left out when it is missing or empty, whereas "instby" below is written either
  // way, with "dl" as the default.
  if (ReadSettingString(u"Software", u"Ref", u"", text) && text[0]) Append(target, u"&ref=%s", FormatArgs(text).data());
  // The antivirus health comes from the Windows security centre; this
  // system has none to ask, so no "&antivirus=" piece is added.
  ReadSettingString(u"Software", u"InstalledBy", u"dl", text);
  Append(target, u"&instby=%s", FormatArgs(text).data());
  GetInstallationId(text);
  Append(target, u"&iid=%s", FormatArgs(text).data());
  Append(target, u"&help=%d", FormatArgs(ReadSettingInt(u"Software", u"HelpOpens", 0)).data());
  Append(target, u"&ostype=%u", FormatArgs(ProductType()).data());
  GetWindowsVersionText(text);
  Append(target, u"&osver=%s", FormatArgs(text).data());
  // The split-test variants are sent only outside Wine, and only when there are some.
  if (!IsRunningUnderWine()) {
    LStringW variants;
    ReadSplitTestText(&variants);
    if (!variants.IsEmpty()) Append(target, u"&svar=%s", FormatArgs(variants).data());
  }
}

void AppendInstallerSplitTestParam(LFixedStringW* target) {
  char16_t text[260];
  if (ReadSettingString(u"Software", u"InstallerSVar", u"", text) && text[0]) {
    Append(target, u"&instsvar=%s", FormatArgs(text).data());
  }
}

// The stored count is raised by one in the text only, not in the settings: 4 stored runs are sent
// as "runs=5". The unsigned addition wraps at the top of the range.
void AppendDaysRunsParam(LFixedStringW* target, int32_t days) {
  int32_t runs = ReadSettingInt(u"Settings", u"Runs", 0);
  Append(target, u"&days=%d&runs=%d",
         FormatArgs(days, static_cast<int32_t>(static_cast<uint32_t>(runs) + 1u)).data());
}

// The groups follow the edition table of the system information only in part: 48, 49 and 69 reach
// the default and give 2, as does a type not listed here, while 0 gives 0.
int32_t OsClassOfProductType(uint32_t type) {
  switch (type) {
    case 0: case 11: case 47: case 66: case 121: case 122:
      return 0;
    case 2: case 3: case 5: case 26: case 67: case 68: case 98: case 99: case 100: case 101:
      return 1;
    case 6: case 16:
      return 3;
    case 1: case 4: case 27: case 28: case 70: case 71: case 72: case 125: case 126: case 129: case 130: case 133:
      return 4;
    default:
      return 2;
  }
}

const char16_t* AddressClassOf(uint32_t address) {
  // Network byte order: the first octet is the lowest byte in memory.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&address);
  uint32_t first = bytes[0];
  if (first == 0 || first == 127 || first >= 224) return u"";
  if (first < 128) return u"A";
  return first < 192 ? u"B" : u"C";
}

void AppendNetworkClassParams(LFixedStringW* target) {
  const char16_t* addressClass = u"";
  char16_t host[260];
  uint32_t address = 0;
  // The address is looked up only once the computer name is known. If either step fails the class
  // stays empty, but both parameters are still appended.
  if (PlatformGetComputerName(host, 260) && PlatformResolveHostIPv4(LUtf8Buf(host).text, &address)) {
    addressClass = AddressClassOf(address);
  }
  Append(target, u"&osclass=%d&ipprivclass=%s", FormatArgs(OsClassOfProductType(ProductType()), addressClass).data());
}

void AppendRefDataParam(LFixedStringW* target) {
  char16_t text[260];
  // Nothing is appended when ReadRefData returns false.
  if (ReadRefData(text)) Append(target, u"&refdata=%s", FormatArgs(text).data());
}

void SetUsageQuerySources(const LUsageQuerySources* sources) { g_sources.store(sources); }

/*
 * Writes one randomly chosen fact about the machine to the settings, packed into a 32-bit number.
 * LogSystemSpecsOnce checks and sets the done flag, fills an LSystemSpecs from the injected source
 * or the machine, classifies the processor name and stores one of three packed values. The
 * classifier and the packing functions touch no settings and can be called on their own.
 */
#include "app/SystemSpecsLog.h"

#include <atomic>
#include <string_view>

#include "app/AppWindowHost.h"
#include "base/digests/Random.h"
#include "base/system/SettingsAccess.h"
#include "platform/Processors.h"
#include "platform/SystemFacts.h"

namespace {

std::atomic<LSystemSpecsSource> g_source{nullptr};

// Case-sensitive, as the processor names are matched.
bool Holds(const char16_t* name, const char16_t* word) {
  return std::u16string_view(name).find(word) != std::u16string_view::npos;
}

void GatherMachineSpecs(LSystemSpecs* specs) {
  // The size is taken from the edges, since a virtual screen may start at negative coordinates:
  // left -1920 and right 1920 give a width of 3840.
  LScreenRect screen = GetAppWindowHost()->VirtualScreen();
  specs->screenWidth = screen.right - screen.left;
  specs->screenHeight = screen.bottom - screen.top;
  // Shifting by 20 turns bytes into MiB: 8,589,934,592 becomes 8192.
  specs->physicalMiB = PlatformTotalPhysicalMemory() >> 20;
  specs->processorCount = PlatformProcessorCount();
  // Our high-resolution clock counts nanoseconds.
  specs->counterMHz = 1000;
  PlatformProcessorName(specs->processorName, 260);
}

}  // namespace

// A null or empty name gives "uk", as does a name that matches nothing. "Core(TM) i7" gives "i7"
// through the table, while "Core(TM)2 Quad" matches no rule there and gives "c4" through the Core
// test.
void ClassifyProcessorName(const char16_t* name, char16_t code[3]) {
  struct LRule {
    const char16_t* word;
    const char16_t* code;
  };
  // The first match wins, so "Athlon II" comes before "Athlon".
  static const LRule kRules[] = {
      {u"i3", u"i3"},         {u"i5", u"i5"},     {u"i7", u"i7"},        {u"Athlon II", u"AT"},
      {u"Athlon", u"at"},     {u"Phenom II", u"PH"}, {u"Phenom", u"ph"}, {u"APU", u"AP"},
      {u"FX", u"FX"},         {u"Celeron", u"cn"}, {u"Pentium 4", u"p4"}, {u"Pentium", u"pm"},
      {u"Atom", u"am"},
  };
  const char16_t* found = u"uk";
  if (name && name[0]) {
    for (const LRule& rule : kRules) {
      if (Holds(name, rule.word)) {
        found = rule.code;
        break;
      }
    }
    // No code in the table begins with 'u', so this letter tells that no rule matched. A new code
    // starting with 'u' would break the test.
    if (found[0] == u'u' && Holds(name, u"Core")) {
      found = Holds(name, u"Quad") ? u"c4" : Holds(name, u"Solo") ? u"c1" : u"c2";
    }
  }
  code[0] = found[0];
  code[1] = found[1];
  code[2] = 0;
}

// Packs four bytes, from the top: processor count, clock, first letter, second letter. Each keeps
// just its low eight bits: "i7" with 1000 MHz and 8 processors gives 0x08E86937, where 0xE8 is the
// low byte of 1000.
uint32_t MakeCpuInfoFact(const char16_t code[3], uint32_t counterMHz, uint32_t processorCount) {
  return (static_cast<uint32_t>(code[1]) & 0xFF) | (static_cast<uint32_t>(code[0]) & 0xFF) << 8 |
         (counterMHz & 0xFF) << 16 | (processorCount & 0xFF) << 24;
}

// The width goes into the upper 16 bits and the height into the lower: 1920 by 1080 gives
// 0x07800438.
uint32_t MakeResolutionFact(int32_t width, int32_t height) {
  return (static_cast<uint32_t>(width) & 0xFFFF) << 16 | (static_cast<uint32_t>(height) & 0xFFFF);
}

uint32_t MakeMemoryFact(uint64_t physicalMiB) { return static_cast<uint32_t>(physicalMiB); }

void LogSystemSpecsOnce() {
  if (ReadSettingBool(u"UsageStatsExtra", u"LoggedSystemSpecs", false)) return;
  // Set before the gathering, so a start that breaks off further down does not try again next
  // time.
  WriteSettingString(u"UsageStatsExtra", u"LoggedSystemSpecs", u"1");
  LSystemSpecs specs;
  (g_source.load() ? g_source.load() : GatherMachineSpecs)(&specs);
  char16_t code[3];
  ClassifyProcessorName(specs.processorName, code);
  // One draw picks one fact, and the other two are not stored. The stored numbers are signed, so a
  // packed value with its top bit set reads back as negative; its bits are unchanged.
  switch (RandomForThread() % 3) {
    case 0:
      WriteSettingInt(u"UsageStatsChoice", u"cpuinfo",
                      static_cast<int32_t>(MakeCpuInfoFact(code, specs.counterMHz, specs.processorCount)));
      break;
    case 1:
      WriteSettingInt(u"UsageStatsChoice", u"resolution",
                      static_cast<int32_t>(MakeResolutionFact(specs.screenWidth, specs.screenHeight)));
      break;
    default:
      WriteSettingInt(u"UsageStatsChoice", u"memory", static_cast<int32_t>(MakeMemoryFact(specs.physicalMiB)));
      break;
  }
}

void SetSystemSpecsSourceForTesting(LSystemSpecsSource source) { g_source.store(source); }
